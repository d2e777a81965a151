#pragma once

// Zone workbooks shaped like real ones, for the tests and the benchmark: a record per night and
// imports of 1-minute logger readings (an inlet and an outlet in l/s with two decimals, a
// pressure in m with one), written on a local clock that moves an hour on the last Sundays of
// March and October, with a daily pattern, noise and a gap now and then. Each import has the
// hourly pressure profile of every day it covers (23 or 25 hours on a clock change), worked out
// from the readings as the clock gives them.

#include "model/uGlobals.h"
#include "workbook/uReadingChunks.h"
#include "workbook/uWorkbookData.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDateTime>
#include <QTimeZone>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>

namespace generator {

constexpr std::int64_t Minute = 60 * 1000;
constexpr std::int64_t Hour = 60 * Minute;

// A day of records like a real zone's: a dated night with its minimum night flow and AZNP, a
// school and a hospital as unmetered uses and a works as a metered use.
inline std::unique_ptr<ZoneRec> NightRecord(QDate night, int index)
{
    auto record = std::make_unique<ZoneRec>();
    record->NightFlowReference = QStringLiteral("Night %1").arg(index + 1);
    record->MeasureDate = night.toString(QStringLiteral("dd/MM/yyyy"));
    record->AZNP = 41.5 + (index % 17) * 0.1;
    record->MeasuredMinNF = 18.25 + (index % 29) * 0.05;
    record->MainsLength = 23.4;
    record->NumConnections = 2150 + index / 365;
    record->NumProperties = 2300 + index / 365;
    record->Population = 5400 + index / 365;
    record->UnMetered.push_back({QStringLiteral("School"), 1, 35});
    record->UnMetered.push_back({QStringLiteral("Hospital ward"), 2, 12.5});
    record->Metered.push_back({QStringLiteral("Works"), 0.75});
    return record;
}

inline Zone NightlyZone(QDate first, int nights)
{
    Zone zone;
    zone.Constants.ZoneName = QStringLiteral("Generated zone");
    for (int i = 0; i < nights; ++i)
        zone.Records.push_back(NightRecord(first.addDays(i), i));
    zone.CurrentZone = zone.FirstZone();
    return zone;
}

// The readings of `days` days from `first`, cut into chunks as an import keeps them.
class LoggerDays
{
public:
    LoggerDays(QDate first, int days, std::uint64_t seed)
        : m_first(first), m_days(days), m_random(seed)
    {}

