/*
 * Works out how a logger text file is laid out from its first megabyte or HeadLines lines,
 * whichever ends first. LayoutFinder tries each separator until a line's fields read as a date and
 * time, confirms that choice on the lines after it, then looks above it for a header row, with an
 * optional units row between them. The header then decides the layout: a long file has a channel
 * column and a value column, while a wide file has one column per channel, each with its unit and
 * first values. ReadLoggerLayout tries the Sli layout first and then sets the date order. For long
 * files, FindLoggerChannels scans the whole file to list the channels.
 */
#include "logger/uLoggerLayout.h"

#include "logger/uLoggerErrors.h"
#include "logger/uLoggerFields.h"
#include "logger/uLoggerLayoutHead.h"
#include "logger/uLoggerText.h"

#include <QDir>
#include <QHash>
#include <QIODevice>
#include <QRegularExpression>

#include <algorithm>
#include <array>

namespace {

// How many first values of each column are kept to show.
constexpr int ShownValues = 5;

// Tried in this order for each line, so a line that splits well on commas never tries semicolons.
constexpr std::array Separators = {',', ';', '\t'};

// Names of the columns of a long file, compared in lower case.
const QStringList ChannelColumnNames = {"channel", "channel name", "tag", "tag name",
                                        "sensor",  "series",       "name"};
// Matched after fieldNamed drops a known unit bracket, collapses whitespace and lowers the case.
const QStringList ValueColumnNames = {"value", "reading"};
const QStringList UnitColumnNames = {"unit", "units"};
const QStringList QualityColumnNames = {"quality", "quality flag", "flag"};

// How many lines after a line whose time reads are looked at to confirm that the data starts.
constexpr int ConfirmingLines = 3;

struct NameAndUnit
{
    QString name;
    QString unit;    // a known unit in a trailing bracket
    QString bracket; // a trailing bracket's text that is no known unit
};

// "Inlet A (l/s)" is Inlet A in l/s; a bracket that holds no known unit is part of the name.
NameAndUnit splitUnit(const QString& header)
{
    // Parentheses are tried before square brackets.
    const QString text = header.trimmed();
    for (const auto& [open, close] : {std::pair(u'(', u')'), std::pair(u'[', u']')}) {
        if (!text.endsWith(close))
            continue;
        // The last opening bracket is used; at index 0 the whole header is bracketed, leaves no
        // name and is not split.
        const qsizetype opening = text.lastIndexOf(open);
        if (opening <= 0)
            continue;
        // For "Inlet A (l/s)", opening is 8 and size is 13, so mid(9, 3) gives "l/s".
        const QString unit = text.mid(opening + 1, text.size() - opening - 2).trimmed();
        const QString name = text.left(opening).trimmed();
        if (name.isEmpty())
            continue;
        if (LoggerUnitNamed(unit))
            return {name, unit, QString()};
        // An unknown bracket stays part of the name and is kept apart as bracket text.
        return {text, QString(), unit};
    }
    return {text, QString(), QString()};
}

// The header without a trailing bracketed part, whatever it holds.
QString withoutBrackets(const QString& header)
{
    const QString text = header.trimmed();
    if (!text.endsWith(u')') && !text.endsWith(u']'))
        return text;
    // "Inlet A (x)" gives "Inlet A"; a header bracketed from its first character is returned
    // whole.
    const qsizetype opening = text.lastIndexOf(text.endsWith(u')') ? u'(' : u'[');
    return opening > 0 ? text.left(opening).trimmed() : text;
}

// The date order is not known yet when the layout is found, so either order counts.
bool readsAsTimestamp(QByteArrayView field)
{
    std::int64_t time = 0;
    const char* begin = field.data();
    const char* end = begin + field.size();
    return ReadLoggerTimestamp(begin, end, LoggerDateOrder::DayFirst, time) ||
           ReadLoggerTimestamp(begin, end, LoggerDateOrder::MonthFirst, time);
}

bool readsAsDate(QByteArrayView field)
{
    std::int64_t time = 0;
    const char* begin = field.data();
    const char* end = begin + field.size();
    return ReadLoggerDate(begin, end, LoggerDateOrder::DayFirst, time) ||
           ReadLoggerDate(begin, end, LoggerDateOrder::MonthFirst, time);
}

bool readsAsClock(QByteArrayView field)
{
    std::int64_t time = 0;
    return ReadLoggerClock(field.data(), field.data() + field.size(), time);
}

// A missing value also counts, since only Bad is rejected, and a decimal comma is allowed.
bool readsAsNumber(QByteArrayView field)
{
    double value = 0;
    return ReadLoggerValue(field.data(), field.data() + field.size(), true, value) !=
           LoggerValueKind::Bad;
}

// A value rather than a name.
bool readsAsValue(QByteArrayView field)
{
    return readsAsNumber(field) || readsAsTimestamp(field) || readsAsDate(field) ||
           readsAsClock(field);
}

QByteArrayView fieldOf(const LoggerFields& fields, int field)
{
    return field >= 0 && field < fields.count() ? fields.view(field) : QByteArrayView();
}

// time is the timestamp or date field and clock is the time-of-day field, or -1 when the timestamp
// holds both.
struct TimeFields
{
    int time = -1;
    int clock = -1;
    bool found() const { return time >= 0; }
};

// The first field that reads as a date and time, or a date field and a time-of-day field
// (the one after it first). Each field is read once: a line may hold thousands.
TimeFields timeFieldsOf(const LoggerFields& fields)
{
    // A field holding the whole timestamp wins over a date and clock pair.
    for (int i = 0; i < fields.count(); ++i) {
        if (readsAsTimestamp(fields.view(i)))
            return {i, -1};
    }
    // Two are kept so that, when the date field itself reads as a time of day, the other one can
    // be taken.
    std::vector<int> clocks; // the first two fields that read as a time of day
    for (int c = 0; c < fields.count() && clocks.size() < 2; ++c) {
        if (readsAsClock(fields.view(c)))
            clocks.push_back(c);
    }
    if (clocks.empty())
        return {};
    // Only the first date field is tried: a clock right after it wins, and otherwise the first
    // clock that is not the date field. With a single clock, front and back are the same.
    for (int i = 0; i < fields.count(); ++i) {
        if (!readsAsDate(fields.view(i)))
            continue;
        if (readsAsClock(fieldOf(fields, i + 1)))
            return {i, i + 1};
        return {i, clocks.front() != i ? clocks.front() : clocks.back()};
    }
    return {};
}

// Checks a later line at the same fields and in the same form that the candidate data line used.
bool readsAt(const LoggerFields& fields, TimeFields at)
{
    if (at.clock < 0)
        return readsAsTimestamp(fieldOf(fields, at.time));
    return readsAsDate(fieldOf(fields, at.time)) && readsAsClock(fieldOf(fields, at.clock));
}

// The first header whose name, without a known unit and in lower case, is in the list: "Value
// (l/s)" matches "value". Returns -1 when no header matches.
int fieldNamed(const QStringList& names, const QStringList& wanted)
{
    for (int i = 0; i < names.size(); ++i) {
        if (wanted.contains(splitUnit(names[i]).name.simplified().toLower()))
            return i;
    }
    return -1;
}

[[noreturn]] void failLayout(const QString& fileName, qint64 line, const QString& message)
{
    throw LoggerError(LoggerLinePrefix(fileName, line) + message);
}

// The header row is looked for in this much of the file's start.
constexpr qint64 HeadBytes = 1 << 20;
// At most this many lines of the head are kept.
constexpr int HeadLines = 2000;

// Works only on the head read at construction and fills m_layout step by step; find must run
// first, because the helpers read the separator and time fields it sets.
class LayoutFinder
{
public:
    LayoutFinder(const LoggerSource& source) : m_head(ReadLoggerHead(source))
    {
        m_layout.fileName = source.name();
        m_layout.utf8 = m_head.utf8;
    }

