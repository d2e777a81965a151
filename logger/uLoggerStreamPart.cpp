/*
 * Reads one byte stretch of a wide logger file into a StreamPart and joins consecutive parts into
 * one. StreamPartReader::read pulls records through RowStream, which turns clock times into
 * instants and drops rows that repeat the row above, then adds each remaining row to per-channel
 * step counts and to the night NightCalendar places it in. closeNight evaluates a night as soon as
 * the intervals allow. Each part keeps where it stopped and its first and last rows, so
 * JoinStreamParts can check that parts meet, renumber their lines and merge them. A span left with
 * interval 0 is unevaluated, and readNight rereads its bytes.
 */
#include "logger/uLoggerStreamPart.h"

#include "logger/uLoggerErrors.h"

#include <QDir>
#include <QIODevice>

#include <cmath>
#include <limits>

namespace {

// Compares element by element over a's length, with two NaNs counting as equal, so a channel empty
// in both rows still matches; b must be at least as long as a.
bool sameValues(const std::vector<double>& a, const std::vector<double>& b)
{
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!(a[i] == b[i] || (std::isnan(a[i]) && std::isnan(b[i]))))
            return false;
    }
    return true;
}

std::vector<int> allChannels(const ImportPlan& plan)
{
    std::vector<int> channels;
    for (int i = 0; i < int(plan.channels.size()); ++i)
        channels.push_back(i);
    return channels;
}

// Reads the rows of a stretch, their times as instants, skipping rows that repeat the row
// above, and hands the others on in time order.
class RowStream
{
public:
    // The clock gets direction 1 because rows come oldest first, so in a repeated hour a clock
    // time's first occurrence is the earlier instant.
    RowStream(const ImportPlan& plan, LoggerRecordReader& reader, qint64 end,
              BatchBuilder* readings = nullptr)
        : m_rows(plan, 0), m_layout(plan.layouts.front()), m_zone(*plan.rule.zone),
          m_clock(*plan.rule.zone, 1), m_reader(reader), m_end(end), m_readings(readings),
          m_values(std::size_t(plan.valuesPerTime)), m_previous(std::size_t(plan.valuesPerTime))
    {}

    // The next row that is not a repeat; false at the end of the stretch.
    bool next()
    {
        while (true) {
            if (!m_reader.next(m_record)) {
                m_stoppedAt = m_reader.offset();
                m_stopLine = m_reader.line();
                return false;
            }
            // A record at or past m_end belongs to the next stretch even though it has been read;
            // its offset and line become the stop, which append compares with the next part's
            // begin.
            if (m_record.offset >= m_end) {
                m_stoppedAt = m_record.offset;
                m_stopLine = m_record.line;
                return false;
            }
            std::int64_t clock = 0;
            std::int32_t offset = NoOffset;
            if (!m_rows.read(m_record, clock, offset, m_values.data()))
                continue;
            // Rows reach the batch builder before the repeat check, so repeated rows are passed on
            // there too.
            if (m_readings)
                std::copy(m_values.begin(), m_values.end(),
                          m_readings->row(clock, offset, m_record.line));
            m_time = m_clock.instant(clock, offset);
            // Only the first row read sets this: a time without an offset that has two instants,
            // which a part starting here cannot choose between without the rows before it.
            if (!m_anyRead) {
                std::int64_t instants[2];
                m_startsInRepeatedHour =
                    offset == NoOffset && m_zone.instantsOf(clock, instants) == 2;
                m_anyRead = true;
            }
            // A later time is handed on, and an equal time with equal values is skipped as a
            // repeat. isRepeat throws for an earlier time or for different values, so it never
            // returns false.
            if (m_any && m_time <= m_previousTime && isRepeat())
                continue;
            m_any = true;
            m_previousTime = m_time;
            m_previousLine = m_record.line;
            // After the swap, m_previous holds the row handed on, and the old buffer becomes
            // m_values for the next row to overwrite.
            std::swap(m_values, m_previous);
            return true;
        }
    }

    const LoggerRecordReader::Record& record() const { return m_record; }
    std::int64_t time() const { return m_previousTime; }
    const std::vector<double>& values() const { return m_previous; }
    qint64 line() const { return m_previousLine; } // of the row
    qint64 repeats() const { return m_repeats; }
    qint64 firstRepeat() const { return m_firstRepeat; }
    bool startsInRepeatedHour() const { return m_startsInRepeatedHour; }
    // Where the stretch ended: the offset and line of the first record after it.
    qint64 stoppedAt() const { return m_stoppedAt; }
    qint64 stopLine() const { return m_stopLine; }

private:
    bool isRepeat()
    {
        if (m_time < m_previousTime)
            throw TimesOutOfOrder();
        if (!sameValues(m_values, m_previous))
            throw LoggerError(QStringLiteral("%1: lines %2 and %3: the time %4 is given twice "
                                             "with different values")
                                  .arg(QDir::toNativeSeparators(m_layout.fileName))
                                  .arg(m_previousLine)
                                  .arg(m_record.line)
                                  .arg(LoggerTimeText(m_zone.clockOf(m_time))));
        if (m_repeats++ == 0)
            m_firstRepeat = m_record.line;
        return true;
    }

