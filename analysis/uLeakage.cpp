/*
 * Builds a zone's day-by-day leakage from its records. Each record with a readable date and real
 * night figures gives a night's leakage rate. The day's hourly pressures turn that rate into
 * night-day factors and a volume, records of one date are averaged, and calendar gaps between kept
 * days are filled linearly. BurstLostVolume then reads the series' burst factors night by night to
 * turn a burst's rate into m³.
 */
#include "analysis/uLeakage.h"

#include "analysis/uMeasureDate.h"
#include "model/uCalc.h"
#include "model/uGlobals.h"

#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// What one record gives its day.
struct RecordFigures
{
    NightLeakage night;
    NightDayFactors factors;
    double volume = 0;
    double realLoss = 0;
};

struct DatedRecord
{
    QDate date;
    const ZoneRec* record;
    NightLeakage night;
};

// The real loss leaves out the background on the customer's side: the background rate Lb times the
// property share, carried over the day by NDFb, is taken from the day's volume. The product is
// formed in long double and rounded once.
RecordFigures recordFigures(const DatedRecord& dated, const DayPressureProfile* pressures,
                            const ZoneConstants& constants, double ndfHours)
{
    RecordFigures figures;
    figures.night = dated.night;
    figures.factors = NightDayFactorsOf(pressures, dated.record->AZNP, constants, ndfHours);
    figures.volume = DailyLeakage(figures.night, figures.factors);
    const long double propertyLosses = static_cast<long double>(figures.night.Lb) *
                                       PropertyShare(*dated.record, constants) *
                                       figures.factors.Background;
    figures.realLoss = double(figures.volume - propertyLosses);
    return figures;
}

// The day of the records of one date: the mean of their figures. The day counts as measured
// only when every record's factors come from the day's pressures.
LeakageDay recordDay(const std::vector<DatedRecord>& dated, std::size_t first, std::size_t end,
                     const DayPressureProfile* pressures, const ZoneConstants& constants,
                     double ndfHours)
{
    LeakageDay day;
    day.Date = dated[first].date;
    day.Records = int(end - first);
    day.Night = {};
    day.NdfB = 0;
    day.NdfX = 0;
    bool measured = true;
    for (std::size_t i = first; i < end; ++i) {
        const RecordFigures figures = recordFigures(dated[i], pressures, constants, ndfHours);
        const ZoneRec& record = *dated[i].record;
        day.Night.L += figures.night.L;
        day.Night.Lb += figures.night.Lb;
        day.Night.Lx += figures.night.Lx;
        day.NdfB += figures.factors.Background;
        day.NdfX += figures.factors.Burst;
        day.Volume += figures.volume;
        day.RealLoss += figures.realLoss;
        day.MainsLength += record.MainsLength;
        day.Connections += record.NumConnections;
        day.Aznp += record.AZNP;
        // One record with estimated factors makes the whole day estimated, and the day's mean
        // pressure is then withheld.
        measured = measured && figures.factors.Measured;
        day.MeanPressure = figures.factors.MeanPressure; // the same for every record of the day
    }
    // The caller passes a non-empty range, so count is at least 1.
    const double count = day.Records;
    for (double* figure :
         {&day.Night.L, &day.Night.Lb, &day.Night.Lx, &day.NdfB, &day.NdfX, &day.Volume,
          &day.RealLoss, &day.MainsLength, &day.Connections, &day.Aznp})
        *figure /= count;
    day.Kind = measured ? LeakageDayKind::Measured : LeakageDayKind::Estimated;
    if (!measured)
        day.MeanPressure = NoFigure;
    return day;
}

// A day without a record, `step` days of `steps` from `before` to `after`.
LeakageDay filledDay(const LeakageDay& before, const LeakageDay& after, qint64 step, qint64 steps)
{
    const auto between = [&](double from, double to) {
        // Each figure is linear in the day's place between the two days. For example, with before
        // at 10, after at 40 and steps 3, step 1 gives 20 and step 2 gives 30.
        return double(from + (static_cast<long double>(to) - from) * step / steps);
    };
    LeakageDay day;
    day.Date = before.Date.addDays(step);
    day.Kind = LeakageDayKind::Filled;
    day.Night = {NoFigure, NoFigure, NoFigure};
    day.NdfB = between(before.NdfB, after.NdfB);
    day.NdfX = between(before.NdfX, after.NdfX);
    day.Volume = between(before.Volume, after.Volume);
    day.RealLoss = between(before.RealLoss, after.RealLoss);
    day.MainsLength = between(before.MainsLength, after.MainsLength);
    day.Connections = between(before.Connections, after.Connections);
    day.Aznp = between(before.Aznp, after.Aznp);
    return day;
}

