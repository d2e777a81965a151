#include "uBatchCsv.h"

#include <algorithm>
#include <charconv>

namespace {

bool needsQuotes(QStringView text)
{
    for (const QChar c : text) {
        if (c == u',' || c == u'"' || c == u'\n' || c == u'\r')
            return true;
    }
    return false;
}

// ASCII without a character that needs quoting: the field is the text, byte for byte.
bool isPlainField(QStringView text)
{
    bool plain = true;
    for (const QChar c : text)
        plain &= c.unicode() < 0x80 && c != u',' && c != u'"' && c != u'\n' && c != u'\r';
    return plain;
}

} // namespace

void AppendCsvField(std::string& line, QStringView text)
{
    if (isPlainField(text)) {
        const std::size_t start = line.size();
        line.resize(start + std::size_t(text.size()));
        std::transform(text.begin(), text.end(), line.begin() + std::ptrdiff_t(start),
                       [](QChar c) { return char(c.unicode()); });
        return;
    }
    const QByteArray utf8 = text.toUtf8();
    if (!needsQuotes(text)) {
        line.append(utf8.constData(), std::size_t(utf8.size()));
        return;
    }
    line += '"';
    for (const char c : utf8) {
        if (c == '"')
            line += '"';
        line += c;
    }
    line += '"';
}

void AppendCsvField(std::string& line, const char* text)
{
    AppendCsvField(line, QString::fromUtf8(text));
}

void AppendCsvNumber(std::string& line, double value)
{
    char buffer[LongestCsvNumber];
    line.append(buffer, WriteCsvNumber(buffer, value));
}

void AppendCsvNumber(std::string& line, std::int64_t value)
{
    char buffer[LongestCsvNumber];
    line.append(buffer, WriteCsvNumber(buffer, value));
}

char* WriteCsvNumber(char* out, double value)
{
    return std::to_chars(out, out + LongestCsvNumber, value).ptr;
}

char* WriteCsvNumber(char* out, std::int64_t value)
{
    return std::to_chars(out, out + LongestCsvNumber, value).ptr;
}

char* WriteCsvField(char* out, QStringView text)
{
    if (isPlainField(text))
        return std::transform(text.begin(), text.end(), out,
                              [](QChar c) { return char(c.unicode()); });
    std::string field;
    AppendCsvField(field, text);
    return std::copy(field.begin(), field.end(), out);
}

bool SplitCsvLine(QStringView line, QStringList& fields)
{
    fields.clear();
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            if (c != u'"') {
                field += c;
            } else if (i + 1 < line.size() && line[i + 1] == u'"') {
                field += c;
                ++i;
            } else {
                quoted = false;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            fields.append(field);
            field.clear();
        } else {
            field += c;
        }
    }
    fields.append(field);
    return !quoted;
}
