/*
 * Judges one night of logger readings: it finds the window of least mean net flow, the mean
 * pressure at that window, and whether the night must be excluded. NightCalendar assigns reading
 * instants to nights, and NightReadings collects one night's readings per channel, flow channels
 * first and then the pressure channel. EvaluateNight merges the channels onto one time line
 * snapped to the interval's grid on the zone's clock, then computes the net flow and checks
 * completeness and flat lines. It takes the window from FindLeastWindow and finds the AZNP. Each
 * reason found is joined into the result, and any reason excludes the night.
 */
#include "logger/uNightRule.h"

#include "logger/uLoggerParse.h"
#include "logger/uLoggerSteps.h"
#include "logger/uNightWindow.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Two hours: a nonzero flow held unchanged for this long is reported as a flat line.
constexpr std::int64_t FlatLineTime = 120 * MillisecondsPerMinute;
constexpr int JulianDayOf1970 = 2440588;

// Divides rounding toward negative infinity. -7 / 2 gives -4 where the built-in division gives -3,
// so instants before 1970 fall on the correct day.
std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

QTime clockTime(std::int64_t clock)
{
    // Takes the remainder of the clock within its day, always in [0, one day). A clock of -1 ms
    // reads 23:59:59.999.
    return QTime::fromMSecsSinceStartOfDay(
        int(clock - floorDiv(clock, MillisecondsPerDay) * MillisecondsPerDay));
}

// The zone's clock at instants, keeping the span of the last one.
class Clock
{
public:
    explicit Clock(const LoggerZone& zone) : m_zone(zone) {}

    // Returns the instant plus the zone's offset; a zone that is none() uses the instant itself as
    // its clock.
    std::int64_t of(std::int64_t instant)
    {
        if (m_zone.none())
            return instant;
        // Outside the cached span, the offset and span are looked up again. The initial values
        // (m_from 1, m_to 0) hold no instant, so the first call always looks them up.
        if (instant < m_from || instant >= m_to) {
            m_offset = m_zone.offsetAt(instant);
            // The span holds while the clock stays within its own times.
            const LoggerZone::Span span = m_zone.spanAt(instant);
            // The span's clock bounds are turned into instants with the offset in force at this
            // instant.
            m_from = span.clockFrom - span.offset;
            m_to = span.clockTo - span.offset;
            if (m_from > instant || m_to <= instant)
                m_from = m_to = instant; // a repeated or skipped edge: no caching
        }
        return instant + m_offset;
    }

private:
    const LoggerZone& m_zone;
    std::int64_t m_offset = 0;
    std::int64_t m_from = 1;
    std::int64_t m_to = 0;
};

// A night's readings on one time line: a row per time, a value per channel, NaN where the
// channel has no reading.
struct Rows
{
    std::vector<std::int64_t> times;
    std::vector<double> values;
    int channels = 0;

    // Values are stored row by row: row r, channel c sits at r × channels + c. Flows come first,
    // and the pressure channel is at the index equal to the flow count.
    double value(std::size_t row, int channel) const
    {
        return values[row * std::size_t(channels) + std::size_t(channel)];
    }
};

// Places each reading on its nearest time of the interval's grid, on the zone's clock, when it
// lies within the tolerance of it and no other reading of the channel does.
std::vector<std::int64_t> snapped(const std::vector<NightReadings::Reading>& readings,
                                  std::int64_t interval, Clock& clock)
{
    std::vector<std::int64_t> times(readings.size());
    // A tolerance of 0 or less leaves every reading at its own time.
    const std::int64_t tolerance = SnapTolerance(interval);
    for (std::size_t i = 0; i < readings.size(); ++i) {
        const std::int64_t time = readings[i].time;
        times[i] = time;
        if (tolerance <= 0)
            continue;
        const std::int64_t local = clock.of(time);
        // This is the nearest grid time on the local clock, with halves rounding up. With a
        // 15-minute interval, a reading at 02:14:50 local goes to 02:15:00, so its instant moves
        // 10 s later. The shift is measured on the clock, so the grid follows local time.
        const std::int64_t grid = floorDiv(local + interval / 2, interval) * interval;
        const std::int64_t target = time + (grid - local);
        if (std::llabs(grid - local) > tolerance || grid == local)
            continue;
        const auto near = [&](std::size_t j) {
            return j < readings.size() && std::llabs(readings[j].time - target) <= tolerance;
        };
        // A reading snaps only when neither neighbour lies within tolerance of the target, so two
        // readings of a channel never share a time. For i = 0, i - 1 wraps to the largest size_t
        // and fails the bound.
        if (!near(i - 1) && !near(i + 1))
            times[i] = target;
    }
    return times;
}

