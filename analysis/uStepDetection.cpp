/*
 * Turns a zone's dated records into a trend series, finds the level changes in its excess night
 * flow and sizes each change in equivalent service pipe bursts. BuildTrendSeries sorts the usable
 * records by date, and AnalyseTrend reads them. Near-daily records go to FindSeasonalLevels, which
 * takes out the seasonal and weekly parts. Sparser records are segmented as they stand, after
 * single odd nights are replaced. Both paths then drop changes below the reading minimum, turn the
 * rest into Steps, filter by the reported minimum and pair the steps into the burst log.
 */
#include "analysis/uStepDetection.h"

#include "analysis/uMeasureDate.h"
#include "analysis/uSeasonalDetection.h"
#include "analysis/uSeasonalPart.h"
#include "analysis/uSegmentation.h"
#include "model/uCalc.h"
#include "model/uGlobals.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace {

using L = long double;

bool fitsDouble(L value)
{
    return std::isfinite(static_cast<double>(value));
}

// A split scores its gain in units of the penalty, so a split whose gain is twice the penalty
// scores 2.
SegmentationRule penaltyRule(double penalty)
{
    return {MinimumSegment, [penalty](const SeriesSums& sums, int from, int at, int to) {
                return sums.gain(from, at, to) / penalty;
            }};
}

// True when the seasonal and weekly parts can be estimated: at least ShortestSeasonalRecord
// distinct nights, usually at most MostUsualGap days apart.
bool nearDaily(std::span<const qint64> days)
{
    // Repeated days give no gap, so gaps + 1 counts distinct nights: days 1, 2, 2, 4 give gaps {1,
    // 2} and three nights. With no days the count test fails first, so MedianOf never sees an
    // empty list.
    std::vector<double> gaps;
    for (std::size_t i = 1; i < days.size(); ++i) {
        if (days[i] != days[i - 1])
            gaps.push_back(double(days[i] - days[i - 1]));
    }
    return int(gaps.size()) + 1 >= ShortestSeasonalRecord && MedianOf(gaps) <= MostUsualGap;
}

// The mean AZNP of the first PressureRecords points of [from, to).
double meanAznp(std::span<const TrendPoint> points, int from, int to)
{
    // Clamps the window to PressureRecords points; an empty window (from >= to) gives 0.
    to = std::min(to, from + PressureRecords);
    L total = 0;
    for (int i = from; i < to; ++i)
        total += points[std::size_t(i)].AZNP;
    return to > from ? double(total / L(to - from)) : 0;
}

// The first record where a gradual change of `change` over [first, last] exceeds `noise`.
int firstAboveNoise(const LevelChange& change, double size, double noise)
{
    // An abrupt change, a zero size or a NaN size starts counting at Start.
    if (!change.Gradual() || !(std::fabs(size) > 0))
        return change.Start;
    const double length = change.End - change.Start + 1;
    // Assumes steady growth over the change: Start 10, End 19 (length 10), size 5 and noise 1 give
    // floor(1 × 10 / 5) = 2, so record 12. Noise at or above the size clamps to End.
    const double nights = std::floor(noise * length / std::fabs(size));
    return change.Start + int(std::clamp(nights, 0.0, length - 1));
}

// The record where each change's bursts are counted from.
int countedFrom(const LevelChange& change, const LevelsAround& levels, double noise)
{
    return firstAboveNoise(change, levels.After - levels.Before, noise);
}

// The end of the level that `changes[i]` leads to.
int levelEnd(const std::vector<LevelChange>& changes, std::size_t i, int n)
{
    // The new level runs until the next change starts, or to the end of the series for the last
    // change.
    return i + 1 < changes.size() ? changes[i + 1].Start : n;
}

// Drops the changes smaller than the minimum in bursts, smallest first; a change whose bursts
// have no real value is kept.
void dropSmallChanges(std::span<const TrendPoint> points, const SeriesSums& sums, double noise,
                      const ZoneConstants& constants, double minimumBursts,
                      std::vector<LevelChange>& changes)
{
    // A minimum that is zero, negative or NaN drops nothing.
    if (!(minimumBursts > 0))
        return;
    DropWeakChanges(
        sums, changes, [&](const LevelChange& change, const LevelsAround& levels, int levelEnd) {
            const int from = countedFrom(change, levels, noise);
            const double aznp = meanAznp(points, from, levelEnd);
            const double bursts = BurstsOf(levels.After - levels.Before, aznp, constants);
            // An infinite score keeps the change whatever the threshold.
            if (std::isnan(bursts))
                return std::numeric_limits<double>::infinity();
            // The score is the size relative to the minimum: 0.3 bursts against a minimum of 0.5
            // scores 0.6.
            return std::fabs(bursts) / minimumBursts;
        });
}

