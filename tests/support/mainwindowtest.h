#pragma once

#include "tests/support/guitest.h"

#include "model/uGlobals.h"
#include "ui/fmLoggerImport.h"
#include "ui/fmMain.h"
#include "ui/uMainGrid.h"

#include <QAction>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

// What the main window's tests share: its grid, its actions run as the menu runs them, and a
// zone of numbered records.

inline const QString noRecords = QStringLiteral("The zone has no measurement records.");
inline const QString saveChanges = QStringLiteral("Save Changes ?");

inline TMainGrid* grid()
{
    return frmMain()->MainGrid();
}

inline QString cell(int row, int column)
{
    const QAbstractItemModel* model = grid()->model();
    return model->data(model->index(row, column)).toString();
}

inline QAction* action(const char* name)
{
    auto* found = frmMain()->findChild<QAction*>(QLatin1String(name));
    if (!found)
        qFatal("no action %s", name);
    return found;
}

// Runs a command as the menu does: from an event, so a failure reaches the error box.
inline void run(const char* name)
{
    QMetaObject::invokeMethod(action(name), &QAction::trigger, Qt::QueuedConnection);
    QCoreApplication::sendPostedEvents(action(name), QEvent::MetaCall);
}

inline QWidget* form(const QString& name)
{
    return frmMain()->findChild<QWidget*>(name);
}

// Makes the zone hold `count` records with references R0, R1, ... and shows them.
inline void showRecords(int count)
{
    NewZone();
    FirstZone()->NightFlowReference = QStringLiteral("R0");
    for (int i = 1; i < count; ++i) {
        AppendZoneRecord();
        ZoneAt(i)->NightFlowReference = QStringLiteral("R%1").arg(i);
    }
    frmMain()->RefreshView();
}

// A fresh main window, shown and active, for each test.
inline bool startMainWindow()
{
    Prompts::clear();
    ResetZoneState();
    CreateForms();
    frmMain()->show();
    frmMain()->activateWindow();
    return QTest::qWaitForWindowActive(frmMain());
}

// Keeps the program's settings in `folder`, so that a test never reads or changes the user's.
inline void KeepSettingsIn(const QTemporaryDir& folder)
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       folder.filePath(QStringLiteral("config")));
}

// A fresh main window without remembered settings, with the logger import window open.
inline bool startWithImportWindow()
{
    QSettings(QStringLiteral("Korvane"), QStringLiteral("Korvane")).clear();
    if (!startMainWindow())
        return false;
    run("actLoggerImport");
    return frmLoggerImport()->isVisible();
}

// Writes `content` to `name` in `folder` and returns its path; stops the test program when it
// cannot.
inline QString writeTestFile(const QTemporaryDir& folder, const QString& name,
                             const QByteArray& content)
{
    const QString path = folder.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}