Rows mergedRows(const NightReadings& night, const NightRule& rule, Clock& clock)
{
    Rows rows;
    rows.channels = night.channels();
    std::vector<std::vector<std::int64_t>> times;
    for (int channel = 0; channel < night.channels(); ++channel)
        times.push_back(snapped(night.channel(channel), rule.interval, clock));
    std::vector<std::size_t> next(times.size(), 0);
    // Each pass makes one row at the least pending time among the channels. Only the channels at
    // that time advance; the others get NaN. The loop ends once every channel is used up.
    while (true) {
        std::int64_t time = std::numeric_limits<std::int64_t>::max();
        for (std::size_t c = 0; c < times.size(); ++c) {
            if (next[c] < times[c].size())
                time = std::min(time, times[c][next[c]]);
        }
        if (time == std::numeric_limits<std::int64_t>::max())
            break;
        rows.times.push_back(time);
        for (std::size_t c = 0; c < times.size(); ++c) {
            const bool here = next[c] < times[c].size() && times[c][next[c]] == time;
            rows.values.push_back(here ? night.channel(int(c))[next[c]++].value
                                       : std::numeric_limits<double>::quiet_NaN());
        }
    }
    return rows;
}

// The net flow of every time where every flow channel has a reading.
struct NetFlow
{
    std::vector<double> values;
    // This has the same length as values: rows[i] is the merged row that values[i] came from.
    std::vector<std::size_t> rows;
};

NetFlow netFlow(const Rows& rows, const NightRule& rule)
{
    NetFlow net;
    const int flows = int(rule.flows.size());
    for (std::size_t row = 0; row < rows.times.size(); ++row) {
        double inlets = 0;
        double outlets = 0;
        bool complete = true;
        // The loop stops at the first missing flow channel. That row is then dropped, so the NaN
        // added to the sums never reaches the result.
        for (int channel = 0; channel < flows && complete; ++channel) {
            const double value = rows.value(row, channel);
            complete = !std::isnan(value);
            (rule.flows[std::size_t(channel)].outlet ? outlets : inlets) += value;
        }
        if (complete) {
            // Outlets are subtracted, so an inlet of 12 and an outlet of 3 give a net flow of 9.
            net.values.push_back(inlets - outlets);
            net.rows.push_back(row);
        }
    }
    return net;
}

// How many readings from each one on follow each other at the interval, itself included.
std::vector<int> runsAtInterval(const NetFlow& net, const Rows& rows, std::int64_t interval)
{
    std::vector<int> runs(net.rows.size());
    // Runs are counted from the end. Times of 0, 15, 30 and 60 minutes at a 15-minute interval
    // give runs of 3, 2, 1 and 1.
    for (std::size_t i = net.rows.size(); i-- > 0;) {
        const bool joined = i + 1 < net.rows.size() &&
                            rows.times[net.rows[i + 1]] - rows.times[net.rows[i]] == interval;
        runs[i] = joined ? runs[i + 1] + 1 : 1;
    }
    return runs;
}

// The completeness, floored to three decimals so that a value below 0.9 never reads 0.900.
QString completenessText(double completeness)
{
    // 0.8999 shows as 0.899, where rounding would show 0.900.
    return QString::number(std::floor(completeness * 1000) / 1000, 'f', 3);
}

