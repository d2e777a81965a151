#pragma once

#include <QRect>
#include <QString>

#include <optional>

class QWidget;

// Where each window was last, kept in the user's settings under the window's object name.

// The geometry `window` had when it was last hidden; none when it has none kept.
std::optional<QRect> RememberedPlace(const QString& windowName);
void RememberPlace(const QString& windowName, const QRect& geometry);
// Forgets every window's place (a fresh start, as tests need).
void ForgetPlaces();

// `geometry` moved, and for a resizable window shrunk, so that the whole of it lies within
// `available`; a window larger than `available` that cannot shrink keeps its top left corner on
// it.
QRect FitOnScreen(const QRect& geometry, const QRect& available, bool resizable);
