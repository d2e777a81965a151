#include "analysis/uSeasonalPart.h"

#include "analysis/uStepDetection.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

using L = long double;

// The median of a sorted window; the mean of the two middle values of an even count.
double sortedMedian(const std::vector<double>& sorted)
{
    if (sorted.empty())
        return 0;
    const std::size_t middle = sorted.size() / 2;
    if (sorted.size() % 2 != 0)
        return sorted[middle];
    return sorted[middle - 1] + (sorted[middle] - sorted[middle - 1]) / 2;
}

// For each of `members` (positions into values and days, in day order), the median of the
// members' values within `halfWidth` days of it: read at every `stride`-th member (and the last)
// and along straight lines by day between them. A window of a week is copied and sorted at each
// reading; a longer one is kept sorted as it slides, each value going in and out once.
void slidingMedians(std::span<const std::size_t> members, std::span<const double> values,
                    std::span<const qint64> days, qint64 halfWidth, std::size_t stride,
                    std::vector<double>& out)
{
    const bool kept = halfWidth > 7;
    std::vector<double> window;
    std::vector<double> copy;
    std::size_t from = 0;
    std::size_t to = 0;
    std::size_t previous = 0; // the last member read
    for (std::size_t k = 0; k < members.size(); ++k) {
        if (k % stride != 0 && k + 1 != members.size())
            continue;
        const qint64 day = days[members[k]];
        while (days[members[from]] < day - halfWidth) {
            if (kept && from < to)
                window.erase(std::lower_bound(window.begin(), window.end(), values[members[from]]));
            ++from;
        }
        to = std::max(to, from);
        while (to < members.size() && days[members[to]] <= day + halfWidth) {
            const double value = values[members[to++]];
            if (kept)
                window.insert(std::upper_bound(window.begin(), window.end(), value), value);
        }
        if (kept) {
            out[members[k]] = sortedMedian(window);
        } else {
            copy.clear();
            for (std::size_t m = from; m < to; ++m)
                copy.push_back(values[members[m]]);
            out[members[k]] = SmallMedianOf(copy);
        }
        for (std::size_t m = previous + 1; m < k; ++m) {
            const double span = double(day - days[members[previous]]);
            const double share =
                span > 0 ? double(days[members[m]] - days[members[previous]]) / span : 0;
            out[members[m]] =
                out[members[previous]] + share * (out[members[k]] - out[members[previous]]);
        }
        previous = k;
    }
}

// Monday 0 to Sunday 6; the Julian day 0 was a Monday.
int weekday(qint64 day)
{
    return int(((day % 7) + 7) % 7);
}

// `pattern` is `raw` less its mean over the week around each point (the points within 3 days).
void centreOnWeeks(std::span<const double> raw, std::span<const qint64> days,
                   std::vector<double>& pattern)
{
    const std::size_t n = raw.size();
    std::size_t from = 0;
    std::size_t to = 0;
    L sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        while (to < n && days[to] <= days[i] + 3)
            sum += raw[to++];
        while (days[from] < days[i] - 3)
            sum -= raw[from++];
        pattern[i] = double(raw[i] - sum / L(to - from));
    }
}

} // namespace

double SmallMedianOf(std::vector<double>& values)
{
    // A week of nights or so: sorted by insertion, far quicker than a selection; a full week by a
    // fixed network of comparisons that finds its middle.
    if (values.size() > 16)
        return MedianOf(values);
    if (values.size() == 7) {
        double* v = values.data();
        const auto order = [v](int a, int b) {
            const double low = std::min(v[a], v[b]);
            v[b] = std::max(v[a], v[b]);
            v[a] = low;
        };
        order(0, 5), order(0, 3), order(1, 6), order(2, 4), order(0, 1), order(3, 5);
        order(2, 6), order(2, 3), order(3, 6), order(4, 5), order(1, 4), order(1, 3);
        order(3, 4);
        return v[3];
    }
    for (std::size_t i = 1; i < values.size(); ++i) {
        const double value = values[i];
        std::size_t j = i;
        for (; j > 0 && values[j - 1] > value; --j)
            values[j] = values[j - 1];
        values[j] = value;
    }
    if (values.empty())
        return 0;
    const std::size_t middle = values.size() / 2;
    if (values.size() % 2 != 0)
        return values[middle];
    return values[middle - 1] + (values[middle] - values[middle - 1]) / 2;
}

