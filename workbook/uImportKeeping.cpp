/*
 * Keeps what a logger import needs in order to rebuild its nights later without the source files.
 * ImportReadingKeeper receives the reader's batches through Take. It turns each row into a
 * StoredReading with its offset in seconds, carrying the last offset per channel across batches.
 * It feeds the readings to a ReadingChunker and sums pressure readings into per-day hourly totals.
 * Restart throws all of this away. MakeWorkbookImport then assembles the workbook record: it
 * hashes every source file and lists the channels in reading order, pairing each with the file the
 * keeper saw. It also adds the option texts, the hourly pressure profiles and the chunked readings
 * from Finish.
 */
#include "workbook/uImportKeeping.h"

#include "logger/uLoggerErrors.h"
#include "logger/uLoggerParse.h"
#include "logger/uLoggerSource.h"
#include "workbook/uReadingChunks.h"

#include <QCryptographicHash>
#include <QIODevice>

#include <cmath>

namespace {

// Rounds toward negative infinity rather than toward zero. floorDiv(-1, MillisecondsPerDay) is -1,
// not 0, so a clock just before 1970 falls on the previous day and its hour stays within 0 to 23.
std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    return a / b - (a % b != 0 && (a < 0) != (b < 0) ? 1 : 0);
}

// 1350 minutes gives "22:30", and 1440 gives "24:00", which minutesOf in the read-again code
// accepts.
QString minutesText(int minutes)
{
    return QStringLiteral("%1:%2")
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

// Opens the source a second time and hashes its whole content with SHA-256; a failed read raises
// FileError naming the source.
ImportedFile fileOf(const LoggerSource& source)
{
    ImportedFile file;
    file.name = source.name();
    file.size = source.size();
    const std::unique_ptr<QIODevice> device = source.open();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(device.get()))
        throw FileError(source.name() + QStringLiteral(": cannot be read again"));
    file.sha256 = hash.result();
    return file;
}

} // namespace

// -1 in m_files marks a channel no batch has named yet; every last offset starts empty.
ImportReadingKeeper::ImportReadingKeeper(std::vector<ChannelRole> roles)
    : m_roles(std::move(roles)), m_chunker(std::make_unique<ReadingChunker>(int(m_roles.size()))),
      m_files(m_roles.size(), -1), m_lastOffsets(m_roles.size())
{}

ImportReadingKeeper::~ImportReadingKeeper() = default;

void ImportReadingKeeper::Take(const LoggerReadingBatch& batch)
{
    // One buffer of the batch's row count, refilled for each column, which is one channel.
    std::vector<StoredReading> readings(batch.rows());
    for (std::size_t column = 0; column < batch.channels.size(); ++column) {
        const int channel = batch.channels[column];
        const auto at = std::size_t(channel);
        // The channel's file is the source of its latest batch.
        m_files[at] = batch.source;
        std::optional<std::int32_t>& last = m_lastOffsets[at];
        const bool pressure = m_roles[at] == ChannelRole::Pressure;
        for (std::size_t row = 0; row < batch.rows(); ++row) {
            // Codes are minutes and are stored as seconds (code 60 becomes 3600). NoOffset clears
            // the carried value, FollowsPrevious keeps it, and `last` refers into m_lastOffsets,
            // so the carry continues into the next batch.
            const std::int32_t code = batch.offsets[row];
            // A time the file does not write follows the one before, in its offset.
            if (code == NoOffset)
                last.reset();
            else if (code != FollowsPrevious)
                last = code * 60;
            readings[row] = StoredReading{batch.clocks[row], last, batch.value(row, column)};
            if (pressure)
                addPressure(batch.clocks[row], readings[row].value);
        }
        m_chunker->add(channel, readings);
    }
}

void ImportReadingKeeper::Restart()
{
    // Starts over from nothing, so readings from an abandoned pass are not kept twice.
    m_chunker = std::make_unique<ReadingChunker>(int(m_roles.size()));
    std::fill(m_files.begin(), m_files.end(), -1);
    std::fill(m_lastOffsets.begin(), m_lastOffsets.end(), std::nullopt);
    m_pressureDays.clear();
}

