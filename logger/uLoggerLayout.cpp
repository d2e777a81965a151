#include "logger/uLoggerLayout.h"

#include "logger/uLoggerErrors.h"
#include "logger/uLoggerFields.h"
#include "logger/uLoggerText.h"

#include <QDir>
#include <QHash>
#include <QIODevice>
#include <QRegularExpression>

#include <algorithm>
#include <array>

namespace {

// The header row is looked for in this much of the file's start.
constexpr qint64 HeadBytes = 1 << 20;
constexpr int HeadLines = 2000;
constexpr int ShownValues = 5;

constexpr std::array Separators = {',', ';', '\t'};

// Names of the columns of a long file, compared in lower case.
const QStringList ChannelColumnNames = {"channel", "channel name", "tag", "tag name",
                                        "sensor",  "series",       "name"};
const QStringList ValueColumnNames = {"value", "reading"};
const QStringList UnitColumnNames = {"unit", "units"};

struct HeadLine
{
    qint64 offset = 0;
    QByteArray bytes; // without the line break
};

struct Head
{
    std::vector<HeadLine> lines;
    qint64 size = 0; // bytes read
    bool utf8 = false;
};

// The first lines of the file, its byte order mark left out of the first.
Head readHead(const LoggerSource& source)
{
    const auto device = source.open();
    const QByteArray bytes = device->read(std::min(HeadBytes, source.size()));
    Head head;
    head.size = bytes.size();
    qsizetype start = 0;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        head.utf8 = true;
        start = 3;
    }
    while (start < bytes.size() && int(head.lines.size()) < HeadLines) {
        qsizetype end = bytes.indexOf('\n', start);
        const bool complete = end >= 0;
        if (!complete) {
            if (bytes.size() == HeadBytes)
                break; // a line cut short by the end of the head
            end = bytes.size();
        }
        qsizetype stop = end;
        if (stop > start && bytes[stop - 1] == '\r')
            --stop;
        head.lines.push_back({start, bytes.sliced(start, stop - start)});
        start = end + 1;
    }
    return head;
}

struct NameAndUnit
{
    QString name;
    QString unit;
};

// "Inlet A (l/s)" is Inlet A in l/s; a bracket that holds no known unit is part of the name.
NameAndUnit splitUnit(const QString& header)
{
    const QString text = header.trimmed();
    for (const auto& [open, close] : {std::pair(u'(', u')'), std::pair(u'[', u']')}) {
        if (!text.endsWith(close))
            continue;
        const qsizetype opening = text.lastIndexOf(open);
        if (opening <= 0)
            continue;
        const QString unit = text.mid(opening + 1, text.size() - opening - 2).trimmed();
        const QString name = text.left(opening).trimmed();
        if (!name.isEmpty() && LoggerUnitNamed(unit))
            return {name, unit};
    }
    return {text, QString()};
}

// The header without a trailing bracketed part, whatever it holds.
QString withoutBrackets(const QString& header)
{
    const QString text = header.trimmed();
    if (!text.endsWith(u')') && !text.endsWith(u']'))
        return text;
    const qsizetype opening = text.lastIndexOf(text.endsWith(u')') ? u'(' : u'[');
    return opening > 0 ? text.left(opening).trimmed() : text;
}

bool namesTime(const QString& name)
{
    const QString lower = name.toLower();
    QString word;
    for (qsizetype i = 0; i <= lower.size(); ++i) {
        if (i < lower.size() && lower[i].isLetter()) {
            word += lower[i];
            continue;
        }
        if (word == u"date" || word == u"time" || word == u"timestamp" || word == u"datetime")
            return true;
        word.clear();
    }
    return false;
}

bool readsAsTime(QByteArrayView field, LoggerDateOrder order)
{
    std::int64_t time = 0;
    const char* begin = field.data();
    const char* end = begin + field.size();
    return ReadLoggerTimestamp(begin, end, order, time) ||
           ReadLoggerDate(begin, end, order, time) || ReadLoggerClock(begin, end, time);
}

bool readsAsNumber(QByteArrayView field, bool decimalComma)
{
    double value = 0;
    return ReadLoggerValue(field.data(), field.data() + field.size(), decimalComma, value) ==
           LoggerValueKind::Number;
}

bool isEmptyField(QByteArrayView field)
{
    return field.trimmed().isEmpty();
}

// A value rather than a column name.
bool readsAsValue(QByteArrayView field, LoggerDateOrder order)
{
    return readsAsNumber(field, true) || readsAsTime(field, order);
}

// How many columns the line names under `separator`, when it is a header row: one field names
// a time or date column and another names a column (neither is a value); else 0.
int headerColumns(const LoggerFields& fields, bool utf8, LoggerDateOrder order)
{
    bool time = false;
    int named = 0;
    for (int i = 0; i < fields.count(); ++i) {
        const QByteArrayView field = fields.view(i);
        if (isEmptyField(field) || readsAsValue(field, order))
            continue;
        ++named;
        if (!time && namesTime(splitUnit(DecodeLoggerText(field.trimmed(), utf8)).name))
            time = true;
    }
    return time && named >= 2 ? fields.count() : 0;
}

