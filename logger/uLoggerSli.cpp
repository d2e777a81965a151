// The Standard Logger Interface file, the comma-separated exchange format of UK water
// utilities' logger and modelling software:
//
//   "text","Site: Zone 4 inlet"             a comment
//   "ch",1,"flow","l/s"                      channel 1 (the first value of a record), its kind
//   "ch",2,"pressure","m"                    and unit
//   "time",01/03/24,00:00,15.0,"min",2880    start date (dd/mm/yy), start time, interval and its
//   12.40,47.10                              unit (hour, min, sec), number of records
//   12.15,47.22                              record k is at start + k x interval
//
// A channel is named ch1, ch2, ... and, where its kind is unique in the file, by its kind too.

#include "logger/uLoggerErrors.h"
#include "logger/uLoggerImportParts.h"
#include "logger/uLoggerLayoutHead.h"
#include "logger/uLoggerText.h"

#include <QDir>
#include <QIODevice>

#include <cmath>
#include <limits>

namespace {

// The number of data rows whose texts are kept in each column's firstValues as a preview.
constexpr int ShownValues = 5;

// Only a line that starts with a quote can be a keyword line. For such a line, `fields` is filled
// and the first field is returned trimmed and lowercased, so `"Time",...` gives "time". A line of
// numbers such as 12.40,47.10 gives an empty keyword and leaves `fields` untouched.
QString keywordOf(QByteArrayView line, std::vector<QByteArray>& fields)
{
    const QByteArrayView text = line.trimmed();
    if (!text.startsWith('"'))
        return QString();
    SplitLoggerFields(text, ',', fields);
    return fields.empty() ? QString() : QString::fromLatin1(fields.front()).trimmed().toLower();
}

bool isKeyword(const QString& keyword)
{
    // Only these three keywords mark a file as SLI when the first non-blank line is checked; the
    // reader skips other quoted keyword lines.
    return keyword == u"text" || keyword == u"ch" || keyword == u"time";
}

[[noreturn]] void fail(const QString& fileName, qint64 line, const QString& message)
{
    throw LoggerError(LoggerLinePrefix(fileName, line) + message);
}

// The whole trimmed field must be consumed, so "12x" fails even though it starts with a number.
// From the calls below, `least` and `most` bound the number of digits read.
bool readWhole(const QByteArray& text, int least, int most, int& value)
{
    const char* p = text.constData();
    const char* end = p + text.size();
    TrimLoggerField(p, end);
    return loggerparse::readNumber(p, end, least, most, value) && p == end;
}

// dd/mm/yy (or dd/mm/yyyy): a two-digit year yy is 20yy below 70, else 19yy.
bool readSliDate(const QByteArray& text, std::int64_t& days)
{
    const QList<QByteArray> parts = text.trimmed().split('/');
    int day = 0;
    int month = 0;
    int year = 0;
    // A three-digit year is rejected, so "01/03/24" gives 2024, "5/11/99" gives 1999 and
    // "01/03/2024" stays 2024. A false result from civilDays fails the date too.
    if (parts.size() != 3 || !readWhole(parts[0], 1, 2, day) || !readWhole(parts[1], 1, 2, month) ||
        !readWhole(parts[2], 2, 4, year) || parts[2].trimmed().size() == 3)
        return false;
    if (parts[2].trimmed().size() == 2)
        year += year < 70 ? 2000 : 1900;
    return loggerparse::civilDays(year, month, day, days);
}

// Returns milliseconds per unit, and 0 for any unit not listed, which readTimeLine treats as an
// error.
std::int64_t intervalUnit(const QByteArray& text)
{
    const QByteArray unit = text.trimmed().toLower();
    if (unit == "hour" || unit == "hours" || unit == "hr" || unit == "h")
        return MillisecondsPerHour;
    if (unit == "min" || unit == "mins" || unit == "minute" || unit == "minutes")
        return MillisecondsPerMinute;
    if (unit == "sec" || unit == "secs" || unit == "second" || unit == "seconds" || unit == "s")
        return 1000;
    return 0;
}

// A line of 0 means no "time" line has been read yet, and checkCount skips its check in that case.
struct TimeLine
{
    std::int64_t start = 0; // clock time, ms
    std::int64_t interval = 0;
    qint64 count = 0;
    qint64 line = 0;
};

// Fields 1 to 5 are the date, start time, interval, its unit and the record count; a field the
// line lacks reads as empty and so fails.
TimeLine readTimeLine(const std::vector<QByteArray>& fields, const QString& fileName, qint64 line)
{
    TimeLine time;
    time.line = line;
    std::int64_t days = 0;
    std::int64_t clock = 0;
    double interval = 0;
    int count = 0;
    const auto field = [&](std::size_t i) { return i < fields.size() ? fields[i] : QByteArray(); };
    const QByteArray clockText = field(2).trimmed();
    const QByteArray intervalText = field(3).trimmed();
    const std::int64_t unit = intervalUnit(field(4));
    if (!readSliDate(field(1), days) ||
        !ReadLoggerClock(clockText.constData(), clockText.constData() + clockText.size(), clock) ||
        ReadLoggerValue(intervalText.constData(), intervalText.constData() + intervalText.size(),
                        false, interval) != LoggerValueKind::Number ||
        unit == 0 || !readWhole(field(5), 1, 9, count))
        fail(fileName, line,
             QStringLiteral("the \"time\" line needs a start date (dd/mm/yy), a start time, an "
                            "interval, its unit (hour, min or sec) and the number of records"));
    time.start = days * MillisecondsPerDay + clock;
    // The interval is converted to milliseconds and rounded; for example, 15.0 "min" gives 900000
    // ms.
    time.interval = std::llround(interval * double(unit));
    time.count = count;
    // The raw interval must be above 0, which also rejects NaN, and the rounded one must lie
    // between 1 ms and a day. For example, 0.0001 sec rounds to 0 ms and fails.
    if (!(interval > 0) || time.interval < 1 || time.interval > MillisecondsPerDay)
        fail(fileName, line,
             QStringLiteral("the interval of the \"time\" line must be more than 0 "
                            "and at most a day"));
    return time;
}

void checkCount(const TimeLine& time, qint64 records, const QString& fileName)
{
    // Compares only the records counted since the last "time" line, so each block of a file is
    // checked on its own.
    if (time.line > 0 && records != time.count)
        fail(fileName, time.line,
             QStringLiteral("the \"time\" line gives %1 records, but %2 follow it")
                 .arg(time.count)
                 .arg(records));
}

} // namespace

