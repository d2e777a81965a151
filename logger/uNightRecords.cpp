/*
 * Turns evaluated nights into measurement records of a zone and decides how they meet the records
 * the zone already holds. MarkExistingNights first marks each night against the zone's dates,
 * which recordsByDate groups. MakeNightRecords builds records for Ok nights, and PlanNightRecords
 * also builds records for Replaced nights; setNight fills both kinds. AppendNightRecords or
 * ApplyNightRecordPlan then puts them into the zone. A plan names records by position, so it must
 * be applied to the same zone it was made on, with no change to the zone in between.
 */
#include "logger/uNightRecords.h"

#include "analysis/uMeasureDate.h"
#include "model/uGlobals.h"
#include "model/uValueText.h"

#include <QHash>
#include <algorithm>
#include <iterator>

bool CameFromImport(const ZoneRec& record)
{
    // Only the reference text is tested; nothing else about the record is consulted.
    return record.NightFlowReference.startsWith(QLatin1String("logger"));
}

namespace {

// What the zone holds of one date.
struct DateRecords
{
    // Positions are ascending because records are visited in order. The first one is the record a
    // Replaced night takes over.
    std::vector<int> imported; // positions of the records that came from an import
    bool typed = false;        // some record of it did not
};

// Dates are keyed by Julian day. Records whose date does not read are left out, so they never
// block a night and are never replaced. When `imported` is given, a position past its end counts
// as typed.
QHash<qint64, DateRecords> recordsByDate(const Zone& zone, const std::vector<bool>* imported)
{
    QHash<qint64, DateRecords> dates;
    for (int index = 0; index < zone.RecordCount(); ++index) {
        const ZoneRec& record = *zone.Records[std::size_t(index)];
        const auto date = ReadMeasureDate(record.MeasureDate);
        if (!date)
            continue;
        DateRecords& held = dates[date->toJulianDay()];
        const bool byImport =
            imported ? std::size_t(index) < imported->size() && (*imported)[std::size_t(index)]
                     : CameFromImport(record);
        if (byImport)
            held.imported.push_back(index);
        else
            held.typed = true;
    }
    return dates;
}

void applyFacts(ZoneRec& record, const NightRecordFacts& facts)
{
    // Only the facts that are set are written. The others keep what was copied from the model
    // record.
    if (facts.mainsLength)
        record.MainsLength = *facts.mainsLength;
    if (facts.connections)
        record.NumConnections = *facts.connections;
    if (facts.properties)
        record.NumProperties = *facts.properties;
    if (facts.population)
        record.Population = *facts.population;
}

// `record` made into the record of `night`: its date, reference and figures, no results yet.
void setNight(ZoneRec& record, const NightResult& night, const QString& dateSeparator,
              const NightRecordFacts& facts)
{
    record.NightFlowReference = LoggerNightReference(night);
    // Day and month are padded to two digits, the year is not, and dateSeparator joins the three
    // parts.
    record.MeasureDate = QStringLiteral("%1%2%3%4%5")
                             .arg(night.date.day(), 2, 10, QLatin1Char('0'))
                             .arg(dateSeparator)
                             .arg(night.date.month(), 2, 10, QLatin1Char('0'))
                             .arg(dateSeparator)
                             .arg(night.date.year());
    // A night without an MNF or AZNP is stored as 0.
    record.AZNP = RecordFigure(night.aznp.value_or(0));
    record.MeasuredMinNF = RecordFigure(night.mnf.value_or(0));
    // The copied record carries the results of the record it came from, so every figure derived
    // from the measurement is cleared here.
    record.CalcBackLoss = record.NormNightUse = record.ExpectNF = 0;
    record.ExcessNF = record.ESPB = 0;
    record.Gaps = {};
    applyFacts(record, facts);
}

} // namespace

void MarkExistingNights(const Zone& zone, std::vector<NightResult>& nights, ExistingNights existing,
                        const std::vector<bool>* imported)
{
    const QHash<qint64, DateRecords> dates = recordsByDate(zone, imported);
    for (NightResult& night : nights) {
        const auto held = dates.constFind(night.date.toJulianDay());
        if (held == dates.constEnd())
            continue;
        // Only an Ok night can become Replaced, and only when no record of its date is typed. Any
        // other night whose date is held becomes Exists, an Excluded night included, and its
        // reason is overwritten.
        if (existing == ExistingNights::Replace && night.status == NightStatus::Ok &&
            !held->typed) {
            night.status = NightStatus::Replaced;
            night.reason = QStringLiteral("replaces the imported record of this date");
        } else {
            night.status = NightStatus::Exists;
            // The longer reason is used only in Replace mode, where a typed record is what kept
            // the night out.
            night.reason = held->typed && existing == ExistingNights::Replace
                               ? QStringLiteral("a typed record of this date is in the zone: it "
                                                "is never replaced")
                               : QStringLiteral("a record of this date is already in the zone");
        }
    }
}

std::optional<QDate> LastRecordDate(const Zone& zone)
{
    std::optional<QDate> last;
    for (const auto& record : zone.Records) {
        const auto date = ReadMeasureDate(record->MeasureDate);
        // Records with unreadable dates are skipped. If none reads, nothing is returned.
        if (date && (!last || *date > *last))
            last = date;
    }
    return last;
}