    WorkbookImport import(std::int64_t id, const std::vector<int>& records)
    {
        const QTimeZone zone("Europe/London");
        ReadingChunker chunker(3);
        const std::int64_t start = QDateTime(m_first, QTime(0, 0), zone).toMSecsSinceEpoch();
        const std::int64_t end =
            QDateTime(m_first.addDays(m_days), QTime(0, 0), zone).toMSecsSinceEpoch();
        std::normal_distribution<double> noise(0, 0.6);
        std::uniform_int_distribution<int> gaps(0, 20000);
        WorkbookImport import;
        DayPressureProfile day;
        std::array<double, DayPressureProfile::MaxHours> sums{};
        std::array<int, DayPressureProfile::MaxHours> counts{};
        std::int64_t dayStart = 0;
        std::int64_t offset = 0;
        for (std::int64_t utc = start; utc < end; utc += Minute) {
            if (utc % (15 * Minute) == 0 || utc == start)
                offset = zone.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(utc, Qt::UTC)) * 1000;
            const std::int64_t clock = utc + offset;
            const QDate date = QDate(1970, 1, 1).addDays(clock / (24 * Hour));
            if (date != day.date) {
                finishDay(import, day, sums, counts);
                const QDateTime midnight(date, QTime(0, 0), zone);
                const QDateTime next(date.addDays(1), QTime(0, 0), zone);
                day = DayPressureProfile(
                    date, int((next.toMSecsSinceEpoch() - midnight.toMSecsSinceEpoch()) / Hour));
                dayStart = midnight.toMSecsSinceEpoch();
                sums.fill(0);
                counts.fill(0);
            }
            if (gaps(m_random) == 0)
                m_gap = 90; // a logger that stops for an hour and a half now and then
            if (m_gap > 0) {
                --m_gap;
                continue;
            }
            const double hourOfDay = double(clock % (24 * Hour)) / Hour;
            const double demand = 1 + 0.6 * std::sin((hourOfDay - 9) / 24 * 2 * M_PI);
            const double inlet = std::round((22 * demand + noise(m_random)) * 100) / 100;
            const double outlet = std::round((3 * demand + noise(m_random) * 0.2) * 100) / 100;
            const double pressure = std::round((48 - 6 * demand + noise(m_random)) * 10) / 10;
            chunker.add(0, StoredReading{clock, std::nullopt, inlet});
            chunker.add(1, StoredReading{clock, std::nullopt, outlet});
            chunker.add(2, StoredReading{clock, std::int32_t(offset / 1000), pressure});
            const auto hour = std::size_t((utc - dayStart) / Hour);
            sums[hour] += pressure;
            ++counts[hour];
            m_readings += 3;
        }
        finishDay(import, day, sums, counts);
        import.id = id;
        import.madeAt = QDateTime(QDate(2024, 3, 1), QTime(12, 30), Qt::UTC);
        import.files = {
            {QStringLiteral("/data/loggers/inlet-%1.csv").arg(id), 123456 + id,
             QCryptographicHash::hash(QByteArray::number(id), QCryptographicHash::Sha256)},
            { QStringLiteral("/data/loggers/azp-%1.csv").arg(id),
              65432,
              QCryptographicHash::hash("azp", QCryptographicHash::Sha256) }};
        import.channels = {
            {0, QStringLiteral("Inlet A"), ChannelRole::Inlet, QStringLiteral("l/s")},
            {0, QStringLiteral("To South"), ChannelRole::Outlet, QStringLiteral("l/s")},
            { 1,
              QStringLiteral("AZP"),
              ChannelRole::Pressure,
              QStringLiteral("m") }};
        import.options = {{QStringLiteral("night"), QStringLiteral("00:00-06:00")},
                          {QStringLiteral("average"), QStringLiteral("60")},
                          { QStringLiteral("time zone"),
                            QStringLiteral("Europe/London") }};
        import.records = records;
        import.readings = PendingReadings(chunker.finish());
        return import;
    }

    std::int64_t readingCount() const { return m_readings; }

private:
    static void finishDay(WorkbookImport& import, DayPressureProfile& day,
                          const std::array<double, DayPressureProfile::MaxHours>& sums,
                          const std::array<int, DayPressureProfile::MaxHours>& counts)
    {
        if (!day.date.isValid())
            return;
        for (int hour = 0; hour < day.hours; ++hour) {
            if (counts[std::size_t(hour)] > 0)
                day.means[std::size_t(hour)] = sums[std::size_t(hour)] / counts[std::size_t(hour)];
        }
        import.pressureDays.push_back(day);
    }

    QDate m_first;
    int m_days;
    std::mt19937_64 m_random;
    int m_gap = 0;
    std::int64_t m_readings = 0;
};

// A zone of `years` years of nightly records from 2015, with one import per year.
struct GeneratedWorkbook
{
    Zone zone;
    WorkbookData data;
    std::int64_t readings = 0;
};

inline GeneratedWorkbook YearsOfReadings(int years, int daysPerYear = 365)
{
    GeneratedWorkbook made;
    const QDate first(2015, 1, 1);
    made.zone = NightlyZone(first, years * daysPerYear);
    for (int year = 0; year < years; ++year) {
        std::vector<int> records;
        for (int day = 0; day < daysPerYear; ++day)
            records.push_back(year * daysPerYear + day);
        LoggerDays days(first.addDays(year * daysPerYear), daysPerYear, 2015 + year);
        made.data.imports.push_back(days.import(year + 1, records));
        made.readings += days.readingCount();
    }
    made.data.settings.unitCost = 1.85;
    made.data.settings.currency = QStringLiteral("EUR");
    return made;
}

} // namespace generator
