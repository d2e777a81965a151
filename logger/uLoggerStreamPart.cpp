#include "logger/uLoggerStreamPart.h"

#include "logger/uLoggerErrors.h"

#include <QDir>
#include <QIODevice>

#include <cmath>
#include <limits>

namespace {

bool sameValues(const std::vector<double>& a, const std::vector<double>& b)
{
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!(a[i] == b[i] || (std::isnan(a[i]) && std::isnan(b[i]))))
            return false;
    }
    return true;
}

// Reads the rows of a stretch, skipping rows that repeat the row above, and hands the others
// on in time order.
class RowStream
{
public:
    RowStream(const ImportPlan& plan, LoggerDateOrder order, LoggerRecordReader& reader, qint64 end)
        : m_rows(plan, 0, order), m_layout(plan.layouts.front()), m_reader(reader), m_end(end),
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
            if (m_record.offset >= m_end) {
                m_stoppedAt = m_record.offset;
                m_stopLine = m_record.line;
                return false;
            }
            if (!m_rows.read(m_record, m_time, m_values.data()))
                continue;
            if (m_any && m_time <= m_previousTime && isRepeat())
                continue;
            m_step = m_any ? m_time - m_previousTime : 0;
            m_any = true;
            m_previousTime = m_time;
            m_previousLine = m_record.line;
            std::swap(m_values, m_previous);
            return true;
        }
    }

    const LoggerRecordReader::Record& record() const { return m_record; }
    std::int64_t time() const { return m_previousTime; }
    const std::vector<double>& values() const { return m_previous; }
    std::int64_t step() const { return m_step; }   // from the row before; 0 for the first
    qint64 line() const { return m_previousLine; } // of the row
    qint64 repeats() const { return m_repeats; }
    qint64 firstRepeat() const { return m_firstRepeat; }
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
                                  .arg(LoggerTimeText(m_time)));
        if (m_repeats++ == 0)
            m_firstRepeat = m_record.line;
        return true;
    }

    WideRowReader m_rows;
    const LoggerFileLayout& m_layout;
    LoggerRecordReader& m_reader;
    qint64 m_end;
    LoggerRecordReader::Record m_record;
    std::int64_t m_time = 0;
    std::vector<double> m_values;
    std::vector<double> m_previous; // of the last row handed on
    std::int64_t m_previousTime = 0;
    qint64 m_previousLine = 0;
    std::int64_t m_step = 0;
    bool m_any = false;
    qint64 m_repeats = 0;
    qint64 m_firstRepeat = 0;
    qint64 m_stoppedAt = 0;
    qint64 m_stopLine = 0;
};

// NightDayOf, sparing its division for the rows of the day of the row before.
class NightDays
{
public:
    explicit NightDays(const NightRule& rule) : m_rule(rule) {}

    // Whether `time` lies in a night; `day` is its day in any case. (No std::optional: its
    // copy stalls the reading loop.)
    bool find(std::int64_t time, std::int64_t& day)
    {
        std::int64_t ofDay = time - m_dayStart;
        if (ofDay < 0 || ofDay >= MillisecondsPerDay) {
            ofDay = (time % MillisecondsPerDay + MillisecondsPerDay) % MillisecondsPerDay;
            m_dayStart = time - ofDay;
            m_day = m_dayStart / MillisecondsPerDay;
        }
        day = m_day;
        return ofDay >= m_rule.nightStart && ofDay < m_rule.nightEnd;
    }

private:
    const NightRule& m_rule;
    std::int64_t m_dayStart = std::numeric_limits<std::int64_t>::min() / 2;
    std::int64_t m_day = 0;
};

// Evaluates the night with the most common step so far, when the averaging time is a whole
// multiple of it; else leaves it for the end.
void closeNight(const NightReadings& night, const ImportPlan& plan, StreamPart& part)
{
    const std::int64_t interval = part.steps.mode();
    NightResult result;
    result.date = LoggerDay(night.day());
    if (interval > 0 && plan.average % interval == 0) {
        NightRule rule = plan.rule;
        rule.interval = interval;
        rule.windowReadings = int(plan.average / interval);
        result = EvaluateNight(night, rule);
        part.spans.back().interval = interval;
    }
    part.nights.push_back(result);
}

} // namespace

