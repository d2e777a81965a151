#pragma once

// Level changes in a series measured in noise levels, once its seasonal and weekly parts are out:
// abrupt steps (a burst, a repair) and gradual changes (a leak that grows over weeks), each
// clearly above the noise.
//
// Steps are found by seeded binary segmentation with levels as short as ShortestLevel records.
// A step stands when both
//   - its change is at least SmallestChange noise levels, and
//   - its change over its standard error, |change| × sqrt(l1 l2 / (l1 + l2)) for levels of l1
//     and l2 records either side, is at least ChangeScore, or more for short levels:
//     ChangeScore + ShortLevelScore × ln(ScoreLength / (l1 l2 / (l1 + l2))) below ScoreLength,
//     since noise makes short excursions far more often than long ones.
// Then each run of steps of one sign, none more than RampGap records from the next, is tried as
// gradual changes: a level, a straight rise or fall over ShortestRamp to LongestRamp records, and
// a new level, fitted by least squares (a leak that grows over weeks; the season is slower). From
// the run's first step on, the longest block that fits better as a ramp becomes one gradual
// change, its residual sum of squares (in noise levels squared) compared with the steps':
//   - one step becomes a ramp only when the ramp fits better by RampPenalty, since it needs one
//     value more (two ends instead of one place);
//   - several steps need 2 k + 1 values against the ramp's four, and the ramp is credited
//     RampReward for each value it saves, since steps follow the noise better.

#include "analysis/uSegmentation.h"

#include <algorithm>
#include <functional>
#include <span>
#include <utility>
#include <vector>

inline constexpr int ShortestLevel = 2;
inline constexpr int LongestInterval = 32;
inline constexpr double SmallestChange = 1.5;
inline constexpr double ChangeScore = 3.5;
inline constexpr double ShortLevelScore = 2.5;
inline constexpr double ScoreLength = 3.5;
inline constexpr int RampGap = 42;
inline constexpr int ShortestRamp = 7;
inline constexpr int LongestRamp = 63;
inline constexpr int RampReach = 30; // a ramp may start or end this far beyond its steps
inline constexpr double RampPenalty = 16.0;
inline constexpr double RampReward = 6.0;

// The records a growth may start and end on, both ends included.
struct RampBounds
{
    int FirstFrom = 0;
    int FirstTo = 0;
    int LastFrom = 0;
    int LastTo = 0;
};

// Offers `consider(first, last)` the growths within `bounds`, ShortestRamp to LongestRamp records
// long: every third first and last record, then every pair around the best of those, which
// `best()` gives as {first, last} (first below 0 while there is none).
template <class Consider, class Best>
void SearchRamps(const RampBounds& bounds, Consider consider, Best best)
{
    constexpr int Stride = 3;
    for (int first = bounds.FirstFrom; first <= bounds.FirstTo; first += Stride) {
        const int lastFrom = std::max(bounds.LastFrom, first + ShortestRamp - 1);
        const int lastTo = std::min(bounds.LastTo, first + LongestRamp - 1);
        for (int last = lastFrom; last <= lastTo; last += Stride)
            consider(first, last);
    }
    const auto [coarseFirst, coarseLast] = best();
    if (coarseFirst < 0)
        return;
    for (int first = coarseFirst - Stride + 1; first < coarseFirst + Stride; ++first) {
        for (int last = coarseLast - Stride + 1; last < coarseLast + Stride; ++last)
            consider(first, last);
    }
}

struct LevelChange
{
    int Start = 0; // the first record of the new level; of a gradual change, of its growth
    int End = 0;   // a gradual change's last record of growth, where it reaches the new level

    bool Gradual() const { return End > Start; }
    // The first record of the level it leads to.
    int LevelStart() const { return Gradual() ? End + 1 : Start; }
};

// How strongly a change of `change` noise levels between levels of `before` and `after`
// records stands: it stands above 1.
double ChangeStrength(double change, int before, int after);

// The level changes of `values` (in noise levels), in order.
std::vector<LevelChange> FindLevelChanges(std::span<const double> values);
// The same with the running sums of `values` at hand.
std::vector<LevelChange> FindLevelChanges(std::span<const double> values, const SeriesSums& sums);

// The levels either side of change `i`: the means of the records between it and its neighbours,
// outside any growth.
struct LevelsAround
{
    double Before = 0;
    double After = 0;
    int BeforeCount = 0;
    int AfterCount = 0;
};
LevelsAround LevelsOf(const SeriesSums& sums, const std::vector<LevelChange>& changes,
                      std::size_t i);
// The same between the changes `before` and `after` (NoNeighbour at an end).
LevelsAround LevelsBetween(const SeriesSums& sums, const std::vector<LevelChange>& changes,
                           std::size_t i, std::size_t before, std::size_t after);

// How strongly a change stands (above 1) given its levels either side and the end of the level
// it leads to.
using ChangeJudge =
    std::function<double(const LevelChange& change, const LevelsAround& levels, int levelEnd)>;

// Drops the weakest change while it does not stand, then moves the abrupt ones to their best
// places between their neighbours, and again, at most MostDropRounds times.
inline constexpr int MostDropRounds = 10;
void DropWeakChanges(const SeriesSums& sums, std::vector<LevelChange>& changes,
                     const ChangeJudge& strength);

// The fitted level of each record: the mean of its level, and a straight line across each
// growth.
// `fitted` is resized to the values; its storage is reused from one reading to the next.
void FittedLevels(std::span<const double> values, const std::vector<LevelChange>& changes,
                  std::vector<double>& fitted);
