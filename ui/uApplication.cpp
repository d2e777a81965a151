#include "ui/uApplication.h"

#include "ui/uIcons.h"
#include "ui/uStartup.h"

#include <QtGlobal>

KorvaneApplication::KorvaneApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Korvane"));
    setApplicationVersion(ProgramVersion());
    // Lets the desktop match the windows to the installed desktop entry and its icon.
    setDesktopFileName(QStringLiteral(KORVANE_APP_ID));
    setWindowIcon(ApplicationIcon());
}

bool KorvaneApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        // A handler that can fail runs under the guard; one that does not has a fault to mend.
        qCritical("Korvane: a failure escaped its handler: %s", error.what());
    }
    return false;
}
