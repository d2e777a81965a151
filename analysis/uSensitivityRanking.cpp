#include "analysis/uSensitivityRanking.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>

namespace {

constexpr std::size_t numberCount = 10000; // k runs from 0 to 9999

// Extended-precision values compared by their roundings to double first, and by themselves only
// where those are equal: the x87 comparisons of long doubles would cost more than the rest of
// the ranking.
class RoundedValues
{
public:
    explicit RoundedValues(const std::vector<long double>& exact)
        : m_exact(exact), m_rounded(exact.size())
    {
        round();
    }

    // After `exact` changed.
    void round()
    {
        for (std::size_t i = 0; i < m_exact.size(); ++i)
            m_rounded[i] = double(m_exact[i]);
    }

    bool less(std::int32_t a, std::int32_t b) const
    {
        const double x = m_rounded[std::size_t(a)];
        const double y = m_rounded[std::size_t(b)];
        return x < y || (x == y && m_exact[std::size_t(a)] < m_exact[std::size_t(b)]);
    }

    bool equal(std::int32_t a, std::int32_t b) const
    {
        return m_rounded[std::size_t(a)] == m_rounded[std::size_t(b)] &&
               m_exact[std::size_t(a)] == m_exact[std::size_t(b)];
    }

private:
    const std::vector<long double>& m_exact;
    std::vector<double> m_rounded;
};

// The burst counts' ranks (counted from 1; equal counts share the mean of their ranks) less the
// mean rank, in the trials' order.
std::vector<double> burstRanks(const std::vector<long double>& bursts,
                               const std::vector<std::int32_t>& order)
{
    const RoundedValues values(bursts);
    const double meanRank = (double(bursts.size()) + 1) / 2;
    std::vector<double> ranks(bursts.size());
    std::size_t first = 0;
    while (first < order.size()) {
        std::size_t end = first + 1;
        while (end < order.size() && values.equal(order[first], order[end]))
            ++end;
        const double rank = double(first + end + 1) / 2 - meanRank;
        for (std::size_t i = first; i < end; ++i)
            ranks[std::size_t(order[i])] = rank;
        first = end;
    }
    return ranks;
}

// One draw's terms of the correlation: the sums of its centred ranks' squares and of their
// products with the bursts' centred ranks.
struct DrawSums
{
    double squares = 0;
    double products = 0;
};

// A draw's terms, from how many trials drew each number k and the sum of those trials' burst
// ranks: every trial of a run of equal drawn values shares one rank, so a run adds its trials
// times the rank squared and the rank times its burst rank sum. `increasing` lists the numbers
// drawn in increasing order of their values.
DrawSums runSums(const std::vector<std::int32_t>& increasing,
                 const std::vector<std::int32_t>& trials, const std::vector<double>& burstRankSums,
                 const RoundedValues& values, double count)
{
    const double meanRank = (count + 1) / 2;
    DrawSums sums;
    double before = 0; // trials ranked below the current run
    std::size_t first = 0;
    while (first < increasing.size()) {
        double inRun = trials[std::size_t(increasing[first])];
        double burstRanks = burstRankSums[std::size_t(increasing[first])];
        std::size_t end = first + 1;
        for (; end < increasing.size() && values.equal(increasing[first], increasing[end]); ++end) {
            inRun += trials[std::size_t(increasing[end])];
            burstRanks += burstRankSums[std::size_t(increasing[end])];
        }
        const double rank = before + (inRun + 1) / 2 - meanRank;
        sums.squares += inRun * rank * rank;
        sums.products += rank * burstRanks;
        before += inRun;
        first = end;
    }
    return sums;
}

// Gathers one draw's numbers (how many trials drew each k, and the sum of those trials' burst
// ranks) in buffers kept from draw to draw, so that each k's rank is worked out once.
class DrawGatherer
{
public:
    DrawGatherer() : m_trials(numberCount), m_burstRankSums(numberCount)
    {
        m_increasing.reserve(numberCount);
    }

    DrawSums sums(const std::vector<std::uint16_t>& numbers, const std::vector<double>& burst,
                  const RoundedValues& values)
    {
        std::fill(m_trials.begin(), m_trials.end(), 0);
        std::fill(m_burstRankSums.begin(), m_burstRankSums.end(), 0.0);
        for (std::size_t trial = 0; trial < numbers.size(); ++trial) {
            ++m_trials[numbers[trial]];
            m_burstRankSums[numbers[trial]] += burst[trial];
        }
        m_increasing.clear();
        for (std::size_t k = 0; k < numberCount; ++k) {
            if (m_trials[k] > 0)
                m_increasing.push_back(std::int32_t(k));
        }
        // The inverse distribution rises with k, so the numbers are in order already unless
        // rounding says otherwise.
        const auto lower = [&](std::int32_t a, std::int32_t b) { return values.less(a, b); };
        if (!std::is_sorted(m_increasing.begin(), m_increasing.end(), lower))
            std::stable_sort(m_increasing.begin(), m_increasing.end(), lower);
        return runSums(m_increasing, m_trials, m_burstRankSums, values, double(numbers.size()));
    }

private:
    std::vector<std::int32_t> m_trials;
    std::vector<double> m_burstRankSums;
    std::vector<std::int32_t> m_increasing;
};

} // namespace

