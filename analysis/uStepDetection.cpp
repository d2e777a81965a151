#include "analysis/uStepDetection.h"

#include "analysis/uMeasureDate.h"
#include "model/uCalc.h"
#include "model/uGlobals.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <queue>
#include <set>

namespace {

using L = long double;

bool fitsDouble(L value)
{
    return std::isfinite(static_cast<double>(value));
}

// Running sums of a series, shifted by its mean so that long series keep their precision; the
// mean of any stretch [from, to) in constant time.
class Sums
{
public:
    explicit Sums(std::span<const double> values) : m_sums(values.size() + 1)
    {
        L total = 0;
        for (const double value : values)
            total += value;
        const double shift = values.empty() ? 0 : double(total / L(values.size()));
        for (std::size_t i = 0; i < values.size(); ++i)
            m_sums[i + 1] = m_sums[i] + (values[i] - shift);
    }

    int size() const { return int(m_sums.size()) - 1; }

    // The fall in the sum of squared deviations from the mean when [from, to) splits at `at`.
    double gain(int from, int at, int to) const
    {
        return gain(m_sums[at] - m_sums[from], m_sums[to] - m_sums[from], at - from, to - from);
    }

    // The split of [from, to) with the largest gain that leaves MinimumSegment values either
    // side; the first of equals. At is -1 when the stretch is too short.
    struct Split
    {
        double Gain = -1;
        int At = -1;
    };
    Split bestSplit(int from, int to) const
    {
        Split best;
        const double total = m_sums[to] - m_sums[from];
        for (int at = from + MinimumSegment; at <= to - MinimumSegment; ++at) {
            const double gain = this->gain(m_sums[at] - m_sums[from], total, at - from, to - from);
            if (gain > best.Gain)
                best = {gain, at};
        }
        return best;
    }

private:
    // With l values summing to `left` out of n summing to `total`:
    // l (n - l) / n × (left / l - (total - left) / (n - l))², in one division.
    static double gain(double left, double total, int l, int n)
    {
        const double excess = left * n - total * l;
        return excess * excess / (double(l) * double(n - l) * double(n));
    }

private:
    std::vector<double> m_sums;
};

using Split = Sums::Split;

struct Proposal
{
    Split Best;
    int From = 0;
    int To = 0;
};

// The seeded intervals: the whole series, then layer after layer of intervals of half the
// length, overlapping by half, down to the shortest that can hold a step; each proposes its
// best split.
std::vector<Proposal> seededProposals(const Sums& sums)
{
    const int n = sums.size();
    std::vector<Proposal> proposals;
    int count = 1;
    for (double length = n; length >= 2 * MinimumSegment; length /= 2, count = 2 * count + 1) {
        const double shift = count > 1 ? (n - length) / (count - 1) : 0;
        for (int i = 0; i < count; ++i) {
            const int from = int(std::lround(i * shift));
            const int to = std::min(n, int(std::lround(i * shift + length)));
            const Split best = sums.bestSplit(from, to);
            if (best.At >= 0)
                proposals.push_back({best, from, to});
        }
    }
    return proposals;
}

// Accepts proposals from the strongest down while they beat the penalty. A proposal whose
// interval holds an accepted step inside it is passed over; in its place, each of the two
// segments that an accepted step leaves proposes its own best split. So every step is the best
// split of some interval within the segment it falls in, as in wild binary segmentation, and an
// interval that was cut short by a step does not hold on to a place at its edge.
std::vector<int> acceptGreedily(const Sums& sums, std::vector<Proposal> proposals, double penalty)
{
    const auto weaker = [](const Proposal& a, const Proposal& b) {
        return a.Best.Gain < b.Best.Gain;
    };
    std::priority_queue<Proposal, std::vector<Proposal>, decltype(weaker)> queue(
        weaker, std::move(proposals));
    std::set<int> accepted;
    const auto proposeSegment = [&](int from, int to) {
        const Split best = sums.bestSplit(from, to);
        if (best.At >= 0)
            queue.push({best, from, to});
    };
    while (!queue.empty() && queue.top().Best.Gain > penalty) {
        const Proposal proposal = queue.top();
        queue.pop();
        const auto inside = accepted.upper_bound(proposal.From);
        if (inside != accepted.end() && *inside < proposal.To)
            continue;
        const int at = proposal.Best.At;
        const int from = inside == accepted.begin() ? 0 : *std::prev(inside);
        const int to = inside == accepted.end() ? sums.size() : *inside;
        accepted.insert(at);
        proposeSegment(from, at);
        proposeSegment(at, to);
    }
    return {accepted.begin(), accepted.end()};
}

int segmentStart(const std::vector<int>& steps, std::size_t i)
{
    return i == 0 ? 0 : steps[i - 1];
}

int segmentEnd(const std::vector<int>& steps, std::size_t i, int n)
{
    return i + 1 < steps.size() ? steps[i + 1] : n;
}

// Splits each segment at its best place where that beats the penalty: the binary segmentation
// step, which finds the other end of a short burst once one end is known.
bool splitSegments(const Sums& sums, double penalty, std::vector<int>& steps)
{
    std::vector<int> added;
    for (std::size_t i = 0; i <= steps.size(); ++i) {
        const int from = i == 0 ? 0 : steps[i - 1];
        const int to = i < steps.size() ? steps[i] : sums.size();
        const Split best = sums.bestSplit(from, to);
        if (best.At >= 0 && best.Gain > penalty)
            added.push_back(best.At);
    }
    steps.insert(steps.end(), added.begin(), added.end());
    std::sort(steps.begin(), steps.end());
    return !added.empty();
}

// Drops the weakest step while it does not beat the penalty between its final neighbours.
bool dropWeakSteps(const Sums& sums, double penalty, std::vector<int>& steps)
{
    bool dropped = false;
    while (!steps.empty()) {
        std::size_t weakest = 0;
        double weakestGain = std::numeric_limits<double>::infinity();
        for (std::size_t i = 0; i < steps.size(); ++i) {
            const double gain =
                sums.gain(segmentStart(steps, i), steps[i], segmentEnd(steps, i, sums.size()));
            if (gain < weakestGain) {
                weakestGain = gain;
                weakest = i;
            }
        }
        if (weakestGain > penalty)
            break;
        steps.erase(steps.begin() + std::ptrdiff_t(weakest));
        dropped = true;
    }
    return dropped;
}

// Moves each step to its best place between its neighbours.
bool placeSteps(const Sums& sums, std::vector<int>& steps)
{
    bool moved = false;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const int from = segmentStart(steps, i);
        const int to = segmentEnd(steps, i, sums.size());
        const Split best = sums.bestSplit(from, to);
        if (best.At != steps[i] && best.Gain > sums.gain(from, steps[i], to)) {
            steps[i] = best.At;
            moved = true;
        }
    }
    return moved;
}