double MedianOf(std::vector<double>& values)
{
    if (values.empty())
        return 0;
    const auto middle = values.begin() + std::ptrdiff_t(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    if (values.size() % 2 != 0)
        return *middle;
    const double below = *std::max_element(values.begin(), middle);
    return below + (*middle - below) / 2; // no overflow for values near the largest double
}

std::vector<double> WeeklyPattern(std::span<const double> values, std::span<const qint64> days)
{
    const std::size_t n = values.size();
    std::vector<std::size_t> all(n);
    for (std::size_t i = 0; i < n; ++i)
        all[i] = i;
    std::array<std::vector<std::size_t>, 7> byWeekday;
    for (std::size_t i = 0; i < n; ++i)
        byWeekday[std::size_t(weekday(days[i]))].push_back(i);

    // The median of a week holds its high nights too, so the level is read with the pattern last
    // found taken out, and the pattern again from that level.
    std::vector<double> pattern(n, 0);
    std::vector<double> level(n);
    std::vector<double> difference(n);
    std::vector<double> raw(n);
    for (int round = 0; round < WeeklyPatternRounds; ++round) {
        for (std::size_t i = 0; i < n; ++i)
            difference[i] = values[i] - pattern[i];
        slidingMedians(all, difference, days, 3, WeekLevelStride, level);
        for (std::size_t i = 0; i < n; ++i)
            difference[i] = values[i] - level[i];
        for (const auto& members : byWeekday)
            slidingMedians(members, difference, days, 7 * WeeklyPatternWeeks, WeeklyPatternStride,
                           raw);
        centreOnWeeks(raw, days, pattern);
    }
    return pattern;
}

double TrimmedNoise(std::span<const double> values)
{
    if (values.size() < 2)
        return 0;
    // Squares too large for a double (of an absurd night) are infinite, and trimmed.
    std::vector<double> squares(values.size() - 1);
    for (std::size_t i = 0; i + 1 < values.size(); ++i) {
        const L difference = L(values[i + 1]) - L(values[i]);
        squares[i] = double(difference * difference);
    }
    const std::size_t kept = std::max<std::size_t>(1, std::size_t(NoiseKeptShare * squares.size()));
    std::nth_element(squares.begin(), squares.begin() + std::ptrdiff_t(kept - 1), squares.end());
    L total = 0;
    for (std::size_t i = 0; i < kept; ++i)
        total += squares[i];
    L noise = std::sqrt(total / L(kept) / (2 * TrimmedSquareMean));
    if (!(noise > 0)) {
        // More than the kept share of neighbours are equal (clean data): the mean absolute
        // difference of all of them over its value for normal noise.
        L absolute = 0;
        for (std::size_t i = 0; i + 1 < values.size(); ++i)
            absolute += std::fabs(L(values[i + 1]) - L(values[i]));
        noise = absolute / L(values.size() - 1) / L(MeanDifferencePerSigma);
    }
    return double(std::min(noise, L(std::numeric_limits<double>::max())));
}

int ReplaceOddNights(std::vector<double>& values, double noise)
{
    const std::size_t n = values.size();
    if (n < 3 || !(noise > 0))
        return 0;
    std::vector<double> medians(n);
    for (std::size_t i = 0; i < n; ++i) {
        // The ends are judged with the two nights beside them.
        const std::size_t middle = std::clamp<std::size_t>(i, 1, n - 2);
        std::array<double, 3> three{values[middle - 1], values[middle], values[middle + 1]};
        std::nth_element(three.begin(), three.begin() + 1, three.end());
        medians[i] = three[1];
    }
    int replaced = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (std::fabs(L(values[i]) - L(medians[i])) > OddNightLimit * L(noise)) {
            values[i] = medians[i];
            ++replaced;
        }
    }
    return replaced;
}

namespace {

// Sums over a window of points of the powers of their day, counted from an origin, and of their
// values against the powers: added to and taken from as the window slides, and counted afresh
// from a new origin every RebaseDays days, so that the powers stay small and no rounding piles up.
class WindowMoments
{
public:
    WindowMoments(std::span<const double> values, std::span<const qint64> days)
        : m_values(values), m_days(days), m_origin(days.empty() ? 0 : days.front())
    {}

    // Slides the window to the points within `halfWidth` days of `day` (never backwards).
    void slideTo(qint64 day, int halfWidth)
    {
        while (m_to < m_days.size() && m_days[m_to] <= day + halfWidth)
            add(m_to++, 1);
        while (m_from < m_to && m_days[m_from] < day - halfWidth)
            add(m_from++, -1);
        if (day - m_origin > RebaseDays)
            rebase(day);
    }

    bool empty() const { return !(m_power[0] > 0); }