QString LoggerWindowTimeText(const QTime& time, const std::optional<std::int64_t>& offset)
{
    QString text = time.toString(QStringLiteral("HH:mm"));
    if (offset)
        text += LoggerOffsetText(*offset);
    return text;
}

QString LoggerNightReference(const NightResult& night)
{
    return QStringLiteral("logger %1-%2")
        .arg(LoggerWindowTimeText(night.windowStart, night.windowStartOffset),
             LoggerWindowTimeText(night.windowEnd, night.windowEndOffset));
}

double RecordFigure(double value)
{
    // The value is formatted to three decimals and read back, so the record holds the same number
    // the saved text will give.
    return FloatValue(FixedText(3, value));
}

std::vector<std::unique_ptr<ZoneRec>> MakeNightRecords(const Zone& zone,
                                                       const std::vector<NightResult>& nights,
                                                       const QString& dateSeparator,
                                                       const NightRecordFacts& facts)
{
    // Every new record copies the zone's last record as it was before the import, not the record
    // appended just before it.
    const ZoneRec* model = zone.Records.empty() ? nullptr : zone.Records.back().get();
    std::vector<std::unique_ptr<ZoneRec>> records;
    for (const NightResult& night : nights) {
        if (night.status != NightStatus::Ok)
            continue;
        std::unique_ptr<ZoneRec> record = model ? DuplicateRecord(*model) : NewBlankRecord();
        setNight(*record, night, dateSeparator, facts);
        records.push_back(std::move(record));
    }
    return records;
}

int AppendNightRecords(Zone& zone, const std::vector<NightResult>& nights,
                       const QString& dateSeparator, const NightRecordFacts& facts)
{
    std::vector<std::unique_ptr<ZoneRec>> records =
        MakeNightRecords(zone, nights, dateSeparator, facts);
    const int added = int(records.size());
    // The records are moved, so the zone now owns them.
    std::move(records.begin(), records.end(), std::back_inserter(zone.Records));
    if (added > 0) {
        zone.ZoneSaved = false;
        // Only a null cursor is filled; an existing cursor is kept.
        if (!zone.CurrentZone)
            zone.CurrentZone = zone.Records.front().get();
    }
    return added;
}

NightRecordPlan PlanNightRecords(const Zone& zone, const std::vector<NightResult>& nights,
                                 const QString& dateSeparator, const NightRecordFacts& facts,
                                 const std::vector<bool>* imported)
{
    NightRecordPlan plan;
    // These are exactly the records AppendNightRecords would append.
    plan.appended = MakeNightRecords(zone, nights, dateSeparator, facts);
    const QHash<qint64, DateRecords> dates = recordsByDate(zone, imported);
    for (const NightResult& night : nights) {
        if (night.status != NightStatus::Replaced)
            continue;
        const auto held = dates.constFind(night.date.toJulianDay());
        // A date can no longer be present, can have gained a typed record, or can have no imported
        // record since marking. Any such date is skipped, so a stale mark can never replace a
        // typed record.
        if (held == dates.constEnd() || held->typed || held->imported.empty())
            continue;
        const int first = held->imported.front();
        // The replacement copies the first imported record, keeping its other fields; setNight
        // then overwrites the date, reference and figures.
        std::unique_ptr<ZoneRec> record = DuplicateRecord(*zone.Records[std::size_t(first)]);
        setNight(*record, night, dateSeparator, facts);
        plan.replacing.emplace_back(first, std::move(record));
        // Every further imported record of the date is removed. For imported positions 3, 7 and 9,
        // position 3 is replaced and 7 and 9 are taken out.
        plan.removed.insert(plan.removed.end(), held->imported.begin() + 1, held->imported.end());
    }
    // Sorted ascending so that ApplyNightRecordPlan can take them out from the back.
    std::sort(plan.removed.begin(), plan.removed.end());
    return plan;
}

void ApplyNightRecordPlan(Zone& zone, NightRecordPlan plan)
{
    ZoneRec* const current = zone.CurrentZone;
    bool currentGone = false;
    // Each record is taken and the new one inserted at the same position, so no other record
    // shifts. The remaining positions in replacing and removed therefore stay valid.
    for (auto& [index, record] : plan.replacing) {
        std::unique_ptr<ZoneRec> old = TakeZoneRecord(zone, index);
        currentGone = currentGone || old.get() == current;
        std::vector<std::unique_ptr<ZoneRec>> one;
        one.push_back(std::move(record));
        InsertZoneRecords(zone, index, std::move(one));
    }
    // Removing from the highest position down leaves every lower position still to be taken
    // unchanged.
    for (auto index = plan.removed.rbegin(); index != plan.removed.rend(); ++index)
        currentGone = TakeZoneRecord(zone, *index).get() == current || currentGone;
    // Appended records go after all surviving records.
    AppendZoneRecords(zone, std::move(plan.appended));
    // Taking a record out makes the first record current: the cursor goes back where it was.
    zone.CurrentZone = currentGone || !current ? zone.FirstZone() : current;
    if (!plan.Empty())
        zone.ZoneSaved = false;
}
