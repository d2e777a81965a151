// The rows of logger files: their times and values, and the texts that name them.

#include "logger/uLoggerErrors.h"
#include "logger/uLoggerImportParts.h"
#include "logger/uLoggerText.h"

#include <QDir>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Division rounded toward negative infinity, whereas C++ division truncates toward zero. For a =
// -1 and any positive b, q is 0, the remainder is nonzero and the signs differ, so the result is
// -1 rather than 0.
std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// A negative index, such as -1 for an absent clock column, or an index past the end of a short row
// gives an empty view instead of reading out of bounds.
QByteArrayView fieldOf(const LoggerFields& fields, int field)
{
    return field >= 0 && field < fields.count() ? fields.view(field) : QByteArrayView();
}

} // namespace

// Splits the time into a day and the milliseconds into that day; floorDiv makes a time of -1 fall
// on day -1 at the last millisecond rather than on day 0.
QString LoggerTimeText(std::int64_t time)
{
    const std::int64_t day = floorDiv(time, MillisecondsPerDay);
    const std::int64_t ofDay = time - day * MillisecondsPerDay;
    const QTime clock = QTime::fromMSecsSinceStartOfDay(int(ofDay));
    // The shortest exact form: whole minutes drop the seconds, and whole seconds drop the
    // milliseconds.
    const QString format = ofDay % MillisecondsPerMinute == 0 ? QStringLiteral("HH:mm")
                           : ofDay % 1000 == 0                ? QStringLiteral("HH:mm:ss")
                                                              : QStringLiteral("HH:mm:ss.zzz");
    return LoggerDay(day).toString(Qt::ISODate) + u' ' + clock.toString(format);
}

// Uses the largest unit that divides exactly: 3000 gives "3 s" and 1500 gives "1500 ms". Zero
// divides by anything, so 0 gives "0 min".
QString LoggerDurationText(std::int64_t milliseconds)
{
    if (milliseconds % MillisecondsPerMinute == 0)
        return QStringLiteral("%1 min").arg(milliseconds / MillisecondsPerMinute);
    if (milliseconds % 1000 == 0)
        return QStringLiteral("%1 s").arg(milliseconds / 1000);
    return QStringLiteral("%1 ms").arg(milliseconds);
}

// Always throws; the message gives the file and line, the trimmed field text and the channel's
// name.
void FailBadValue(const LoggerFileLayout& layout, qint64 line, QByteArrayView text,
                  const QString& channel)
{
    throw LoggerError(LoggerLinePrefix(layout.fileName, line) +
                      QStringLiteral("'%1' in column '%2' is not a number")
                          .arg(ShownLoggerText(text.trimmed(), layout.utf8), ShownText(channel)));
}

// Returns true with clock and offset filled in, and false only for a blank row; any other row
// whose time does not read throws. With a separate clock column, the date and the time of day are
// read apart and added.
bool ReadRowTime(const LoggerFields& fields, const LoggerFileLayout& layout, qint64 line,
                 std::int64_t& clock, std::int32_t& offset)
{
    const QByteArrayView text = fieldOf(fields, layout.timeField);
    const LoggerDateOrder order = layout.dateOrder;
    if (layout.clockField < 0) {
        if (ReadLoggerTimestamp(text.data(), text.data() + text.size(), order, clock, offset))
            return true;
    } else {
        const QByteArrayView clockText = fieldOf(fields, layout.clockField);
        std::int64_t ofDay = 0;
        if (ReadLoggerDate(text.data(), text.data() + text.size(), order, clock) &&
            ReadLoggerClock(clockText.data(), clockText.data() + clockText.size(), ofDay, offset)) {
            // The date gives the start of the day; the time of day is added to it.
            clock += ofDay;
            return true;
        }
    }
    // Blankness is checked only after the time fails, so a row with a readable time is never
    // skipped here.
    if (fields.blank())
        return false;
    QString shown = ShownLoggerText(text.trimmed(), layout.utf8);
    // With a clock column, the error shows the date and clock texts together, as the row spells
    // them.
    if (layout.clockField >= 0)
        shown += u' ' + ShownLoggerText(fieldOf(fields, layout.clockField).trimmed(), layout.utf8);
    throw LoggerError(LoggerLinePrefix(layout.fileName, line) +
                      LoggerTimeErrorText(shown.trimmed(), order));
}

// Builds m_actions, indexed by field number, which tells the fast path what each field is for. The
// vector ends at the last field that is needed, so later fields are never parsed; fields in
// between keep a default-constructed Action.
WideRowReader::WideRowReader(const ImportPlan& plan, int source)
    : m_plan(plan), m_layout(plan.layouts[std::size_t(source)]), m_times(m_layout.dateOrder)
{
    // A negative field, such as an absent clock column, is ignored; a later call for the same
    // field replaces the earlier action.
    const auto use = [this](int field, Action action) {
        if (field < 0)
            return;
        if (field >= int(m_actions.size()))
            m_actions.resize(std::size_t(field) + 1);
        m_actions[std::size_t(field)] = action;
    };
    // Without a clock column, the time field holds a whole timestamp; with one, it holds only the
    // date.
    use(m_layout.timeField, {m_layout.clockField < 0 ? Use::Time : Use::Date, 0, 1});
    if (m_layout.clockField >= 0)
        use(m_layout.clockField, {Use::Clock, 0, 1});
    for (int i = 0; i < int(plan.channels.size()); ++i) {
        const PlannedChannel& channel = plan.channels[std::size_t(i)];
        // valueIndex is the channel's position in plan.channels, and the factor converts the
        // reading to the unit's base.
        if (channel.source == source)
            use(channel.field, {Use::Value, i, channel.unit->toBase});
    }
}

