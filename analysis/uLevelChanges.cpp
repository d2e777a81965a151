#include "analysis/uLevelChanges.h"

#include "analysis/uScratch.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using L = double;

// Least squares fits of levels and ramps over any stretch, from the series' running sums (less
// its mean, which the fits do not depend on) and running sums of the values' products with their
// position.
class RampFitter
{
public:
    explicit RampFitter(const SeriesSums& sums, std::span<const double> values) : m_sums(sums)
    {
        m_moment = BorrowVector(values.size() + 1);
        L moment = 0;
        m_moment.push_back(moment);
        for (std::size_t i = 0; i < values.size(); ++i)
            m_moment.push_back(moment += L(i) * (values[i] - sums.shift()));
    }

    ~RampFitter() { ReturnVector(m_moment); }
    RampFitter(const RampFitter&) = delete;
    RampFitter& operator=(const RampFitter&) = delete;

    // The residual sum of squares of levels that change at `positions` within [from, to).
    L levelsResidual(int from, int to, std::span<const int> positions) const
    {
        L residual = 0;
        int start = from;
        for (std::size_t k = 0; k <= positions.size(); ++k) {
            const int end = k < positions.size() ? positions[k] : to;
            residual += squares(start, end) - sum(start, end) * sum(start, end) / (end - start);
            start = end;
        }
        return residual;
    }

    struct Ramp
    {
        int First = -1; // first and last record of growth
        int Last = -1;
        L Residual = std::numeric_limits<L>::infinity();
    };

    // The residual of a level over [from, first), a straight line over [first, last] reaching
    // the level of (last, to) at `last`, and that level, each level fitted by least squares.
    L rampResidual(int from, int to, int first, int last) const
    {
        const L m = last - first + 1;
        const L ramp = (m + 1) / 2;                            // sum of g = j / m, j = 1..m
        const L rampSquares = (m + 1) * (2 * m + 1) / (6 * m); // sum of g²
        const L before = sum(from, first);
        const L after = sum(last + 1, to);
        const L onRamp = sum(first, last + 1);
        const L weighted = (moment(first, last + 1) - L(first - 1) * onRamp) / m;
        const L s00 = L(first - from) + m - 2 * ramp + rampSquares;
        const L s01 = ramp - rampSquares;
        const L s11 = L(to - last - 1) + rampSquares;
        const L t0 = before + onRamp - weighted;
        const L t1 = after + weighted;
        const L determinant = s00 * s11 - s01 * s01;
        const L a = (s11 * t0 - s01 * t1) / determinant;
        const L c = (s00 * t1 - s01 * t0) / determinant;
        return squares(from, to) - (a * t0 + c * t1);
    }

    // The best ramp within [from, to) whose first record lies in [firstFrom, firstTo] and whose
    // last lies in [lastFrom, lastTo], ShortestRamp to LongestRamp records long and leaving
    // ShortestLevel records either side: searched every third record, then around the best.
    Ramp bestRamp(int from, int to, int firstFrom, int firstTo, int lastFrom, int lastTo) const
    {
        firstFrom = std::max(firstFrom, from + ShortestLevel);
        lastTo = std::min(lastTo, to - 1 - ShortestLevel);
        Ramp best;
        const auto consider = [&](int first, int last) {
            if (first < firstFrom || first > firstTo || last < lastFrom || last > lastTo ||
                last - first + 1 < ShortestRamp || last - first + 1 > LongestRamp)
                return;
            const L residual = rampResidual(from, to, first, last);
            if (residual < best.Residual)
                best = {first, last, residual};
        };
        SearchRamps({firstFrom, firstTo, lastFrom, lastTo}, consider,
                    [&] { return std::pair(best.First, best.Last); });
        return best;
    }

private:
    L sum(int from, int to) const { return m_sums.shiftedSum(from, to); }
    L squares(int from, int to) const { return m_sums.shiftedSquares(from, to); }
    L moment(int from, int to) const
    {
        return m_moment[std::size_t(to)] - m_moment[std::size_t(from)];
    }

