/*
 * Splits records into fields with RFC 4180 quoting, finds where a record ends past line breaks
 * inside quotes, decodes bytes as UTF-8 or Windows-1252, and shortens texts for messages.
 * QuotedRecordEnd bounds a record within a buffer before SplitLoggerFields splits it.
 */
#include "logger/uLoggerText.h"

#include <QStringDecoder>

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

QByteArray trimmedBlanks(QByteArrayView bytes)
{
    qsizetype begin = 0;
    qsizetype end = bytes.size();
    while (begin < end && isBlank(bytes[begin]))
        ++begin;
    while (end > begin && isBlank(bytes[end - 1]))
        --end;
    return bytes.sliced(begin, end - begin).toByteArray();
}

bool isAscii(QByteArrayView bytes)
{
    // The ORed bytes stay below 0x80 only if no byte has its top bit set; empty input counts as
    // ASCII.
    unsigned char any = 0;
    for (const char c : bytes)
        any |= static_cast<unsigned char>(c);
    return any < 0x80;
}

} // namespace

void SplitLoggerFields(QByteArrayView record, char separator, std::vector<QByteArray>& fields)
{
    fields.clear();
    const qsizetype size = record.size();
    qsizetype p = 0;
    while (true) {
        qsizetype start = p;
        // Blanks are skipped only to spot an opening quote; an unquoted field is taken from p and
        // trimmed instead.
        while (start < size && record[start] != separator && isBlank(record[start]))
            ++start;
        if (start < size && record[start] == '"') {
            QByteArray field;
            qsizetype q = start + 1;
            while (q < size) {
                if (record[q] == '"') {
                    if (q + 1 < size && record[q + 1] == '"') {
                        field += '"';
                        q += 2;
                        continue;
                    }
                    ++q;
                    break;
                }
                field += record[q++];
            }
            qsizetype fieldEnd = q;
            while (fieldEnd < size && record[fieldEnd] != separator)
                ++fieldEnd;
            // Text after the closing quote is kept: "x""y" z gives x"yz.
            field += trimmedBlanks(record.sliced(q, fieldEnd - q));
            fields.push_back(field);
            p = fieldEnd;
        } else {
            qsizetype fieldEnd = p;
            while (fieldEnd < size && record[fieldEnd] != separator)
                ++fieldEnd;
            fields.push_back(trimmedBlanks(record.sliced(p, fieldEnd - p)));
            p = fieldEnd;
        }
        // A trailing separator still yields an empty last field: a, gives a and an empty field.
        if (p >= size)
            return;
        ++p; // the separator
    }
}

const char* QuotedRecordEnd(const char* begin, const char* end, char separator)
{
    bool fieldStart = true;
    bool quoted = false;
    for (const char* p = begin; p < end; ++p) {
        const char c = *p;
        if (quoted) {
            if (c == '"') {
                if (p + 1 < end && p[1] == '"')
                    ++p;
                else if (p + 1 == end)
                    return nullptr; // an escaped quote may follow in the next chunk
                else
                    quoted = false;
            }
            continue;
        }
        if (c == '\n')
            return p;
        // A quote opens quoting only at the start of a field; later in a field it is plain text.
        if (c == separator) {
            fieldStart = true;
        } else if (fieldStart && c == '"') {
            quoted = true;
            fieldStart = false;
        } else if (!isBlank(c)) {
            fieldStart = false;
        }
    }
    return nullptr;
}

QString DecodeLoggerText(QByteArrayView bytes, bool utf8File)
{
    // ASCII reads the same in every encoding used here, so the Latin-1 conversion is enough.
    if (isAscii(bytes))
        return QString::fromLatin1(bytes);
    if (utf8File)
        return QString::fromUtf8(bytes);
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    // Converters for Windows-1252 are costly to open: one per thread, when first needed.
    thread_local QStringDecoder ansi("windows-1252", QStringConverter::Flag::Stateless);
    // There is one decoder per thread, shared across calls, so it is reset before each use.
    ansi.resetState();
    return ansi.decode(bytes);
}

QString ShownText(const QString& text)
{
    if (text.size() <= ShownTextLength)
        return text;
    qsizetype cut = ShownTextLength;
    // Backs off one unit when the 80th UTF-16 unit starts a surrogate pair, so no half character
    // is shown.
    if (text[cut - 1].isHighSurrogate())
        --cut;
    return text.left(cut) + QStringLiteral("...");
}

QString ShownLoggerText(QByteArrayView bytes, bool utf8File)
{
    // Four bytes a character at most: decode no more than can be shown, cut at the start of a
    // UTF-8 character.
    constexpr qsizetype most = 4 * ShownTextLength + 4;
    // 324 bytes of UTF-8 hold at least 81 characters, more than can be shown. The cut backs over
    // 10xxxxxx bytes to a character's first byte, and the added dots mark the cut even if the
    // prefix decodes short.
    if (bytes.size() > most) {
        qsizetype cut = most;
        while (cut > 0 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80)
            --cut;
        return ShownText(DecodeLoggerText(bytes.first(cut), utf8File) + QStringLiteral("..."));
    }
    return ShownText(DecodeLoggerText(bytes, utf8File));
}
