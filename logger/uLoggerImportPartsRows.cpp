#include "logger/uLoggerErrors.h"
#include "logger/uLoggerImportParts.h"
#include "logger/uLoggerText.h"

#include <QDir>

#include <algorithm>
#include <cmath>
#include <limits>

std::optional<std::int64_t> NightDayOf(std::int64_t time, const NightRule& rule)
{
    std::int64_t day = time / MillisecondsPerDay;
    std::int64_t ofDay = time % MillisecondsPerDay;
    if (ofDay < 0) {
        --day;
        ofDay += MillisecondsPerDay;
    }
    if (ofDay < rule.nightStart || ofDay >= rule.nightEnd)
        return std::nullopt;
    return day;
}

QString LoggerTimeText(std::int64_t time)
{
    std::int64_t day = time / MillisecondsPerDay;
    std::int64_t ofDay = time % MillisecondsPerDay;
    if (ofDay < 0) {
        --day;
        ofDay += MillisecondsPerDay;
    }
    const QTime clock = QTime::fromMSecsSinceStartOfDay(int(ofDay));
    const QString format = ofDay % MillisecondsPerMinute == 0 ? QStringLiteral("HH:mm")
                           : ofDay % 1000 == 0                ? QStringLiteral("HH:mm:ss")
                                                              : QStringLiteral("HH:mm:ss.zzz");
    return LoggerDay(day).toString(Qt::ISODate) + u' ' + clock.toString(format);
}

QString LoggerDurationText(std::int64_t milliseconds)
{
    if (milliseconds % MillisecondsPerMinute == 0)
        return QStringLiteral("%1 min").arg(milliseconds / MillisecondsPerMinute);
    if (milliseconds % 1000 == 0)
        return QStringLiteral("%1 s").arg(milliseconds / 1000);
    return QStringLiteral("%1 ms").arg(milliseconds);
}

void StepCounts::add(std::int64_t step, std::int64_t time)
{
    // Most files have one step throughout: try the last one first.
    if (m_last < m_counts.size() && m_counts[m_last].step == step) {
        ++m_counts[m_last].count;
        return;
    }
    for (std::size_t i = 0; i < m_counts.size(); ++i) {
        if (m_counts[i].step == step) {
            ++m_counts[i].count;
            m_last = i;
            return;
        }
    }
    m_last = m_counts.size();
    m_counts.push_back({step, 1, time});
}

void StepCounts::add(const StepCounts& other)
{
    for (const Count& count : other.m_counts) {
        add(count.step, count.firstTime);
        m_counts[m_last].count += count.count - 1;
        m_counts[m_last].firstTime = std::min(m_counts[m_last].firstTime, count.firstTime);
    }
}

std::int64_t StepCounts::mode() const
{
    const Count* best = nullptr;
    for (const Count& count : m_counts) {
        if (!best || count.count > best->count ||
            (count.count == best->count && count.step < best->step))
            best = &count;
    }
    return best ? best->step : 0;
}

QString StepCounts::offIntervalWarning(const QString& fileName, std::int64_t interval) const
{
    std::int64_t off = 0;
    std::int64_t first = std::numeric_limits<std::int64_t>::max();
    for (const Count& count : m_counts) {
        if (interval > 0 && count.step % interval != 0) {
            off += count.count;
            first = std::min(first, count.firstTime);
        }
    }
    if (off == 0)
        return QString();
    return QStringLiteral("%1: the interval changes: %2 steps between readings are not a whole "
                          "multiple of %3 (the first before %4)")
        .arg(QDir::toNativeSeparators(fileName))
        .arg(off)
        .arg(LoggerDurationText(interval), LoggerTimeText(first));
}

void SetNightInterval(ImportPlan& plan, std::int64_t interval)
{
    if (interval > 0 && plan.average % interval != 0) {
        QString file;
        for (const PlannedChannel& channel : plan.channels) {
            if (channel.source >= 0) {
                file =
                    QDir::toNativeSeparators(plan.layouts[std::size_t(channel.source)].fileName) +
                    QStringLiteral(": ");
                break;
            }
        }
        throw LoggerError(file + QStringLiteral("the averaging time of %1 minutes is not a whole "
                                                "multiple of the interval of %2 between readings")
                                     .arg(plan.average / MillisecondsPerMinute)
                                     .arg(LoggerDurationText(interval)));
    }
    plan.rule.interval = interval;
    plan.rule.windowReadings = interval > 0 ? int(plan.average / interval) : 0;
}

void FailBadValue(const LoggerFileLayout& layout, qint64 line, QByteArrayView text,
                  const QString& channel)
{
    throw LoggerError(LoggerLinePrefix(layout.fileName, line) +
                      QStringLiteral("'%1' in column '%2' is not a number")
                          .arg(DecodeLoggerText(text.trimmed(), layout.utf8), channel));
}

namespace {

QByteArrayView fieldOf(const LoggerFields& fields, int field)
{
    return field < fields.count() ? fields.view(field) : QByteArrayView();
}

} // namespace

