#include "uApplication.h"

#include "model/uErrors.h"
#include "uIcons.h"
#include "uPrompts.h"
#include "uStartup.h"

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
    } catch (const KorvaneError& error) {
        Prompts::showError(error.message());
    } catch (const std::exception& error) {
        Prompts::showError(QString::fromLocal8Bit(error.what()));
    }
    return false;
}
