#pragma once

// The steps between a channel's readings, and the interval they follow.
//
// A logger reads at a fixed interval, but its clock may drift: a 5-minute logger writes
// 00:05:01, 00:10:00, 00:15:02. The interval is the most common step when at least half of the
// steps are that step; otherwise each step is taken as the nearest usual interval (1, 2, 5,
// 10, 15, 30 s, 1, 2, 5, 10, 15, 30 min, 1 h ...) that it lies within a tenth of, and the
// most common of those is the interval. Where the interval so found is not usual but lies
// within a tenth of a usual one that as many steps lie on, the usual one is taken. A reading is
// then moved onto its nearest time of the interval's grid when it lies within a tenth of the
// interval of it (see SnapToGrid). A step lies on the interval when it is within a fifth of the
// interval of a whole multiple of it: each of its two readings may lie a tenth away from the grid.

#include <QString>

#include <cstdint>
#include <unordered_map>

class StepCounts
{
public:
    // A step between consecutive readings, and the time of the second, for messages.
    void add(std::int64_t step, std::int64_t time)
    {
        if (step == m_lastStep && m_last) {
            ++m_last->count;
            ++m_total;
            return;
        }
        addSlow(step, time);
    }
    void add(const StepCounts& other);

    std::int64_t total() const { return m_total; }
    // The interval the steps follow (see above); 0 when there are none.
    std::int64_t interval() const;
    // How many steps lie on `interval`, and the time after the first that does not.
    std::int64_t onInterval(std::int64_t interval, std::int64_t* firstOff = nullptr) const;

private:
    struct Count
    {
        std::int64_t count = 0;
        std::int64_t firstTime = 0; // of the reading after the first such step
    };
    void addSlow(std::int64_t step, std::int64_t time);

    std::unordered_map<std::int64_t, Count> m_counts;
    std::int64_t m_total = 0;
    std::int64_t m_lastStep = 0;
    Count* m_last = nullptr; // the count of m_lastStep; the map's elements never move
};

// The tolerance of the grid: a tenth of the interval.
inline std::int64_t SnapTolerance(std::int64_t interval)
{
    return interval / 10;
}

// Whether a step lies on the interval: within a fifth of the interval of a whole multiple.
bool StepOnInterval(std::int64_t step, std::int64_t interval);

// "FILE: the interval changes: N steps between readings of 'NAME' are not a whole multiple of
// 15 min (the first before 2024-03-01 00:05)", or empty when every step lies on the interval.
QString OffIntervalWarning(const StepCounts& steps, const QString& fileName, const QString& what,
                           std::int64_t interval);

// Fails unless at least half the steps lie on the interval: readings that follow no interval
// cannot be read into nights. `what` names the readings ("the flow readings").
void RequireSteadyInterval(const StepCounts& steps, const QString& fileName, const QString& what,
                           std::int64_t interval);
