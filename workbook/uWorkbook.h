#pragma once

// Korvane's own zone file, the zone workbook (extension kvz): an SQLite database, written
// through Qt SQL, that holds everything a zone data file holds and what it cannot: the logger
// imports with every reading, each day's pressure profile, sensitivity ranges, notes on bursts
// and the zone's settings. PRAGMA application_id marks it as Korvane's and PRAGMA
// user_version gives its schema.
//
// Qt SQL loads its SQLite driver through the QCoreApplication, which must exist. Each call
// opens the file on its own connection, on the calling thread, and closes it before it
// returns; any thread may call.

#include "model/uGlobals.h"
#include "workbook/uWorkbookData.h"

#include <QString>
#include <QStringList>

#include <cstdint>

// "KvZn"
constexpr std::int32_t WorkbookApplicationId = 0x4B765A6E;
// The schema this Korvane writes, and the newest it reads.
constexpr int WorkbookSchemaVersion = 1;

// Whether `fileName` starts as an SQLite database does: a workbook, or a file that the
// workbook reader must refuse, but never a zone data file. False when it cannot be read.
bool IsSqliteFile(const QString& fileName);

struct LoadedWorkbook
{
    Zone zone; // CurrentZone is the first record
    WorkbookData data;
};

// Reads the workbook `fileName`, without its readings (ReadImportReadings reads them when they
// are needed). Throws FileError naming the file: not a Korvane zone, made by a newer Korvane
// ("... was made by a newer Korvane (schema N)"), damaged, cut short or unreadable.
LoadedWorkbook LoadWorkbook(const QString& fileName);

// Writes `zone` and `data` to `fileName`. An existing workbook is changed in place, in one
// SQLite transaction: a crash or kill at any moment leaves the old zone or the new one whole.
// Only what changed is written: the readings of an import already in the file stay as they are,
// and those of an import from another workbook are copied from there. A new file, or one that
// is not a workbook, is replaced only once the new workbook is complete beside it. On success
// the readings of every import are in `fileName` (no longer held in memory) and
// data.saveCount is the file's new save counter. Throws FileError naming the file.
void SaveWorkbook(const Zone& zone, WorkbookData& data, const QString& fileName);

// The save counter of the workbook `fileName`. Throws as LoadWorkbook does.
std::int64_t WorkbookSaveCount(const QString& fileName);

// Whether the workbook was saved (by anyone) since it was read or saved with `saveCount`:
// its counter differs, or it is gone or no longer a readable workbook.
bool WorkbookChangedSince(const QString& fileName, std::int64_t saveCount);

// The full check of `fileName`: SQLite's own integrity check of every page, the workbook's
// tables and rows, and every chunk of readings against its checksum. One line for each
// problem found (at most about 50); empty when the workbook is whole. A file that cannot be
// opened as a workbook at all gives the one message of LoadWorkbook.
QStringList CheckWorkbook(const QString& fileName);
