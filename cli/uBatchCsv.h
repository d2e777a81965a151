#pragma once

// CSV output of the batch tool: RFC 4180 quoting, UTF-8, "." as the decimal separator and
// numbers in their shortest round-trip form.

#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <string>

// Appends `text` as one field, in double quotes (with inner quotes doubled) when it holds a
// comma, a double quote or a line break.
void AppendCsvField(std::string& line, QStringView text);
void AppendCsvField(std::string& line, const char* text);

// Appends the shortest text that reads back as the same double.
void AppendCsvNumber(std::string& line, double value);
void AppendCsvNumber(std::string& line, std::int64_t value);

// The same written at `out`, which must have room for the most bytes they take; each returns
// the end of what it wrote.
constexpr std::size_t LongestCsvNumber = 32;
char* WriteCsvNumber(char* out, double value);
char* WriteCsvNumber(char* out, std::int64_t value);
// Each UTF-16 unit takes at most 3 bytes of UTF-8, doubled when it is a quote, within quotes.
inline std::size_t LongestCsvField(QStringView text)
{
    return 6 * std::size_t(text.size()) + 2;
}
char* WriteCsvField(char* out, QStringView text);

// Splits one CSV line into its fields, undoing the quoting; false when a quoted field is not
// closed.
bool SplitCsvLine(QStringView line, QStringList& fields);