// Returns false, meaning the file is not SLI, when the first non-blank line of the head holds no
// known keyword. Past that point, a malformed "ch" line, or a head with no "time" line, throws
// instead. Channel kinds become aliases only after every "ch" line has been seen.
bool ReadSliLayout(const LoggerSource& source, LoggerFileLayout& layout)
{
    const LoggerHead head = ReadLoggerHead(source);
    std::vector<QByteArray> fields;
    std::size_t line = 0;
    while (line < head.lines.size() && head.lines[line].bytes.trimmed().isEmpty())
        ++line;
    if (line == head.lines.size() || !isKeyword(keywordOf(head.lines[line].bytes, fields)))
        return false;
    layout.fileName = source.name();
    layout.kind = LoggerLayoutKind::Sli;
    layout.utf8 = head.utf8;
    QStringList kinds;
    for (; line < head.lines.size(); ++line) {
        const QString keyword = keywordOf(head.lines[line].bytes, fields);
        if (keyword == u"time")
            break;
        if (keyword != u"ch")
            continue;
        int number = 0;
        // A channel number has one to four digits and must be at least 1. Its field is number - 1,
        // so channel 1 is the first value of each record.
        if (fields.size() < 2 || !readWhole(fields[1], 1, 4, number) || number < 1)
            fail(source.name(), qint64(line) + 1,
                 QStringLiteral("a \"ch\" line needs the channel's number, from 1"));
        LoggerColumn column;
        column.name = QStringLiteral("ch%1").arg(number);
        const QString kind =
            fields.size() > 2 ? DecodeLoggerText(fields[2], head.utf8).trimmed() : QString();
        // A channel with kind "flow" is shown as "ch1 (flow)"; with no kind, just as "ch1".
        column.header =
            kind.isEmpty() ? column.name : QStringLiteral("%1 (%2)").arg(column.name, kind);
        // The kind is added even when empty, so that aliases.front() below always exists; empty
        // and repeated kinds are cleared after all channels are known.
        column.aliases << kind;
        kinds << kind.toLower();
        column.unitText =
            fields.size() > 3 ? DecodeLoggerText(fields[3], head.utf8).trimmed() : QString();
        column.unit = LoggerUnitNamed(column.unitText);
        column.field = number - 1;
        layout.columns.push_back(column);
    }
    if (line == head.lines.size())
        fail(source.name(), 0,
             QStringLiteral("a Standard Logger Interface file needs a \"time\" line before its "
                            "records"));
    for (LoggerColumn& column : layout.columns) {
        // If two channels are both "flow", both lose the alias and can be named only ch1 and ch2.
        if (column.aliases.front().isEmpty() || kinds.count(column.aliases.front().toLower()) > 1)
            column.aliases.clear();
    }
    // Reading starts at the "time" line itself, not after it, so ReadSliSource meets that line
    // first and learns the start and interval before any record.
    layout.dataOffset = head.lines[line].offset;
    layout.dataLine = qint64(line) + 1;
    int shown = 0;
    // Up to ShownValues data rows are previewed, skipping blank and keyword lines; a row too short
    // for a column shows an empty text for it.
    for (++line; line < head.lines.size() && shown < ShownValues; ++line) {
        const QByteArray& bytes = head.lines[line].bytes;
        if (bytes.trimmed().isEmpty() || !keywordOf(bytes, fields).isEmpty())
            continue;
        SplitLoggerFields(bytes, ',', fields);
        for (LoggerColumn& column : layout.columns)
            column.firstValues << (std::size_t(column.field) < fields.size()
                                       ? ShownLoggerText(fields[std::size_t(column.field)],
                                                         head.utf8)
                                       : QString());
        ++shown;
    }
    return true;
}

