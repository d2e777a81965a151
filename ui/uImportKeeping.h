#pragma once

// The import window's side of a zone workbook: a read that keeps the readings when the zone
// keeps them, and the Import that takes them into the zone with the records they made.

#include "logger/uLoggerImport.h"
#include "logger/uNightRecords.h"
#include "workbook/uWorkbookData.h"

#include <memory>
#include <vector>

class TZoneDocument;
class TZoneHistory;
struct ZoneRec;

// Whether an import into the zone keeps its readings: a zone read from or saved to a workbook,
// or a new zone, which is saved as one unless the user chooses otherwise.
bool ZoneKeepsReadings(const TZoneDocument& document);

// Reads the nights as ReadLoggerNights does; with `kept`, also keeps every reading and the
// import's files, channels, options and pressure profiles there (its records still empty).
// Runs on the worker's thread.
LoggerImport ReadLoggerNightsKeeping(const LoggerImportRequest& request,
                                     const LoggerProgress& progress, WorkbookImport* kept);

// Carries out `plan` as one undo step named `text`; with `kept`, when the zone keeps readings,
// the import joins the zone's workbook as part of the same step, naming the records it appended
// and replaced.
void DoImport(TZoneHistory& history, const QString& text, NightRecordPlan plan,
              const std::shared_ptr<const WorkbookImport>& kept);