// The records with a readable date and a night's leakage, in date order (records of one date in
// their list order).
std::vector<DatedRecord> datedRecords(const Zone& zone, int& leftOut)
{
    std::vector<DatedRecord> dated;
    dated.reserve(zone.Records.size());
    leftOut = 0;
    for (const auto& record : zone.Records) {
        const std::optional<NightLeakage> night = NightLeakageOf(*record);
        const std::optional<QDate> date = ReadMeasureDate(record->MeasureDate);
        if (!night || !date) {
            ++leftOut;
            continue;
        }
        dated.push_back({*date, record.get(), *night});
    }
    // A stable sort keeps the records of one date in their list order; recordDay then averages
    // them as a group.
    std::stable_sort(dated.begin(), dated.end(),
                     [](const DatedRecord& a, const DatedRecord& b) { return a.date < b.date; });
    return dated;
}

// Raises one hour's pressure ratio to the two exponents, with one logarithm for both where
// Power would take one for each: a decade of days is nearly 90,000 hours.
class RatioPowers
{
public:
    explicit RatioPowers(long double ratio) : m_ratio(ratio) {}

    long double operator()(long double exponent)
    {
        // Integer exponents and non-positive ratios go through Power. Only fractional exponents of
        // a positive ratio use the logarithm, which is computed on first need and shared by both
        // exponents of the hour.
        if (m_ratio <= 0 || std::trunc(exponent) == exponent)
            return Power(m_ratio, exponent); // exact, or 0 / infinity by its rules
        if (!m_logarithm)
            m_logarithm = std::log(m_ratio);
        return std::exp(exponent * *m_logarithm);
    }

private:
    const long double m_ratio;
    std::optional<long double> m_logarithm;
};

} // namespace

int HoursInDay(const QDate& date, const QTimeZone& timeZone)
{
    const qint64 seconds = date.startOfDay(timeZone).secsTo(date.addDays(1).startOfDay(timeZone));
    // Rounds the seconds to the nearest hour, so a day 82,800 seconds long gives 23.
    return int((seconds + 1800) / 3600);
}

std::optional<NightLeakage> NightLeakageOf(const ZoneRec& record)
{
    if (record.Gaps.CalcBackLoss != NoValue::None || record.Gaps.NormNightUse != NoValue::None)
        return std::nullopt;
    NightLeakage night;
    night.L = std::max(0.0, record.MeasuredMinNF - record.NormNightUse);
    // Background losses below 0 come only from negative constants or lengths: none leaks.
    night.Lb = std::clamp(record.CalcBackLoss, 0.0, night.L);
    night.Lx = night.L - night.Lb;
    // An infinite rate, or a burst rate left without a value by infinity less infinity, leaves the
    // record out.
    if (!std::isfinite(night.L) || !std::isfinite(night.Lb) || !std::isfinite(night.Lx))
        return std::nullopt;
    return night;
}

double PropertyShare(const ZoneRec& record, const ZoneConstants& constants)
{
    const double mains = record.MainsLength * constants.MainsLosses;
    const double connections = double(record.NumConnections) * constants.ConnectionLosses;
    const double properties = double(record.NumProperties) * constants.PropertyLosses;
    const double total = mains + connections + properties;
    // The negated test also catches a NaN total, which fails every comparison.
    if (!(total > 0) || !std::isfinite(total))
        return 0;
    // The ratio is clamped because a negative term can push it outside 0 to 1.
    return std::clamp(properties / total, 0.0, 1.0);
}

NightDayFactors NightDayFactorsOf(const DayPressureProfile* day, double aznp,
                                  const ZoneConstants& constants, double ndfHours)
{
    const NightDayFactors estimated{ndfHours, ndfHours, false, NoFigure};
    if (!day || day->hours <= 0 || !(aznp > 0) || !std::isfinite(aznp))
        return estimated;
    // Hours beyond the profile's fixed capacity are not read.
    const std::size_t hours = std::size_t(std::min(day->hours, DayPressureProfile::MaxHours));
    int covered = 0;
    long double background = 0;
    long double burst = 0;
    long double pressureSum = 0;
    for (std::size_t hour = 0; hour < hours; ++hour) {
        const double pressure = day->means[hour];
        if (!std::isfinite(pressure))
            continue;
        ++covered;
        pressureSum += pressure;
        // A fresh RatioPowers is made for each hour, because its cached logarithm belongs to that
        // hour's ratio.
        RatioPowers powers(static_cast<long double>(std::max(0.0, pressure)) / aznp);
        background += powers(constants.BackgroundPCF);
        burst += powers(constants.BurstPCF);
    }
    // Below 90 % of the day's hours.
    if (covered == 0 || 10 * covered < 9 * day->hours)
        return estimated;
    // The sums cover only the hours with readings. Scaling by hours / covered counts each missing
    // hour at the mean of the others, so 22 covered hours of 24 are scaled by 24/22.
    const long double scale = static_cast<long double>(day->hours) / covered;
    NightDayFactors factors;
    factors.Background = double(background * scale);
    factors.Burst = double(burst * scale);
    factors.Measured = true;
    factors.MeanPressure = double(pressureSum / covered);
    if (!std::isfinite(factors.Background) || !std::isfinite(factors.Burst))
        return estimated;
    return factors;
}