    LoggerFileLayout find()
    {
        const int data = findData();
        m_layout.dataLine = data + 1;
        m_layout.dataOffset = m_head.lines[std::size_t(data)].offset;
        // Numbers are assumed to use a decimal comma unless commas separate the fields.
        m_layout.decimalComma = m_layout.separator != ',';
        const int header = findHeader(data);
        if (header < 0) {
            // No header: either the headerless long shape fits or an error is thrown.
            findHeaderlessLong(data);
            return m_layout;
        }
        // The line numbers stored are one-based.
        m_layout.headerLine = header + 1;
        LoggerFields fields;
        splitLine(header, fields);
        for (int i = 0; i < fields.count(); ++i)
            m_names << DecodeLoggerText(fields.view(i).trimmed(), m_head.utf8);
        findKind();
        // A long file's channels come from its rows later, in FindLoggerChannels, not from the
        // header.
        if (m_layout.kind == LoggerLayoutKind::Wide)
            findWideColumns(data);
        return m_layout;
    }

private:
    void splitLine(int line, LoggerFields& fields) const
    {
        const QByteArray& bytes = m_head.lines[std::size_t(line)].bytes;
        // Quote handling is switched on only for lines that contain a quote.
        fields.split(bytes.constData(), bytes.constData() + bytes.size(), bytes.contains('"'),
                     m_layout.separator);
    }

