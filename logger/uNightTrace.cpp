/*
 * Turns one night's readings into a compact NightTrace for a chart. addFlow and addPressure fold
 * each reading into a running mean for its minute and emit one point when the minute changes.
 * addFlow also records the stretches its readings fail to cover as missing spans, and addRolling
 * keeps each minute's least rolling mean. Every time is stored as a clamped millisecond offset
 * from the night's first instant. finish must come last: it flushes the open minutes, closes any
 * trailing gap and hands over the trace.
 */
#include "logger/uNightTrace.h"

#include "logger/uLoggerParse.h"

#include <algorithm>

std::size_t NightTrace::bytes() const
{
    // Capacities rather than sizes are counted, so the figure is the memory actually held, which
    // finish trims with shrink_to_fit.
    return sizeof(NightTrace) +
           (flow.capacity() + pressure.capacity() + rolling.capacity()) * sizeof(Point) +
           missing.capacity() * sizeof(Span);
}

NightTraceBuilder::NightTraceBuilder(std::int64_t from, std::int64_t to, std::int64_t start,
                                     std::int64_t interval, std::int64_t average)
    : m_from(from), m_to(to), m_trace(std::make_unique<NightTrace>())
{
    m_trace->start = start;
    m_trace->length = to - from;
    m_trace->interval = interval;
    m_trace->average = average;
}

std::int32_t NightTraceBuilder::offset(std::int64_t time) const
{
    // Clamping keeps each offset within [0, length], so a time just outside the night lands on its
    // edge instead of giving a negative offset.
    return std::int32_t(std::clamp(time, m_from, m_to) - m_from);
}

void NightTraceBuilder::flush(Minute& minute, std::vector<NightTrace::Point>& points)
{
    // A minute with no readings, such as the initial one numbered -1, emits nothing. Otherwise the
    // point sits at the mean of its offsets: 60000, 61000 and 62000 give 61000.
    if (minute.count > 0)
        points.push_back(
            {std::int32_t(minute.timeSum / minute.count), float(minute.valueSum / minute.count)});
    minute = Minute();
}

void NightTraceBuilder::addMean(Minute& minute, std::vector<NightTrace::Point>& points,
                                std::int64_t time, double value)
{
    const std::int32_t at = offset(time);
    const std::int64_t which = at / MillisecondsPerMinute;
    // Readings arrive in time order, so a new minute index means the previous minute is complete.
    if (which != minute.minute) {
        flush(minute, points);
        minute.minute = which;
    }
    minute.timeSum += at;
    minute.valueSum += value;
    ++minute.count;
}

void NightTraceBuilder::addFlow(std::int64_t time, double value)
{
    // A reading stands for the interval that it starts.
    const std::int64_t covered = m_anyFlow ? m_lastFlow + m_trace->interval : m_from;
    // Half an interval of slack: with a 900000 ms interval and the last reading at 0, a reading at
    // 1300000 is 400000 late and leaves no gap, but one at 1400000 adds the missing span [900000,
    // 1400000). Before the first reading, coverage starts at the night's first instant.
    if (time - covered > m_trace->interval / 2)
        addMissing(covered, time);
    m_anyFlow = true;
    m_lastFlow = time;
    addMean(m_flow, m_trace->flow, time, value);
}

// Gaps less than a minute apart make one, so that a night of scattered 1-second drop-outs keeps
// few spans.
void NightTraceBuilder::addMissing(std::int64_t from, std::int64_t to)
{
    auto& missing = m_trace->missing;
    // A span starting within a minute of the previous span's end only stretches that span to the
    // new end.
    if (!missing.empty() && offset(from) - missing.back().to < MillisecondsPerMinute)
        missing.back().to = offset(to);
    else
        missing.push_back({offset(from), offset(to)});
}

void NightTraceBuilder::addPressure(std::int64_t time, double value)
{
    addMean(m_pressure, m_trace->pressure, time, value);
}

void NightTraceBuilder::addRolling(std::int64_t time, double mean)
{
    const std::int32_t at = offset(time);
    const std::int64_t which = at / MillisecondsPerMinute;
    auto& points = m_trace->rolling;
    // The first mean of a minute is always kept. Later means in the same minute replace it only
    // when lower, so each minute holds its least mean at the time it occurred.
    if (which != m_rollingMinute || points.empty()) {
        m_rollingMinute = which;
        points.push_back({at, float(mean)});
    } else if (mean < points.back().value) {
        points.back() = {at, float(mean)};
    }
}

void NightTraceBuilder::setWindow(std::int64_t first, std::int64_t last)
{
    m_trace->window = NightTrace::Span{offset(first), offset(last)};
}

void NightTraceBuilder::setFlat(std::int64_t from, std::int64_t to)
{
    m_trace->flat = NightTrace::Span{offset(from), offset(to)};
}

std::shared_ptr<const NightTrace> NightTraceBuilder::finish()
{
    flush(m_flow, m_trace->flow);
    flush(m_pressure, m_trace->pressure);
    const std::int64_t covered = m_anyFlow ? m_lastFlow + m_trace->interval : m_from;
    // The tail uses the same half-interval rule. A night with no flow reading at all is marked
    // missing from end to end.
    if (m_to - covered > m_trace->interval / 2 || !m_anyFlow)
        addMissing(covered, m_to);
    m_trace->flow.shrink_to_fit();
    m_trace->pressure.shrink_to_fit();
    m_trace->rolling.shrink_to_fit();
    m_trace->missing.shrink_to_fit();
    // m_trace is moved out here, so no add or set may follow finish, and finish runs only once.
    return std::shared_ptr<const NightTrace>(std::move(m_trace));
}
