#include "analysis/uSegmentation.h"

#include "analysis/uScratch.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <queue>
#include <set>

namespace {

using L = long double;

// With l values summing to `left` out of n summing to `total`:
// l (n - l) / n × (left / l - (total - left) / (n - l))², in one division.
double splitGain(double left, double total, int l, int n)
{
    const double excess = left * n - total * l;
    return excess * excess / (double(l) * double(n - l) * double(n));
}

struct Proposal
{
    double Strength = 0;
    int At = 0;
    int From = 0;
    int To = 0;
};

constexpr int MostPasses = 100;

class Segmenter
{
public:
    Segmenter(const SeriesSums& sums, const SegmentationRule& rule) : m_sums(sums), m_rule(rule) {}

    std::vector<int> run()
    {
        std::vector<int> steps = acceptGreedily(seededProposals());
        // Under a penalised cost each pass lowers it, so this ends. Under another rule a split can
        // make a neighbour weak and the drop undo it: the loop then stops when a set of steps comes
        // back, and the steps that do not stand are dropped. In quick mode a pass looks again only
        // at the segments and steps beside a place where the last pass changed something.
        std::set<std::vector<int>> seen;
        Touched touched;
        for (int pass = 0; pass < MostPasses; ++pass) {
            Touched next;
            next.All = false;
            splitSegments(steps, touched, next);
            dropWeakSteps(steps, next);
            placeSteps(steps, touched, next);
            if (next.Positions.empty() || !seen.insert(steps).second)
                break;
            std::sort(next.Positions.begin(), next.Positions.end());
            touched = m_rule.Quick ? std::move(next) : Touched{};
        }
        Touched ignored;
        dropWeakSteps(steps, ignored);
        return steps;
    }

private:
    // The best split of [from, to) with its strength; At is -1 when the stretch is too short.
    // In quick mode with a `near` place, only the splits within the longest seeded interval of it
    // are searched (gains and strength still over [from, to)): whatever lies further was offered
    // by the seeded intervals.
    Proposal propose(int from, int to, int near = -1) const
    {
        const SeriesSums::Split best = m_rule.Quick
                                           ? m_sums.quickBestSplit(from, to, m_rule.MinimumSegment,
                                                                   near < 0 ? from : near - reach(),
                                                                   near < 0 ? to : near + reach())
                                           : m_sums.bestSplit(from, to, m_rule.MinimumSegment);
        if (best.At < 0)
            return {0, -1, from, to};
        return {m_rule.Strength(m_sums, from, best.At, to), best.At, from, to};
    }

    // The seeded intervals: the whole series, then layer after layer of intervals of half the
    // length, overlapping by half, down to the shortest that can hold a step; each proposes its
    // best split.
    std::vector<Proposal> seededProposals() const
    {
        const int n = m_sums.size();
        std::vector<Proposal> proposals;
        int count = 1;
        for (double length = n; length >= 2 * m_rule.MinimumSegment;
             length /= 2, count = 2 * count + 1) {
            if (m_rule.LongestInterval > 0 && length > m_rule.LongestInterval)
                continue;
            const double shift = count > 1 ? (n - length) / (count - 1) : 0;
            for (int i = 0; i < count; ++i) {
                // Rounded half up (all are positive), as lround does but without its call.
                const int from = int(i * shift + 0.5);
                const int to = std::min(n, int(i * shift + length + 0.5));
                const Proposal proposal = propose(from, to);
                if (proposal.At >= 0 && proposal.Strength > 1)
                    proposals.push_back(proposal);
            }
        }
        return proposals;
    }

    // Accepts proposals from the strongest down while they stand. A proposal whose interval
    // holds an accepted step inside it is passed over; in its place, each of the two segments
    // that an accepted step leaves proposes its own best split. So every step is the best split
    // of some interval within the segment it falls in, as in wild binary segmentation, and an
    // interval that was cut short by a step does not hold on to a place at its edge.
    std::vector<int> acceptGreedily(std::vector<Proposal> proposals) const
    {
        const auto weaker = [](const Proposal& a, const Proposal& b) {
            return a.Strength < b.Strength;
        };
        std::priority_queue<Proposal, std::vector<Proposal>, decltype(weaker)> queue(
            weaker, std::move(proposals));
        std::set<int> accepted;
        const auto proposeSegment = [&](int from, int to, int near) {
            const Proposal proposal = propose(from, to, near);
            if (proposal.At >= 0 && proposal.Strength > 1)
                queue.push(proposal);
        };
        while (!queue.empty()) {
            const Proposal proposal = queue.top();
            queue.pop();
            const auto inside = accepted.upper_bound(proposal.From);
            if (inside != accepted.end() && *inside < proposal.To)
                continue;
            const int from = inside == accepted.begin() ? 0 : *std::prev(inside);
            const int to = inside == accepted.end() ? m_sums.size() : *inside;
            accepted.insert(proposal.At);
            proposeSegment(from, proposal.At, proposal.At);
            proposeSegment(proposal.At, to, proposal.At);
        }
        return {accepted.begin(), accepted.end()};
    }

