#include "analysis/uSeasonalDetection.h"

#include "analysis/uLocalFit.h"
#include "analysis/uRampRefit.h"
#include "analysis/uSeasonalPart.h"
#include "analysis/uStepDetection.h"

#include <algorithm>
#include <cmath>

namespace {

using L = long double;

// The levels of the changes whose locally fitted size is clear (at least FirstPassChange noise
// levels and LocalChangeScore standard errors), each at that size, from 0 at the first record.
void clearLevels(std::span<const double> values, const SeriesSums& sums,
                 std::span<const qint64> days, const std::vector<LevelChange>& changes,
                 std::vector<double>& levels)
{
    const std::size_t n = values.size();
    levels.assign(n, 0);
    std::vector<double> sizes(changes.size(), 0); // each change's full size, from its growth on
    for (std::size_t j = 0; j < changes.size(); ++j) {
        const LocalSize fitted = LocalChangeSize(values, sums, days, changes, j);
        if (std::fabs(fitted.Size) < FirstPassChange ||
            std::fabs(fitted.Size) < LocalChangeScore * fitted.Error)
            continue;
        for (int t = changes[j].Start; t <= changes[j].End; ++t)
            levels[std::size_t(t)] += fitted.Size * (ShareAt(changes[j], t) - 1);
        sizes[j] = fitted.Size;
    }
    double level = 0;
    std::size_t next = 0;
    for (std::size_t t = 0; t < n; ++t) {
        for (; next < changes.size() && std::size_t(changes[next].Start) <= t; ++next)
            level += sizes[next];
        levels[t] += level;
    }
}

// The changes of `first`, and those of `second` that come no nearer than ShortestLevel records
// to one of them, in order.
std::vector<LevelChange> unionOf(const std::vector<LevelChange>& first,
                                 const std::vector<LevelChange>& second)
{
    std::vector<LevelChange> all = first;
    for (const LevelChange& change : second) {
        const bool near = std::any_of(first.begin(), first.end(), [&](const LevelChange& other) {
            return change.Start <= other.End + ShortestLevel &&
                   other.Start <= change.End + ShortestLevel;
        });
        if (!near)
            all.push_back(change);
    }
    std::sort(all.begin(), all.end(),
              [](const LevelChange& a, const LevelChange& b) { return a.Start < b.Start; });
    return all;
}

// The changes of the series as it is, with its slow part in. A steep season hides a short burst
// there (its level differs little from the season's around it), so the changes beside the
// median of the MedianDays days around each night are added.
std::vector<LevelChange> firstChanges(std::span<const double> scaled, const SeriesSums& sums,
                                      std::span<const qint64> days)
{
    const std::vector<double> median = RunningMedian(scaled, days, MedianDays);
    std::vector<double> local(scaled.size());
    for (std::size_t i = 0; i < scaled.size(); ++i)
        local[i] = scaled[i] - median[i];
    return unionOf(FindLevelChanges(scaled, sums), FindLevelChanges(local));
}

// The changes that a local fit beside a cubic confirms: a slow part read slightly wrong (at the
// ends of the record above all) can leave a step in what is left that the series does not have;
// the local fit does not see the slow part. A gradual change, which a cubic can half follow, is
// kept as found.
std::vector<LevelChange> confirmedChanges(std::span<const double> scaled, const SeriesSums& sums,
                                          std::span<const qint64> days,
                                          std::vector<LevelChange> changes)
{
    std::vector<bool> confirmed(changes.size(), true);
    for (std::size_t j = 0; j < changes.size(); ++j) {
        if (changes[j].Gradual())
            continue;
        const LocalSize fitted = LocalChangeSize(scaled, sums, days, changes, j);
        confirmed[j] = std::fabs(fitted.Size) >= SmallestChange &&
                       std::fabs(fitted.Size) >= ConfirmScore * fitted.Error;
    }
    std::vector<LevelChange> kept;
    for (std::size_t j = 0; j < changes.size(); ++j) {
        if (confirmed[j])
            kept.push_back(changes[j]);
    }
    return kept;
}

double meanOf(std::span<const double> values)
{
    L total = 0;
    for (const double value : values)
        total += value;
    return values.empty() ? 0 : double(total / L(values.size()));
}

// The slow part once `changes` are known, read in turn with their levels: the first pass's
// changes at their clear local sizes, later passes' at the levels left once the slow part is out,
// over-relaxed (by Overrelaxation), since the slow part takes a share of each level at first.
std::vector<double> slowPartBeside(std::span<const double> scaled, const SeriesSums& sums,
                                   std::span<const qint64> days,
                                   const std::vector<LevelChange>& changes, bool first,
                                   std::vector<double> slow, int rounds = BackfitRounds)
{
    const std::size_t n = scaled.size();
    // Each reading writes over the last one's storage: fresh pages for a long record cost more
    // than the arithmetic.
    std::vector<double> residual(n);
    std::vector<double> levels;
    std::vector<double> fitted;
    if (first)
        rounds = 1;
    for (int round = 0; round < rounds; ++round) {
        if (first) {
            clearLevels(scaled, sums, days, changes, fitted);
        } else {
            for (std::size_t i = 0; i < n; ++i)
                residual[i] = scaled[i] - slow[i];
            FittedLevels(residual, changes, fitted);
        }
        if (round > 0) {
            for (std::size_t i = 0; i < n; ++i)
                fitted[i] = levels[i] + Overrelaxation * (fitted[i] - levels[i]);
        }
        std::swap(levels, fitted);
        for (std::size_t i = 0; i < n; ++i)
            residual[i] = scaled[i] - levels[i];
        SlowPart(residual, days, SlowPartDays, slow);
    }
    return slow;
}

} // namespace

