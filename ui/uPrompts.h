#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>

class QWidget;

// Every message box and file dialog of the program goes through here. Tests switch on
// test mode and queue the human's answers: nothing modal is shown then, and every message
// that would have been shown is recorded.
class Prompts
{
public:
    // "Save Changes ?" and the like: question icon, Yes, No and Cancel.
    static QMessageBox::StandardButton askYesNoCancel(QWidget* parent, const QString& text);
    // A question with Yes and No.
    static QMessageBox::StandardButton askYesNo(QWidget* parent, const QString& text);
    // A notice with an information icon and OK.
    static void inform(QWidget* parent, const QString& text);
    // A notice with a warning icon and OK.
    static void warn(QWidget* parent, const QString& text);
    // The application's error box: error icon, OK, the application's title as caption, and a
    // full stop added when the message's last character sorts after ".".
    static void showError(const QString& message);

    // File dialogs; an empty result means the user cancelled.
    static QString openFileName(QWidget* parent, const QString& caption, const QString& filter,
                                const QString& defaultSuffix, const QString& initialPath = {});
    static QString saveFileName(QWidget* parent, const QString& caption, const QString& filter,
                                const QString& defaultSuffix, const QString& initialPath = {});

    // The text the error box shows for `message`.
    static QString errorText(const QString& message);

    // Test hooks.
    static void setTestMode(bool on);
    static bool testMode();
    static void setNextAnswer(QMessageBox::StandardButton answer);
    static void setNextFileName(const QString& fileName);
    static QStringList shownMessages();
    static QString lastMessage();
    static void clear();
};