bool ReadRowTime(const LoggerFields& fields, const LoggerFileLayout& layout, LoggerDateOrder order,
                 qint64 line, std::int64_t& time)
{
    const QByteArrayView text = fieldOf(fields, layout.timeField);
    if (layout.clockField < 0) {
        if (ReadLoggerTimestamp(text.data(), text.data() + text.size(), order, time))
            return true;
    } else {
        const QByteArrayView clockText = fieldOf(fields, layout.clockField);
        std::int64_t clock = 0;
        if (ReadLoggerDate(text.data(), text.data() + text.size(), order, time) &&
            ReadLoggerClock(clockText.data(), clockText.data() + clockText.size(), clock)) {
            time += clock;
            return true;
        }
    }
    if (fields.blank())
        return false;
    QString shown = DecodeLoggerText(text.trimmed(), layout.utf8);
    if (layout.clockField >= 0)
        shown += u' ' + DecodeLoggerText(fieldOf(fields, layout.clockField).trimmed(), layout.utf8);
    throw LoggerError(LoggerLinePrefix(layout.fileName, line) +
                      LoggerTimeErrorText(shown.trimmed(), order));
}

WideRowReader::WideRowReader(const ImportPlan& plan, int source, LoggerDateOrder order)
    : m_plan(plan), m_layout(plan.layouts[std::size_t(source)]), m_order(order), m_times(order)
{
    const auto use = [this](int field, Action action) {
        if (field < 0)
            return;
        if (field >= int(m_actions.size()))
            m_actions.resize(std::size_t(field) + 1);
        m_actions[std::size_t(field)] = action;
    };
    use(m_layout.timeField, {m_layout.clockField < 0 ? Use::Time : Use::Date, 0, 1});
    if (m_layout.clockField >= 0)
        use(m_layout.clockField, {Use::Clock, 0, 1});
    for (int i = 0; i < int(plan.channels.size()); ++i) {
        const PlannedChannel& channel = plan.channels[std::size_t(i)];
        if (channel.source == source)
            use(channel.field, {Use::Value, i, channel.unit->toBase});
    }
}

bool WideRowReader::read(const LoggerRecordReader::Record& record, std::int64_t& time,
                         double* values)
{
    std::fill_n(values, m_plan.valuesPerTime, std::numeric_limits<double>::quiet_NaN());
    if (!record.quoted && readFast(record, time, values))
        return true;
    return readSplit(record, time, values);
}

void WideRowReader::readValue(const Action& action, const char* begin, const char* end, qint64 line,
                              double* values) const
{
    double value = 0;
    switch (ReadLoggerValue(begin, end, m_layout.decimalComma, value)) {
    case LoggerValueKind::Number:
        values[action.valueIndex] = value * action.factor;
        break;
    case LoggerValueKind::Missing:
        break;
    case LoggerValueKind::Bad:
        FailBadValue(m_layout, line, QByteArrayView(begin, end),
                     m_plan.channels[std::size_t(action.valueIndex)].name);
    }
}

bool WideRowReader::readFast(const LoggerRecordReader::Record& record, std::int64_t& time,
                             double* values)
{
    const char separator = m_layout.separator;
    const char* p = record.begin;
    const char* const end = record.end;
    std::int64_t clock = 0;
    int times = 0;
    for (const Action& action : m_actions) {
        const char* fieldEnd = p;
        if (action.use == Use::Value) {
            double value = 0;
            const LoggerValueKind kind =
                ReadLoggerValueField(p, end, separator, m_layout.decimalComma, value, fieldEnd);
            if (kind == LoggerValueKind::Number)
                values[action.valueIndex] = value * action.factor;
            else if (kind == LoggerValueKind::Bad)
                FailBadValue(m_layout, record.line, QByteArrayView(p, fieldEnd),
                             m_plan.channels[std::size_t(action.valueIndex)].name);
        } else if (action.use == Use::Time) {
            if (!m_times.timestampField(p, end, separator, time, fieldEnd))
                return false;
            ++times;
        } else {
            while (fieldEnd < end && *fieldEnd != separator)
                ++fieldEnd;
            const bool read = action.use == Use::Skip   ? true
                              : action.use == Use::Date ? m_times.date(p, fieldEnd, time)
                                                        : ReadLoggerClock(p, fieldEnd, clock);
            if (!read)
                return false;
            times += action.use == Use::Skip ? 0 : 1;
        }
        if (fieldEnd == end)
            break; // the fields after are missing
        p = fieldEnd + 1;
    }
    time += clock;
    return times == (m_layout.clockField < 0 ? 1 : 2);
}

bool WideRowReader::readSplit(const LoggerRecordReader::Record& record, std::int64_t& time,
                              double* values)
{
    m_fields.split(record, m_layout.separator);
    if (!ReadRowTime(m_fields, m_layout, m_order, record.line, time))
        return false;
    for (int field = 0; field < int(m_actions.size()); ++field) {
        const Action& action = m_actions[std::size_t(field)];
        if (action.use == Use::Value && field < m_fields.count())
            readValue(action, m_fields.begin(field), m_fields.end(field), record.line, values);
    }
    return true;
}
