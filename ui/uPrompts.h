#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <memory>

class QPrinter;
class QWidget;

// The human's answer to the print dialog, for tests: accept or cancel, and what was chosen.
struct PrintAnswer
{
    bool accept = true;
    QString pdfFile;  // print to this PDF file instead of the printer; empty keeps the printer
    int fromPage = 0; // a page range, as QPrinter::setFromTo takes it; 0 for every page
    int toPage = 0;
    int copies = 1;
};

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
    // The save dialog's question before an existing file is replaced: warning icon, Yes and No
    // (the default). True for Yes.
    static bool confirmReplace(QWidget* parent, const QString& fileName);
    // The text of that question.
    static QString replaceText(const QString& fileName);
    // Save's question when another program has changed the zone's own file since it was opened
    // or saved: warning icon, Yes and No (the default). True for Yes.
    static bool confirmReplaceChanged(QWidget* parent, const QString& fileName);
    // The text of that question.
    static QString replaceChangedText(const QString& fileName);

    // Save's question before a zone is written as a zone data file that cannot keep all of it:
    // warning icon, Yes and No (the default). `lost` names what would be lost. True for Yes.
    static bool confirmZoneDataLoss(QWidget* parent, const QString& fileName,
                                    const QStringList& lost);
    // The text of that question.
    static QString zoneDataLossText(const QString& fileName, const QStringList& lost);

    // A message box as every prompt shows it, its icon named for screen readers.
    static std::unique_ptr<QMessageBox> createBox(QMessageBox::Icon icon, const QString& title,
                                                  const QString& text,
                                                  QMessageBox::StandardButtons buttons,
                                                  QWidget* parent);

    // File dialogs; an empty result means the user cancelled.
    static QString openFileName(QWidget* parent, const QString& caption, const QString& filter,
                                const QString& defaultSuffix, const QString& initialPath = {});
    // Several existing files at once; in test mode, the next file name queued, alone.
    static QStringList openFileNames(QWidget* parent, const QString& caption, const QString& filter,
                                     const QString& initialPath = {});
    static QString saveFileName(QWidget* parent, const QString& caption, const QString& filter,
                                const QString& defaultSuffix, const QString& initialPath = {});

    // The print dialog (printer, pages, copies, or a PDF file) on `printer`, which comes set up
    // for the job and goes back as the user left it. False when the user cancelled.
    static bool askPrint(QWidget* parent, QPrinter& printer);

    // Whether `window` becomes active again because a message box that opened over it has
    // closed: no visit to another window, so a dialog keeps what the user typed (a refused text
    // stays there to be corrected). Asking ends that return.
    static bool isReturnFromPrompt(const QWidget* window);

    // The text the error box shows for `message`.
    static QString errorText(const QString& message);

    // Test hooks.
    static void setTestMode(bool on);
    static bool testMode();
    static void setNextAnswer(QMessageBox::StandardButton answer);
    static void setNextFileName(const QString& fileName);
    // Without a queued answer, the print dialog is cancelled.
    static void setNextPrintAnswer(const PrintAnswer& answer);
    // For each print dialog shown: the printer it opened on, or the PDF file it offered.
    static QStringList shownPrintDialogs();
    // The file each file dialog offered, in order.
    static QStringList offeredFileNames();
    // The filter of each file dialog, in order.
    static QStringList offeredFilters();
    static QStringList shownMessages();
    static QString lastMessage();
    static void clear();
};