    bool blank(int line) const { return m_head.lines[std::size_t(line)].bytes.trimmed().isEmpty(); }

    // How many of the next few lines read as times at `at`, and how many do not.
    std::pair<int, int> confirmations(int line, TimeFields at) const
    {
        LoggerFields fields;
        int reads = 0;
        int fails = 0;
        for (int next = line + 1;
             next < int(m_head.lines.size()) && reads + fails < ConfirmingLines; ++next) {
            if (blank(next))
                continue;
            splitLine(next, fields);
            (readsAt(fields, at) ? reads : fails) += 1;
        }
        return {reads, fails};
    }

    // The first line whose time reads, with the lines after it reading too; failing that, the
    // first line whose time reads.
    int findData()
    {
        LoggerFields fields;
        int fallback = -1;
        char fallbackSeparator = ',';
        TimeFields fallbackFields;
        for (int line = 0; line < int(m_head.lines.size()); ++line) {
            if (blank(line))
                continue;
            // The separator is set before splitting because splitLine reads it from m_layout.
            for (const char separator : Separators) {
                m_layout.separator = separator;
                splitLine(line, fields);
                // A line of one field cannot hold both a time and readings.
                if (fields.count() < 2)
                    continue;
                const TimeFields at = timeFieldsOf(fields);
                if (!at.found())
                    continue;
                const auto [reads, fails] = confirmations(line, at);
                // Accepted when no line follows in the head, or when at least one follows that
                // reads and they outnumber or equal the failures. Two reads and one fail accept;
                // one read and two fails do not.
                if ((reads == 0 && fails == 0) || (reads >= 1 && reads >= fails)) {
                    m_layout.timeField = at.time;
                    m_layout.clockField = at.clock;
                    return line;
                }
                // Only the first unconfirmed candidate, with its separator, is kept as the
                // fallback.
                if (fallback < 0) {
                    fallback = line;
                    fallbackSeparator = separator;
                    fallbackFields = at;
                }
            }
        }
        if (fallback < 0)
            throw LoggerError(QStringLiteral("%1: no header row found: no line holds a date and "
                                             "time (such as 2024-03-01 00:00) in a column")
                                  .arg(QDir::toNativeSeparators(m_layout.fileName)));
        // The loop leaves the last separator it tried in m_layout, so the fallback's separator is
        // restored.
        m_layout.separator = fallbackSeparator;
        m_layout.timeField = fallbackFields.time;
        m_layout.clockField = fallbackFields.clock;
        return fallback;
    }

