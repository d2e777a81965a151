#pragma once

#include <QString>
#include <cstdint>

class QLineEdit;

// The numbers a dialog's Save reads from its boxes. Each box's accessible name is the field's
// name in a refusal. A box whose text does not convert gets the keyboard focus and its text
// selected, and the reading throws ConversionError, so a Save that reads every box before it
// stores anything stores all of them or none.

// A real number by FloatValue's grammar; an empty box reads as 0. Any other text is refused with
// "<field>: '<text>' is not a valid floating point value".
double RealBoxValue(QLineEdit* box);

// A whole number: ZeroIfEmpty, then IntegerValue, whose message is refused with the field's
// name before it.
std::int32_t WholeBoxValue(QLineEdit* box);

// "<field>: <message>", the form of a refusal.
QString FieldMessage(const QLineEdit* box, const QString& message);
