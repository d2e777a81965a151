#include "logger/uLoggerSteps.h"

#include "logger/uLoggerErrors.h"
#include "logger/uLoggerImport.h"
#include "logger/uLoggerParse.h"

#include <QDir>

#include <array>
#include <limits>

namespace {

constexpr std::int64_t Second = 1000;
constexpr std::int64_t Minute = MillisecondsPerMinute;
constexpr std::int64_t Hour = MillisecondsPerHour;

// The intervals loggers read at: the divisors of a minute, an hour and a day.
constexpr std::array UsualIntervals = {
    1 * Second,  2 * Second,  3 * Second,  4 * Second,  5 * Second,  6 * Second,
    10 * Second, 12 * Second, 15 * Second, 20 * Second, 30 * Second, 1 * Minute,
    2 * Minute,  3 * Minute,  4 * Minute,  5 * Minute,  6 * Minute,  10 * Minute,
    12 * Minute, 15 * Minute, 20 * Minute, 30 * Minute, 1 * Hour,    2 * Hour,
    3 * Hour,    4 * Hour,    6 * Hour,    8 * Hour,    12 * Hour,   24 * Hour};

// The usual interval that `step` lies within a tenth of, or the step itself.
std::int64_t usualInterval(std::int64_t step)
{
    for (const std::int64_t usual : UsualIntervals) {
        const std::int64_t off = step > usual ? step - usual : usual - step;
        if (off <= usual / 10)
            return usual;
    }
    return step;
}

// The most common positive key, the shorter on a tie; 0 when there is none. `countOf` gives
// the count of a map's value.
template <typename Map, typename CountOf>
std::int64_t mostCommon(const Map& counts, std::int64_t& howMany, CountOf countOf)
{
    std::int64_t best = 0;
    howMany = 0;
    for (const auto& [step, count] : counts) {
        const std::int64_t n = countOf(count);
        if (step <= 0)
            continue;
        if (n > howMany || (n == howMany && step < best)) {
            best = step;
            howMany = n;
        }
    }
    return best;
}

} // namespace

void StepCounts::addSlow(std::int64_t step, std::int64_t time)
{
    auto [found, added] = m_counts.try_emplace(step, Count{0, time});
    Count& count = found->second;
    ++count.count;
    ++m_total;
    if (!added && time < count.firstTime)
        count.firstTime = time;
    m_lastStep = step;
    m_last = &count;
}

void StepCounts::add(const StepCounts& other)
{
    for (const auto& [step, count] : other.m_counts) {
        auto [found, added] = m_counts.try_emplace(step, count);
        if (!added) {
            found->second.count += count.count;
            found->second.firstTime = std::min(found->second.firstTime, count.firstTime);
        }
    }
    m_total += other.m_total;
    m_last = nullptr;
}

std::int64_t StepCounts::interval() const
{
    // The steps are counted exactly already: a file of jittered times has many of them, and
    // this runs each time a stream's steps grow by a quarter, so they are not copied.
    std::int64_t howMany = 0;
    std::int64_t interval =
        mostCommon(m_counts, howMany, [](const Count& count) { return count.count; });
    if (howMany * 2 < m_total) {
        std::unordered_map<std::int64_t, std::int64_t> usual;
        for (const auto& [step, count] : m_counts) {
            if (step > 0)
                usual[usualInterval(step)] += count.count;
        }
        interval = mostCommon(usual, howMany, [](std::int64_t count) { return count; });
    }
    // A clock that drifts in a pattern (+1 s, +1 s, -2 s) makes 301 s the most common step of a
    // 5-minute logger: the usual interval near it is taken when as many steps lie on it.
    const std::int64_t usual = usualInterval(interval);
    if (usual != interval && onInterval(usual) >= onInterval(interval))
        return usual;
    return interval;
}

bool StepOnInterval(std::int64_t step, std::int64_t interval)
{
    if (interval <= 0 || step <= 0)
        return false;
    const std::int64_t off = step % interval;
    return std::min(off, interval - off) <= 2 * SnapTolerance(interval);
}

std::int64_t StepCounts::onInterval(std::int64_t interval, std::int64_t* firstOff) const
{
    std::int64_t on = 0;
    std::int64_t first = std::numeric_limits<std::int64_t>::max();
    for (const auto& [step, count] : m_counts) {
        if (StepOnInterval(step, interval))
            on += count.count;
        else
            first = std::min(first, count.firstTime);
    }
    if (firstOff)
        *firstOff = first;
    return on;
}

QString OffIntervalWarning(const StepCounts& steps, const QString& fileName, const QString& what,
                           std::int64_t interval)
{
    std::int64_t first = 0;
    const std::int64_t off = steps.total() - steps.onInterval(interval, &first);
    if (off == 0 || interval <= 0)
        return QString();
    return QStringLiteral("%1: the interval changes: %2 steps between %3 are not a whole "
                          "multiple of %4 (the first before %5)")
        .arg(QDir::toNativeSeparators(fileName))
        .arg(off)
        .arg(what, LoggerDurationText(interval), LoggerTimeText(first));
}

void RequireSteadyInterval(const StepCounts& steps, const QString& fileName, const QString& what,
                           std::int64_t interval)
{
    const std::int64_t on = steps.onInterval(interval);
    if (interval <= 0 || on * 2 >= steps.total())
        return;
    throw LoggerError(
        QStringLiteral("%1: %2 follow no steady interval: only %3 of the %4 steps "
                       "between them lie within %5 of a whole multiple of the most "
                       "common, %6")
            .arg(QDir::toNativeSeparators(fileName), what)
            .arg(on)
            .arg(steps.total())
            .arg(LoggerDurationText(2 * SnapTolerance(interval)), LoggerDurationText(interval)));
}
