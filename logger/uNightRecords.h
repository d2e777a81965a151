#pragma once

// Nights of logger data as measurement records of a zone.

#include "logger/uNightRule.h"

#include <QDate>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

struct Zone;
struct ZoneRec;

// Marks as Exists every night whose date already has a record in `zone`. A record's date is
// read by ReadMeasureDate, as the trend and the chart read it.
void MarkExistingNights(const Zone& zone, std::vector<NightResult>& nights);

// Appends a record for each Ok night, in the order given, after the zone's records, and
// returns how many. Mains length, connections, properties, population and both use lists are
// copied from the zone's last record before the import; in a zone without records they start
// blank. The date is written as the date picker writes it, with `dateSeparator`. ZoneSaved
// becomes false when a record is added; CurrentZone, when null, becomes the first record.
int AppendNightRecords(Zone& zone, const std::vector<NightResult>& nights,
                       const QString& dateSeparator);

// The records AppendNightRecords would append to `zone`, made but not appended: for a caller
// that appends them itself, as one step that can be undone.
std::vector<std::unique_ptr<ZoneRec>> MakeNightRecords(const Zone& zone,
                                                       const std::vector<NightResult>& nights,
                                                       const QString& dateSeparator);

// "logger 02:45-03:44": where the record came from and the window of its minimum.
QString LoggerNightReference(const NightResult& night);
