/*
 * Reads a past import again from its kept readings. ImportNightOptions parses the stored option
 * texts back into NightOptions, and ReadAgainOptionTexts merges them with the new options into
 * texts to store. ReadImportAgain rebuilds per-channel readings by replaying the stored chunks
 * through ChannelFiller. That step turns offsets back from seconds into minutes, the inverse of
 * the keeper's Take. It then works out the nights with NightsFromReadings. PlanReadAgain works out
 * which record positions the import's old records vacate and where each new night's record goes.
 * Nights whose date another record already holds are marked Exists.
 */
#include "workbook/uImportReadAgain.h"

#include "analysis/uMeasureDate.h"
#include "logger/uLoggerParse.h"
#include "logger/uLoggerReadings.h"
#include "logger/uNightRecords.h"
#include "model/uGlobals.h"
#include "workbook/uImportKeeping.h"
#include "workbook/uWorkbookReadings.h"

#include <QSet>
#include <QTime>

#include <algorithm>
#include <numeric>

namespace {

// QTime cannot hold 24:00, so that text is handled apart; other texts must be HH:mm after
// trimming.
std::optional<int> minutesOf(const QString& text)
{
    if (text.trimmed() == QLatin1String("24:00"))
        return 24 * 60;
    const QTime time = QTime::fromString(text.trimmed(), QStringLiteral("HH:mm"));
    if (!time.isValid())
        return std::nullopt;
    return time.hour() * 60 + time.minute();
}

// An unreadable value leaves the option as it was, and unknown names are ignored. night needs
// exactly one '-' with both ends readable; average must be a positive integer.
void readOption(NightOptions& options, const QString& name, const QString& value)
{
    bool ok = false;
    if (name == QLatin1String("night")) {
        const QStringList ends = value.split(u'-');
        const auto from = ends.size() == 2 ? minutesOf(ends[0]) : std::nullopt;
        const auto to = ends.size() == 2 ? minutesOf(ends[1]) : std::nullopt;
        if (from && to) {
            options.nightStart = *from;
            options.nightEnd = *to;
        }
    } else if (name == QLatin1String("average")) {
        const int minutes = value.toInt(&ok);
        if (ok && minutes > 0)
            options.averageMinutes = minutes;
    } else if (name == QLatin1String("aznp")) {
        const double aznp = value.toDouble(&ok);
        if (ok)
            options.defaultAznp = aznp;
    } else if (name == QLatin1String("date_order")) {
        if (value == QLatin1String("day_first"))
            options.dateOrder = LoggerDateOrder::DayFirst;
        else if (value == QLatin1String("month_first"))
            options.dateOrder = LoggerDateOrder::MonthFirst;
    } else if (name == QLatin1String("time_zone")) {
        options.timeZone = value.toLatin1();
    }
}

// Hands the kept readings on as the reader would have kept them.
class ChannelFiller : public StoredReadingSink
{
public:
    ChannelFiller(std::vector<LoggerChannelReadings>& channels, const LoggerProgress& progress)
        : m_channels(channels), m_progress(progress)
    {}
    void readings(int channel, std::span<const StoredReading> readings) override
    {
        // Cancellation is checked once per span of readings, so it takes effect between chunks.
        if (m_progress.cancel && m_progress.cancel->load())
            throw ImportCancelled();
        LoggerChannelReadings& into = m_channels[std::size_t(channel)];
        for (const StoredReading& reading : readings)
            into.add(reading.clock, reading.offset ? *reading.offset / 60 : NoOffset,
                     reading.value);
    }

private:
    std::vector<LoggerChannelReadings>& m_channels;
    const LoggerProgress& m_progress;
};

std::optional<qint64> dayOf(const ZoneRec& record)
{
    const auto date = ReadMeasureDate(record.MeasureDate);
    // The Julian day number, or nullopt when the record's date cannot be read.
    return date ? std::optional<qint64>(date->toJulianDay()) : std::nullopt;
}

// `night`'s record, with the facts and use lists of `model` (a blank record without one).
std::unique_ptr<ZoneRec> recordOf(const ZoneRec* model, NightResult night,
                                  const QString& dateSeparator)
{
    // A one-record zone lets MakeNightRecords copy the model's facts and use lists. The status is
    // forced to Ok so a record is made for this night.
    Zone one;
    if (model)
        one.Records.push_back(DuplicateRecord(*model));
    night.status = NightStatus::Ok;
    auto records = MakeNightRecords(one, {night}, dateSeparator);
    return std::move(records.front());
}

} // namespace

NightOptions ImportNightOptions(const WorkbookImport& import)
{
    NightOptions options;
    for (const auto& [name, value] : import.options)
        readOption(options, name, value);
    return options;
}