// Reads the records of an SLI file in blocks. Each "time" line starts a block, and record k of a
// block is timed at start + k × interval. Each block's record count is checked against its "time"
// line before the next block begins, and once more at the end of the file.
void ReadSliSource(const ImportPlan& plan, const LoggerSource& file, int source,
                   LoggerReadingSink& sink, const LoggerProgress& progress, qint64 done,
                   qint64 total)
{
    const LoggerFileLayout& layout = plan.layouts[std::size_t(source)];
    std::vector<int> channels;
    for (int i = 0; i < int(plan.channels.size()); ++i) {
        if (plan.channels[std::size_t(i)].source == source)
            channels.push_back(i);
    }
    BatchBuilder batches(source, channels, sink);
    const auto device = file.open();
    // The separator is always a comma here, whatever the layout holds.
    LoggerRecordReader reader(*device, file.name(), ',', layout.dataOffset, layout.dataLine);
    LoggerRecordReader::Record record;
    LoggerFields fields;
    std::vector<QByteArray> keywordFields;
    TimeLine time;
    qint64 records = 0;
    qint64 reported = 0;
    while (reader.next(record)) {
        if (record.offset - reported >= LoggerProgressStep) {
            reported = record.offset;
            CheckLoggerProgress(progress, done + reported, total);
        }
        const QByteArrayView line(record.begin, record.end);
        if (line.trimmed().isEmpty())
            continue;
        const QString keyword = keywordOf(line, keywordFields);
        if (keyword == u"time") {
            checkCount(time, records, layout.fileName);
            time = readTimeLine(keywordFields, layout.fileName, record.line);
            records = 0;
            continue;
        }
        if (!keyword.isEmpty())
            continue; // "text", "ch" and any other keyword line hold no readings
        fields.split(record, ',');
        const std::int64_t clock = time.start + records * time.interval;
        // The first record of a block carries NoOffset, and every later one FollowsPrevious, since
        // its time is derived from the one before.
        double* row = batches.row(clock, records == 0 ? NoOffset : FollowsPrevious, record.line);
        for (std::size_t i = 0; i < channels.size(); ++i) {
            const PlannedChannel& channel = plan.channels[std::size_t(channels[i])];
            const QByteArrayView text =
                channel.field < fields.count() ? fields.view(channel.field) : QByteArrayView();
            double value = 0;
            switch (ReadLoggerValue(text.data(), text.data() + text.size(), false, value)) {
            case LoggerValueKind::Number:
                row[i] = value * channel.unit->toBase;
                break;
            // A missing value writes nothing into row[i].
            case LoggerValueKind::Missing:
                break;
            case LoggerValueKind::Bad:
                FailBadValue(layout, record.line, text, channel.name);
            }
        }
        ++records;
    }
    // This checks the last block, which no following "time" line has checked; the final flush then
    // hands any partly filled batch to the sink.
    checkCount(time, records, layout.fileName);
    batches.flush();
}