    WideRowReader m_rows;
    const LoggerFileLayout& m_layout;
    const LoggerZone& m_zone;
    ReadingClock m_clock;
    LoggerRecordReader& m_reader;
    qint64 m_end;
    BatchBuilder* m_readings;
    LoggerRecordReader::Record m_record;
    std::int64_t m_time = 0;
    std::vector<double> m_values;
    std::vector<double> m_previous; // of the last row handed on
    std::int64_t m_previousTime = 0;
    qint64 m_previousLine = 0;
    bool m_any = false;
    bool m_anyRead = false;
    bool m_startsInRepeatedHour = false;
    qint64 m_repeats = 0;
    qint64 m_firstRepeat = 0;
    qint64 m_stoppedAt = 0;
    qint64 m_stopLine = 0;
};

// Evaluates the night with the intervals so far, when the averaging time is a whole multiple
// of the flow interval; else leaves it for the end.
void closeNight(const NightReadings& night, const ImportPlan& plan, StreamPart& part)
{
    // Intervals are recomputed only when the total steps exceed the total at the last
    // recomputation by more than a quarter: after 100 steps the next recomputation needs 126, and
    // from 0 any step triggers one.
    std::int64_t steps = 0;
    for (const ChannelSteps& channel : part.channels)
        steps += channel.steps.total();
    if (steps > part.stepsAtIntervals + part.stepsAtIntervals / 4) {
        IntervalsOf(part.channels, plan, part.interval, part.pressureInterval);
        part.stepsAtIntervals = steps;
    }
    const std::int64_t interval = part.interval;
    const std::int64_t pressureInterval = part.pressureInterval;
    NightResult result;
    result.date = LoggerDay(night.day());
    // The night is evaluated now only if a flow interval is known and divides the averaging time,
    // as 15 by 5 does but 15 by 4 does not. Otherwise the result holds just the date, and the span
    // keeps interval 0.
    if (interval > 0 && plan.rule.average % interval == 0) {
        NightRule rule = plan.rule;
        SetNightIntervals(rule, interval, pressureInterval, QString());
        result = EvaluateNight(night, rule);
        part.spans.back().interval = interval;
        part.spans.back().pressureInterval = pressureInterval;
    }
    // One result is pushed per closed night, evaluated or not, which keeps nights parallel to
    // spans.
    part.nights.push_back(result);
}

} // namespace

// The pressure interval comes from the last channel with the Pressure role, or 0 if there is none;
// the steps of all other channels merge into the flow interval.
void IntervalsOf(const std::vector<ChannelSteps>& channels, const ImportPlan& plan,
                 std::int64_t& interval, std::int64_t& pressureInterval)
{
    StepCounts flows;
    pressureInterval = 0;
    for (std::size_t i = 0; i < channels.size(); ++i) {
        if (plan.channels[i].role == ChannelRole::Pressure)
            pressureInterval = channels[i].steps.interval();
        else
            flows.add(channels[i].steps);
    }
    interval = flows.interval();
}

void StreamPartReader::read(StreamPart& part, const std::function<void(qint64)>& progress,
                            LoggerReadingSink* readings) const
{
    const auto device = m_source.open();
    LoggerRecordReader reader(*device, m_source.name(), m_layout.separator, part.begin,
                              part.firstLine);
    std::optional<BatchBuilder> batches;
    if (readings)
        batches.emplace(0, allChannels(m_plan), *readings);
    RowStream rows(m_plan, reader, part.end, batches ? &*batches : nullptr);
    NightCalendar calendar(m_plan.rule);
    NightReadings night;
    const int channels = m_plan.valuesPerTime;
    part.channels.assign(std::size_t(channels), {});
    bool open = false;
    // Progress is called once the offset has moved LoggerProgressStep bytes past the last report,
    // not once per row.
    qint64 reported = part.begin;
    while (rows.next()) {
        const LoggerRecordReader::Record& record = rows.record();
        if (record.offset - reported >= LoggerProgressStep) {
            reported = record.offset;
            progress(reported);
        }
        const std::int64_t time = rows.time();
        const std::vector<double>& values = rows.values();
        if (!part.anyRow) {
            part.anyRow = true;
            part.firstTime = time;
            part.firstValues = values;
            part.firstRowLine = rows.line();
            part.startsInRepeatedHour = rows.startsInRepeatedHour();
        }
        for (int c = 0; c < channels; ++c) {
            if (!std::isnan(values[std::size_t(c)]))
                part.channels[std::size_t(c)].add(time);
        }
        std::int64_t day = 0;
        const bool inNight = calendar.find(time, day);
        if (open && (!inNight || day != night.day())) {
            closeNight(night, m_plan, part);
            open = false;
        }
        if (!inNight)
            continue;
        if (!open) {
            std::int64_t from = 0;
            std::int64_t to = 0;
            calendar.bounds(day, from, to);
            night.start(day, channels, from, to);
            // The span opens at this record's offset and line. Its end moves past each row
            // appended, and its interval stays 0 until closeNight sets it.
            part.spans.push_back({day, record.offset, record.line, 0, 0, 0});
            open = true;
        }
        night.append(time, values.data());
        part.spans.back().end = reader.offset();
    }
    if (open)
        closeNight(night, m_plan, part);
    if (batches)
        batches->flush();
    if (part.anyRow) {
        part.lastTime = rows.time();
        part.lastValues = rows.values();
    }
    part.repeats = rows.repeats();
    part.firstRepeat = rows.firstRepeat();
    part.stoppedAt = rows.stoppedAt();
    part.lines = rows.stopLine() - part.firstLine;
}