// Where a flow channel holds one value other than 0 unchanged over the flat-line time: a stuck
// logger. A channel at exactly 0 is a closed valve or a stopped pump. Empty when there is none.
QString flatLine(const Rows& rows, const NightRule& rule, Clock& clock, NightTraceBuilder& trace)
{
    // The number of equal readings needed is the flat-line time divided by the interval, rounded
    // up, and at least 2. A 15-minute interval needs 8 readings; a 5-minute interval needs 24.
    const auto least =
        std::max<std::int64_t>(2, (FlatLineTime + rule.interval - 1) / rule.interval);
    for (int channel = 0; channel < int(rule.flows.size()); ++channel) {
        std::int64_t runStart = 0;
        std::int64_t last = 0;
        double value = 0;
        std::int64_t run = 0;
        std::int64_t longest = 0;
        std::int64_t longestStart = 0;
        std::int64_t longestEnd = 0;
        for (std::size_t row = 0; row < rows.times.size(); ++row) {
            const double reading = rows.value(row, channel);
            // A missing reading ends the current run.
            if (std::isnan(reading)) {
                run = 0;
                continue;
            }
            const std::int64_t time = rows.times[row];
            // A run grows only on exactly the same value one interval after the previous reading.
            // Any other reading starts a new run of 1.
            if (run > 0 && reading == value && time - last == rule.interval) {
                ++run;
            } else {
                run = 1;
                runStart = time;
                value = reading;
            }
            last = time;
            // Runs at 0 never become the longest, so a closed valve or stopped pump is never
            // flagged.
            if (run > longest && value != 0) {
                longest = run;
                longestStart = runStart;
                longestEnd = time;
            }
        }
        // The first channel with a long enough run gives the only reason and the flat part of the
        // trace; later channels are not examined.
        if (longest < least)
            continue;
        trace.setFlat(longestStart, longestEnd);
        return QStringLiteral("flat line on %1 from %2 to %3")
            .arg(rule.flows[std::size_t(channel)].name,
                 clockTime(clock.of(longestStart)).toString(QStringLiteral("HH:mm")),
                 clockTime(clock.of(longestEnd)).toString(QStringLiteral("HH:mm")));
    }
    return QString();
}

// Whether `present` readings at `interval` make at least 90 % of `length`.
bool completeEnough(std::int64_t present, std::int64_t interval, std::int64_t length)
{
    // This is the integer form of present × interval ≥ 0.9 × length. For a 4-hour night at 15
    // minutes, 15 readings give 150 ≥ 144 and pass, while 14 give 140 and fail.
    return present * interval * 10 >= length * 9;
}

double completenessOf(std::int64_t present, std::int64_t interval, std::int64_t length)
{
    // Completeness is capped at 1. A night of zero length counts as complete.
    return length > 0 ? std::min(1.0, double(present * interval) / double(length)) : 1.0;
}

// "Inlet 2: completeness 0.000 is below 0.9" for each flow channel that is too incomplete.
QStringList channelCompleteness(const NightReadings& night, const NightRule& rule)
{
    QStringList reasons;
    const std::int64_t length = night.to() - night.from();
    for (int channel = 0; channel < int(rule.flows.size()); ++channel) {
        // This counts the channel's own readings before merging, so each short channel is named on
        // its own.
        const auto present = std::int64_t(night.channel(channel).size());
        if (!completeEnough(present, rule.interval, length))
            reasons << QStringLiteral("%1: completeness %2 is below 0.9")
                           .arg(rule.flows[std::size_t(channel)].name,
                                completenessText(completenessOf(present, rule.interval, length)));
    }
    return reasons;
}

// The window's time as the zone's clock reads it, and the offset where that clock time is
// given twice.
void setWindowTime(std::int64_t instant, const LoggerZone& zone, Clock& clock, QTime& time,
                   std::optional<std::int64_t>& offset)
{
    const std::int64_t local = clock.of(instant);
    time = clockTime(local);
    std::int64_t instants[2];
    // The offset is set only when the zone gives this clock time two instants; otherwise it is
    // left as it was.
    if (!zone.none() && zone.instantsOf(local, instants) == 2)
        offset = local - instant;
}

// The AZNP: the mean of the pressure readings in [from, from + average), added from the
// earliest; or the default, or the reason why there is none.
void findAznp(const Rows& rows, std::size_t firstRow, const NightRule& rule, NightResult& result,
              QStringList& reasons)
{
    // The pressure channel follows the flow channels.
    const int pressure = int(rule.flows.size());
    const std::int64_t from = rows.times[firstRow];
    double sum = 0;
    std::int64_t present = 0;
    // The window starts at the minimum's first row and lasts rule.average. Without rule.pressure
    // the loop does nothing, so present stays 0.
    for (std::size_t row = firstRow;
         rule.pressure && row < rows.times.size() && rows.times[row] < from + rule.average; ++row) {
        const double value = rows.value(row, pressure);
        if (!std::isnan(value)) {
            sum += value;
            ++present;
        }
    }
    // Pressure completeness is measured at the pressure's own interval when one is set.
    const std::int64_t interval = rule.pressureInterval > 0 ? rule.pressureInterval : rule.interval;
    // Only a window with no pressure readings at all takes the default AZNP. One with some
    // readings but below 90 % is a reason even when a default exists.
    if (present == 0) {
        if (rule.defaultAznp)
            result.aznp = rule.defaultAznp;
        else
            reasons << QStringLiteral("no pressure at the minimum");
    } else if (!completeEnough(present, interval, rule.average)) {
        reasons << QStringLiteral("%1: completeness %2 in the window is below 0.9")
                       .arg(rule.pressureName,
                            completenessText(completenessOf(present, interval, rule.average)));
    } else if (!std::isfinite(sum / double(present))) {
        reasons << QStringLiteral("the AZNP overflows: the pressure readings are too large");
    } else {
        result.aznp = sum / double(present);
    }
}

