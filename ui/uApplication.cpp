#include "uApplication.h"

#include "model/uErrors.h"
#include "uPrompts.h"
#include "uStartup.h"

KorvaneApplication::KorvaneApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Korvane"));
    setApplicationVersion(ProgramVersion());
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