    // The places where a pass changed something: where a step was added, dropped or moved from
    // and to, in order; All before the first pass.
    struct Touched
    {
        bool All = true;
        std::vector<int> Positions;

        bool within(int from, int to) const
        {
            const auto first = std::lower_bound(Positions.begin(), Positions.end(), from);
            return All || (first != Positions.end() && *first <= to);
        }
    };

    // Splits each segment (beside a touched place) at its best place where that stands: the
    // binary segmentation step, which finds the other end of a short burst once one end is
    // known.
    void splitSegments(std::vector<int>& steps, const Touched& touched, Touched& next) const
    {
        std::vector<int> added;
        for (std::size_t i = 0; i <= steps.size(); ++i) {
            const int from = i == 0 ? 0 : steps[i - 1];
            const int to = i < steps.size() ? steps[i] : m_sums.size();
            if (!touched.within(from, to))
                continue;
            if (touched.All || !m_rule.Quick) {
                const Proposal proposal = propose(from, to);
                if (proposal.At >= 0 && proposal.Strength > 1)
                    added.push_back(proposal.At);
                continue;
            }
            // The best near each touched place of the segment, its ends included.
            Proposal best{0, -1, from, to};
            const auto first =
                std::lower_bound(touched.Positions.begin(), touched.Positions.end(), from);
            for (auto place = first; place != touched.Positions.end() && *place <= to; ++place) {
                const Proposal proposal = propose(from, to, *place);
                if (proposal.At >= 0 && proposal.Strength > best.Strength)
                    best = proposal;
            }
            if (best.At >= 0 && best.Strength > 1)
                added.push_back(best.At);
        }
        steps.insert(steps.end(), added.begin(), added.end());
        std::sort(steps.begin(), steps.end());
        next.Positions.insert(next.Positions.end(), added.begin(), added.end());
    }

    // Drops the weakest step while it does not stand between its final neighbours.
    void dropWeakSteps(std::vector<int>& steps, Touched& next) const
    {
        const std::vector<bool> kept =
            DropWeakest(steps.size(), [&](std::size_t i, std::size_t before, std::size_t after) {
                const int from = before == NoNeighbour ? 0 : steps[before];
                const int to = after == NoNeighbour ? m_sums.size() : steps[after];
                return m_rule.Strength(m_sums, from, steps[i], to);
            });
        std::vector<int> standing;
        for (std::size_t i = 0; i < steps.size(); ++i) {
            if (kept[i])
                standing.push_back(steps[i]);
            else
                next.Positions.push_back(steps[i]);
        }
        steps = std::move(standing);
    }

    // Moves each step (beside a touched place) to its best place between its neighbours.
    void placeSteps(std::vector<int>& steps, const Touched& touched, Touched& next) const
    {
        for (std::size_t i = 0; i < steps.size(); ++i) {
            const int from = i == 0 ? 0 : steps[i - 1];
            const int to = i + 1 < steps.size() ? steps[i + 1] : m_sums.size();
            if (!touched.within(from, to))
                continue;
            const SeriesSums::Split best =
                m_rule.Quick ? m_sums.quickBestSplit(from, to, m_rule.MinimumSegment,
                                                     steps[i] - reach(), steps[i] + reach())
                             : m_sums.bestSplit(from, to, m_rule.MinimumSegment);
            if (best.At >= 0 && best.At != steps[i] &&
                best.Gain > m_sums.gain(from, steps[i], to)) {
                next.Positions.push_back(steps[i]);
                next.Positions.push_back(best.At);
                steps[i] = best.At;
            }
        }
    }

    // How far from a place quick mode searches: twice the longest seeded interval.
    int reach() const
    {
        return m_rule.LongestInterval > 0 ? 2 * m_rule.LongestInterval : m_sums.size();
    }

    const SeriesSums& m_sums;
    const SegmentationRule& m_rule;
};

} // namespace

SeriesSums::SeriesSums(std::span<const double> values)
{
    L total = 0;
    for (const double value : values)
        total += value;
    m_shift = values.empty() ? 0 : double(total / L(values.size()));
    // Filled as they are summed: a vector of zeros first would write each page twice.
    m_sums = BorrowVector(values.size() + 1);
    m_squares = BorrowVector(values.size() + 1);
    double sum = 0;
    double squares = 0;
    m_sums.push_back(sum);
    m_squares.push_back(squares);
    for (const double value : values) {
        const double shifted = value - m_shift;
        m_sums.push_back(sum += shifted);
        m_squares.push_back(squares += shifted * shifted);
    }
}

SeriesSums::~SeriesSums()
{
    ReturnVector(m_sums);
    ReturnVector(m_squares);
}