double median(std::vector<double>& values)
{
    const auto middle = values.begin() + std::ptrdiff_t(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    if (values.size() % 2 != 0)
        return *middle;
    return (*middle + *std::max_element(values.begin(), middle)) / 2;
}

L mean(std::span<const TrendPoint> points, double TrendPoint::*field)
{
    L total = 0;
    for (const TrendPoint& point : points)
        total += point.*field;
    return total / L(points.size());
}

double burstsOf(double change, double meanAznp, const ZoneConstants& constants)
{
    const L divisor = PressureFactor(meanAznp, constants.BurstPCF) * L(constants.UnitESPB);
    const L bursts = change / divisor;
    if (meanAznp <= 0 || constants.UnitESPB <= 0 || !fitsDouble(divisor) || !fitsDouble(bursts))
        return std::numeric_limits<double>::quiet_NaN();
    return double(bursts);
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
        if (record.MeasureDate.isEmpty())
            ++series.Undated;
        else if (!(date = ReadMeasureDate(record.MeasureDate)))
            ++series.BadDates;
        else if (!ExcessHasRealValue(record))
            ++series.NoRealExcess;
        else
            series.Points.push_back({int(i), *date, record.MeasuredMinNF, record.ExpectNF,
                                     record.ExcessNF, record.AZNP});
    }
    const auto earlier = [](const TrendPoint& a, const TrendPoint& b) { return a.Date < b.Date; };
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
        differences[i] = std::fabs(values[i + 1] - values[i]);
        total += differences[i];
    }
    const double middle = median(differences);
    if (middle > 0)
        return middle / MedianDifferencePerSigma;
    return double(total / L(differences.size())) / MeanDifferencePerSigma;
}

std::vector<int> FindChangePoints(std::span<const double> values)
{
    const int n = int(values.size());
    if (n < 2 * MinimumSegment)
        return {};
    const double noise = NoiseLevel(values);
    const double penalty = PenaltyFactor * noise * noise * std::log(double(n));
    const Sums sums(values);
    std::vector<int> steps = acceptGreedily(sums, seededProposals(sums), penalty);
    // Each pass lowers the penalised cost, so this ends; the bound only guards against rounding.
    for (int pass = 0; pass < 100; ++pass) {
        bool changed = splitSegments(sums, penalty, steps);
        changed = dropWeakSteps(sums, penalty, steps) || changed;
        changed = placeSteps(sums, steps) || changed;
        if (!changed)
            break;
    }
    return steps;
}

std::vector<Step> DetectSteps(const TrendSeries& series, const ZoneConstants& constants)
{
    const std::span<const TrendPoint> points(series.Points);
    std::vector<double> excess(points.size());
    std::transform(points.begin(), points.end(), excess.begin(),
                   [](const TrendPoint& point) { return point.Excess; });
    const std::vector<int> changes = FindChangePoints(excess);

    std::vector<Step> steps;
    for (std::size_t i = 0; i < changes.size(); ++i) {
        const int at = changes[i];
        const int from = segmentStart(changes, i);
        const int to = segmentEnd(changes, i, int(points.size()));
        Step step;
        step.Index = at;
        step.Before = double(mean(points.subspan(from, at - from), &TrendPoint::Excess));
        step.After = double(mean(points.subspan(at, to - at), &TrendPoint::Excess));
        step.Change = step.After - step.Before;
        step.MeanAZNP = double(
            mean(points.subspan(at - PressureRecords, 2 * PressureRecords), &TrendPoint::AZNP));
        step.Bursts = burstsOf(step.Change, step.MeanAZNP, constants);
        steps.push_back(step);
    }
    return steps;
}
