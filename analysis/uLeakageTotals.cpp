#include "analysis/uLeakageTotals.h"

#include <cmath>

namespace {

// The UARL's range, as its authors give it.
constexpr double fewestConnections = 3000;
constexpr double fewestConnectionsPerKm = 20;
constexpr double lowestPressure = 25;

// Sums over one period's days.
struct PeriodSums
{
    LeakageTotal total;
    double realLoss = 0;
    double mains = 0;
    double connections = 0;
    double measuredPressure = 0;
    double aznp = 0;

    void add(const LeakageDay& day)
    {
        if (!total.First.isValid())
            total.First = day.Date;
        total.Last = day.Date;
        switch (day.Kind) {
        case LeakageDayKind::Measured:
            ++total.DaysMeasured;
            measuredPressure += day.MeanPressure;
            break;
        case LeakageDayKind::Estimated:
            ++total.DaysEstimated;
            break;
        case LeakageDayKind::Filled:
            ++total.DaysFilled;
            break;
        }
        total.VolumeM3 += day.Volume;
        realLoss += day.RealLoss;
        mains += day.MainsLength;
        connections += day.Connections;
        aznp += day.Aznp;
    }

    LeakageTotal finish(const LeakageSettings& settings)
    {
        const double days = total.Days();
        total.M3PerDay = total.VolumeM3 / days;
        total.MeanMainsKm = mains / days;
        total.MeanConnections = connections / days;
        if (total.MeanConnections > 0)
            total.LitresPerConnectionDay = total.M3PerDay * 1000 / total.MeanConnections;
        if (total.MeanMainsKm > 0)
            total.M3PerKmDay = total.M3PerDay / total.MeanMainsKm;
        if (settings.UnitCost)
            total.Value = total.VolumeM3 * *settings.UnitCost;
        total.CarlLitresPerDay = realLoss / days * 1000;
        total.PressureFromAznp = total.DaysMeasured == 0;
        total.Pressure =
            total.PressureFromAznp ? aznp / days : measuredPressure / total.DaysMeasured;
        total.UarlLitresPerDay =
            (18 * total.MeanMainsKm + 0.8 * total.MeanConnections + 25 * settings.PrivatePipeKm) *
            total.Pressure;
        if (total.UarlLitresPerDay > 0)
            total.Ili = total.CarlLitresPerDay / total.UarlLitresPerDay;
        return total;
    }
};

} // namespace

std::vector<LeakageTotal> LeakageTotals(const LeakageSeries& series, LeakagePeriod period,
                                        const LeakageSettings& settings)
{
    std::vector<LeakageTotal> totals;
    PeriodSums sums;
    bool open = false;
    for (const LeakageDay& day : series.Days) {
        const int year = day.Date.year();
        const int month = period == LeakagePeriod::Month ? day.Date.month() : 0;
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
    return QStringLiteral("%1-%2").arg(total.Year).arg(total.Month, 2, 10, QLatin1Char('0'));
}
