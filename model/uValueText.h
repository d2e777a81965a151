#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>

// Number texts shared by the zone data file, the grid, the report and the dialogs.
// None of them depends on the user's locale.

// Text to double: leading spaces, an optional sign, digits with an optional "." and
// exponent, running to the end of the text. An empty text reads as 0. A malformed or
// out-of-range text reads as 0 as well; it is never reported.
double FloatValue(QStringView text);

// Strict form of FloatValue: false for a malformed or out-of-range text.
bool TryFloatValue(QStringView text, double& value);

// Fixed-point text with exactly `decimals` digits after ".", no grouping, a leading
// "-" for negative values. An exact half rounds away from zero; a value that rounds to
// zero never shows a minus sign.
QString FixedText(int decimals, double value);

// FixedText as Latin-1 characters written into `buffer`, which must hold FixedCharsCapacity
// characters; `decimals` is at most 80. Returns the end of the characters written. For writers
// of many numbers, it saves building a QString for each.
inline constexpr int FixedCharsCapacity = 400;
char* FixedChars(char* buffer, int decimals, double value);

// Text to a 32-bit signed integer: leading spaces, an optional sign, decimal digits or
// a hexadecimal form ("$1F", "0x1F"). Anything else, the empty text and values outside
// the 32-bit range included, throws ConversionError "''text'' is not a valid integer value".
std::int32_t IntegerValue(const QString& text);

// The message IntegerValue throws for `text`.
QString IntegerErrorMessage(const QString& text);

// "0" for an empty text, any other text unchanged.
QString ZeroIfEmpty(const QString& text);

// The value part of a "Key = value" line: everything from the second character after
// the first "=". A line without "=" loses its first character.
QString ValueText(QStringView line);
