#include "analysis/uLocalFit.h"

#include <algorithm>
#include <cmath>

namespace {

using L = long double;

// The cubic beside the changes: constant, line, square and cube of the day.
constexpr std::size_t TrendTerms = 4;

// Solves a x = b in place (a is size × size, row by row) by elimination with partial pivoting;
// false when a is singular.
bool solveInPlace(std::vector<L>& a, std::vector<L>& b, std::size_t size)
{
    for (std::size_t k = 0; k < size; ++k) {
        std::size_t pivot = k;
        for (std::size_t r = k + 1; r < size; ++r) {
            if (std::fabs(a[r * size + k]) > std::fabs(a[pivot * size + k]))
                pivot = r;
        }
        if (!(std::fabs(a[pivot * size + k]) > 1e-9L))
            return false;
        if (pivot != k) {
            for (std::size_t c = 0; c < size; ++c)
                std::swap(a[k * size + c], a[pivot * size + c]);
            std::swap(b[k], b[pivot]);
        }
        for (std::size_t r = k + 1; r < size; ++r) {
            const L factor = a[r * size + k] / a[k * size + k];
            for (std::size_t c = k; c < size; ++c)
                a[r * size + c] -= factor * a[k * size + c];
            b[r] -= factor * b[k];
        }
    }
    for (std::size_t k = size; k-- > 0;) {
        for (std::size_t c = k + 1; c < size; ++c)
            b[k] -= a[k * size + c] * b[c];
        b[k] /= a[k * size + k];
    }
    return true;
}

} // namespace

double ShareAt(const LevelChange& change, int t)
{
    if (t < change.Start)
        return 0;
    if (t > change.End)
        return 1;
    return double(t - change.Start + 1) / (change.End - change.Start + 1);
}

LocalSize LocalChangeSize(std::span<const double> values, const SeriesSums& sums,
                          std::span<const qint64> days, const std::vector<LevelChange>& changes,
                          std::size_t j)
{
    const int n = int(values.size());
    const qint64 centre = days[std::size_t(changes[j].Start)];
    int from = changes[j].Start;
    while (from > 0 && days[std::size_t(from - 1)] >= centre - LocalFitDays)
        --from;
    int to = changes[j].End + 1;
    while (to < n && days[std::size_t(to)] <= days[std::size_t(changes[j].End)] + LocalFitDays)
        ++to;
    // The changes that vary within [from, to); one that holds its new level over all of it is
    // part of the constant.
    // The changes are in order and do not overlap: those that start after `from` and before
    // `to`, and the ones before still growing at `from`, can vary there.
    std::vector<std::size_t> inside;
    std::size_t self = 0;
    std::size_t m = std::size_t(
        std::partition_point(changes.begin(), changes.end(),
                             [&](const LevelChange& change) { return change.Start <= from; }) -
        changes.begin());
    while (m > 0 && changes[m - 1].End >= from)
        --m;
    for (; m < changes.size() && changes[m].Start < to; ++m) {
        const bool reached =
            changes[m].Gradual() ? changes[m].End < from : changes[m].Start <= from;
        if (!reached) {
            if (m == j)
                self = inside.size();
            inside.push_back(m);
        }
    }
    const std::size_t size = TrendTerms + inside.size();
    std::vector<L> a(size * size, 0);
    std::vector<L> b(size, 0);
    std::vector<L> x(size);
    for (int t = from; t < to; ++t) {
        const L u = L(days[std::size_t(t)] - centre) / LocalFitDays;
        x[0] = 1;
        for (std::size_t k = 1; k < TrendTerms; ++k)
            x[k] = x[k - 1] * u;
        for (std::size_t k = 0; k < inside.size(); ++k)
            x[TrendTerms + k] = ShareAt(changes[inside[k]], t);
        // The normal equations are symmetric: the upper triangle now, the lower one after.
        for (std::size_t r = 0; r < size; ++r) {
            if (x[r] == 0)
                continue; // a change not yet begun, which most are in a window
            for (std::size_t c = r; c < size; ++c)
                a[r * size + c] += x[r] * x[c];
            b[r] += x[r] * values[std::size_t(t)];
        }
    }
    for (std::size_t r = 1; r < size; ++r) {
        for (std::size_t c = 0; c < r; ++c)
            a[r * size + c] = a[c * size + r];
    }
    // The size, and the diagonal of the inverse for its standard error.
    const std::size_t own = TrendTerms + self;
    std::vector<L> unit(size, 0);
    unit[own] = 1;
    std::vector<L> copy = a;
    if (solveInPlace(a, b, size) && solveInPlace(copy, unit, size) && unit[own] > 0)
        return {double(b[own]), double(std::sqrt(unit[own]))};
    const LevelsAround levels = LevelsOf(sums, changes, j);
    return {levels.After - levels.Before, std::sqrt(1.0 / std::max(1, levels.BeforeCount) +
                                                    1.0 / std::max(1, levels.AfterCount))};
}