SeasonalLevels FindSeasonalLevels(std::span<const double> excess, std::span<const qint64> days,
                                  const SizeCheck& dropSmall)
{
    const std::size_t n = excess.size();
    SeasonalLevels result;
    const std::vector<double> weekly = WeeklyPattern(excess, days);
    std::vector<double> cleaned(n);
    for (std::size_t i = 0; i < n; ++i)
        cleaned[i] = double(L(excess[i]) - L(weekly[i]));
    result.Noise = TrimmedNoise(cleaned);
    result.OddNights = ReplaceOddNights(cleaned, result.Noise);
    result.SeasonalPart = weekly;
    result.Adjusted = cleaned;
    if (!(result.Noise > 0) || !std::isfinite(result.Noise))
        return result;

    // In noise levels from the median, so that the sums stay well within range whatever the
    // flows' magnitude.
    std::vector<double> scaled(n);
    std::vector<double> sorted = cleaned;
    const double centre = MedianOf(sorted);
    for (std::size_t i = 0; i < n; ++i)
        scaled[i] = (cleaned[i] - centre) / result.Noise;

    const SeriesSums sums(scaled);
    std::vector<double> slow(n, 0);
    std::vector<double> residual(n);
    for (int pass = 0; pass < SeasonalPasses; ++pass) {
        const double slowMean = meanOf(slow);
        for (std::size_t i = 0; i < n; ++i) {
            residual[i] = scaled[i] - slow[i];
            result.Adjusted[i] = centre + result.Noise * (residual[i] + slowMean);
        }
        if (pass == 0) {
            // The first pass sees the season as extra steps; only the changes whose local fit
            // beside a cubic is clear are taken out before the slow part is read.
            result.Changes = firstChanges(scaled, sums, days);
        } else {
            result.Changes = FindLevelChanges(residual);
            dropSmall(result.Adjusted, result.Noise, result.Changes);
        }
        if (pass + 1 < SeasonalPasses)
            slow = slowPartBeside(scaled, sums, days, result.Changes, pass == 0, std::move(slow));
    }

    result.Changes = confirmedChanges(scaled, sums, days, std::move(result.Changes));

    // The growth of a leak is put back where it began and ended, and the slow part is read afresh
    // beside the changes found: the slow part of the passes bent to a growth they did not yet
    // know of, and later readings begun from it keep part of it.
    RefitRamps(scaled, days, result.Changes);
    slow = slowPartBeside(scaled, sums, days, result.Changes, true, std::move(slow));
    // The levels are reported with the slow part read once more beside the changes found.
    slow = slowPartBeside(scaled, sums, days, result.Changes, false, std::move(slow), FinalRounds);
    const double finalMean = meanOf(slow);
    for (std::size_t i = 0; i < n; ++i)
        result.Adjusted[i] = centre + result.Noise * (scaled[i] - slow[i] + finalMean);

    const double slowMean = meanOf(slow);
    for (std::size_t i = 0; i < n; ++i)
        result.SeasonalPart[i] = weekly[i] + result.Noise * (slow[i] - slowMean);
    return result;
}
