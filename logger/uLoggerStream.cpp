// A single wide file, read as it streams by: the rows come in time order, so each night is
// complete once a row after it arrives, and memory holds one night. The interval is the most
// common step of the whole file, which is known only at its end: each night is evaluated
// with the most common step so far, and the few nights where that differs from the final one
// are read once more from their place in the file.

#include "uLoggerErrors.h"
#include "uLoggerImportParts.h"

#include <QDir>
#include <QIODevice>

#include <cmath>
#include <limits>

namespace {

struct NightSpan
{
    std::int64_t day = 0;
    qint64 offset = 0; // of the night's first row
    qint64 line = 0;
    qint64 end = 0;            // just after its last row
    std::int64_t interval = 0; // that it was evaluated with; 0 when not yet evaluated
};

bool sameValues(const double* a, const double* b, int count)
{
    for (int i = 0; i < count; ++i) {
        if (!(a[i] == b[i] || (std::isnan(a[i]) && std::isnan(b[i]))))
            return false;
    }
    return true;
}

class WideStream
{
public:
    WideStream(const LoggerImportRequest& request, ImportPlan& plan, const LoggerProgress& progress)
        : m_source(request.sources.front()), m_plan(plan), m_layout(plan.layouts.front()),
          m_progress(progress), m_order(request.options.dateOrder),
          m_values(std::size_t(2 * plan.valuesPerTime))
    {}

    LoggerImport run()
    {
        readAll();
        const std::int64_t interval = m_steps.mode();
        SetNightInterval(m_plan, interval);
        for (std::size_t i = 0; i < m_spans.size(); ++i) {
            if (interval == 0)
                m_import.nights[i] = UnmeasuredNight(m_spans[i].day);
            else if (m_spans[i].interval != interval)
                evaluateAgain(i);
        }
        m_import.interval = interval;
        m_import.warnings = m_plan.warnings;
        if (m_repeats > 0)
            m_import.warnings << QStringLiteral("%1: %2 repeated rows with the same values were "
                                                "read once (the first at line %3)")
                                     .arg(QDir::toNativeSeparators(m_layout.fileName))
                                     .arg(m_repeats)
                                     .arg(m_firstRepeat);
        const QString off = m_steps.offIntervalWarning(m_layout.fileName, interval);
        if (!off.isEmpty())
            m_import.warnings << off;
        return m_import;
    }

private:
    // Reads rows from `reader` into the night, skipping rows that repeat the row above;
    // calls `take` for each new row. Rows that go back in time end the stream.
    template <typename Take>
    void readRows(LoggerRecordReader& reader, qint64 end, qint64 size, Take take)
    {
        WideRowReader rows(m_plan, 0, m_order);
        const int count = m_plan.valuesPerTime;
        double* values = m_values.data();
        double* previous = values + count;
        std::int64_t previousTime = 0;
        qint64 previousLine = 0;
        qint64 reported = 0;
        LoggerRecordReader::Record record;
        std::int64_t time = 0;
        while (reader.next(record) && record.offset < end) {
            if (record.offset - reported >= LoggerProgressStep) {
                reported = record.offset;
                CheckLoggerProgress(m_progress, reported, size);
            }
            if (!rows.read(record, time, values))
                continue;
            if (previousLine > 0) {
                if (time < previousTime)
                    throw TimesOutOfOrder();
                if (time == previousTime) {
                    if (!sameValues(values, previous, count))
                        throw LoggerError(
                            QStringLiteral("%1: lines %2 and %3: the time %4 is given twice with "
                                           "different values")
                                .arg(QDir::toNativeSeparators(m_layout.fileName))
                                .arg(previousLine)
                                .arg(record.line)
                                .arg(LoggerTimeText(time)));
                    if (m_counting && m_repeats++ == 0)
                        m_firstRepeat = record.line;
                    continue;
                }
            }
            take(record, time, values, previousLine > 0 ? time - previousTime : 0);
            std::swap(values, previous);
            previousTime = time;
            previousLine = record.line;
        }
    }

