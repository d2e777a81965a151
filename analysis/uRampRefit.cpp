#include "analysis/uRampRefit.h"

#include "analysis/uLocalFit.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

using L = double;

// The quadratic that the slow part is read as, over a window as long as its own.
constexpr std::size_t TrendTerms = 3;

// The records of [from, to) and an orthonormal basis of the columns that a growth is fitted
// beside there (the quadratic and the other changes that vary there), with the running sums a
// growth's column needs: of each basis column, of it times the record's position, and the same of
// the values.
class HingeWindow
{
public:
    HingeWindow(std::span<const double> values, std::span<const qint64> days,
                const std::vector<LevelChange>& changes, std::size_t self, int from, int to)
        : m_from(from), m_count(to - from)
    {
        const qint64 centre = days[std::size_t(changes[self].Start)];
        std::vector<std::vector<L>> columns;
        for (std::size_t k = 0; k < TrendTerms; ++k)
            columns.emplace_back(std::size_t(m_count));
        for (int t = from; t < to; ++t) {
            const L u = L(days[std::size_t(t)] - centre) / LocalFitDays;
            L power = 1;
            for (std::size_t k = 0; k < TrendTerms; ++k, power *= u)
                columns[k][std::size_t(t - from)] = power;
        }
        for (std::size_t m = 0; m < changes.size(); ++m) {
            if (m == self || changes[m].LevelStart() <= from || changes[m].Start >= to)
                continue;
            std::vector<L> column(static_cast<std::size_t>(m_count));
            for (int t = from; t < to; ++t)
                column[std::size_t(t - from)] = ShareAt(changes[m], t);
            columns.push_back(std::move(column));
        }
        orthonormalise(columns);
        m_basis = std::move(columns);
        m_valueSums = runningSums(values.subspan(std::size_t(from), std::size_t(m_count)));
        for (const std::vector<L>& q : m_basis) {
            m_basisSums.push_back(runningSums(q));
            L dot = 0;
            for (int i = 0; i < m_count; ++i)
                dot += q[std::size_t(i)] * L(values[std::size_t(from + i)]);
            m_valueDots.push_back(dot);
        }
    }

    struct Fit
    {
        L Gain = -1; // how much the growth lowers the residual sum of squares
        L Size = 0;
    };

    // The fit of a growth over records [first, last] (absolute positions) to a new level held
    // to the window's end.
    Fit fit(int first, int last) const
    {
        const int a = first - m_from;
        const int b = last - m_from;
        const L length = b - a + 1;
        const auto along = [&](const Sums& sums) {
            // Σ g(t) x(t) with g = (t - a + 1) / length on [a, b], 1 after.
            const L plain = sums.Plain[std::size_t(b + 1)] - sums.Plain[std::size_t(a)];
            const L moment = sums.Moment[std::size_t(b + 1)] - sums.Moment[std::size_t(a)];
            const L after = sums.Plain[std::size_t(m_count)] - sums.Plain[std::size_t(b + 1)];
            return (moment - L(a - 1) * plain) / length + after;
        };
        const L squares = (length + 1) * (2 * length + 1) / (6 * length) + L(m_count - b - 1);
        L rr = squares;
        L ry = along(m_valueSums);
        for (std::size_t k = 0; k < m_basis.size(); ++k) {
            const L qr = along(m_basisSums[k]);
            rr -= qr * qr;
            ry -= qr * m_valueDots[k];
        }
        if (!(rr > 1e-9))
            return {};
        return {ry * ry / rr, ry / rr};
    }

private:
    struct Sums
    {
        std::vector<L> Plain;
        std::vector<L> Moment;
    };

    template <typename T>
    static Sums runningSums(std::span<const T> x)
    {
        Sums sums;
        sums.Plain.assign(x.size() + 1, 0);
        sums.Moment.assign(x.size() + 1, 0);
        for (std::size_t i = 0; i < x.size(); ++i) {
            sums.Plain[i + 1] = sums.Plain[i] + L(x[i]);
            sums.Moment[i + 1] = sums.Moment[i] + L(i) * L(x[i]);
        }
        return sums;
    }
    static Sums runningSums(const std::vector<L>& x) { return runningSums(std::span<const L>(x)); }

