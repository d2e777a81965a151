#include "cli/uBatchCsv.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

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

// The shortest round-trip text of `value`, just as std::to_chars writes it, for a value that
// a decimal of at most six decimals (or a whole number) below 1e15 gives; else null. Such a
// decimal has at most 15 significant digits, and no two decimals of 15 digits or fewer give
// the same double, so it is the one shortest text. std::to_chars is at its slowest on these,
// which most measured inputs are.
char* writeShortDecimal(char* out, double value)
{
    const double magnitude = std::fabs(value);
    if (!(magnitude >= 1e-3 && magnitude < 1e15))
        return nullptr;
    // Six decimals below 1e9, whole numbers above, so the scaled value stays below 1e15.
    const bool small = magnitude < 1e9;
    const double scale = small ? 1e6 : 1;
    const double scaled = std::nearbyint(magnitude * scale);
    // Both are exact doubles, so the quotient is the correctly rounded value of the decimal.
    if (scaled >= 1e15 || scaled / scale != magnitude)
        return nullptr;
    auto whole = static_cast<std::uint64_t>(scaled);
    int decimals = small ? 6 : 0;
    while (decimals > 0 && whole % 10 == 0) {
        whole /= 10;
        --decimals;
    }

    char digits[20];
    const int count = int(std::to_chars(digits, digits + sizeof digits, whole).ptr - digits);
    int significant = count;
    while (significant > 1 && digits[significant - 1] == '0')
        --significant;
    const int exponent = count - decimals - 1;
    const int exponentSize = std::abs(exponent) >= 100 ? 3 : 2;
    // Fixed notation unless scientific is shorter.
    const int fixedLength = decimals == 0 ? count : count > decimals ? count + 1 : decimals + 2;
    const int scientificLength = significant + (significant > 1 ? 1 : 0) + 2 + exponentSize;

    if (value < 0)
        *out++ = '-';
    if (fixedLength <= scientificLength) {
        if (decimals == 0)
            return std::copy_n(digits, count, out);
        if (count > decimals) {
            out = std::copy_n(digits, count - decimals, out);
            *out++ = '.';
            return std::copy_n(digits + count - decimals, decimals, out);
        }
        *out++ = '0';
        *out++ = '.';
        out = std::fill_n(out, decimals - count, '0');
        return std::copy_n(digits, count, out);
    }
    *out++ = digits[0];
    if (significant > 1) {
        *out++ = '.';
        out = std::copy_n(digits + 1, significant - 1, out);
    }
    *out++ = 'e';
    *out++ = exponent < 0 ? '-' : '+';
    if (std::abs(exponent) < 10)
        *out++ = '0';
    return std::to_chars(out, out + exponentSize, std::abs(exponent)).ptr;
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
    if (char* const end = writeShortDecimal(out, value))
        return end;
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
