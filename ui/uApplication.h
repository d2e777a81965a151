#pragma once

#include <QApplication>

// The application object. Its notify() is the one place where the program's failures are
// caught: the handler in which one arises ends, the error box shows its message, and the
// program goes on.
class KorvaneApplication : public QApplication
{
public:
    KorvaneApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