std::vector<std::pair<QString, QString>> ReadAgainOptionTexts(const WorkbookImport& import,
                                                              const NightOptions& options)
{
    // Starting from the import's own options keeps aznp and date_order as they were; only the
    // night window, averaging and time zone come from `options`.
    NightOptions kept = ImportNightOptions(import);
    kept.nightStart = options.nightStart;
    kept.nightEnd = options.nightEnd;
    kept.averageMinutes = options.averageMinutes;
    kept.timeZone = options.timeZone;
    std::vector<std::pair<QString, QString>> texts = ImportOptionTexts(kept);
    // Options this Korvane does not know are kept as they were.
    for (const auto& option : import.options) {
        // The three optional names count as known even when absent from `texts`. For example, with
        // an empty new time zone, an old time_zone entry is dropped rather than copied back.
        const bool known =
            std::any_of(texts.begin(), texts.end(),
                        [&](const auto& text) { return text.first == option.first; }) ||
            option.first == QLatin1String("aznp") || option.first == QLatin1String("date_order") ||
            option.first == QLatin1String("time_zone");
        if (!known)
            texts.push_back(option);
    }
    return texts;
}

LoggerImport ReadImportAgain(const WorkbookImport& import, const NightOptions& options,
                             const LoggerProgress& progress)
{
    std::vector<LoggerChannelReadings> channels(import.channels.size());
    for (std::size_t i = 0; i < channels.size(); ++i) {
        const ImportedChannel& channel = import.channels[i];
        channels[i].name = channel.name;
        channels[i].role = channel.role;
        const auto file = std::size_t(channel.file);
        // An out-of-range file index gives an empty file name.
        channels[i].fileName = file < import.files.size() ? import.files[file].name : QString();
    }
    ChannelFiller filler(channels, progress);
    ReadImportReadings(import, filler);
    return NightsFromReadings(std::move(channels), options, progress);
}

ReadAgainPlan PlanReadAgain(const Zone& zone, const WorkbookImport& import,
                            std::vector<NightResult>& nights, const QString& dateSeparator)
{
    ReadAgainPlan plan;
    for (const int position : import.records) {
        // Positions outside the zone are dropped; sorting and removing duplicates give the
        // ascending list the walk below needs.
        if (position >= 0 && position < zone.RecordCount())
            plan.removed.push_back(position);
    }
    std::sort(plan.removed.begin(), plan.removed.end());
    plan.removed.erase(std::unique(plan.removed.begin(), plan.removed.end()), plan.removed.end());

    // The dates of the zone's other records, and the import's own records by date.
    QSet<qint64> othersDays;
    for (int position = 0, k = 0; position < zone.RecordCount(); ++position) {
        // `k` steps through the sorted removed positions alongside `position`, skipping each of
        // the import's own records in one pass.
        if (k < int(plan.removed.size()) && plan.removed[std::size_t(k)] == position) {
            ++k;
            continue;
        }
        if (const auto day = dayOf(*zone.Records[std::size_t(position)]))
            othersDays.insert(*day);
    }
    struct Own
    {
        qint64 day;
        int place; // where it stands once the import's records are out
        const ZoneRec* record;
        bool taken = false;
    };
    std::vector<Own> own;
    for (std::size_t k = 0; k < plan.removed.size(); ++k) {
        const ZoneRec& record = *zone.Records[std::size_t(plan.removed[k])];
        // The place is the position less the number of removed records before it: removed {2, 5}
        // give places 2 and 4. A record with an unreadable date gets day 0.
        own.push_back({dayOf(record).value_or(0), plan.removed[k] - int(k), &record});
    }

    struct Going
    {
        int place;
        std::unique_ptr<ZoneRec> record;
    };
    std::vector<Going> going;
    // Before any record of an earlier date: where the import's first record stood, else after
    // the zone's records.
    int place = own.empty() ? zone.RecordCount() - int(plan.removed.size()) : own.front().place;
    const ZoneRec* model = own.empty()
                               ? (zone.Records.empty() ? nullptr : zone.Records.back().get())
                               : own.front().record;
    for (NightResult& night : nights) {
        // Nights not marked Ok are left as they are and make no record.
        if (night.status != NightStatus::Ok)
            continue;
        const qint64 day = night.date.toJulianDay();
        if (othersDays.contains(day)) {
            night.status = NightStatus::Exists;
            night.reason = QStringLiteral("a record of this date is already in the zone");
            continue;
        }
        // Takes the first unused record of that date, so two nights of one date match two separate
        // records. Place and model carry on to the following unmatched nights.
        const auto same = std::find_if(own.begin(), own.end(), [&](const Own& record) {
            return !record.taken && record.day == day;
        });
        if (same != own.end()) {
            same->taken = true;
            place = same->place;
            model = same->record;
        }
        going.push_back({place, recordOf(model, night, dateSeparator)});
    }
    // The stable sort keeps night order among equal places.
    std::stable_sort(going.begin(), going.end(),
                     [](const Going& a, const Going& b) { return a.place < b.place; });
    for (std::size_t i = 0; i < going.size(); ++i) {
        // Adding i accounts for the records inserted before this one. Places {2, 2, 4} give
        // positions 2, 3 and 6.
        plan.inserted.push_back(going[i].place + int(i));
        plan.records.push_back(std::move(going[i].record));
    }
    return plan;
}