    int previousLine(int line) const
    {
        // Returns the nearest line above that is not blank, or -1 when there is none.
        for (--line; line >= 0 && blank(line); --line) {
        }
        return line;
    }

    // Two fields or more, at least one of them a name rather than a value.
    bool namesColumns(int line) const
    {
        LoggerFields fields;
        splitLine(line, fields);
        if (fields.count() < 2)
            return false;
        for (int i = 0; i < fields.count(); ++i) {
            const QByteArrayView field = fields.view(i).trimmed();
            // A row made only of numbers, times, missing values and empty fields is not a header.
            if (!field.isEmpty() && !readsAsValue(field))
                return true;
        }
        return false;
    }

    // A row of units: blank at the time columns, a known unit in another column.
    bool isUnitsRow(int line)
    {
        LoggerFields fields;
        splitLine(line, fields);
        // With no clock column, fieldOf returns an empty view, so only the time column must be
        // blank.
        if (!fieldOf(fields, m_layout.timeField).trimmed().isEmpty() ||
            !fieldOf(fields, m_layout.clockField).trimmed().isEmpty())
            return false;
        bool unit = false;
        for (int i = 0; i < fields.count(); ++i) {
            const QByteArrayView field = fields.view(i).trimmed();
            if (!field.isEmpty() && readsAsValue(field))
                return false;
            unit = unit || LoggerUnitNamed(DecodeLoggerText(field, m_head.utf8));
        }
        if (!unit)
            return false;
        // Kept by field index so that findWideColumns can take a column's unit from the same
        // position.
        for (int i = 0; i < fields.count(); ++i)
            m_units << DecodeLoggerText(fields.view(i).trimmed(), m_head.utf8);
        return true;
    }

    // The header row above the data, -1 when there is none.
    int findHeader(int data)
    {
        const int above = previousLine(data);
        if (above < 0 || !namesColumns(above))
            return -1;
        const int header = previousLine(above);
        // isUnitsRow runs last, so m_units is filled only when a header also sits above the units
        // row.
        if (header >= 0 && namesColumns(header) && isUnitsRow(above)) {
            m_layout.unitsRow = true;
            return header;
        }
        return above;
    }

    // date,time,label,value,unit[,quality], as data loggers export readings without a header.
    void findHeaderlessLong(int data)
    {
        LoggerFields fields;
        splitLine(data, fields);
        // The shape is: the time in field 0, the clock in field 1, five or six fields, a label in
        // field 2, a number or missing value in field 3 and a non-number in field 4.
        const bool shape = m_layout.timeField == 0 && m_layout.clockField == 1 &&
                           (fields.count() == 5 || fields.count() == 6) &&
                           !fields.view(2).trimmed().isEmpty() && !readsAsValue(fields.view(2)) &&
                           readsAsNumber(fields.view(3)) && !readsAsNumber(fields.view(4));
        if (!shape)
            failLayout(m_layout.fileName, data + 1,
                       QStringLiteral("no header row names the columns of the readings"));
        m_layout.kind = LoggerLayoutKind::Long;
        m_layout.channelField = 2;
        m_layout.valueField = 3;
        m_layout.unitField = 4;
        m_layout.qualityField = fields.count() == 6 ? 5 : -1;
    }

    void findKind()
    {
        // A column is usable when it exists and is neither time column.
        const auto usable = [this](int field) {
            return field >= 0 && field != m_layout.timeField && field != m_layout.clockField;
        };
        m_layout.channelField = fieldNamed(m_names, ChannelColumnNames);
        m_layout.valueField = fieldNamed(m_names, ValueColumnNames);
        // Both columns are needed and must differ; otherwise the file stays wide and both are
        // reset.
        if (!usable(m_layout.channelField) || !usable(m_layout.valueField) ||
            m_layout.channelField == m_layout.valueField) {
            m_layout.channelField = m_layout.valueField = -1;
            return;
        }
        m_layout.kind = LoggerLayoutKind::Long;
        m_layout.unitField = fieldNamed(m_names, UnitColumnNames);
        m_layout.qualityField = fieldNamed(m_names, QualityColumnNames);
        // A unit in the value header's bracket, such as "Value (l/s)", is the default for channels
        // whose rows give no unit.
        m_layout.valueUnitText = splitUnit(m_names[m_layout.valueField]).unit;
    }

