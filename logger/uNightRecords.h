#pragma once

// Nights of logger data as measurement records of a zone.

#include "logger/uNightRule.h"

#include <QDate>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

struct Zone;
struct ZoneRec;

// Whether `record` came from an import. A zone data file keeps no other sign of that than the
// reference an import writes ("logger 02:45-03:44", LoggerNightReference), so a record whose
// reference begins with "logger" counts as imported, even when it was typed so. A zone that
// keeps which import made each record knows better: this is the one place to ask it.
bool CameFromImport(const ZoneRec& record);

enum class ExistingNights {
    Keep,    // a night whose date the zone holds is not imported
    Replace, // ... unless every record of its date came from an import: it replaces them
};

// Marks as Exists every night whose date already has a record in `zone`; with Replace, an Ok
// night whose date the zone holds only in records that came from an import is marked Replaced
// instead. A record's date is read by ReadMeasureDate, as the trend and the chart read it.
// `imported`, where the zone keeps which records an import made (by position), says which came
// from one; without it CameFromImport does.
void MarkExistingNights(const Zone& zone, std::vector<NightResult>& nights,
                        ExistingNights existing = ExistingNights::Keep,
                        const std::vector<bool>* imported = nullptr);

// The zone's facts that a night's record holds beside its measurement. What is set here is
// written into every record an import makes; what is not is copied from the record it is made
// from.
struct NightRecordFacts
{
    std::optional<double> mainsLength; // km
    std::optional<std::int32_t> connections;
    std::optional<std::int32_t> properties;
    std::optional<std::int32_t> population;
};

// What an import does to a zone: records put in place of records of the same date, further
// records of those dates taken out, and records appended after the zone's records.
struct NightRecordPlan
{
    // The record at `first` (a position in the zone) is replaced by `second`.
    std::vector<std::pair<int, std::unique_ptr<ZoneRec>>> replacing;
    // Positions of records taken out (a replaced date held twice), ascending.
    std::vector<int> removed;
    std::vector<std::unique_ptr<ZoneRec>> appended;

    bool Empty() const { return replacing.empty() && removed.empty() && appended.empty(); }
};

// The records of `nights` for `zone`: an Ok night's record is appended, a Replaced night's
// takes the place of the first record of its date (the others are taken out). A new record is
// made as MakeNightRecords makes it; a replacing one is a copy of the record it replaces, with
// the night's date, reference, MNF and AZNP. Both then take the facts that `facts` sets.
// `imported` is as MarkExistingNights takes it.
NightRecordPlan PlanNightRecords(const Zone& zone, const std::vector<NightResult>& nights,
                                 const QString& dateSeparator, const NightRecordFacts& facts = {},
                                 const std::vector<bool>* imported = nullptr);

// Carries out `plan` on `zone`, in which it was made: the replaced and removed records' cursors
// are dropped, CurrentZone, when null, becomes the first record, and ZoneSaved becomes false
// when anything changed.
void ApplyNightRecordPlan(Zone& zone, NightRecordPlan plan);

// The latest date of the zone's records, read as MarkExistingNights reads them; nothing when
// no record has one.
std::optional<QDate> LastRecordDate(const Zone& zone);

// Appends a record for each Ok night, in the order given, after the zone's records, and
// returns how many. Mains length, connections, properties, population and both use lists are
// copied from the zone's last record before the import (in a zone without records they start
// blank); then the facts that `facts` sets are written over them. The date is written as the date
// picker writes it, with `dateSeparator`. The MNF and AZNP are rounded once, to three decimals, as
// RecordFigure does. ZoneSaved becomes false when a record is added; CurrentZone, when null,
// becomes the first record.
int AppendNightRecords(Zone& zone, const std::vector<NightResult>& nights,
                       const QString& dateSeparator, const NightRecordFacts& facts = {});

// The records AppendNightRecords would append to `zone`, made but not appended: for a caller
// that appends them itself, as one step that can be undone.
std::vector<std::unique_ptr<ZoneRec>> MakeNightRecords(const Zone& zone,
                                                       const std::vector<NightResult>& nights,
                                                       const QString& dateSeparator,
                                                       const NightRecordFacts& facts = {});

// "logger 02:45-03:44": where the record came from and the window of its minimum. A window
// time that the clock reads twice (the hour that the clocks go back) is given with its offset:
// "logger 01:17+01:00-01:16+00:00".
QString LoggerNightReference(const NightResult& night);

// "01:17" or "01:17+01:00": a window time as the reference and the import's report give it.
QString LoggerWindowTimeText(const QTime& time, const std::optional<std::int64_t>& offset);

// An imported MNF or AZNP as its record holds it: rounded once, to three decimals, to the value
// the zone data file keeps, so that it reads the same before Save and after reopening.
double RecordFigure(double value);