std::vector<Step> stepsOf(std::span<const TrendPoint> points, const SeriesSums& sums, double noise,
                          const std::vector<LevelChange>& changes, const ZoneConstants& constants)
{
    std::vector<Step> steps;
    for (std::size_t i = 0; i < changes.size(); ++i) {
        const LevelsAround levels = LevelsOf(sums, changes, i);
        Step step;
        step.Index = countedFrom(changes[i], levels, noise);
        // A gradual change spans from the record where it clears the noise to its own End.
        step.EndIndex = changes[i].Gradual() ? changes[i].End : step.Index;
        step.Before = levels.Before;
        step.After = levels.After;
        step.Change = step.After - step.Before;
        // The AZNP window stops at the next change's start, so pressure from the following level
        // is never mixed in.
        step.MeanAZNP = meanAznp(points, step.Index, levelEnd(changes, i, sums.size()));
        step.Bursts = BurstsOf(step.Change, step.MeanAZNP, constants);
        steps.push_back(step);
    }
    return steps;
}

std::vector<LevelChange> abruptChanges(const std::vector<int>& positions)
{
    std::vector<LevelChange> changes;
    // Abrupt changes start and end at the same record.
    for (const int position : positions)
        changes.push_back({position, position});
    return changes;
}

} // namespace

bool ExcessHasRealValue(const ZoneRec& record)
{
    return record.Gaps.ExcessNF == NoValue::None;
}

TrendSeries BuildTrendSeries(const Zone& zone)
{
    TrendSeries series;
    series.Points.reserve(zone.Records.size());
    for (std::size_t i = 0; i < zone.Records.size(); ++i) {
        const ZoneRec& record = *zone.Records[i];
        std::optional<QDate> date;
        // Each record is counted once, in the first category that fits: undated, then unreadable
        // date, then no real excess.
        if (record.MeasureDate.isEmpty())
            ++series.Undated;
        else if (!(date = ReadMeasureDate(record.MeasureDate))) {
            // The post-increment test is true only for the first bad date, so that date is the one
            // quoted.
            if (series.BadDates++ == 0)
                series.FirstBadDate = record.MeasureDate;
        } else if (!ExcessHasRealValue(record))
            ++series.NoRealExcess;
        else
            series.Points.push_back({int(i), *date, record.MeasuredMinNF, record.ExpectNF,
                                     record.ExcessNF, record.AZNP});
    }
    const auto earlier = [](const TrendPoint& a, const TrendPoint& b) { return a.Date < b.Date; };
    // A stable sort keeps list order among records of one date; an already sorted list is left
    // untouched.
    if (!std::is_sorted(series.Points.begin(), series.Points.end(), earlier))
        std::stable_sort(series.Points.begin(), series.Points.end(), earlier);
    return series;
}

double NoiseLevel(std::span<const double> values)
{
    if (values.size() < 2)
        return 0;
    std::vector<double> differences(values.size() - 1);
    L total = 0;
    for (std::size_t i = 0; i + 1 < values.size(); ++i) {
        // In long double, so that the difference of two values near the largest double stays
        // finite until it is scaled.
        const L difference = std::fabs(L(values[i + 1]) - L(values[i]));
        // Capped at the largest double, so the median stays finite; the uncapped value goes into
        // the mean.
        differences[i] = double(std::min(difference, L(std::numeric_limits<double>::max())));
        total += difference;
    }
    const double middle = MedianOf(differences);
    // The median is 0 when more than half the differences are 0. For 5, 5, 5, 8 the differences
    // are 0, 0, 3, so the mean 1 over 1.128379 gives about 0.886.
    if (middle > 0)
        return middle / MedianDifferencePerSigma;
    const L mean = total / L(differences.size()) / MeanDifferencePerSigma;
    return double(std::min(mean, L(std::numeric_limits<double>::max())));
}

