#include "logger/uNightRecords.h"

#include "analysis/uMeasureDate.h"
#include "model/uGlobals.h"
#include "model/uValueText.h"

#include <QSet>
#include <iterator>

void MarkExistingNights(const Zone& zone, std::vector<NightResult>& nights)
{
    QSet<qint64> dates;
    for (const auto& record : zone.Records) {
        if (const auto date = ReadMeasureDate(record->MeasureDate))
            dates.insert(date->toJulianDay());
    }
    for (NightResult& night : nights) {
        if (dates.contains(night.date.toJulianDay())) {
            night.status = NightStatus::Exists;
            night.reason = QStringLiteral("a record of this date is already in the zone");
        }
    }
}

std::optional<QDate> LastRecordDate(const Zone& zone)
{
    std::optional<QDate> last;
    for (const auto& record : zone.Records) {
        const auto date = ReadMeasureDate(record->MeasureDate);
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
    return FloatValue(FixedText(3, value));
}

std::vector<std::unique_ptr<ZoneRec>> MakeNightRecords(const Zone& zone,
                                                       const std::vector<NightResult>& nights,
                                                       const QString& dateSeparator)
{
    const ZoneRec* model = zone.Records.empty() ? nullptr : zone.Records.back().get();
    std::vector<std::unique_ptr<ZoneRec>> records;
    for (const NightResult& night : nights) {
        if (night.status != NightStatus::Ok)
            continue;
        std::unique_ptr<ZoneRec> record = model ? DuplicateRecord(*model) : NewBlankRecord();
        record->NightFlowReference = LoggerNightReference(night);
        record->MeasureDate = QStringLiteral("%1%2%3%4%5")
                                  .arg(night.date.day(), 2, 10, QLatin1Char('0'))
                                  .arg(dateSeparator)
                                  .arg(night.date.month(), 2, 10, QLatin1Char('0'))
                                  .arg(dateSeparator)
                                  .arg(night.date.year());
        record->AZNP = RecordFigure(night.aznp.value_or(0));
        record->MeasuredMinNF = RecordFigure(night.mnf.value_or(0));
        record->CalcBackLoss = record->NormNightUse = record->ExpectNF = 0;
        record->ExcessNF = record->ESPB = 0;
        record->Gaps = {};
        records.push_back(std::move(record));
    }
    return records;
}

int AppendNightRecords(Zone& zone, const std::vector<NightResult>& nights,
                       const QString& dateSeparator)
{
    std::vector<std::unique_ptr<ZoneRec>> records = MakeNightRecords(zone, nights, dateSeparator);
    const int added = int(records.size());
    std::move(records.begin(), records.end(), std::back_inserter(zone.Records));
    if (added > 0) {
        zone.ZoneSaved = false;
        if (!zone.CurrentZone)
            zone.CurrentZone = zone.Records.front().get();
    }
    return added;
}
