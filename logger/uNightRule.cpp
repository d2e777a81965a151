#include "logger/uNightRule.h"

#include "logger/uLoggerParse.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

constexpr std::int64_t FlatLineTime = 120 * MillisecondsPerMinute;
constexpr int JulianDayOf1970 = 2440588;

QTime clockOf(std::int64_t time)
{
    const std::int64_t ofDay =
        ((time % MillisecondsPerDay) + MillisecondsPerDay) % MillisecondsPerDay;
    return QTime::fromMSecsSinceStartOfDay(int(ofDay));
}

QString clockText(std::int64_t time)
{
    return clockOf(time).toString(QStringLiteral("HH:mm"));
}

// The net flow of every time where every flow channel has a reading.
struct NetFlow
{
    std::vector<double> values;
    std::vector<std::size_t> rows; // of the night's readings
};

NetFlow netFlow(const NightReadings& night, const NightRule& rule)
{
    NetFlow net;
    const int flows = int(rule.flows.size());
    for (std::size_t row = 0; row < night.size(); ++row) {
        double inlets = 0;
        double outlets = 0;
        bool complete = true;
        for (int channel = 0; channel < flows && complete; ++channel) {
            const double value = night.value(row, channel);
            complete = !std::isnan(value);
            (rule.flows[std::size_t(channel)].outlet ? outlets : inlets) += value;
        }
        if (complete) {
            net.values.push_back(inlets - outlets);
            net.rows.push_back(row);
        }
    }
    return net;
}

// How many readings from each one on follow each other at the interval, itself included.
std::vector<int> runsAtInterval(const NetFlow& net, const NightReadings& night,
                                std::int64_t interval)
{
    std::vector<int> runs(net.rows.size());
    for (std::size_t i = net.rows.size(); i-- > 0;) {
        const bool joined = i + 1 < net.rows.size() &&
                            night.time(net.rows[i + 1]) - night.time(net.rows[i]) == interval;
        runs[i] = joined ? runs[i + 1] + 1 : 1;
    }
    return runs;
}

// The sum of every k consecutive net flows, each added from its earliest.
std::vector<double> windowSums(const std::vector<double>& values, int k)
{
    const std::size_t count = values.size() >= std::size_t(k) ? values.size() - k + 1 : 0;
    std::vector<double> sums(count, 0.0);
    if (count == 0)
        return sums;
    // Reading by reading across all windows, so that the compiler can vectorise; each sum
    // still adds its own readings from the earliest on.
    for (int i = 0; i < k; ++i) {
        const double* shifted = values.data() + i;
        for (std::size_t w = 0; w < count; ++w)
            sums[w] += shifted[w];
    }
    return sums;
}

// Where a flow channel holds one value unchanged over the flat-line time; empty when none.
QString flatLine(const NightReadings& night, const NightRule& rule)
{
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
        for (std::size_t row = 0; row < night.size(); ++row) {
            const double reading = night.value(row, channel);
            if (std::isnan(reading)) {
                run = 0;
                continue;
            }
            const std::int64_t time = night.time(row);
            if (run > 0 && reading == value && time - last == rule.interval) {
                ++run;
            } else {
                run = 1;
                runStart = time;
                value = reading;
            }
            last = time;
            if (run > longest) {
                longest = run;
                longestStart = runStart;
                longestEnd = time;
            }
        }
        if (longest >= least)
            return QStringLiteral("flat line on %1 from %2 to %3")
                .arg(rule.flows[std::size_t(channel)].name, clockText(longestStart),
                     clockText(longestEnd));
    }
    return QString();
}

// The completeness, floored to three decimals so that a value below 0.9 never reads 0.900.
QString completenessText(double completeness)
{
    return QString::number(std::floor(completeness * 1000) / 1000, 'f', 3);
}

} // namespace

void NightReadings::start(std::int64_t day, int valuesPerTime)
{
    m_day = day;
    m_valuesPerTime = valuesPerTime;
    m_times.clear();
    m_values.clear();
}

void NightReadings::append(std::int64_t time, const double* values)
{
    m_times.push_back(time);
    m_values.insert(m_values.end(), values, values + m_valuesPerTime);
}

QDate LoggerDay(std::int64_t day)
{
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

    const NetFlow net = netFlow(night, rule);
    const std::int64_t length = rule.nightEnd - rule.nightStart;
    const auto present = std::int64_t(net.values.size());
    result.completeness = std::min(1.0, double(present * rule.interval) / double(length));
    if (present * rule.interval * 10 < length * 9)
        reasons << QStringLiteral("completeness %1 is below 0.9")
                       .arg(completenessText(*result.completeness));

    const int k = rule.windowReadings;
    const std::vector<int> runs = runsAtInterval(net, night, rule.interval);
    const std::vector<double> sums = windowSums(net.values, k);
    std::optional<std::size_t> best;
    double least = 0;
    for (std::size_t w = 0; w < sums.size(); ++w) {
        if (runs[w] < k)
            continue;
        const double mean = sums[w] / k;
        if (!best || mean < least) {
            best = w;
            least = mean;
        }
    }

    if (!best) {
        reasons << QStringLiteral("no complete %1-minute window")
                       .arg(rule.interval * k / MillisecondsPerMinute);
    } else {
        result.mnf = least;
        result.windowStart = clockOf(night.time(net.rows[*best]));
        result.windowEnd = clockOf(night.time(net.rows[*best + k - 1]));
    }
    const QString flat = flatLine(night, rule);
    if (!flat.isEmpty())
        reasons << flat;
    if (best) {
        if (least <= 0)
            reasons << QStringLiteral("MNF is 0 or negative");
        const int pressure = int(rule.flows.size());
        double sum = 0;
        bool complete = rule.pressure;
        for (int i = 0; i < k && complete; ++i) {
            const double value = night.value(net.rows[*best + i], pressure);
            complete = !std::isnan(value);
            sum += value;
        }
        if (complete)
            result.aznp = sum / k;
        else if (rule.defaultAznp)
            result.aznp = rule.defaultAznp;
        else
            reasons << QStringLiteral("no pressure at the minimum");
    }
    if (!reasons.isEmpty()) {
        result.status = NightStatus::Excluded;
        result.reason = reasons.join(QStringLiteral("; "));
    }
    return result;
}