void ImportReadingKeeper::addPressure(std::int64_t clock, double value)
{
    // NaN readings are skipped so that a gap does not turn the hour's mean into NaN.
    if (std::isnan(value))
        return;
    const std::int64_t day = floorDiv(clock, MillisecondsPerDay);
    // The hour is the millisecond offset within the day divided by MillisecondsPerHour. For
    // example, 5,400,000 ms into the day is hour 1.
    const auto hour = std::size_t((clock - day * MillisecondsPerDay) / MillisecondsPerHour);
    HourSums& sums = m_pressureDays[day];
    sums.sums[hour] += value;
    ++sums.counts[hour];
}

ImportReadings ImportReadingKeeper::Finish()
{
    ImportReadings readings = PendingReadings(m_chunker->finish());
    // A fresh chunker lets later Take calls start a new set instead of adding to the finished one.
    m_chunker = std::make_unique<ReadingChunker>(int(m_roles.size()));
    return readings;
}

std::vector<DayPressureProfile> ImportReadingKeeper::PressureDays() const
{
    std::vector<DayPressureProfile> days;
    days.reserve(m_pressureDays.size());
    // Day keys count from 1970-01-01, so addDays turns them back into dates; the map yields days
    // in ascending order. Hours without readings keep the profile's initial means.
    const QDate epoch(1970, 1, 1);
    for (const auto& [day, sums] : m_pressureDays) {
        DayPressureProfile profile(epoch.addDays(day), 24);
        for (std::size_t hour = 0; hour < 24; ++hour) {
            if (sums.counts[hour] > 0)
                profile.means[hour] = sums.sums[hour] / sums.counts[hour];
        }
        days.push_back(profile);
    }
    return days;
}

std::vector<ChannelChoice> ChannelsInReadingOrder(const std::vector<ChannelChoice>& chosen)
{
    std::vector<ChannelChoice> ordered;
    // Three passes, one per role, keep the chosen order within each role.
    for (const ChannelRole role : {ChannelRole::Inlet, ChannelRole::Outlet, ChannelRole::Pressure})
        for (const ChannelChoice& choice : chosen) {
            if (choice.role == role)
                ordered.push_back(choice);
        }
    return ordered;
}

std::vector<std::pair<QString, QString>> ImportOptionTexts(const NightOptions& options)
{
    // night and average are always written. aznp uses 17 digits so the double reads back exactly.
    // date_order and time_zone appear only when set.
    std::vector<std::pair<QString, QString>> texts{
        {QStringLiteral("night"),
         minutesText(options.nightStart) + u'-' + minutesText(options.nightEnd)},
        {QStringLiteral("average"), QString::number(options.averageMinutes)}};
    if (options.defaultAznp)
        texts.emplace_back(QStringLiteral("aznp"), QString::number(*options.defaultAznp, 'g', 17));
    if (options.dateOrder)
        texts.emplace_back(QStringLiteral("date_order"),
                           *options.dateOrder == LoggerDateOrder::DayFirst
                               ? QStringLiteral("day_first")
                               : QStringLiteral("month_first"));
    if (!options.timeZone.isEmpty())
        texts.emplace_back(QStringLiteral("time_zone"), QString::fromLatin1(options.timeZone));
    return texts;
}

WorkbookImport MakeWorkbookImport(const LoggerImportRequest& request, ImportReadingKeeper& keeper,
                                  std::int64_t id, std::vector<int> records,
                                  const QDateTime& madeAt)
{
    WorkbookImport import;
    import.id = id;
    import.madeAt = madeAt.toUTC();
    for (const LoggerSource& source : request.sources)
        import.files.push_back(fileOf(source));
    const std::vector<ChannelChoice> channels = ChannelsInReadingOrder(request.channels);
    for (std::size_t i = 0; i < channels.size(); ++i) {
        ImportedChannel channel;
        // Index i into ChannelFiles matches only because both use ChannelsInReadingOrder. A
        // channel never read (-1) is recorded against file 0.
        channel.file = std::max(0, keeper.ChannelFiles()[i]);
        channel.name = channels[i].column.trimmed();
        channel.role = channels[i].role;
        // The readings come in the program's own units.
        channel.unit =
            channel.role == ChannelRole::Pressure ? QStringLiteral("m") : QStringLiteral("m3/h");
        import.channels.push_back(channel);
    }
    import.options = ImportOptionTexts(request.options);
    import.records = std::move(records);
    import.pressureDays = keeper.PressureDays();
    import.readings = keeper.Finish();
    return import;
}