std::vector<std::int32_t> IncreasingOrder(const std::vector<long double>& values)
{
    // A radix sort of the values rounded to float, each turned into an unsigned key of the same
    // order, and then a sort by the values themselves within each run of equal keys: far faster
    // than comparing 50,000 extended-precision values, and exact all the same.
    struct Entry
    {
        std::uint32_t key;
        std::int32_t position;
    };
    const std::size_t count = values.size();
    std::vector<Entry> entries(count);
    std::vector<Entry> spare(count);
    constexpr int digitBits = 11;
    constexpr std::uint32_t digitMask = (1u << digitBits) - 1;
    constexpr int digits = 3; // 11 + 11 + 10 bits
    std::array<std::array<std::uint32_t, 1u << digitBits>, digits> counts{};
    for (std::size_t i = 0; i < count; ++i) {
        const auto bits = std::bit_cast<std::uint32_t>(float(values[i]));
        const std::uint32_t key = bits >> 31 ? ~bits : bits | (1u << 31);
        entries[i] = {key, std::int32_t(i)};
        for (int digit = 0; digit < digits; ++digit)
            ++counts[std::size_t(digit)][(key >> (digitBits * digit)) & digitMask];
    }
    for (int digit = 0; digit < digits; ++digit) {
        auto& digitCounts = counts[std::size_t(digit)];
        if (std::find(digitCounts.begin(), digitCounts.end(), count) != digitCounts.end())
            continue; // every key has the same digit here
        std::uint32_t next = 0;
        for (std::uint32_t& slot : digitCounts)
            next += std::exchange(slot, next);
        for (const Entry& entry : entries)
            spare[digitCounts[(entry.key >> (digitBits * digit)) & digitMask]++] = entry;
        entries.swap(spare);
    }
    for (auto first = entries.begin(); first != entries.end();) {
        const std::uint32_t key = first->key;
        const auto end = std::find_if(first + 1, entries.end(),
                                      [&](const Entry& entry) { return entry.key != key; });
        if (end - first > 1)
            std::sort(first, end, [&](const Entry& a, const Entry& b) {
                return values[std::size_t(a.position)] < values[std::size_t(b.position)];
            });
        first = end;
    }
    std::vector<std::int32_t> order(count);
    for (std::size_t i = 0; i < count; ++i)
        order[i] = entries[i].position;
    return order;
}

std::array<double, SensitivityDrawCount>
DrawRankCorrelations(const DrawNumbers& numbers, const std::vector<long double>& bursts,
                     const std::vector<std::int32_t>& order, const RowValues& rowValues)
{
    std::array<double, SensitivityDrawCount> correlations{};
    if (bursts.size() < 2)
        return correlations;
    const std::vector<double> burst = burstRanks(bursts, order);
    double burstSquares = 0;
    for (const double rank : burst)
        burstSquares += rank * rank;
    if (burstSquares == 0)
        return correlations;

    std::vector<long double> values(numberCount);
    RoundedValues rounded(values);
    DrawGatherer gatherer;
    for (std::size_t draw = 0; draw < SensitivityDrawCount; ++draw) {
        if (!rowValues(SensitivityDrawOrder[draw], values))
            continue; // no spread, no correlation
        rounded.round();
        const DrawSums sums = gatherer.sums(numbers[draw], burst, rounded);
        if (sums.squares > 0)
            correlations[draw] = sums.products / std::sqrt(sums.squares * burstSquares);
    }
    return correlations;
}

std::vector<InputShare> RankInputs(const std::array<double, SensitivityDrawCount>& correlations)
{
    std::array<double, SensitivityRowCount + 1> squares{}; // by row; index 0 unused
    double total = 0;
    for (std::size_t draw = 0; draw < SensitivityDrawCount; ++draw) {
        const double square = correlations[draw] * correlations[draw];
        squares[std::size_t(SensitivityDrawOrder[draw])] += square;
        total += square;
    }
    std::vector<InputShare> ranking;
    if (total == 0)
        return ranking;
    for (int row = 1; row <= SensitivityRowCount; ++row)
        ranking.push_back({row, squares[std::size_t(row)] / total * 100});
    std::stable_sort(ranking.begin(), ranking.end(),
                     [](const InputShare& a, const InputShare& b) { return a.Share > b.Share; });
    return ranking;
}
