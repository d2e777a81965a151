#pragma once

// Leakage as a volume. Each night's minimum night flow, less the normal night use, is the
// zone's leakage rate at the night's pressure (AZNP): background losses and bursts. The night-day
// factors carry those rates over the whole day with the day's hourly mean pressures, each part
// with its own pressure exponent, which gives the day's leakage in m³. Days without a record
// between two records are filled in linearly. Totals per month and year, with the
// Infrastructure Leakage Index, are in uLeakageTotals.h.

#include "model/uPressureProfile.h"
#include "model/uZoneSettings.h"

#include <QDate>
#include <QString>

#include <limits>
#include <optional>
#include <vector>

class QTimeZone;
struct Zone;
struct ZoneRec;
struct ZoneConstants;

constexpr double NoFigure = std::numeric_limits<double>::quiet_NaN();

// The hours from 00:00 of `date` to 00:00 of the next day in `timeZone`: 24, or 23 or 25 on a
// day the clocks change.
int HoursInDay(const QDate& date, const QTimeZone& timeZone);

// A night's leakage rates (m³/hr): L = max(0, measured MNF - normal night use), split into the
// background losses Lb = min(calculated background losses, L) and the bursts Lx = L - Lb.
// Calculated background losses below 0 count as 0.
struct NightLeakage
{
    double L = 0;
    double Lb = 0;
    double Lx = 0;
};

// The night's leakage from the record's results (as CalcResults left them); nothing when the
// background losses or the normal night use have no real value.
std::optional<NightLeakage> NightLeakageOf(const ZoneRec& record);

// The share of the background losses that lies on the customer's side of the property
// boundary: the property term over the sum of the mains, connection and property terms (0 when
// that sum is not above 0).
double PropertyShare(const ZoneRec& record, const ZoneConstants& constants);

struct NightDayFactors
{
    double Background = 0;          // NDFb, hours
    double Burst = 0;               // NDFx, hours
    bool Measured = false;          // from the day's pressures; else the setting, for both
    double MeanPressure = NoFigure; // the day's mean of its hourly means (m) when measured
};

// Returns NDFb = sum over the day's hours of (Ph / AZNP)^BackgroundPCF and NDFx the same with
// BurstPCF. Hours without readings count at the mean of the other hours. A negative pressure
// counts as 0: nothing leaks out. When `day` is null, its readings cover less than 90 % of its
// hours, the AZNP is not above 0 or a factor has no finite value, both are `ndfHours`.
NightDayFactors NightDayFactorsOf(const DayPressureProfile* day, double aznp,
                                  const ZoneConstants& constants, double ndfHours);

// The day's leakage (m³): Lb x NDFb + Lx x NDFx.
double DailyLeakage(const NightLeakage& night, const NightDayFactors& factors);

enum class LeakageDayKind {
    Measured,  // a record, with its own pressures over at least 90 % of the day
    Estimated, // a record, with the night-day factor setting
    Filled,    // no record: linear between the records either side
};

struct LeakageDay
{
    QDate Date;
    LeakageDayKind Kind = LeakageDayKind::Filled;
    int Records = 0;        // the records of the date (their figures are averaged); 0 when filled
    NightLeakage Night;     // NoFigure when filled
    double NdfB = NoFigure; // hours; filled days: linear between the records
    double NdfX = NoFigure; // hours; the same
    double Volume = 0;      // m³
    double RealLoss = 0;    // m³: Volume less the property share of the background
    double MainsLength = 0; // km
    double Connections = 0; // filled days: linear between the records
    double Aznp = 0;        // m; the same
    double MeanPressure = NoFigure; // m, measured days only
};

struct LeakageSeries
{
    // Every day from the first record's date to the last record's, in order.
    std::vector<LeakageDay> Days;
    // Records left out: a date that cannot be read, no real background losses or night use, or
    // a day's volume too large for a double.
    int RecordsLeftOut = 0;
    // The night-day factor used where a day has none of its own.
    double NdfHours = 24;
};

// The zone's leakage day by day. The records' results must be current (CalcResults); their dates
// are read as ReadMeasureDate reads them. `pressures` holds the hourly means
// of any days, in any order; days without a record are passed over.
LeakageSeries BuildLeakageSeries(const Zone& zone, const std::vector<DayPressureProfile>& pressures,
                                 const ZoneSettings& settings);

// The volume (m³) a burst of `size` (m³/hr at the night's pressure) loses from the night of
// `start` to the night of `end`, both included: size x NDFx of each of those days. A day outside
// the series counts with the series' night-day factor setting. An invalid `end` means a burst
// still running: up to the series' last day. 0 when `end` comes before `start`.
double BurstLostVolume(const LeakageSeries& series, const QDate& start, const QDate& end,
                       double size);

// "measured", "estimated" or "filled".
QString LeakageDayKindName(LeakageDayKind kind);