[[noreturn]] void failLayout(const QString& fileName, qint64 line, const QString& message)
{
    throw LoggerError(LoggerLinePrefix(fileName, line) + message);
}

int fieldNamed(const QStringList& names, const QStringList& wanted)
{
    for (int i = 0; i < names.size(); ++i) {
        if (wanted.contains(splitUnit(names[i]).name.simplified().toLower()))
            return i;
    }
    return -1;
}

class LayoutFinder
{
public:
    LayoutFinder(const LoggerSource& source, LoggerDateOrder order)
        : m_head(readHead(source)), m_order(order)
    {
        m_layout.fileName = source.name();
        m_layout.utf8 = m_head.utf8;
    }

    LoggerFileLayout find()
    {
        const int header = findHeader();
        m_layout.headerLine = header + 1;
        findKind();
        int data = header + 1;
        if (m_layout.kind == LoggerLayoutKind::Wide && isUnitsRow(data)) {
            m_layout.unitsRow = true;
            ++data;
        }
        m_layout.dataLine = data + 1;
        m_layout.dataOffset = data < int(m_head.lines.size())
                                  ? m_head.lines[std::size_t(data)].offset
                                  : lineEndOffset(int(m_head.lines.size()) - 1);
        findTimeFields(data);
        if (m_layout.kind == LoggerLayoutKind::Wide)
            findWideColumns(data);
        return m_layout;
    }

private:
    qint64 lineEndOffset(int line) const
    {
        if (line < 0)
            return m_head.utf8 ? 3 : 0;
        const HeadLine& last = m_head.lines[std::size_t(line)];
        return std::min(m_head.size, last.offset + last.bytes.size() + 1);
    }

    void splitLine(int line, LoggerFields& fields) const
    {
        const QByteArray& bytes = m_head.lines[std::size_t(line)].bytes;
        fields.split(bytes.constData(), bytes.constData() + bytes.size(), bytes.contains('"'),
                     m_layout.separator);
    }

    int findHeader()
    {
        LoggerFields fields;
        for (int line = 0; line < int(m_head.lines.size()); ++line) {
            int best = 0;
            for (const char separator : Separators) {
                const QByteArray& bytes = m_head.lines[std::size_t(line)].bytes;
                fields.split(bytes.constData(), bytes.constData() + bytes.size(),
                             bytes.contains('"'), separator);
                const int columns = headerColumns(fields, m_head.utf8, m_order);
                if (columns > best) {
                    best = columns;
                    m_layout.separator = separator;
                }
            }
            if (best > 0) {
                m_layout.decimalComma = m_layout.separator != ',';
                splitLine(line, fields);
                for (int i = 0; i < fields.count(); ++i)
                    m_names << DecodeLoggerText(fields.view(i).trimmed(), m_head.utf8);
                return line;
            }
        }
        throw LoggerError(
            QStringLiteral("%1: no header row found: no line names a timestamp or date column "
                           "and another column")
                .arg(QDir::toNativeSeparators(m_layout.fileName)));
    }

    void findKind()
    {
        m_layout.channelField = fieldNamed(m_names, ChannelColumnNames);
        m_layout.valueField = fieldNamed(m_names, ValueColumnNames);
        if (m_layout.channelField < 0 || m_layout.valueField < 0 ||
            m_layout.channelField == m_layout.valueField) {
            m_layout.channelField = m_layout.valueField = -1;
            return;
        }
        m_layout.kind = LoggerLayoutKind::Long;
        m_layout.unitField = fieldNamed(m_names, UnitColumnNames);
        m_layout.valueUnitText = splitUnit(m_names[m_layout.valueField]).unit;
    }

    bool isTimeName(int field) const
    {
        return field < m_names.size() && namesTime(splitUnit(m_names[field]).name);
    }

    // The row right under the header holds units when none of its fields is a number or a
    // time and some field other than the time columns holds text.
    bool isUnitsRow(int line)
    {
        if (line >= int(m_head.lines.size()))
            return false;
        LoggerFields fields;
        splitLine(line, fields);
        bool text = false;
        for (int i = 0; i < fields.count(); ++i) {
            const QByteArrayView field = fields.view(i);
            if (isEmptyField(field))
                continue;
            if (readsAsValue(field, m_order))
                return false;
            if (!isTimeName(i))
                text = true;
        }
        if (!text)
            return false;
        for (int i = 0; i < fields.count(); ++i)
            m_units << DecodeLoggerText(fields.view(i).trimmed(), m_head.utf8);
        return true;
    }

    // The first line from `line` on that is not blank, or -1.
    int firstReading(int line, LoggerFields& fields) const
    {
        for (; line < int(m_head.lines.size()); ++line) {
            splitLine(line, fields);
            if (!fields.blank())
                return line;
        }
        return -1;
    }