void StreamPartReader::read(StreamPart& part, const std::function<void(qint64)>& progress) const
{
    const auto device = m_source.open();
    LoggerRecordReader reader(*device, m_source.name(), m_layout.separator, part.begin,
                              part.firstLine);
    RowStream rows(m_plan, m_order, reader, part.end);
    NightDays nights(m_plan.rule);
    NightReadings night;
    bool open = false;
    qint64 reported = part.begin;
    while (rows.next()) {
        const LoggerRecordReader::Record& record = rows.record();
        if (record.offset - reported >= LoggerProgressStep) {
            reported = record.offset;
            progress(reported);
        }
        const std::int64_t time = rows.time();
        if (!part.anyRow) {
            part.anyRow = true;
            part.firstTime = time;
            part.firstValues = rows.values();
            part.firstRowLine = rows.line();
        }
        if (rows.step() > 0)
            part.steps.add(rows.step(), time);
        std::int64_t day = 0;
        const bool inNight = nights.find(time, day);
        if (open && (!inNight || day != night.day())) {
            closeNight(night, m_plan, part);
            open = false;
        }
        if (!inNight)
            continue;
        if (!open) {
            night.start(day, m_plan.valuesPerTime);
            part.spans.push_back({day, record.offset, record.line, 0, 0});
            open = true;
        }
        night.append(time, rows.values().data());
        part.spans.back().end = reader.offset();
    }
    if (open)
        closeNight(night, m_plan, part);
    if (part.anyRow) {
        part.lastTime = rows.time();
        part.lastValues = rows.values();
    }
    part.repeats = rows.repeats();
    part.firstRepeat = rows.firstRepeat();
    part.stoppedAt = rows.stoppedAt();
    part.lines = rows.stopLine() - part.firstLine;
}

void StreamPartReader::readNight(const NightSpan& span, NightReadings& night) const
{
    const auto device = m_source.open();
    LoggerRecordReader reader(*device, m_source.name(), m_layout.separator, span.offset, span.line);
    RowStream rows(m_plan, m_order, reader, span.end);
    while (rows.next())
        night.append(rows.time(), rows.values().data());
}

namespace {

// Adds `part`, which follows `whole` in the file, to it; false when they do not join.
bool append(StreamPart& whole, StreamPart& part)
{
    if (whole.stoppedAt != part.begin)
        return false; // a record ran across the cut
    const qint64 shift = whole.firstLine + whole.lines - 1;
    for (NightSpan& span : part.spans)
        span.line += shift;
    if (whole.anyRow && part.anyRow) {
        if (part.firstTime < whole.lastTime)
            throw TimesOutOfOrder();
        if (part.firstTime == whole.lastTime) {
            if (!sameValues(part.firstValues, whole.lastValues))
                return false; // read again at once for the message
            if (whole.repeats++ == 0)
                whole.firstRepeat = part.firstRowLine + shift;
        } else {
            whole.steps.add(part.firstTime - whole.lastTime, part.firstTime);
        }
    }
    // The part's first row, a repeat of the row above the cut, comes before its own repeats.
    if (part.repeats > 0 && whole.repeats == 0)
        whole.firstRepeat = part.firstRepeat + shift;
    whole.repeats += part.repeats;
    whole.steps.add(part.steps);
    std::size_t first = 0;
    if (!whole.spans.empty() && !part.spans.empty() &&
        whole.spans.back().day == part.spans.front().day) {
        // A night cut in two: read again whole at the end.
        whole.spans.back().end = part.spans.front().end;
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

std::optional<StreamPart> JoinStreamParts(std::vector<StreamPart>& parts, qint64 firstLine)
{
    StreamPart whole = std::move(parts.front());
    const qint64 shift = firstLine - whole.firstLine;
    for (NightSpan& span : whole.spans)
        span.line += shift;
    whole.firstRepeat += whole.repeats > 0 ? shift : 0;
    whole.firstLine = firstLine;
    for (std::size_t i = 1; i < parts.size(); ++i) {
        if (!append(whole, parts[i]))
            return std::nullopt;
    }
    return whole;
}