    void findWideColumns(int data)
    {
        for (int i = 0; i < m_names.size(); ++i) {
            // Every named column except the time columns becomes a channel column.
            if (i == m_layout.timeField || i == m_layout.clockField || m_names[i].isEmpty())
                continue;
            LoggerColumn column;
            column.header = m_names[i];
            const NameAndUnit split = splitUnit(column.header);
            column.name = split.name;
            column.unitText = split.unit;
            column.bracket = split.bracket;
            // The units row is used only when the header's bracket holds no known unit.
            if (column.unitText.isEmpty() && i < m_units.size())
                column.unitText = m_units[i];
            column.unit = LoggerUnitNamed(column.unitText);
            column.field = i;
            m_layout.columns.push_back(column);
        }
        LoggerFields fields;
        int shown = 0;
        // Samples the first ShownValues non-blank lines from the data line on; a row too short for
        // a column gives empty text.
        for (int line = data; line < int(m_head.lines.size()) && shown < ShownValues; ++line) {
            splitLine(line, fields);
            if (fields.blank())
                continue;
            ++shown;
            for (LoggerColumn& column : m_layout.columns)
                column.firstValues
                    << ShownLoggerText(fieldOf(fields, column.field).trimmed(), m_head.utf8);
        }
    }

    LoggerHead m_head;
    LoggerFileLayout m_layout;
    QStringList m_names;
    QStringList m_units;
};

} // namespace

LoggerHead ReadLoggerHead(const LoggerSource& source)
{
    const auto device = source.open();
    // Reads at most HeadBytes bytes.
    const QByteArray bytes = device->read(std::min(HeadBytes, source.size()));
    LoggerHead head;
    head.size = bytes.size();
    qsizetype start = 0;
    // A UTF-8 byte order mark sets utf8 and is skipped, but the offsets still count its bytes, so
    // they stay true positions in the file.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        head.utf8 = true;
        start = 3;
    }
    while (start < bytes.size() && int(head.lines.size()) < HeadLines) {
        qsizetype end = bytes.indexOf('\n', start);
        // A last line without a newline is kept only when the file ended within the head; when the
        // head is full, it is dropped as cut short.
        if (end < 0) {
            if (bytes.size() == HeadBytes)
                break; // a line cut short by the end of the head
            end = bytes.size();
        }
        qsizetype stop = end;
        // Drops the carriage return of CRLF line ends.
        if (stop > start && bytes[stop - 1] == '\r')
            --stop;
        head.lines.push_back({start, bytes.sliced(start, stop - start)});
        start = end + 1;
    }
    return head;
}

QString LoggerTimeErrorText(const QString& text, LoggerDateOrder order)
{
    // A date such as 02/29/2024 is most likely month first.
    static const QRegularExpression numericDate(QStringLiteral("^\\d{1,2}[/.]\\d{1,2}[/.]\\d{4}"));
    QString message = QStringLiteral("'%1' is not a time").arg(ShownText(text));
    // Adds which date order was used when the text starts like a day-month or month-day date with
    // a four-digit year.
    if (numericDate.match(text).hasMatch())
        message += order == LoggerDateOrder::DayFirst
                       ? QStringLiteral(" (dates are read day first)")
                       : QStringLiteral(" (dates are read month first)");
    return message;
}

QString LoggerLinePrefix(const QString& fileName, qint64 line)
{
    const QString file = QDir::toNativeSeparators(fileName);
    // A line of zero or less gives a prefix with the file alone.
    return line > 0 ? QStringLiteral("%1: line %2: ").arg(file).arg(line)
                    : file + QStringLiteral(": ");
}