    void findTimeFields(int data)
    {
        std::vector<int> candidates;
        for (int i = 0; i < m_names.size(); ++i) {
            if (isTimeName(i) && i != m_layout.channelField && i != m_layout.valueField)
                candidates.push_back(i);
        }
        if (candidates.empty()) {
            // The header's time name belongs to the channel or value column of a long file.
            failLayout(m_layout.fileName, m_layout.headerLine,
                       QStringLiteral("no timestamp or date column"));
        }
        m_layout.timeField = candidates.front();
        LoggerFields fields;
        const int line = firstReading(data, fields);
        if (line < 0)
            return;
        std::int64_t time = 0;
        auto field = [&](int i) { return i < fields.count() ? fields.view(i) : QByteArrayView(); };
        for (const int candidate : candidates) {
            const QByteArrayView text = field(candidate);
            const char* begin = text.data();
            const char* end = begin + text.size();
            if (ReadLoggerTimestamp(begin, end, m_order, time)) {
                m_layout.timeField = candidate;
                return;
            }
            if (!ReadLoggerDate(begin, end, m_order, time))
                continue;
            for (const int clock : candidates) {
                const QByteArrayView clockText = field(clock);
                if (clock != candidate &&
                    ReadLoggerClock(clockText.data(), clockText.data() + clockText.size(), time)) {
                    m_layout.timeField = candidate;
                    m_layout.clockField = clock;
                    return;
                }
            }
        }
        const QString shown = DecodeLoggerText(field(candidates.front()).trimmed(), m_head.utf8);
        failLayout(m_layout.fileName, line + 1, LoggerTimeErrorText(shown, m_order));
    }

    void findWideColumns(int data)
    {
        for (int i = 0; i < m_names.size(); ++i) {
            if (i == m_layout.timeField || i == m_layout.clockField || m_names[i].isEmpty())
                continue;
            LoggerColumn column;
            column.header = m_names[i];
            const NameAndUnit split = splitUnit(column.header);
            column.name = split.name;
            column.unitText = split.unit;
            if (column.unitText.isEmpty() && i < m_units.size())
                column.unitText = m_units[i];
            column.unit = LoggerUnitNamed(column.unitText);
            column.field = i;
            m_layout.columns.push_back(column);
        }
        LoggerFields fields;
        int shown = 0;
        for (int line = data; line < int(m_head.lines.size()) && shown < ShownValues; ++line) {
            splitLine(line, fields);
            if (fields.blank())
                continue;
            ++shown;
            for (LoggerColumn& column : m_layout.columns) {
                const QByteArrayView value =
                    column.field < fields.count() ? fields.view(column.field) : QByteArrayView();
                column.firstValues << DecodeLoggerText(value.trimmed(), m_head.utf8);
            }
        }
    }

    Head m_head;
    LoggerDateOrder m_order;
    LoggerFileLayout m_layout;
    QStringList m_names;
    QStringList m_units;
};

} // namespace

QString LoggerTimeErrorText(const QString& text, LoggerDateOrder order)
{
    // A date such as 02/29/2024 is most likely month first.
    static const QRegularExpression numericDate(QStringLiteral("^\\d{1,2}[/.]\\d{1,2}[/.]\\d{4}"));
    QString message = QStringLiteral("'%1' is not a time").arg(text);
    if (numericDate.match(text).hasMatch())
        message += order == LoggerDateOrder::DayFirst
                       ? QStringLiteral(" (dates are read day first)")
                       : QStringLiteral(" (dates are read month first)");
    return message;
}

QString LoggerLinePrefix(const QString& fileName, qint64 line)
{
    const QString file = QDir::toNativeSeparators(fileName);
    return line > 0 ? QStringLiteral("%1: line %2: ").arg(file).arg(line)
                    : file + QStringLiteral(": ");
}

LoggerFileLayout ReadLoggerLayout(const LoggerSource& source, LoggerDateOrder order)
{
    return LayoutFinder(source, order).find();
}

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
        if (record.offset - reported >= LoggerProgressStep) {
            reported = record.offset;
            CheckLoggerProgress(progress, reported, size);
        }
        fields.split(record, layout.separator);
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
            column.firstValues << DecodeLoggerText(fields.view(layout.valueField).trimmed(),
                                                   layout.utf8);
        if (column.unitText.isEmpty() && layout.unitField >= 0 && layout.unitField < fields.count())
            column.unitText =
                DecodeLoggerText(fields.view(layout.unitField).trimmed(), layout.utf8);
    }
    for (LoggerColumn& column : layout.columns) {
        if (column.unitText.isEmpty())
            column.unitText = layout.valueUnitText;
        column.unit = LoggerUnitNamed(column.unitText);
    }
    CheckLoggerProgress(progress, size, size);
}

LoggerFileLayout InspectLoggerFile(const LoggerSource& source, LoggerDateOrder order,
                                   const LoggerProgress& progress)
{
    LoggerFileLayout layout = ReadLoggerLayout(source, order);
    if (layout.kind == LoggerLayoutKind::Long)
        FindLoggerChannels(source, layout, progress);
    return layout;
}

bool LoggerColumnNamed(const LoggerColumn& column, QStringView wanted)
{
    const QStringView name = wanted.trimmed();
    return name.compare(column.name, Qt::CaseInsensitive) == 0 ||
           name.compare(column.header, Qt::CaseInsensitive) == 0 ||
           name.compare(withoutBrackets(column.header), Qt::CaseInsensitive) == 0;
}
