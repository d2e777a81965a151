#include "ui/uIcons.h"

#include <QAction>
#include <QWidget>

// The icons are rendered into a resource of the static UI library, which nothing else refers
// to: make sure the linker keeps them. (Outside any namespace: the macro declares the
// resource's initialiser where it stands.)
static void LoadIconResources()
{
    static const bool initialised = [] {
        Q_INIT_RESOURCE(korvane_icons);
        return true;
    }();
    Q_UNUSED(initialised);
}

namespace {

struct ActionIcon
{
    const char* action;
    const char* icon;
};

// The freedesktop.org standard icon names where one fits, else those of the large themes. No theme
// draws background losses, the night flow trend or the logger import: those names are the program's
// own.
constexpr ActionIcon actionIcons[] = {
    {"actNew", "document-new"},
    {"actOpen", "document-open"},
    {"actSave", "document-save"},
    {"actExit", "application-exit"},
    {"actZoneConstants", "document-properties"},
    {"actZoneVariables", "document-edit"},
    {"actNormalNightUse", "weather-clear-night"},
    {"actBackgroundLosses", "korvane-background-losses"},
    {"actNewLine", "list-add"},
    {"actReports", "document-print-preview"},
    {"actGraphs", "office-chart-line"},
    {"actSensitivity", "view-statistics"},
    {"actTrend", "korvane-night-flow-trend"},
    {"actLoggerImport", "korvane-logger-import"},
    {"actHelpContents", "help-contents"},
    {"actHelpAbout", "help-about"},
};

// The build renders every drawing at these sizes into :/icons/<size>/<name>.png.
constexpr int toolBarSizes[] = {24, 48};
constexpr int applicationSizes[] = {16, 32, 48, 256};

template <std::size_t N>
QIcon resourceIcon(const QString& name, const int (&sizes)[N])
{
    LoadIconResources();
    QIcon icon;
    for (const int size : sizes)
        icon.addFile(QStringLiteral(":/icons/%1/%2.png").arg(size).arg(name), QSize(size, size));
    return icon;
}

} // namespace

QIcon ApplicationIcon()
{
    return resourceIcon(QStringLiteral(KORVANE_APP_ID), applicationSizes);
}

QIcon ThemeIcon(const QString& name)
{
    return QIcon::fromTheme(name, resourceIcon(name, toolBarSizes));
}

void SetActionIcons(QWidget* window)
{
    for (const ActionIcon& entry : actionIcons) {
        if (auto* action = window->findChild<QAction*>(QLatin1String(entry.action)))
            action->setIcon(ThemeIcon(QLatin1String(entry.icon)));
    }
}
