#pragma once

#include "logger/uLoggerTimeZone.h"
#include "logger/uNightTrace.h"

#include <QDate>
#include <QString>
#include <QTime>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// The night rule: from a night's readings to its minimum night flow (MNF) and AZNP.
//
// Times are instants (see uLoggerTimeZone.h); the night of a date runs from the first instant
// at which the zone's clock reads the night's start to the first at which it reads its end, so
// a night across a change of the clocks is an hour shorter or longer. Each channel's readings
// are first placed on the grid of the flow interval where they lie within a tenth of it
// (uLoggerSteps.h).
//
// The net flow at a time is the sum of the inlets minus the sum of the outlets, defined only
// where every flow channel has a reading. A window is k consecutive net-flow readings, each
// the interval after the one before, all inside the night; its mean is their sum, added from
// the earliest, divided by k. The MNF is the least mean; on a tie the earliest window. The
// AZNP is the mean of the pressure readings inside the window's time, at the pressure
// channel's own interval.

// Replaced: an Ok night whose date the zone holds only in records that came from an import,
// which it takes the place of when the import replaces nights.
enum class NightStatus { Ok, Excluded, Exists, Replaced };

struct NightResult
{
    QDate date;
    NightStatus status = NightStatus::Ok;
    std::optional<double> mnf;          // m³/h, finite
    std::optional<double> aznp;         // m, finite
    std::optional<double> completeness; // 0 to 1
    QTime windowStart;                  // the window's first and last readings, on the
    QTime windowEnd;                    // zone's clock; null when there is no window
    // Where the clock reads a window time twice (the hour that the clocks go back), the
    // offset from UTC that tells which, in milliseconds.
    std::optional<std::int64_t> windowStartOffset;
    std::optional<std::int64_t> windowEndOffset;
    QString reason; // why the night is excluded, or why it exists
    // The night as the rule saw it, for a chart; null where no readings were evaluated.
    std::shared_ptr<const NightTrace> trace;
};

struct NightFlowChannel
{
    QString name;
    bool outlet = false;
};

struct NightRule
{
    std::int64_t interval = 0;             // between flow readings, in milliseconds; 0 when unknown
    std::int64_t pressureInterval = 0;     // between pressure readings; 0 when unknown
    std::int64_t average = 60 * 60 * 1000; // the averaging time, a multiple of the interval
    int windowReadings = 0;                // k: the averaging time over the interval
    std::int64_t nightStart = 0;           // milliseconds from midnight, on the zone's clock
    std::int64_t nightEnd = 6 * 3600 * 1000;
    std::optional<double> defaultAznp;
    std::vector<NightFlowChannel> flows; // in the order of the readings' channels
    bool pressure = false;               // a pressure channel follows the flows
    QString pressureName;
    std::shared_ptr<const LoggerZone> zone = std::make_shared<LoggerZone>();
};

// The readings of one night, channel by channel (the flows in the rule's order, then the
// pressure), each in time order with each time once. A missing reading is not held.
class NightReadings
{
public:
    // A night of `day` (days from 1970-01-01) whose instants run from `from` to `to`.
    void start(std::int64_t day, int channels, std::int64_t from, std::int64_t to);
    void add(int channel, std::int64_t time, double value)
    {
        m_channels[std::size_t(channel)].push_back({time, value});
    }
    // One time's value of each channel; NaN where a channel has no reading.
    void append(std::int64_t time, const double* values);

    std::int64_t day() const { return m_day; }
    std::int64_t from() const { return m_from; }
    std::int64_t to() const { return m_to; }
    int channels() const { return int(m_channels.size()); }
    bool empty() const;

    struct Reading
    {
        std::int64_t time;
        double value;
    };
    const std::vector<Reading>& channel(int index) const { return m_channels[std::size_t(index)]; }

private:
    std::int64_t m_day = 0;
    std::int64_t m_from = 0;
    std::int64_t m_to = 0;
    std::vector<std::vector<Reading>> m_channels;
};

// Where the nights lie on instants, for readings that come in time order.
class NightCalendar
{
public:
    explicit NightCalendar(const NightRule& rule) : m_rule(rule) {}

    // Whether `instant` lies in a night; `day` is then its date. Cheap for a run of instants
    // in time order.
    bool find(std::int64_t instant, std::int64_t& day);
    // The instants [from, to) of the night of `day`.
    void bounds(std::int64_t day, std::int64_t& from, std::int64_t& to) const;

private:
    void locate(std::int64_t instant);

    const NightRule& m_rule;
    bool m_known = false;
    std::int64_t m_day = 0;  // the night that ends after the last instant located
    std::int64_t m_from = 0; // its instants
    std::int64_t m_to = 0;
    std::int64_t m_gapFrom = 0; // instants before it that lie in no night
};

// The result of one night under `rule`, whose interval must be known and divide the
// averaging time (the status is Ok or Excluded).
NightResult EvaluateNight(const NightReadings& night, const NightRule& rule);

// A night whose interval could not be found: too few readings.
NightResult UnmeasuredNight(std::int64_t day);

QDate LoggerDay(std::int64_t day);
