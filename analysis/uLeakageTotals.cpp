/*
 * Folds the day-by-day leakage series into calendar months or years. Each period's days are summed
 * in long double and turned into volumes, rates per connection and per km, and the Infrastructure
 * Leakage Index. LeakageTotals walks the days in order and starts a new PeriodSums whenever the
 * year or month changes. CheckIliRange then looks across the finished periods for any that lie
 * outside the UARL formula's range.
 */
#include "analysis/uLeakageTotals.h"

#include <cmath>

namespace {

// The UARL's range, as its authors give it.
constexpr double fewestConnections = 3000;
constexpr double fewestConnectionsPerKm = 20;
constexpr double lowestPressure = 25;

// Sums over one period's days, kept wider than the days' figures so that a year of them
// adds up to the last digit.
struct PeriodSums
{
    LeakageTotal total;
    long double volume = 0;
    long double realLoss = 0;
    long double mains = 0;
    long double connections = 0;
    long double measuredPressure = 0;
    long double aznp = 0;

    void add(const LeakageDay& day)
    {
        // The first day added sets First; every day moves Last on.
        if (!total.First.isValid())
            total.First = day.Date;
        total.Last = day.Date;
        switch (day.Kind) {
        case LeakageDayKind::Measured:
            ++total.DaysMeasured;
            // Only measured days add to the pressure sum, so finish divides it by DaysMeasured.
            measuredPressure += day.MeanPressure;
            break;
        case LeakageDayKind::Estimated:
            ++total.DaysEstimated;
            break;
        case LeakageDayKind::Filled:
            ++total.DaysFilled;
            break;
        }
        volume += day.Volume;
        realLoss += day.RealLoss;
        mains += day.MainsLength;
        connections += day.Connections;
        aznp += day.Aznp;
    }

    LeakageTotal finish(const ZoneSettings& settings)
    {
        using L = long double;
        const L days = total.Days();
        const L perDay = volume / days;
        const L meanMains = mains / days;
        const L meanConnections = connections / days;
        // CARL is the mean real loss per day, with m³ turned to litres.
        const L carl = realLoss / days * 1000;
        total.PressureFromAznp = total.DaysMeasured == 0;
        // With no measured day, the pressure falls back to the mean AZNP, the night's pressure,
        // and the flag records this for the warning.
        const L pressure =
            total.PressureFromAznp ? aznp / days : measuredPressure / total.DaysMeasured;
        // The UARL in litres per day: 18 per km of mains, 0.8 per connection and 25 per km of
        // private pipe, all times the pressure in metres.
        const L uarl =
            (18 * meanMains + L(0.8) * meanConnections + 25 * L(settings.privatePipeKm)) * pressure;

        total.VolumeM3 = double(volume);
        total.M3PerDay = double(perDay);
        total.MeanMainsKm = double(meanMains);
        total.MeanConnections = double(meanConnections);
        // Figures whose divisor is not above 0, and a value without a unit cost, keep their
        // defaults.
        if (meanConnections > 0)
            total.LitresPerConnectionDay = double(perDay * 1000 / meanConnections);
        if (meanMains > 0)
            total.M3PerKmDay = double(perDay / meanMains);
        if (settings.unitCost)
            total.Value = double(volume * L(*settings.unitCost));
        total.CarlLitresPerDay = double(carl);
        total.Pressure = double(pressure);
        total.UarlLitresPerDay = double(uarl);
        if (uarl > 0)
            total.Ili = double(carl / uarl);
        return total;
    }
};

} // namespace

std::vector<LeakageTotal> LeakageTotals(const LeakageSeries& series, LeakagePeriod period,
                                        const ZoneSettings& settings)
{
    std::vector<LeakageTotal> totals;
    PeriodSums sums;
    bool open = false;
    for (const LeakageDay& day : series.Days) {
        const int year = day.Date.year();
        // Month is 0 for yearly periods, so only the year can change the key.
        const int month = period == LeakagePeriod::Month ? day.Date.month() : 0;
        // The days are in date order, so each period is one run of days; a change of key closes
        // the running period.
        if (open && (sums.total.Year != year || sums.total.Month != month)) {
            totals.push_back(sums.finish(settings));
            open = false;
        }
        if (!open) {
            sums = PeriodSums();
            sums.total.Year = year;
            sums.total.Month = month;
            open = true;
        }
        sums.add(day);
    }
    if (open)
        totals.push_back(sums.finish(settings));
    return totals;
}

IliRangeCheck CheckIliRange(const std::vector<LeakageTotal>& totals)
{
    IliRangeCheck check;
    for (const LeakageTotal& total : totals) {
        // Each flag is set once any period falls outside its bound.
        check.FewConnections = check.FewConnections || total.MeanConnections < fewestConnections;
        check.FewConnectionsPerKm =
            check.FewConnectionsPerKm ||
            total.MeanConnections < fewestConnectionsPerKm * total.MeanMainsKm;
        check.LowPressure = check.LowPressure || total.Pressure < lowestPressure;
        check.UarlFromAznp = check.UarlFromAznp || total.PressureFromAznp;
    }
    return check;
}

QStringList IliRangeCheck::Warnings() const
{
    QStringList warnings;
    const QString outside = QStringLiteral("The ILI lies outside the range of the UARL formula: ");
    if (FewConnections)
        warnings << outside + QStringLiteral("fewer than 3,000 connections.");
    if (FewConnectionsPerKm)
        warnings << outside + QStringLiteral("fewer than 20 connections per km of mains.");
    if (LowPressure)
        warnings << outside + QStringLiteral("an average pressure below 25 m.");
    if (UarlFromAznp)
        warnings << QStringLiteral("Without pressure readings the UARL rests on the mean AZNP, "
                                   "the night's pressure: it is overstated, and the ILI "
                                   "understated.");
    return warnings;
}

QString LeakagePeriodText(const LeakageTotal& total)
{
    if (total.Month == 0)
        return QString::number(total.Year);
    // The month is padded to two digits, so month 3 reads as 03 after the year.
    return QStringLiteral("%1-%2").arg(total.Year).arg(total.Month, 2, 10, QLatin1Char('0'));
}