bool WideRowReader::read(const LoggerRecordReader::Record& record, std::int64_t& clock,
                         std::int32_t& offset, double* values)
{
    // Every value starts as NaN, so a channel whose field is missing or empty stays NaN.
    std::fill_n(values, m_plan.valuesPerTime, std::numeric_limits<double>::quiet_NaN());
    // Rows with no quotes try the fast path first; when it returns false, readSplit reads the row
    // again and either reads it, reports it blank or throws with the proper message.
    if (!record.quoted && readFast(record, clock, offset, values))
        return true;
    return readSplit(record, clock, offset, values);
}

// Scales a number by the channel's factor, leaves a missing value as NaN, and throws on text that
// is not a number.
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

// Walks the record once, field by field and in step with m_actions, without splitting it. It
// returns false, instead of throwing, whenever a time field fails, so that readSplit can produce
// the error.
bool WideRowReader::readFast(const LoggerRecordReader::Record& record, std::int64_t& clock,
                             std::int32_t& offset, double* values)
{
    const char separator = m_layout.separator;
    const char* p = record.begin;
    const char* const end = record.end;
    std::int64_t ofDay = 0;
    int times = 0;
    // The offset is reset before any field can set it.
    offset = NoOffset;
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
            if (!m_times.timestampField(p, end, separator, clock, offset, fieldEnd))
                return false;
            ++times;
        } else {
            // Date, clock and unused fields end at the next separator; quoted records never reach
            // this path.
            while (fieldEnd < end && *fieldEnd != separator)
                ++fieldEnd;
            const bool read = action.use == Use::Skip ? true
                              : action.use == Use::Date
                                  ? m_times.date(p, fieldEnd, clock)
                                  : ReadLoggerClock(p, fieldEnd, ofDay, offset);
            if (!read)
                return false;
            times += action.use == Use::Skip ? 0 : 1;
        }
        // A row shorter than m_actions stops here; the values after it stay NaN, and a time field
        // that was never reached leaves times short.
        if (fieldEnd == end)
            break; // the fields after are missing
        p = fieldEnd + 1;
    }
    // The time of day is added only after the loop, because a clock column that came before the
    // date column would otherwise be overwritten when the date is read.
    clock += ofDay;
    // True only when every time field was read: one for a timestamp, two for a date and a clock.
    return times == (m_layout.clockField < 0 ? 1 : 2);
}

bool WideRowReader::readSplit(const LoggerRecordReader::Record& record, std::int64_t& clock,
                              std::int32_t& offset, double* values)
{
    // Splitting handles quoted fields, which the fast path does not.
    m_fields.split(record, m_layout.separator);
    if (!ReadRowTime(m_fields, m_layout, record.line, clock, offset))
        return false;
    for (int field = 0; field < int(m_actions.size()); ++field) {
        const Action& action = m_actions[std::size_t(field)];
        // Value fields beyond the row's field count are skipped and stay NaN.
        if (action.use == Use::Value && field < m_fields.count())
            readValue(action, m_fields.begin(field), m_fields.end(field), record.line, values);
    }
    return true;
}

// Holds up to Rows rows before handing them on. Clocks, offsets and lines are kept one per row,
// and values are kept row after row, m_channels.size() of them per row.
BatchBuilder::BatchBuilder(int source, std::vector<int> channels, LoggerReadingSink& sink)
    : m_source(source), m_channels(std::move(channels)), m_sink(sink)
{
    m_clocks.reserve(Rows);
    m_offsets.reserve(Rows);
    m_lines.reserve(Rows);
    m_values.reserve(Rows * m_channels.size());
}

double* BatchBuilder::row(std::int64_t clock, std::int32_t offset, qint64 line)
{
    // A full buffer is flushed first, so a batch never holds more than Rows rows.
    if (m_clocks.size() == Rows)
        flush();
    m_clocks.push_back(clock);
    m_offsets.push_back(offset);
    m_lines.push_back(line);
    // The new row's values start as NaN; the returned pointer is meant to be filled before the
    // next call, since a flush clears the buffer.
    m_values.resize(m_values.size() + m_channels.size(), std::numeric_limits<double>::quiet_NaN());
    return m_values.data() + m_values.size() - m_channels.size();
}

void BatchBuilder::flush()
{
    // An empty builder sends nothing, so flushing twice sends no empty batch.
    if (m_clocks.empty())
        return;
    LoggerReadingBatch batch;
    batch.source = m_source;
    batch.channels = m_channels;
    batch.clocks = m_clocks;
    batch.offsets = m_offsets;
    batch.values = m_values;
    batch.lines = m_lines;
    m_sink.Take(batch);
    m_clocks.clear();
    m_offsets.clear();
    m_values.clear();
    m_lines.clear();
}

// Counts rising and falling steps between neighbouring readings. It returns -1 only when falling
// steps outnumber rising ones; equal times count as neither, and ties or fewer than two readings
// give 1. For times 5, 4, 3, 6 there are two falling steps and one rising step, so the result is
// -1.
int ReadingDirection(const ReadingStore& readings)
{
    std::int64_t forward = 0;
    std::int64_t back = 0;
    for (std::size_t i = 1; i < readings.size(); ++i) {
        const std::int64_t step = readings[i].time - readings[i - 1].time;
        forward += step > 0 ? 1 : 0;
        back += step < 0 ? 1 : 0;
    }
    return back > forward ? -1 : 1;
}