// The trace of the night for a chart: the net flow, the pressure, and the mean over the
// averaging time ending at each reading where a whole window ends there.
void traceReadings(const Rows& rows, const NetFlow& net, const std::vector<int>& runs,
                   const NightRule& rule, NightTraceBuilder& trace)
{
    for (std::size_t i = 0; i < net.values.size(); ++i)
        trace.addFlow(rows.times[net.rows[i]], net.values[i]);
    const int pressure = int(rule.flows.size());
    for (std::size_t row = 0; rule.pressure && row < rows.times.size(); ++row) {
        const double value = rows.value(row, pressure);
        if (!std::isnan(value))
            trace.addPressure(rows.times[row], value);
    }
    // A windowReadings value below 1 is treated as 1.
    const auto k = std::size_t(std::max(1, rule.windowReadings));
    // Prefix sums give each window's mean as (sums[first + k] − sums[first]) / k. With k = 4 and
    // values 5, 6, 7, 8, that is 26 / 4 = 6.5.
    std::vector<double> sums(net.values.size() + 1, 0.0);
    for (std::size_t i = 0; i < net.values.size(); ++i)
        sums[i + 1] = sums[i] + net.values[i];
    for (std::size_t first = 0; first + k <= net.values.size(); ++first) {
        // A mean is added only where k readings follow each other at the interval, so it never
        // spans a gap. It is plotted at the window's last reading.
        if (std::size_t(runs[first]) >= k)
            trace.addRolling(rows.times[net.rows[first + k - 1]],
                             (sums[first + k] - sums[first]) / double(k));
    }
}

} // namespace

void NightReadings::start(std::int64_t day, int channels, std::int64_t from, std::int64_t to)
{
    m_day = day;
    m_from = from;
    m_to = to;
    // Resizing and clearing reuses the channel vectors from night to night.
    m_channels.resize(std::size_t(channels));
    for (auto& channel : m_channels)
        channel.clear();
}

// `values` must hold one entry per channel. NaN entries are not stored, so a channel keeps only
// its actual readings.
void NightReadings::append(std::int64_t time, const double* values)
{
    for (std::size_t c = 0; c < m_channels.size(); ++c) {
        if (!std::isnan(values[c]))
            m_channels[c].push_back({time, values[c]});
    }
}

bool NightReadings::empty() const
{
    return std::all_of(m_channels.begin(), m_channels.end(),
                       [](const auto& channel) { return channel.empty(); });
}

void NightCalendar::bounds(std::int64_t day, std::int64_t& from, std::int64_t& to) const
{
    // Days count from 1970 on the zone's clock. nightStart and nightEnd are added to that day's
    // midnight, and firstInstantFrom turns the results into instants.
    const std::int64_t midnight = day * MillisecondsPerDay;
    from = m_rule.zone->firstInstantFrom(midnight + m_rule.nightStart);
    to = m_rule.zone->firstInstantFrom(midnight + m_rule.nightEnd);
}

void NightCalendar::locate(std::int64_t instant)
{
    // The instant's clock day may not own its night. The day before, the day itself and the day
    // after are tried in turn, and the first whose night ends after the instant is taken: either
    // the night the instant is in, or the next one.
    const std::int64_t day = floorDiv(m_rule.zone->clockOf(instant), MillisecondsPerDay);
    for (std::int64_t candidate = day - 1; candidate <= day + 1; ++candidate) {
        bounds(candidate, m_from, m_to);
        if (m_to > instant) {
            m_day = candidate;
            break;
        }
    }
    std::int64_t previousFrom = 0;
    // The gap starts where the previous night ends, so the cache covers [m_gapFrom, m_to): the gap
    // and the night after it.
    bounds(m_day - 1, previousFrom, m_gapFrom);
    m_known = true;
}

