#pragma once

// The zone's leakage per month and year, with its value and the Infrastructure Leakage Index:
// ILI = CARL / UARL, the current annual real losses over the unavoidable ones, both as litres
// a day.

#include "analysis/uLeakage.h"

#include <QStringList>

enum class LeakagePeriod { Month, Year };

struct LeakageTotal
{
    int Year = 0;
    int Month = 0; // 1 to 12; 0 for a year
    QDate First;   // the period's first and last day with a figure
    QDate Last;
    int DaysMeasured = 0;
    int DaysEstimated = 0;
    int DaysFilled = 0;
    double VolumeM3 = 0;
    double M3PerDay = 0;
    double LitresPerConnectionDay = NoFigure; // none without connections
    double M3PerKmDay = NoFigure;             // none without mains
    std::optional<double> Value;              // VolumeM3 x unit cost, when the zone has one
    double MeanMainsKm = 0;                   // Lm: the mean over the period's days
    double MeanConnections = 0;               // Nc: the same
    // CARL: the mean daily real loss (l/day), the leakage less the property share of the
    // background losses.
    double CarlLitresPerDay = 0;
    // P (m): the mean of the measured days' mean pressures, or without a measured day the mean
    // AZNP, which overstates the UARL (night pressure is the day's highest).
    double Pressure = 0;
    bool PressureFromAznp = false;
    // UARL (l/day) = (18 Lm + 0.8 Nc + 25 Lp) x P.
    double UarlLitresPerDay = 0;
    double Ili = NoFigure; // none when the UARL is not above 0

    int Days() const { return DaysMeasured + DaysEstimated + DaysFilled; }
};

// The totals of each month or year that holds a day of the series, in order.
std::vector<LeakageTotal> LeakageTotals(const LeakageSeries& series, LeakagePeriod period,
                                        const ZoneSettings& settings);

// Where a table's figures lie outside the range in which the UARL formula holds, and whether
// some UARL rests on the AZNP; each is said once for the whole table.
struct IliRangeCheck
{
    bool FewConnections = false;      // fewer than 3,000 connections
    bool FewConnectionsPerKm = false; // fewer than 20 connections per km of mains
    bool LowPressure = false;         // P below 25 m
    bool UarlFromAznp = false;        // no measured day in some period

    // One sentence for each, empty when all is well.
    QStringList Warnings() const;
};

IliRangeCheck CheckIliRange(const std::vector<LeakageTotal>& totals);

// "2024-03" for a month, "2024" for a year.
QString LeakagePeriodText(const LeakageTotal& total);
