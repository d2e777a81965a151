#pragma once

#include <QApplication>

// The application object. The program's failures are caught where a handler begins, by the
// guard (ui/uGuard.h), which shows them in the error box. Its notify() is only the last resort
// for a failure that escaped a handler: it logs it, so that the event loop goes on.
class KorvaneApplication : public QApplication
{
public:
    KorvaneApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
