#pragma once

// Logger exports shaped like a real zone's: a daily demand curve, night use that follows the
// seasons and the day of the week, noise, gaps, loggers whose clocks drift, local time with
// its changes of the clocks, written oldest or newest first. Each night has one dip of known
// level and time, the least hour of the night, so that its MNF, AZNP and window are known.

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <vector>

namespace loggerseries {

struct Options
{
    QDate first = QDate(2024, 1, 1);
    int days = 366;
    int minutes = 1;          // the logger's interval
    QByteArray zone;          // the logger's local time; empty: UTC
    bool newestFirst = false; // written newest first
    bool offsets = false;     // each time written with its offset ("+01:00")
    int driftSeconds = 0;     // each reading late by 0 to this many seconds
    double gapShare = 0;      // readings lost, outside the dips
    std::uint64_t seed = 1;
    // Where a night's dip starts, in minutes from local midnight; 120 + day % 60 unless set.
    std::map<QDate, int> dipStart;
};

struct Night
{
    double mnf = 0;      // m³/h
    double aznp = 0;     // m
    int windowStart = 0; // minutes from local midnight
};

struct Series
{
    QByteArray csv;                // Timestamp,Inlet (l/s),Pressure (m)
    std::map<QDate, Night> nights; // what each night 00:00-06:00 must give
};

// Howard Hinnant's civil_from_days.
inline void civil(std::int64_t days, int& year, int& month, int& day)
{
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = unsigned(days - era * 146097);
    const unsigned yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned mp = (5 * dayOfYear + 2) / 153;
    day = int(dayOfYear - (153 * mp + 2) / 5 + 1);
    month = int(mp < 10 ? mp + 3 : mp - 9);
    year = int(std::int64_t(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0));
}

class Generator
{
public:
    explicit Generator(Options options) : m_options(std::move(options)), m_state(m_options.seed)
    {
        if (!m_options.zone.isEmpty())
            m_zone = QTimeZone(m_options.zone);
    }

    Series make()
    {
        Series series;
        std::vector<QByteArray> lines;
        const std::int64_t step = std::int64_t(m_options.minutes) * 60000;
        const std::int64_t midnight =
            QDateTime(m_options.first, QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
        const std::int64_t first = midnight - offsetAt(midnight);
        const std::int64_t end = first + std::int64_t(m_options.days) * 86400000;
        std::int64_t dipFrom = 0;
        std::int64_t dipTo = 0;
        QDate dipDate;
        for (std::int64_t instant = first; instant < end; instant += step) {
            const std::int64_t offset = offsetAt(instant);
            const std::int64_t local = instant + offset;
            const std::int64_t days = local >= 0 ? local / 86400000 : (local + 1) / 86400000 - 1;
            const int minute = int((local - days * 86400000) / 60000);
            int year = 0;
            int month = 0;
            int day = 0;
            civil(days, year, month, day);
            const QDate date(year, month, day);
            // The dip lasts an hour from the first time the clock reads its start.
            const int dip = dipStart(date);
            if (minute == dip && dipDate != date) {
                dipDate = date;
                dipFrom = instant;
                dipTo = instant + 3600000;
            }
            const bool inDip = instant >= dipFrom && instant < dipTo;
            const double night = nightUse(dipDate.isValid() && inDip ? dipDate : date);
            double flow = night + 0.5 + demand(minute) + noise(0.2);
            double pressure = 52 - 6 * demand(minute) / 9 + noise(0.1);
            if (inDip) {
                flow = night;
                pressure = 47.5;
                series.nights[dipDate] = {night * 3.6, 47.5, dipStart(dipDate)};
            } else if (uniform() < m_options.gapShare) {
                continue;
            }
            const int late = int(uniform() * (m_options.driftSeconds + 1));
            lines.push_back(line(local + std::int64_t(late) * 1000, offset, flow, pressure));
        }
        if (m_options.newestFirst)
            std::reverse(lines.begin(), lines.end());
        series.csv = "Timestamp,Inlet (l/s),Pressure (m)\n";
        for (const QByteArray& text : lines)
            series.csv += text;
        return series;
    }

private:
    std::int64_t offsetAt(std::int64_t instant)
    {
        if (!m_zone.isValid())
            return 0;
        const std::int64_t hour = instant / 3600000;
        auto found = m_offsets.find(hour);
        if (found == m_offsets.end())
            found = m_offsets
                        .emplace(hour, std::int64_t(m_zone.offsetFromUtc(
                                           QDateTime::fromMSecsSinceEpoch(instant, Qt::UTC))) *
                                           1000)
                        .first;
        return found->second;
    }

    int dipStart(const QDate& date) const
    {
        const auto set = m_options.dipStart.find(date);
        return set != m_options.dipStart.end() ? set->second : 120 + int(date.toJulianDay() % 60);
    }

    // l/s: the seasons, a lower night use at weekends, in exact thousandths.
    static double nightUse(const QDate& date)
    {
        const double season = 1.5 * std::cos(2 * M_PI * (date.dayOfYear() - 20) / 365.0);
        const double weekend = date.dayOfWeek() >= 6 ? -0.4 : 0;
        return std::round((6 + season + weekend) * 1000) / 1000;
    }

    // The day's demand above the night's, least around 03:30.
    static double demand(int minute)
    {
        return 9 * (1 - std::cos((minute / 60.0 - 3.5) / 24 * 2 * M_PI));
    }

    double uniform()
    {
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        return double(m_state >> 11) / double(1ULL << 53);
    }

    double noise(double size) { return size * uniform(); }

    QByteArray line(std::int64_t local, std::int64_t offset, double flow, double pressure)
    {
        const std::int64_t days = local >= 0 ? local / 86400000 : (local + 1) / 86400000 - 1;
        const std::int64_t ofDay = (local - days * 86400000) / 1000;
        int year = 0;
        int month = 0;
        int day = 0;
        civil(days, year, month, day);
        char text[128];
        int used = std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", year, month,
                                 day, int(ofDay / 3600), int(ofDay / 60 % 60), int(ofDay % 60));
        if (m_options.offsets) {
            const std::int64_t minutes = offset / 60000;
            used += std::snprintf(text + used, sizeof text - std::size_t(used), "%c%02d:%02d",
                                  minutes < 0 ? '-' : '+', int(std::llabs(minutes) / 60),
                                  int(std::llabs(minutes) % 60));
        }
        std::snprintf(text + used, sizeof text - std::size_t(used), ",%.3f,%.2f\n", flow, pressure);
        return QByteArray(text);
    }

    Options m_options;
    QTimeZone m_zone;
    std::uint64_t m_state;
    std::map<std::int64_t, std::int64_t> m_offsets;
};

inline Series Generate(Options options)
{
    return Generator(std::move(options)).make();
}

} // namespace loggerseries
