#pragma once

// Change points in the mean of a series by seeded binary segmentation: every interval of a fixed
// seeded set (halving lengths, each layer overlapping by half) proposes its best single split, the
// proposals are accepted greedily from the strongest down (each accepted step letting the two
// segments it leaves propose theirs), and the accepted steps are then checked against the final
// segments: each segment is split where that stands, a step that no longer stands between its
// neighbours is dropped, weakest first, and each step is moved to its best place between them.

#include <functional>
#include <limits>
#include <span>
#include <vector>

// Running sums of a series, shifted by its mean so that long series keep their precision: the
// mean and the sum of squares of any stretch [from, to) in constant time.
class SeriesSums
{
public:
    explicit SeriesSums(std::span<const double> values);
    // The sums' storage is kept for the thread's next series (analysis/uScratch.h).
    ~SeriesSums();
    SeriesSums(const SeriesSums&) = default;
    SeriesSums(SeriesSums&&) = default;
    SeriesSums& operator=(const SeriesSums&) = default;
    SeriesSums& operator=(SeriesSums&&) = default;

    int size() const { return int(m_sums.size()) - 1; }
    double mean(int from, int to) const;
    // The sum of squared deviations from its mean of [from, to).
    double squares(int from, int to) const;
    // The sum and the sum of squares of [from, to) less the shift, the mean of the whole series.
    double shift() const { return m_shift; }
    double shiftedSum(int from, int to) const
    {
        return m_sums[std::size_t(to)] - m_sums[std::size_t(from)];
    }
    double shiftedSquares(int from, int to) const
    {
        return m_squares[std::size_t(to)] - m_squares[std::size_t(from)];
    }
    // The fall in the sum of squared deviations from the mean when [from, to) splits at `at`:
    // l (n - l) / n × (mean after - mean before)².
    double gain(int from, int at, int to) const;

    // The split of [from, to) with the largest gain that leaves `minimum` values either side; the
    // first of equals. At is -1 when the stretch is too short.
    struct Split
    {
        double Gain = -1;
        int At = -1;
    };
    Split bestSplit(int from, int to, int minimum) const;
    // The same, by multiplications only (quicker, equal up to rounding), among the splits at
    // `lowest` to `highest` only.
    Split quickBestSplit(int from, int to, int minimum, int lowest = 0,
                         int highest = std::numeric_limits<int>::max()) const;

private:
    double m_shift = 0;
    std::vector<double> m_sums;
    std::vector<double> m_squares;
};

// How strongly a step at `at` between the segments [from, at) and [at, to) stands: it stands
// above 1. Within one segment the strongest place is the one with the largest gain.
using StepStrength = std::function<double(const SeriesSums&, int from, int at, int to)>;

struct SegmentationRule
{
    int MinimumSegment = 7;
    StepStrength Strength;
    // Splits are searched by multiplications only (SeriesSums::quickBestSplit).
    bool Quick = false;
    // The longest seeded interval; 0 for the whole series. A step whose levels hold for longer
    // is found as well by the intervals of this length around it.
    int LongestInterval = 0;
};

// The positions where a new level starts, ascending.
std::vector<int> SegmentSeries(const SeriesSums& sums, const SegmentationRule& rule);

// Drops, weakest first, the items (of `count`, in order) whose strength between their nearest
// kept neighbours is not above 1, each drop making its neighbours neighbours; returns which are
// kept. `strength(i, before, after)` gets the neighbours' indices, NoNeighbour at an end.
inline constexpr std::size_t NoNeighbour = std::size_t(-1);
std::vector<bool>
DropWeakest(std::size_t count,
            const std::function<double(std::size_t, std::size_t, std::size_t)>& strength);

// Moves each step to its best place between its neighbours (each keeping `minimum` values),
// searched by SeriesSums::quickBestSplit when `quick`; true when one moved.
bool PlaceSteps(const SeriesSums& sums, int minimum, std::vector<int>& steps, bool quick = false);
