#pragma once

#include "logger/uLoggerSource.h"

#include <QByteArray>
#include <utility>
#include <vector>

// The fields of one record as byte ranges, valid until the next split. Fields are not
// trimmed; the readers of values and times trim them.
class LoggerFields
{
public:
    void split(const LoggerRecordReader::Record& record, char separator);
    void split(const char* begin, const char* end, bool quoted, char separator);

    int count() const { return int(m_spans.size()); }
    const char* begin(int field) const { return m_spans[std::size_t(field)].first; }
    const char* end(int field) const { return m_spans[std::size_t(field)].second; }
    QByteArrayView view(int field) const { return QByteArrayView(begin(field), end(field)); }
    // Whether every field is empty or blank.
    bool blank() const;

private:
    std::vector<std::pair<const char*, const char*>> m_spans;
    std::vector<QByteArray> m_unquoted;
};
