#pragma once

#include <QDate>
#include <QString>
#include <QTime>

#include <cstdint>
#include <optional>
#include <vector>

// The night rule: from a night's readings to its minimum night flow (MNF) and AZNP.
//
// The net flow at a time is the sum of the inlets minus the sum of the outlets, defined only
// where every flow channel has a reading. A window is k consecutive net-flow readings, each
// the interval after the one before, all inside the night; its mean is their sum, added from
// the earliest, divided by k. The MNF is the least mean; on a tie the earliest window. The
// AZNP is the mean of the pressures at the window's k times.

enum class NightStatus { Ok, Excluded, Exists };

struct NightResult
{
    QDate date;
    NightStatus status = NightStatus::Ok;
    std::optional<double> mnf;          // m³/h
    std::optional<double> aznp;         // m
    std::optional<double> completeness; // 0 to 1
    QTime windowStart;                  // the window's first and last readings; null when
    QTime windowEnd;                    // there is no window
    QString reason;                     // why the night is excluded, or why it exists
};

struct NightFlowChannel
{
    QString name;
    bool outlet = false;
};

struct NightRule
{
    std::int64_t interval = 0;   // between readings, in milliseconds; 0 when unknown
    int windowReadings = 0;      // k: the averaging time over the interval
    std::int64_t nightStart = 0; // milliseconds from midnight
    std::int64_t nightEnd = 6 * 3600 * 1000;
    std::optional<double> defaultAznp;
    std::vector<NightFlowChannel> flows; // in the order of the readings' values
    bool pressure = false;               // a pressure value follows the flows
};

// The readings of one night in time order, each time once: a row of values per time, the
// flows in the rule's order and then the pressure; NaN where a channel has no reading.
class NightReadings
{
public:
    void start(std::int64_t day, int valuesPerTime);
    void append(std::int64_t time, const double* values);

    std::int64_t day() const { return m_day; } // from 1970-01-01
    std::size_t size() const { return m_times.size(); }
    bool empty() const { return m_times.empty(); }
    std::int64_t time(std::size_t row) const { return m_times[row]; }
    double value(std::size_t row, int channel) const
    {
        return m_values[row * std::size_t(m_valuesPerTime) + std::size_t(channel)];
    }

private:
    std::int64_t m_day = 0;
    int m_valuesPerTime = 0;
    std::vector<std::int64_t> m_times;
    std::vector<double> m_values;
};

// The result of one night under `rule`, whose interval must be known and divide the
// averaging time (the status is Ok or Excluded).
NightResult EvaluateNight(const NightReadings& night, const NightRule& rule);

// A night whose interval could not be found: too few readings.
NightResult UnmeasuredNight(std::int64_t day);

QDate LoggerDay(std::int64_t day);
