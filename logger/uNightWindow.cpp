#include "logger/uNightWindow.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

// Below this many additions, adding every window in full is quick enough.
constexpr std::size_t FewAdditions = 1 << 16;

double windowSum(const double* values, int k)
{
    double sum = 0;
    for (int i = 0; i < k; ++i)
        sum += values[i];
    return sum;
}

void offer(LeastWindow& best, std::size_t window, double mean)
{
    if (!best.found || mean < best.mean || (std::isnan(best.mean) && !std::isnan(mean)))
        best = {true, window, mean};
}

std::size_t windowCount(const std::vector<double>& values, int k)
{
    return k > 0 && values.size() >= std::size_t(k) ? values.size() - std::size_t(k) + 1 : 0;
}

} // namespace

LeastWindow LeastWindowByWindow(const std::vector<double>& values, const std::vector<int>& runs,
                                int k)
{
    const std::size_t count = windowCount(values, k);
    std::vector<double> sums(count, 0.0);
    // Reading by reading across all windows, so that the compiler can vectorise; each sum
    // still adds its own readings from the earliest on.
    for (int i = 0; i < k && count > 0; ++i) {
        const double* shifted = values.data() + i;
        for (std::size_t w = 0; w < count; ++w)
            sums[w] += shifted[w];
    }
    LeastWindow best;
    for (std::size_t w = 0; w < count; ++w) {
        if (runs[w] >= k)
            offer(best, w, sums[w] / k);
    }
    return best;
}

// A window's sum from running sums, D, differs from its sum added from the earliest, L, by at
// most M = 7nuA + 2u|D|max (n readings, A the sum of their sizes, u the unit roundoff): each
// running sum is off by at most about nuA, L by at most kuA. A window whose D exceeds the least
// D by more than 2M, plus what rounding the division by k may hide, has a greater mean than
// the window of the least D: only the others are added up in full.
LeastWindow FindLeastWindow(const std::vector<double>& values, const std::vector<int>& runs, int k)
{
    const std::size_t count = windowCount(values, k);
    if (count * std::size_t(k) <= FewAdditions)
        return LeastWindowByWindow(values, runs, k);
    double size = 0;
    for (const double value : values)
        size += std::fabs(value);
    if (!std::isfinite(size))
        return LeastWindowByWindow(values, runs, k);

    std::vector<double> running(values.size() + 1, 0.0);
    for (std::size_t i = 0; i < values.size(); ++i)
        running[i + 1] = running[i] + values[i];
    std::vector<double> approximate(count);
    double least = 0;
    double largest = 0;
    bool any = false;
    for (std::size_t w = 0; w < count; ++w) {
        approximate[w] = running[w + std::size_t(k)] - running[w];
        if (runs[w] < k)
            continue;
        least = any ? std::min(least, approximate[w]) : approximate[w];
        largest = std::max(largest, std::fabs(approximate[w]));
        any = true;
    }
    if (!any)
        return {};
    const double u = DBL_EPSILON / 2;
    const double bound = 7.0 * double(values.size()) * u * size + 2 * u * largest;
    const double limit = least + 2 * bound + 4 * u * (std::fabs(least) + bound) + DBL_MIN;
    LeastWindow best;
    for (std::size_t w = 0; w < count; ++w) {
        if (runs[w] >= k && approximate[w] <= limit)
            offer(best, w, windowSum(values.data() + w, k) / k);
    }
    return best;
}