    const SeriesSums& m_sums;
    std::vector<L> m_moment;
};

SegmentationRule stepRule()
{
    return {ShortestLevel,
            [](const SeriesSums& sums, int from, int at, int to) {
                return ChangeStrength(sums.mean(at, to) - sums.mean(from, at), at - from, to - at);
            },
            true, LongestInterval};
}

int sign(double value)
{
    return value > 0 ? 1 : (value < 0 ? -1 : 0);
}

// Turns the steps at `positions` into changes, trying each run of steps of one sign as gradual
// changes: from the run's first step, the longest block that fits better as a ramp becomes one,
// else the step stays abrupt.
std::vector<LevelChange> withRamps(const SeriesSums& sums, const RampFitter& fitter,
                                   const std::vector<int>& positions)
{
    const int n = sums.size();
    const int count = int(positions.size());
    const auto position = [&](int k) { return k < count ? positions[std::size_t(k)] : n; };
    std::vector<int> direction(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k) {
        const int from = k == 0 ? 0 : position(k - 1);
        direction[std::size_t(k)] =
            sign(sums.mean(position(k), position(k + 1)) - sums.mean(from, position(k)));
    }

    std::vector<LevelChange> changes;
    for (int k = 0; k < count;) {
        int runEnd = k;
        while (runEnd + 1 < count &&
               direction[std::size_t(runEnd + 1)] == direction[std::size_t(k)] &&
               position(runEnd + 1) - position(runEnd) <= RampGap)
            ++runEnd;
        for (int i = k; i <= runEnd;) {
            const int from = changes.empty() ? 0 : changes.back().LevelStart();
            bool ramped = false;
            for (int j = runEnd; j >= i && !ramped; --j) {
                const int to = position(j + 1);
                const RampFitter::Ramp ramp =
                    fitter.bestRamp(from, to, position(i) - RampReach, position(i) + 2,
                                    position(j) - 3, position(j) + RampReach);
                if (ramp.First < 0)
                    continue;
                const std::span<const int> block(positions.data() + i, std::size_t(j - i + 1));
                // A ramp needs one value more than a single step, and it must pay for it; a
                // ramp in place of several steps needs fewer, but is not rewarded for that.
                const L margin =
                    block.size() == 1 ? L(RampPenalty) : -L(RampReward) * (2 * L(block.size()) - 3);
                if (ramp.Residual + margin < fitter.levelsResidual(from, to, block)) {
                    changes.push_back({ramp.First, ramp.Last});
                    i = j + 1;
                    ramped = true;
                }
            }
            if (!ramped)
                changes.push_back({position(i), position(i)}), ++i;
        }
        k = runEnd + 1;
    }
    return changes;
}

// Moves the abrupt changes from `first` to `last` to their best places between their neighbours'
// levels.
void placeAbrupt(const SeriesSums& sums, std::vector<LevelChange>& changes, std::size_t first,
                 std::size_t last)
{
    for (std::size_t i = first; i <= last && i < changes.size(); ++i) {
        if (changes[i].Gradual())
            continue;
        const int from = i == 0 ? 0 : changes[i - 1].LevelStart();
        const int to = i + 1 < changes.size() ? changes[i + 1].Start : sums.size();
        const SeriesSums::Split best = sums.quickBestSplit(from, to, ShortestLevel);
        if (best.At >= 0 && best.Gain > sums.gain(from, changes[i].Start, to))
            changes[i] = {best.At, best.At};
    }
}

} // namespace

double ChangeStrength(double change, int before, int after)
{
    if (before < 1 || after < 1)
        return 0;
    const double length = double(before) * after / (before + after);
    const double score = std::fabs(change) * std::sqrt(length);
    const double needed = length < ScoreLength
                              ? ChangeScore + ShortLevelScore * std::log(ScoreLength / length)
                              : ChangeScore;
    return std::min(score / needed, std::fabs(change) / SmallestChange);
}