    // Modified Gram-Schmidt; a column that the others already span is dropped.
    static void orthonormalise(std::vector<std::vector<L>>& columns)
    {
        std::vector<std::vector<L>> basis;
        for (std::vector<L>& column : columns) {
            L before = 0;
            for (const L x : column)
                before += x * x;
            for (const std::vector<L>& q : basis) {
                L dot = 0;
                for (std::size_t i = 0; i < column.size(); ++i)
                    dot += q[i] * column[i];
                for (std::size_t i = 0; i < column.size(); ++i)
                    column[i] -= dot * q[i];
            }
            L norm = 0;
            for (const L x : column)
                norm += x * x;
            if (!(norm > 1e-10 * before))
                continue;
            norm = std::sqrt(norm);
            for (L& x : column)
                x /= norm;
            basis.push_back(std::move(column));
        }
        columns = std::move(basis);
    }

    int m_from;
    int m_count;
    std::vector<std::vector<L>> m_basis;
    std::vector<Sums> m_basisSums;
    Sums m_valueSums;
    std::vector<L> m_valueDots;
};

} // namespace

namespace {

struct Search
{
    int FirstFrom = 0;
    int FirstTo = 0;
    int LastFrom = 0;
    int LastTo = 0;
    bool Rising = true;
};

// The growth of `search`'s sign that lowers the residual most, ShortestRamp to LongestRamp
// records long: searched every third first and last record, then around the best.
LevelChange bestGrowth(const HingeWindow& window, const Search& search, L& bestGain)
{
    LevelChange best{-1, -1};
    bestGain = -1;
    const auto consider = [&](int first, int last) {
        if (first < search.FirstFrom || first > search.FirstTo || last < search.LastFrom ||
            last > search.LastTo || last - first + 1 < ShortestRamp ||
            last - first + 1 > LongestRamp)
            return;
        const HingeWindow::Fit fit = window.fit(first, last);
        if ((fit.Size > 0) == search.Rising && fit.Gain > bestGain) {
            bestGain = fit.Gain;
            best = {first, last};
        }
    };
    SearchRamps({search.FirstFrom, search.FirstTo, search.LastFrom, search.LastTo}, consider,
                [&] { return std::pair(best.Start, best.End); });
    return best;
}

} // namespace

void RefitRamps(std::span<const double> values, std::span<const qint64> days,
                std::vector<LevelChange>& changes)
{
    const int n = int(values.size());
    for (std::size_t j = 0; j < changes.size(); ++j) {
        const LevelChange found = changes[j];
        // A growth is searched near where it was found; an abrupt rise, which may be a growth
        // whose middle the passes saw, half the longest growth further.
        const int reach = RampRefitReach + (found.Gradual() ? 0 : LongestRamp / 2);
        // Apart from the neighbours' growth and levels.
        const int lowest =
            std::max(j == 0 ? 0 : changes[j - 1].LevelStart() + ShortestLevel, found.Start - reach);
        const int highest =
            std::min((j + 1 < changes.size() ? changes[j + 1].Start : n) - 1 - ShortestLevel,
                     found.End + reach);
        if (highest - lowest + 1 < ShortestRamp)
            continue;
        int from = lowest;
        while (from > 0 && days[std::size_t(from - 1)] >= days[std::size_t(lowest)] - LocalFitDays)
            --from;
        int to = highest + 1;
        while (to < n && days[std::size_t(to)] <= days[std::size_t(highest)] + LocalFitDays)
            ++to;
        const HingeWindow window(values, days, changes, j, from, to);
        const HingeWindow::Fit asFound = window.fit(found.Start, found.End);
        const bool rising = asFound.Size > 0;
        if (!found.Gradual() && !rising)
            continue; // a repair
        Search search{lowest, highest, lowest, highest, rising};
        if (found.Gradual()) {
            search.FirstTo = std::min(highest, found.Start + RampRefitReach);
            search.LastFrom = std::max(lowest, found.End - RampRefitReach);
        }
        L gain = -1;
        const LevelChange best = bestGrowth(window, search, gain);
        if (best.Start < 0)
            continue;
        // An abrupt rise becomes a growth only when the growth fits clearly better, as in the
        // passes (RampPenalty, in noise levels squared).
        if (found.Gradual() || gain > asFound.Gain + RampPenalty)
            changes[j] = best;
    }
}