// Uses a fresh RowStream over [span.offset, span.end) with no sink, so repeats inside the span are
// skipped again.
void StreamPartReader::readNight(const NightSpan& span, NightReadings& night) const
{
    const auto device = m_source.open();
    LoggerRecordReader reader(*device, m_source.name(), m_layout.separator, span.offset, span.line);
    RowStream rows(m_plan, reader, span.end);
    while (rows.next())
        night.append(rows.time(), rows.values().data());
}

namespace {

// Where both sides have readings, the gap from the whole's last reading to the part's first adds
// one step: a last reading at 100 and a first at 160 add a step of 60 at 160. Equal times add no
// step.
void joinSteps(std::vector<ChannelSteps>& whole, const std::vector<ChannelSteps>& part)
{
    for (std::size_t c = 0; c < whole.size() && c < part.size(); ++c) {
        ChannelSteps& into = whole[c];
        const ChannelSteps& from = part[c];
        if (!from.any)
            continue;
        if (into.any && from.first > into.last)
            into.steps.add(from.first - into.last, from.first);
        into.steps.add(from.steps);
        if (!into.any)
            into.first = from.first;
        into.any = true;
        into.last = from.last;
    }
}

// Adds `part`, which follows `whole` in the file, to it; false when they do not join.
bool append(StreamPart& whole, StreamPart& part)
{
    if (whole.stoppedAt != part.begin || part.startsInRepeatedHour)
        return false; // a record ran across the cut, or the cut lies in a repeated hour
    const qint64 shift = whole.firstLine + whole.lines - 1;
    for (NightSpan& span : part.spans)
        span.line += shift;
    if (whole.anyRow && part.anyRow) {
        if (part.firstTime < whole.lastTime)
            return false; // read again at once, which finds the times out of order
        // An equal first row is the repeat that RowStream would have skipped had both parts been
        // read together, so it is counted here.
        if (part.firstTime == whole.lastTime) {
            if (!sameValues(part.firstValues, whole.lastValues))
                return false; // read again at once for the message
            if (whole.repeats++ == 0)
                whole.firstRepeat = part.firstRowLine + shift;
        }
    }
    // The part's first row, a repeat of the row above the cut, comes before its own repeats.
    if (part.repeats > 0 && whole.repeats == 0)
        whole.firstRepeat = part.firstRepeat + shift;
    whole.repeats += part.repeats;
    joinSteps(whole.channels, part.channels);
    std::size_t first = 0;
    if (!whole.spans.empty() && !part.spans.empty() &&
        whole.spans.back().day == part.spans.front().day) {
        // A night cut in two: read again whole at the end.
        whole.spans.back().end = part.spans.front().end;
        // Interval 0 marks the joined night as unevaluated. The part's first span and night are
        // dropped, and the whole's half-night result stays until the night is reread.
        whole.spans.back().interval = 0;
        first = 1;
    }
    whole.spans.insert(whole.spans.end(), part.spans.begin() + qsizetype(first), part.spans.end());
    whole.nights.insert(whole.nights.end(), part.nights.begin() + qsizetype(first),
                        part.nights.end());
    if (part.anyRow) {
        if (!whole.anyRow) {
            whole.firstTime = part.firstTime;
            whole.firstValues = part.firstValues;
            whole.firstRowLine = part.firstRowLine + shift;
        }
        whole.anyRow = true;
        whole.lastTime = part.lastTime;
        whole.lastValues = part.lastValues;
    }
    whole.end = part.end;
    whole.stoppedAt = part.stoppedAt;
    whole.lines += part.lines;
    return true;
}

} // namespace

// parts must not be empty. Its first part is moved out and renumbered from firstLine; firstRepeat
// is shifted only when there is a repeat, so 0 still means none. The other parts are joined in
// order, and any failed join gives nothing.
std::optional<StreamPart> JoinStreamParts(std::vector<StreamPart>& parts, qint64 firstLine)
{
    StreamPart whole = std::move(parts.front());
    const qint64 shift = firstLine - whole.firstLine;
    for (NightSpan& span : whole.spans)
        span.line += shift;
    whole.firstRepeat += whole.repeats > 0 ? shift : 0;
    whole.firstRowLine += shift;
    whole.firstLine = firstLine;
    for (std::size_t i = 1; i < parts.size(); ++i) {
        if (!append(whole, parts[i]))
            return std::nullopt;
    }
    return whole;
}