std::vector<LevelChange> FindLevelChanges(std::span<const double> values)
{
    return FindLevelChanges(values, SeriesSums(values));
}

std::vector<LevelChange> FindLevelChanges(std::span<const double> values, const SeriesSums& sums)
{
    const std::vector<int> steps = SegmentSeries(sums, stepRule());
    std::vector<LevelChange> changes = withRamps(sums, RampFitter(sums, values), steps);
    DropWeakChanges(sums, changes, [](const LevelChange&, const LevelsAround& levels, int) {
        return ChangeStrength(levels.After - levels.Before, levels.BeforeCount, levels.AfterCount);
    });
    return changes;
}

LevelsAround LevelsBetween(const SeriesSums& sums, const std::vector<LevelChange>& changes,
                           std::size_t i, std::size_t before, std::size_t after)
{
    const int from = before == NoNeighbour ? 0 : changes[before].LevelStart();
    const int start = changes[i].LevelStart();
    const int to = after == NoNeighbour ? sums.size() : changes[after].Start;
    LevelsAround levels;
    levels.BeforeCount = changes[i].Start - from;
    levels.AfterCount = to - start;
    if (levels.BeforeCount > 0)
        levels.Before = sums.mean(from, changes[i].Start);
    if (levels.AfterCount > 0)
        levels.After = sums.mean(start, to);
    return levels;
}

LevelsAround LevelsOf(const SeriesSums& sums, const std::vector<LevelChange>& changes,
                      std::size_t i)
{
    return LevelsBetween(sums, changes, i, i == 0 ? NoNeighbour : i - 1,
                         i + 1 < changes.size() ? i + 1 : NoNeighbour);
}

void DropWeakChanges(const SeriesSums& sums, std::vector<LevelChange>& changes,
                     const ChangeJudge& strength)
{
    // Dropping one merges two levels and moves the abrupt changes beside it to their new best
    // places, which can make others weak in turn.
    for (int round = 0; round < MostDropRounds && !changes.empty(); ++round) {
        const std::vector<bool> kept =
            DropWeakest(changes.size(), [&](std::size_t i, std::size_t before, std::size_t after) {
                const int levelEnd = after == NoNeighbour ? sums.size() : changes[after].Start;
                return strength(changes[i], LevelsBetween(sums, changes, i, before, after),
                                levelEnd);
            });
        if (std::all_of(kept.begin(), kept.end(), [](bool k) { return k; }))
            return;
        std::vector<LevelChange> standing;
        for (std::size_t i = 0; i < changes.size(); ++i) {
            if (kept[i])
                standing.push_back(changes[i]);
        }
        changes = std::move(standing);
        placeAbrupt(sums, changes, 0, changes.size());
    }
}

void FittedLevels(std::span<const double> values, const std::vector<LevelChange>& changes,
                  std::vector<double>& fitted)
{
    const int n = int(values.size());
    fitted.resize(static_cast<std::size_t>(n));
    if (n == 0)
        return;
    std::vector<double> level(changes.size() + 1);
    for (std::size_t k = 0; k <= changes.size(); ++k) {
        const int from = k == 0 ? 0 : changes[k - 1].LevelStart();
        const int to = k < changes.size() ? changes[k].Start : n;
        long double total = 0;
        for (int t = from; t < to; ++t)
            total += values[std::size_t(t)];
        level[k] = to > from ? double(total / (to - from)) : 0;
        std::fill(fitted.begin() + from, fitted.begin() + to, level[k]);
    }
    for (std::size_t k = 0; k < changes.size(); ++k) {
        const LevelChange& change = changes[k];
        const int length = change.End - change.Start + 1;
        for (int t = change.Start; change.Gradual() && t <= change.End; ++t)
            fitted[std::size_t(t)] =
                level[k] + (level[k + 1] - level[k]) * (t - change.Start + 1) / length;
    }
}
