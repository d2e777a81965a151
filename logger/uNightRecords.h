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

// The latest date of the zone's records, read as MarkExistingNights reads them; nothing when
// no record has one.
std::optional<QDate> LastRecordDate(const Zone& zone);

// Appends a record for each Ok night, in the order given, after the zone's records, and
// returns how many. Mains length, connections, properties, population and both use lists are
// copied from the zone's last record before the import; in a zone without records they start
// blank. The date is written as the date picker writes it, with `dateSeparator`. The MNF and
// AZNP are rounded once, to three decimals, as RecordFigure does. ZoneSaved
// becomes false when a record is added; CurrentZone, when null, becomes the first record.
int AppendNightRecords(Zone& zone, const std::vector<NightResult>& nights,
                       const QString& dateSeparator);

// The records AppendNightRecords would append to `zone`, made but not appended: for a caller
// that appends them itself, as one step that can be undone.
std::vector<std::unique_ptr<ZoneRec>> MakeNightRecords(const Zone& zone,
                                                       const std::vector<NightResult>& nights,
                                                       const QString& dateSeparator);

// "logger 02:45-03:44": where the record came from and the window of its minimum. A window
// time that the clock reads twice (the hour that the clocks go back) is given with its offset:
// "logger 01:17+01:00-01:16+00:00".
QString LoggerNightReference(const NightResult& night);

// "01:17" or "01:17+01:00": a window time as the reference and the import's report give it.
QString LoggerWindowTimeText(const QTime& time, const std::optional<std::int64_t>& offset);

// An imported MNF or AZNP as its record holds it: rounded once, to three decimals, to the value
// the zone data file keeps, so that it reads the same before Save and after reopening.
double RecordFigure(double value);