LoggerFileLayout ReadLoggerLayout(const LoggerSource& source, std::optional<LoggerDateOrder> order)
{
    LoggerFileLayout layout;
    // The Sli layout is tried first; only when it does not apply is the head searched.
    if (!ReadSliLayout(source, layout))
        layout = LayoutFinder(source).find();
    // An Sli layout gets no date order here.
    if (layout.kind == LoggerLayoutKind::Sli)
        return layout;
    if (order)
        layout.dateOrder = *order;
    else
        FindLoggerDateOrder(source, layout);
    return layout;
}

// Reads every row from the data offset. Each distinct trimmed channel text becomes a column, in
// the order it first appears; known maps that text to the column's index.
void FindLoggerChannels(const LoggerSource& source, LoggerFileLayout& layout,
                        const LoggerProgress& progress)
{
    layout.columns.clear();
    const auto device = source.open();
    const qint64 size = source.size();
    LoggerRecordReader reader(*device, source.name(), layout.separator, layout.dataOffset,
                              layout.dataLine);
    LoggerFields fields;
    QHash<QByteArray, std::size_t> known;
    LoggerRecordReader::Record record;
    qint64 reported = 0;
    while (reader.next(record)) {
        // Progress is reported about every LoggerProgressStep bytes rather than on each row.
        if (record.offset - reported >= LoggerProgressStep) {
            reported = record.offset;
            CheckLoggerProgress(progress, reported, size);
        }
        fields.split(record, layout.separator);
        // Blank rows and rows too short to hold the channel field are skipped.
        if (layout.channelField >= fields.count() || fields.blank())
            continue;
        const QByteArray key = fields.view(layout.channelField).trimmed().toByteArray();
        auto found = known.find(key);
        if (found == known.end()) {
            LoggerColumn column;
            column.name = column.header = DecodeLoggerText(key, layout.utf8);
            found = known.insert(key, layout.columns.size());
            layout.columns.push_back(column);
        }
        LoggerColumn& column = layout.columns[*found];
        if (column.firstValues.size() < ShownValues && layout.valueField < fields.count())
            column.firstValues << ShownLoggerText(fields.view(layout.valueField).trimmed(),
                                                  layout.utf8);
        // The first non-empty unit field seen for a channel is kept.
        if (column.unitText.isEmpty() && layout.unitField >= 0 && layout.unitField < fields.count())
            column.unitText =
                DecodeLoggerText(fields.view(layout.unitField).trimmed(), layout.utf8);
    }
    for (LoggerColumn& column : layout.columns) {
        // Falls back to the unit in the value column's header.
        if (column.unitText.isEmpty())
            column.unitText = layout.valueUnitText;
        column.unit = LoggerUnitNamed(column.unitText);
    }
    CheckLoggerProgress(progress, size, size);
}

LoggerFileLayout InspectLoggerFile(const LoggerSource& source, std::optional<LoggerDateOrder> order,
                                   const LoggerProgress& progress)
{
    LoggerFileLayout layout = ReadLoggerLayout(source, order);
    // Only long files need the full scan; a wide file's channels come from its header.
    if (layout.kind == LoggerLayoutKind::Long)
        FindLoggerChannels(source, layout, progress);
    return layout;
}

bool LoggerColumnNamed(const LoggerColumn& column, QStringView wanted)
{
    // Compared without regard to case against the name, the full header and the header without its
    // trailing bracket, then the aliases. A header "Inlet A (x)" matches "inlet a".
    const QStringView name = wanted.trimmed();
    if (name.compare(column.name, Qt::CaseInsensitive) == 0 ||
        name.compare(column.header, Qt::CaseInsensitive) == 0 ||
        name.compare(withoutBrackets(column.header), Qt::CaseInsensitive) == 0)
        return true;
    return std::any_of(column.aliases.begin(), column.aliases.end(), [&](const QString& alias) {
        return name.compare(alias, Qt::CaseInsensitive) == 0;
    });
}
