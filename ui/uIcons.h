#pragma once

#include <QIcon>
#include <QString>

class QWidget;

// The program's own icon, for every window's title bar and the task bar.
QIcon ApplicationIcon();

// The desktop icon theme's icon of a freedesktop.org name, or the program's own drawing of it
// where no theme has one, so that the program looks the same without a theme.
QIcon ThemeIcon(const QString& name);

// Gives the actions of `window` that have an icon (found by their object names) that icon.
void SetActionIcons(QWidget* window);
