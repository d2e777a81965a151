#pragma once

#include <QDate>

#include <array>
#include <cmath>

// A day's pressure at the average zone point, hour by hour: the mean of the readings of each
// hour of the day's clock, from 00:00 of its date to 00:00 of the next. A day on which the
// clocks change has 23 or 25 hours. The leakage volumes weigh each hour's pressure with it.
struct DayPressureProfile
{
    static constexpr int MaxHours = 25;

    DayPressureProfile() { means.fill(std::nan("")); }
    DayPressureProfile(QDate day, int hourCount) : date(day), hours(hourCount)
    {
        means.fill(std::nan(""));
    }

    QDate date;
    int hours = 24; // 23, 24 or 25
    // m; only the first `hours` count, NaN for an hour without a reading.
    std::array<double, MaxHours> means;

    bool measured(int hour) const { return !std::isnan(means[std::size_t(hour)]); }
    int measuredHours() const
    {
        int count = 0;
        for (int hour = 0; hour < hours; ++hour)
            count += measured(hour);
        return count;
    }
    // The share of the day's hours with a mean, from 0 to 1.
    double coverage() const { return hours > 0 ? double(measuredHours()) / hours : 0; }

    // Equal hour by hour, an hour without a mean equal to another without one.
    friend bool operator==(const DayPressureProfile& a, const DayPressureProfile& b)
    {
        if (a.date != b.date || a.hours != b.hours)
            return false;
        for (int hour = 0; hour < a.hours; ++hour) {
            const double x = a.means[std::size_t(hour)];
            const double y = b.means[std::size_t(hour)];
            if (!(x == y || (std::isnan(x) && std::isnan(y))))
                return false;
        }
        return true;
    }
};