double SeriesSums::mean(int from, int to) const
{
    return (m_sums[std::size_t(to)] - m_sums[std::size_t(from)]) / (to - from) + m_shift;
}

double SeriesSums::squares(int from, int to) const
{
    const double sum = m_sums[std::size_t(to)] - m_sums[std::size_t(from)];
    const double squares = m_squares[std::size_t(to)] - m_squares[std::size_t(from)];
    return std::max(0.0, squares - sum * sum / (to - from));
}

double SeriesSums::gain(int from, int at, int to) const
{
    const double base = m_sums[std::size_t(from)];
    return splitGain(m_sums[std::size_t(at)] - base, m_sums[std::size_t(to)] - base, at - from,
                     to - from);
}

SeriesSums::Split SeriesSums::bestSplit(int from, int to, int minimum) const
{
    Split best;
    const double base = m_sums[std::size_t(from)];
    const double total = m_sums[std::size_t(to)] - base;
    for (int at = from + minimum; at <= to - minimum; ++at) {
        const double gain = splitGain(m_sums[std::size_t(at)] - base, total, at - from, to - from);
        if (gain > best.Gain)
            best = {gain, at};
    }
    return best;
}

namespace {

// 1 / k for k up to at least `count`, kept for the thread's later calls.
const double* reciprocals(std::size_t count)
{
    thread_local std::vector<double> table{0};
    for (std::size_t k = table.size(); k <= count; ++k)
        table.push_back(1.0 / double(k));
    return table.data();
}

} // namespace

SeriesSums::Split SeriesSums::quickBestSplit(int from, int to, int minimum, int lowest,
                                             int highest) const
{
    // The gain is excess² / (l (n - l) n); its largest is that of excess² / (l (n - l)).
    Split best;
    const int n = to - from;
    const int first = std::max(minimum, lowest - from);
    const int last = std::min(n - minimum, highest - from);
    if (first > last)
        return best;
    const double* reciprocal = reciprocals(std::size_t(n));
    const double* sums = m_sums.data() + from;
    const double base = sums[0];
    const double total = sums[n] - base;
    const double length = n;
    double bestScore = -1;
    int bestAt = -1;
    for (int l = first; l <= last; ++l) {
        const double excess = (sums[l] - base) * length - total * double(l);
        const double score = excess * excess * reciprocal[l] * reciprocal[n - l];
        if (score > bestScore) {
            bestScore = score;
            bestAt = l;
        }
    }
    best.At = from + bestAt;
    best.Gain = bestScore * reciprocal[n];
    return best;
}

std::vector<bool>
DropWeakest(std::size_t count,
            const std::function<double(std::size_t, std::size_t, std::size_t)>& strength)
{
    std::vector<bool> kept(count, true);
    std::vector<std::size_t> before(count);
    std::vector<std::size_t> after(count);
    std::vector<double> current(count);
    using Entry = std::pair<double, std::size_t>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> weakest;
    for (std::size_t i = 0; i < count; ++i) {
        before[i] = i == 0 ? NoNeighbour : i - 1;
        after[i] = i + 1 < count ? i + 1 : NoNeighbour;
    }
    // A strength without a real value never drops.
    const auto judge = [&](std::size_t i) {
        const double value = strength(i, before[i], after[i]);
        current[i] = std::isnan(value) ? std::numeric_limits<double>::infinity() : value;
        weakest.push({current[i], i});
    };
    for (std::size_t i = 0; i < count; ++i)
        judge(i);
    const auto refresh = [&](std::size_t i) {
        if (i != NoNeighbour)
            judge(i);
    };
    while (!weakest.empty()) {
        const auto [value, i] = weakest.top();
        weakest.pop();
        if (!kept[i] || value != current[i])
            continue; // dropped already, or a stale entry
        if (value > 1)
            break;
        kept[i] = false;
        if (before[i] != NoNeighbour)
            after[before[i]] = after[i];
        if (after[i] != NoNeighbour)
            before[after[i]] = before[i];
        refresh(before[i]);
        refresh(after[i]);
    }
    return kept;
}

std::vector<int> SegmentSeries(const SeriesSums& sums, const SegmentationRule& rule)
{
    if (sums.size() < 2 * rule.MinimumSegment)
        return {};
    return Segmenter(sums, rule).run();
}

bool PlaceSteps(const SeriesSums& sums, int minimum, std::vector<int>& steps, bool quick)
{
    bool moved = false;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const int from = i == 0 ? 0 : steps[i - 1];
        const int to = i + 1 < steps.size() ? steps[i + 1] : sums.size();
        const SeriesSums::Split best =
            quick ? sums.quickBestSplit(from, to, minimum) : sums.bestSplit(from, to, minimum);
        if (best.At >= 0 && best.At != steps[i] && best.Gain > sums.gain(from, steps[i], to)) {
            steps[i] = best.At;
            moved = true;
        }
    }
    return moved;
}
