#pragma once

// CSV output of the batch tool: RFC 4180 quoting, UTF-8, "." as the decimal separator and
// numbers in their shortest round-trip form.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <string>

// Appends `text` as one field, in double quotes (with inner quotes doubled) when it holds a
// comma, a double quote or a line break.
void AppendCsvField(std::string& line, QStringView text);
void AppendCsvField(std::string& line, const char* text);

// Appends the shortest text that reads back as the same double.
void AppendCsvNumber(std::string& line, double value);
void AppendCsvNumber(std::string& line, std::int64_t value);

// Splits one CSV line into its fields, undoing the quoting; false when a quoted field is not
// closed.
bool SplitCsvLine(QStringView line, QStringList& fields);
