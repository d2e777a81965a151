/*
 * Turns box text into numbers for a dialog's Save, refusing text that does not convert by focusing
 * and selecting the box and throwing ConversionError prefixed with the box's accessible name.
 */
#include "ui/uBoxValues.h"

#include "analysis/uSensitivity.h"
#include "model/uErrors.h"
#include "model/uValueText.h"

#include <QLineEdit>

namespace {

[[noreturn]] void Refuse(QLineEdit* box, const QString& message)
{
    box->setFocus(Qt::OtherFocusReason);
    box->selectAll();
    throw ConversionError(FieldMessage(box, message));
}

} // namespace

QString FieldMessage(const QLineEdit* box, const QString& message)
{
    return box->accessibleName() + QStringLiteral(": ") + message;
}

double RealBoxValue(QLineEdit* box)
{
    const QString text = box->text();
    double value = 0;
    if (!TryFloatValue(text, value))
        Refuse(box, FloatErrorMessage(text));
    return value;
}

std::int32_t WholeBoxValue(QLineEdit* box)
{
    const QString text = ZeroIfEmpty(box->text());
    try {
        return IntegerValue(text);
    } catch (const ConversionError& error) {
        // Refuse never returns, so no return is needed after this catch.
        Refuse(box, error.message());
    }
}
