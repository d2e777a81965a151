/*
 * Stores each window's geometry in the user's QSettings under a key per window name, reads it
 * back, and clamps a rectangle onto a screen area.
 */
#include "ui/uWindowPlaces.h"

#include <QSettings>

#include <algorithm>

namespace {

QSettings Settings()
{
    return QSettings(QStringLiteral("Korvane"), QStringLiteral("Korvane"));
}

QString Key(const QString& windowName)
{
    // For example, window "UseEditor" is stored under "windows/UseEditor/geometry"; ForgetPlaces
    // removes that whole "windows" group.
    return QStringLiteral("windows/%1/geometry").arg(windowName);
}

} // namespace

std::optional<QRect> RememberedPlace(const QString& windowName)
{
    const QVariant value = Settings().value(Key(windowName));
    if (!value.isValid())
        return std::nullopt;
    const QRect geometry = value.toRect();
    if (!geometry.isValid())
        return std::nullopt;
    return geometry;
}

void RememberPlace(const QString& windowName, const QRect& geometry)
{
    // An unnamed window, or an invalid rectangle, is never stored.
    if (!windowName.isEmpty() && geometry.isValid())
        Settings().setValue(Key(windowName), geometry);
}

void ForgetPlaces()
{
    Settings().remove(QStringLiteral("windows"));
}

QRect FitOnScreen(const QRect& geometry, const QRect& available, bool resizable)
{
    QRect fitted = geometry;
    if (resizable) {
        fitted.setWidth(std::min(fitted.width(), available.width()));
        fitted.setHeight(std::min(fitted.height(), available.height()));
    }
    // For example, with available x from 0 to 1919, width 800, and left 1500: min(1500, 1120)
    // gives 1120. A window wider than the area gets a negative bound, and max lifts it back to
    // available.left().
    const int left =
        std::max(available.left(), std::min(fitted.left(), available.right() - fitted.width() + 1));
    const int top =
        std::max(available.top(), std::min(fitted.top(), available.bottom() - fitted.height() + 1));
    fitted.moveTopLeft(QPoint(left, top));
    return fitted;
}