double DailyLeakage(const NightLeakage& night, const NightDayFactors& factors)
{
    // Wider, and rounded once: an estimated day's volume is then L x NDF to the last digit.
    return double(static_cast<long double>(night.Lb) * factors.Background +
                  static_cast<long double>(night.Lx) * factors.Burst);
}

LeakageSeries BuildLeakageSeries(const Zone& zone, const std::vector<DayPressureProfile>& pressures,
                                 const ZoneSettings& settings)
{
    LeakageSeries series;
    series.NdfHours = settings.nightDayFactor;
    const std::vector<DatedRecord> dated = datedRecords(zone, series.RecordsLeftOut);
    if (dated.empty())
        return series;

    const QDate first = dated.front().date;
    // span counts both end dates, so a first and last record three days apart give 4 days.
    const qint64 span = first.daysTo(dated.back().date) + 1;
    std::vector<const DayPressureProfile*> pressureOf(std::size_t(span), nullptr);
    for (const DayPressureProfile& day : pressures) {
        const qint64 offset = first.daysTo(day.date);
        // Pressure days outside the records' span are passed over. Of two profiles for one date,
        // the later in the list is kept.
        if (day.date.isValid() && offset >= 0 && offset < span)
            pressureOf[std::size_t(offset)] = &day;
    }

    series.Days.reserve(std::size_t(span));
    for (std::size_t at = 0; at < dated.size();) {
        std::size_t end = at + 1;
        while (end < dated.size() && dated[end].date == dated[at].date)
            ++end;
        // The offset lies within the span because the records are in date order.
        const DayPressureProfile* day = pressureOf[std::size_t(first.daysTo(dated[at].date))];
        LeakageDay recorded =
            recordDay(dated, at, end, day, zone.Constants, settings.nightDayFactor);
        at = end;
        // A day whose figures overflow is dropped whole, with no filled days for it; the next kept
        // day then fills the gap back to the last kept one.
        if (!std::isfinite(recorded.Volume) || !std::isfinite(recorded.RealLoss)) {
            series.RecordsLeftOut += recorded.Records; // too large for a double
            continue;
        }
        if (!series.Days.empty()) {
            const LeakageDay before = series.Days.back();
            // steps is above 0 because the dates rise. With the last kept day at day 0 and this
            // one at day 3, days 1 and 2 are filled.
            const qint64 steps = before.Date.daysTo(recorded.Date);
            for (qint64 step = 1; step < steps; ++step)
                series.Days.push_back(filledDay(before, recorded, step, steps));
        }
        series.Days.push_back(std::move(recorded));
    }
    return series;
}

double BurstLostVolume(const LeakageSeries& series, const QDate& start, const QDate& end,
                       double size)
{
    if (!start.isValid())
        return 0;
    QDate last = end;
    // A missing end runs to the series' last day, or counts just the start night when the series
    // is empty.
    if (!last.isValid())
        last = series.Days.empty() ? start : series.Days.back().Date;
    const QDate seriesStart = series.Days.empty() ? QDate() : series.Days.front().Date;
    double hours = 0;
    for (QDate night = start; night <= last; night = night.addDays(1)) {
        // Nights before or after the series, or any night when the series is empty, take the
        // NdfHours setting.
        const qint64 offset = seriesStart.isValid() ? seriesStart.daysTo(night) : -1;
        if (offset >= 0 && offset < qint64(series.Days.size()))
            hours += series.Days[std::size_t(offset)].NdfX;
        else
            hours += series.NdfHours;
    }
    // With no nights in range (end before start), hours stays 0 and so does the volume.
    return size * hours;
}

QString LeakageDayKindName(LeakageDayKind kind)
{
    switch (kind) {
    case LeakageDayKind::Measured:
        return QStringLiteral("measured");
    case LeakageDayKind::Estimated:
        return QStringLiteral("estimated");
    case LeakageDayKind::Filled:
        break;
    }
    // Reached for Filled and for any value outside the enumeration.
    return QStringLiteral("filled");
}