    // The least squares quadratic in (d - day) / halfWidth read at `day`; the line, or the mean,
    // where the points cannot fix a quadratic.
    double quadraticAt(qint64 day, int halfWidth) const
    {
        // Shift the sums from the origin to `day` (binomially) and scale by halfWidth.
        const double shift = double(m_origin - day);
        std::array<double, 5> shiftPower{1, shift, shift * shift, shift * shift * shift,
                                         shift * shift * shift * shift};
        std::array<double, 5> moment{};
        std::array<double, 3> product{};
        double scale = 1;
        for (std::size_t k = 0; k < 5; ++k) {
            for (std::size_t j = 0; j <= k; ++j) {
                const double factor = Binomial[k][j] * shiftPower[k - j];
                moment[k] += factor * m_power[j];
                if (k < 3)
                    product[k] += factor * m_product[j];
            }
            moment[k] /= scale;
            if (k < 3)
                product[k] /= scale;
            scale *= halfWidth;
        }
        const auto det3 = [](double a, double b, double c, double d, double e, double f, double g,
                             double h, double i) {
            return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
        };
        const double d = det3(moment[0], moment[1], moment[2], moment[1], moment[2], moment[3],
                              moment[2], moment[3], moment[4]);
        if (d > 1e-9 * moment[0] * moment[2] * moment[4])
            return det3(product[0], moment[1], moment[2], product[1], moment[2], moment[3],
                        product[2], moment[3], moment[4]) /
                   d;
        const double line = moment[0] * moment[2] - moment[1] * moment[1];
        if (line > 1e-9 * moment[0] * moment[2])
            return (product[0] * moment[2] - product[1] * moment[1]) / line;
        return product[0] / moment[0];
    }

private:
    static constexpr qint64 RebaseDays = 500;
    static constexpr double Binomial[5][5] = {
        {1, 0, 0, 0, 0}, {1, 1, 0, 0, 0}, {1, 2, 1, 0, 0}, {1, 3, 3, 1, 0}, {1, 4, 6, 4, 1}};

    void add(std::size_t i, double sign)
    {
        const double u = double(m_days[i] - m_origin);
        const double u2 = u * u;
        const double w = sign;
        const double wy = w * m_values[i];
        m_power[0] += w;
        m_power[1] += w * u;
        m_power[2] += w * u2;
        m_power[3] += w * u2 * u;
        m_power[4] += w * u2 * u2;
        m_product[0] += wy;
        m_product[1] += wy * u;
        m_product[2] += wy * u2;
    }

    void rebase(qint64 day)
    {
        m_origin = day;
        m_power.fill(0);
        m_product.fill(0);
        for (std::size_t i = m_from; i < m_to; ++i)
            add(i, 1);
    }

    std::span<const double> m_values;
    std::span<const qint64> m_days;
    std::size_t m_from = 0;
    std::size_t m_to = 0;
    qint64 m_origin;
    std::array<double, 5> m_power{};
    std::array<double, 3> m_product{};
};

} // namespace

void SlowPart(std::span<const double> values, std::span<const qint64> days, int halfWidth,
              std::vector<double>& slow)
{
    const std::size_t n = values.size();
    slow.resize(n);
    if (n == 0)
        return;
    // Read on a grid of days SlowPartGrid apart and joined by straight lines: the slow part
    // hardly bends within a week.
    const qint64 first = days.front();
    const qint64 last = days.back();
    std::vector<double> grid;
    grid.reserve(std::size_t((last - first) / SlowPartGrid + 2));
    WindowMoments window(values, days);
    for (qint64 day = first;; day += SlowPartGrid) {
        window.slideTo(day, halfWidth);
        grid.push_back(!window.empty() ? window.quadraticAt(day, halfWidth)
                                       : (grid.empty() ? 0 : grid.back()));
        if (day >= last)
            break;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const qint64 offset = days[i] - first;
        const std::size_t k = std::size_t(offset / SlowPartGrid);
        const double share = double(offset % SlowPartGrid) / SlowPartGrid;
        slow[i] = k + 1 < grid.size() ? grid[k] + share * (grid[k + 1] - grid[k]) : grid[k];
    }
}

std::vector<double> RunningMedian(std::span<const double> values, std::span<const qint64> days,
                                  int halfWidth)
{
    const std::size_t n = values.size();
    std::vector<double> result(n);
    if (n == 0)
        return result;
    const qint64 first = days.front();
    std::vector<double> grid;
    std::vector<double> window;
    std::size_t from = 0;
    std::size_t to = 0;
    for (qint64 day = first;; day += MedianGrid) {
        while (from < n && days[from] < day - halfWidth)
            ++from;
        while (to < n && days[to] <= day + halfWidth)
            ++to;
        window.assign(values.begin() + std::ptrdiff_t(from), values.begin() + std::ptrdiff_t(to));
        grid.push_back(!window.empty() ? MedianOf(window) : (grid.empty() ? 0 : grid.back()));
        if (day >= days.back())
            break;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const qint64 offset = days[i] - first;
        const std::size_t k = std::size_t(offset / MedianGrid);
        const double share = double(offset % MedianGrid) / MedianGrid;
        result[i] = k + 1 < grid.size() ? grid[k] + share * (grid[k + 1] - grid[k]) : grid[k];
    }
    return result;
}