bool NightCalendar::find(std::int64_t instant, std::int64_t& day)
{
    // The calendar is relocated only when the instant falls outside the cached range.
    if (!m_known || instant < m_gapFrom || instant >= m_to)
        locate(instant);
    day = m_day;
    // day is always set, even in a gap before the night; the return is true only inside the night
    // itself.
    return instant >= m_from && instant < m_to;
}

QDate LoggerDay(std::int64_t day)
{
    // Logger day 0 maps to JulianDayOf1970.
    return QDate::fromJulianDay(day + JulianDayOf1970);
}

NightResult UnmeasuredNight(std::int64_t day)
{
    NightResult result;
    result.date = LoggerDay(day);
    result.status = NightStatus::Excluded;
    result.reason = QStringLiteral("too few readings to find the interval");
    return result;
}

NightResult EvaluateNight(const NightReadings& night, const NightRule& rule)
{
    NightResult result;
    result.date = LoggerDay(night.day());
    QStringList reasons;
    Clock clock(*rule.zone);

    const Rows rows = mergedRows(night, rule, clock);
    const NetFlow net = netFlow(rows, rule);
    // The length comes from the night's bounds, not from its readings, so a night that starts or
    // ends without readings counts as less complete.
    const std::int64_t length = night.to() - night.from();
    const auto present = std::int64_t(net.values.size());
    result.completeness = completenessOf(present, rule.interval, length);
    const QStringList channels = channelCompleteness(night, rule);
    reasons << channels;
    // The overall shortfall is reported only when no channel is short, so the same gap is not
    // reported twice.
    if (channels.isEmpty() && !completeEnough(present, rule.interval, length))
        reasons << QStringLiteral("completeness %1 is below 0.9")
                       .arg(completenessText(*result.completeness));

    const int k = rule.windowReadings;
    const std::vector<int> runs = runsAtInterval(net, rows, rule.interval);
    const LeastWindow best = FindLeastWindow(net.values, runs, k);
    // The third argument is the clock time of the night's start, measured from midnight of its
    // day.
    NightTraceBuilder trace(night.from(), night.to(),
                            clock.of(night.from()) - night.day() * MillisecondsPerDay,
                            rule.interval, rule.average);
    traceReadings(rows, net, runs, rule, trace);
    if (!best.found) {
        // The missing-window reason is added only when no channel shortfall already explains it.
        if (channels.isEmpty())
            reasons << QStringLiteral("no complete %1-minute window")
                           .arg(rule.average / MillisecondsPerMinute);
    } else {
        const std::size_t first = net.rows[best.first];
        setWindowTime(rows.times[first], *rule.zone, clock, result.windowStart,
                      result.windowStartOffset);
        // The window's last reading is k − 1 net-flow entries after its first.
        const std::int64_t last = rows.times[net.rows[best.first + std::size_t(k) - 1]];
        setWindowTime(last, *rule.zone, clock, result.windowEnd, result.windowEndOffset);
        trace.setWindow(rows.times[first], last);
        // A non-finite mean leaves mnf empty, which is reported below as an overflow.
        if (std::isfinite(best.mean))
            result.mnf = best.mean;
    }
    // The flat-line check runs whether or not a window was found.
    const QString flat = flatLine(rows, rule, clock, trace);
    if (!flat.isEmpty())
        reasons << flat;
    if (best.found) {
        // The no-flow test covers the whole night, not just the window. It is checked before the
        // overflow and non-positive tests, so only one of the three is reported.
        const bool noFlow =
            std::all_of(net.values.begin(), net.values.end(), [](double v) { return v == 0; });
        if (noFlow)
            reasons << QStringLiteral("no flow into the zone");
        else if (!result.mnf)
            reasons << QStringLiteral("the MNF overflows: the flow readings are too large");
        else if (best.mean <= 0)
            reasons << QStringLiteral("MNF is 0 or negative");
        // The AZNP is sought only when a window was found, starting at the window's first row.
        findAznp(rows, net.rows[best.first], rule, result, reasons);
    }
    // Any reason excludes the night; otherwise the status is left as the result was built.
    if (!reasons.isEmpty()) {
        result.status = NightStatus::Excluded;
        result.reason = reasons.join(QStringLiteral("; "));
    }
    // Every result gets its trace, excluded nights included.
    result.trace = trace.finish();
    return result;
}
