#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// What a night looked like, kept for a chart of it beside the nights list: the net flow, the
// pressure and the rolling mean at no more than one value a minute each, the window of the
// minimum, and where the readings are missing or flat. A night of 1-second readings keeps a
// few kilobytes, so that a year of them costs little and picking a night reads nothing.
//
// Times are milliseconds from the night's first instant; `start` says what the zone's clock
// reads there.
struct NightTrace
{
    struct Point
    {
        std::int32_t time; // milliseconds from the night's first instant
        float value;
    };
    struct Span
    {
        std::int32_t from; // milliseconds from the night's first instant, from <= to
        std::int32_t to;
    };

    std::int64_t start = 0;      // the zone's clock at the night's first instant, from its midnight
    std::int64_t length = 0;     // of the night, in milliseconds
    std::int64_t interval = 0;   // between flow readings
    std::int64_t average = 0;    // the averaging time
    std::vector<Point> flow;     // net flow, m³/h: each minute's mean
    std::vector<Point> pressure; // m: each minute's mean
    // The mean over the averaging time ending at each reading: each minute's least, so that its
    // lowest point is the minimum night flow, at the window's last reading.
    std::vector<Point> rolling;
    std::optional<Span> window; // the minimum's first and last readings
    std::vector<Span> missing;  // where the net flow has no reading
    std::optional<Span> flat;   // where a flow channel is stuck

    std::size_t bytes() const;
};

// Builds a trace from the readings of a night as they come, in time order per channel.
class NightTraceBuilder
{
public:
    // The night runs over the instants [from, to); the zone's clock reads `start` (from its
    // midnight) at `from`.
    NightTraceBuilder(std::int64_t from, std::int64_t to, std::int64_t start, std::int64_t interval,
                      std::int64_t average);

    void addFlow(std::int64_t time, double value);
    void addPressure(std::int64_t time, double value);
    void addRolling(std::int64_t time, double mean);
    void setWindow(std::int64_t first, std::int64_t last);
    void setFlat(std::int64_t from, std::int64_t to);

    std::shared_ptr<const NightTrace> finish();

private:
    // Each minute's mean, at the mean of its times.
    struct Minute
    {
        std::int64_t minute = -1;
        double timeSum = 0;
        double valueSum = 0;
        int count = 0;
    };
    void addMean(Minute& minute, std::vector<NightTrace::Point>& points, std::int64_t time,
                 double value);
    void addMissing(std::int64_t from, std::int64_t to);
    static void flush(Minute& minute, std::vector<NightTrace::Point>& points);
    std::int32_t offset(std::int64_t time) const;

    std::int64_t m_from;
    std::int64_t m_to;
    std::unique_ptr<NightTrace> m_trace;
    Minute m_flow;
    Minute m_pressure;
    std::int64_t m_rollingMinute = -1;
    std::int64_t m_lastFlow = 0;
    bool m_anyFlow = false;
};