    void readAll()
    {
        const auto device = m_source.open();
        const qint64 size = m_source.size();
        LoggerRecordReader reader(*device, m_source.name(), m_layout.separator, m_layout.dataOffset,
                                  m_layout.dataLine);
        bool open = false;
        readRows(reader, std::numeric_limits<qint64>::max(), size,
                 [&](const LoggerRecordReader::Record& record, std::int64_t time,
                     const double* values, std::int64_t step) {
                     if (step > 0)
                         m_steps.add(step, time);
                     const auto day = nightDay(time);
                     if (open && (!day || *day != m_night.day())) {
                         closeNight();
                         open = false;
                     }
                     if (!day)
                         return;
                     if (!open) {
                         m_night.start(*day, m_plan.valuesPerTime);
                         m_spans.push_back({*day, record.offset, record.line, 0, 0});
                         open = true;
                     }
                     m_night.append(time, values);
                     m_spans.back().end = reader.offset();
                 });
        if (open)
            closeNight();
        CheckLoggerProgress(m_progress, size, size);
    }

    // NightDayOf, sparing its division for the rows of the day of the row before.
    std::optional<std::int64_t> nightDay(std::int64_t time)
    {
        const std::int64_t ofDay = time - m_dayStart;
        if (ofDay < 0 || ofDay >= MillisecondsPerDay) {
            const auto day = NightDayOf(time, m_plan.rule);
            m_dayStart =
                time - (time % MillisecondsPerDay + MillisecondsPerDay) % MillisecondsPerDay;
            return day;
        }
        if (ofDay < m_plan.rule.nightStart || ofDay >= m_plan.rule.nightEnd)
            return std::nullopt;
        return m_dayStart / MillisecondsPerDay;
    }

    // Evaluates the night with the most common step so far, when the averaging time is a
    // whole multiple of it; else leaves it for the end.
    void closeNight()
    {
        const std::int64_t interval = m_steps.mode();
        NightResult result;
        result.date = LoggerDay(m_night.day());
        if (interval > 0 && m_plan.average % interval == 0) {
            NightRule rule = m_plan.rule;
            rule.interval = interval;
            rule.windowReadings = int(m_plan.average / interval);
            result = EvaluateNight(m_night, rule);
            m_spans.back().interval = interval;
        }
        m_import.nights.push_back(result);
    }

    void evaluateAgain(std::size_t index)
    {
        const NightSpan& span = m_spans[index];
        const auto device = m_source.open();
        LoggerRecordReader reader(*device, m_source.name(), m_layout.separator, span.offset,
                                  span.line);
        m_night.start(span.day, m_plan.valuesPerTime);
        m_counting = false;
        readRows(reader, span.end, m_source.size(),
                 [&](const LoggerRecordReader::Record&, std::int64_t time, const double* values,
                     std::int64_t) { m_night.append(time, values); });
        m_import.nights[index] = EvaluateNight(m_night, m_plan.rule);
    }

    const LoggerSource& m_source;
    ImportPlan& m_plan;
    const LoggerFileLayout& m_layout;
    const LoggerProgress& m_progress;
    LoggerDateOrder m_order;
    std::vector<double> m_values; // this row's and the row above's
    StepCounts m_steps;
    NightReadings m_night;
    std::vector<NightSpan> m_spans;
    LoggerImport m_import;
    qint64 m_repeats = 0;
    qint64 m_firstRepeat = 0;
    bool m_counting = true; // repeats are counted on the first reading only
    std::int64_t m_dayStart = std::numeric_limits<std::int64_t>::min() / 2;
};

} // namespace

LoggerImport StreamWideFile(const LoggerImportRequest& request, ImportPlan& plan,
                            const LoggerProgress& progress)
{
    return WideStream(request, plan, progress).run();
}
