/*
 * Splits one record into its fields as byte ranges. An unquoted record is cut at each separator in
 * place. A quoted record goes through SplitLoggerFields into m_unquoted, and the ranges then point
 * into those byte arrays, so they hold only until the next split.
 */
#include "logger/uLoggerFields.h"

#include "logger/uLoggerText.h"

void LoggerFields::split(const LoggerRecordReader::Record& record, char separator)
{
    split(record.begin, record.end, record.quoted, separator);
}

void LoggerFields::split(const char* begin, const char* end, bool quoted, char separator)
{
    m_spans.clear();
    if (quoted) {
        SplitLoggerFields(QByteArrayView(begin, end), separator, m_unquoted);
        for (const QByteArray& field : m_unquoted)
            m_spans.emplace_back(field.constData(), field.constData() + field.size());
        return;
    }
    const char* start = begin;
    for (const char* p = begin; p < end; ++p) {
        if (*p == separator) {
            m_spans.emplace_back(start, p);
            start = p + 1;
        }
    }
    // The last field always runs to the end, so n separators give n + 1 fields, and an empty
    // record gives one empty field.
    m_spans.emplace_back(start, end);
}

bool LoggerFields::blank() const
{
    for (const auto& [begin, end] : m_spans) {
        for (const char* p = begin; p < end; ++p) {
            if (*p != ' ' && *p != '\t')
                return false;
        }
    }
    return true;
}
