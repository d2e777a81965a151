#pragma once

// Records, fields and texts of logger files: RFC 4180 quoting, UTF-8 or Windows-1252.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <vector>

// The fields of one record, quotes undone ("" inside quotes is one "), spaces and tabs
// around each field trimmed. A quote opens a quoted field only at the field's start; what
// follows the closing quote up to the separator is kept. An unclosed quote runs to the end.
void SplitLoggerFields(QByteArrayView record, char separator, std::vector<QByteArray>& fields);

// Where the record that starts at `begin` ends: its line break, skipping line breaks inside
// quoted fields; null when `end` comes first.
const char* QuotedRecordEnd(const char* begin, const char* end, char separator);

// A text of the file: UTF-8 when the file starts with a byte order mark or when the text is
// valid UTF-8, else Windows-1252.
QString DecodeLoggerText(QByteArrayView bytes, bool utf8File);

// A text of a file as a message quotes it: at most ShownTextLength characters, "..." marking
// a cut. A field can be any length; a message stays short.
inline constexpr qsizetype ShownTextLength = 80;
QString ShownText(const QString& text);
QString ShownLoggerText(QByteArrayView bytes, bool utf8File);