std::vector<int> FindChangePoints(std::span<const double> values)
{
    const int n = int(values.size());
    // Two levels of MinimumSegment points need at least 14 values; fewer give no change points.
    if (n < 2 * MinimumSegment)
        return {};
    const double noise = NoiseLevel(values);
    // For n = 100 and noise 2, the penalty is 4 × 4 × ln 100, about 73.7.
    return SegmentSeries(SeriesSums(values),
                         penaltyRule(PenaltyFactor * noise * noise * std::log(double(n))));
}

TrendAnalysis AnalyseTrend(const TrendSeries& series, const ZoneConstants& constants,
                           const DetectionOptions& options)
{
    const std::span<const TrendPoint> points(series.Points);
    std::vector<double> excess(points.size());
    std::vector<qint64> days(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        excess[i] = points[i].Excess;
        days[i] = points[i].Date.toJulianDay();
    }

    // Changes under the reported minimum are still taken out while the levels and the slow part
    // are read down to DefaultMinimumBursts: a larger minimum would leave them in the series,
    // where the slow part bends to them and hides the large changes beside them.
    const double readMinimum = std::min(options.MinimumBursts, DefaultMinimumBursts);
    TrendAnalysis analysis;
    std::vector<LevelChange> changes;
    std::vector<double> adjusted;
    if (nearDaily(days)) {
        SeasonalLevels levels = FindSeasonalLevels(
            excess, days,
            [&](std::span<const double> values, double noise, std::vector<LevelChange>& found) {
                // Within the seasonal passes, small changes are dropped at the reading minimum so
                // that they do not stay behind in the slow part.
                dropSmallChanges(points, SeriesSums(values), noise, constants, readMinimum, found);
            });
        analysis.Seasonal = true;
        analysis.Noise = levels.Noise;
        analysis.OddNights = levels.OddNights;
        analysis.SeasonalPart = std::move(levels.SeasonalPart);
        changes = std::move(levels.Changes);
        adjusted = std::move(levels.Adjusted);
    } else {
        // The sparse path works on a copy, so that replacing odd nights leaves `excess` unchanged.
        adjusted = excess;
        analysis.Noise = NoiseLevel(adjusted);
        analysis.OddNights = ReplaceOddNights(adjusted, analysis.Noise);
        changes = abruptChanges(FindChangePoints(adjusted));
    }
    const SeriesSums sums(adjusted);
    // Dropped again on the final adjusted series, whose sums can differ from those seen in the
    // passes.
    dropSmallChanges(points, sums, analysis.Noise, constants, readMinimum, changes);
    analysis.Steps = stepsOf(points, sums, analysis.Noise, changes, constants);
    // A step whose bursts are NaN fails the < test and is kept.
    std::erase_if(analysis.Steps,
                  [&](const Step& step) { return std::fabs(step.Bursts) < options.MinimumBursts; });
    analysis.Log = BuildBurstLog(series, analysis.Steps);
    return analysis;
}

std::vector<Step> DetectSteps(const TrendSeries& series, const ZoneConstants& constants,
                              const DetectionOptions& options)
{
    return AnalyseTrend(series, constants, options).Steps;
}

double BurstsOf(double change, double meanAznp, const ZoneConstants& constants)
{
    // Worked in long double, so an overflowing divisor or quotient can be caught before it becomes
    // a double. With a divisor of 2, a change of 3 gives 1.5 bursts.
    const L divisor = PressureFactor(meanAznp, constants.BurstPCF) * L(constants.UnitESPB);
    const L bursts = change / divisor;
    // A non-positive AZNP or UnitESPB gives NaN even when the division itself came out finite.
    if (meanAznp <= 0 || constants.UnitESPB <= 0 || !fitsDouble(divisor) || !fitsDouble(bursts))
        return std::numeric_limits<double>::quiet_NaN();
    return double(bursts);
}

QString LeftOutText(const TrendSeries& series, bool quoteBadDate)
{
    QStringList left;
    // Parts appear in a fixed order (undated, bad dates, no real excess), and only those with a
    // nonzero count are included.
    if (series.Undated > 0)
        left << QStringLiteral("%1 without a date").arg(series.Undated);
    if (series.BadDates > 0) {
        QString text = QStringLiteral("%1 with a date that does not read").arg(series.BadDates);
        if (quoteBadDate)
            text += QStringLiteral(" (the first: \"%1\")").arg(series.FirstBadDate);
        left << text;
    }
    if (series.NoRealExcess > 0)
        left << QStringLiteral("%1 whose excess has no real value").arg(series.NoRealExcess);
    return left.join(QStringLiteral(", "));
}
