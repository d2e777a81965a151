/*
 * Shows the application's message boxes, file dialogs and print dialog, or, in test mode, answers
 * them from queues filled in advance and records what would have been shown. All calls share one
 * PromptState that lives for the whole program: tests queue answers with setNext… before the
 * prompt that consumes them, in first-in first-out order, and read the recorded texts, paths and
 * filters afterwards. Each real message box also remembers the window that was active when it
 * opened, so that isReturnFromPrompt can tell that window, once, that it is regaining focus from a
 * prompt. clear() empties the queues and records but leaves the test mode and that remembered
 * window alone.
 */
#include "ui/uPrompts.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QQueue>
#include <QRegularExpression>

namespace {

// Queues are consumed one entry per prompt; the string lists only grow until Prompts::clear().
struct PromptState
{
    bool testMode = false;
    // When this runs empty, every test-mode question answers Cancel, whatever buttons it offered.
    QQueue<QMessageBox::StandardButton> answers;
    QQueue<QString> fileNames;
    QStringList shown;
    // Filled in both modes, by single and multiple file dialogs alike.
    QStringList offered;
    // Only the single-file dialogs record their filter; openFileNames does not.
    QStringList filters;
    QQueue<PrintAnswer> printAnswers;
    // For each print dialog, the PDF file name when the printer writes PDF, else the printer's
    // name; recorded in test mode too.
    QStringList printDialogs;
    // The window that was active when the last message box opened, until the user is back in
    // it or moves to another window.
    QPointer<QWidget> returnTo;
    // Keeps the focus-change connection to one, however many boxes open.
    bool watchingFocus = false;
};

PromptState& state()
{
    static PromptState s;
    return s;
}

// A move to any window but the one a message box returns to ends that return.
void watchFocus(PromptState& s)
{
    if (s.watchingFocus)
        return;
    s.watchingFocus = true;
    // A null focus window, as when the application loses focus altogether, keeps the return
    // pending; only focus on some other window ends it.
    QObject::connect(qApp, &QGuiApplication::focusWindowChanged, qApp, [](QWindow* focus) {
        PromptState& now = state();
        if (focus && now.returnTo && focus != now.returnTo->windowHandle())
            now.returnTo = nullptr;
    });
}

// The active window is taken before exec(), since while the box is open the box itself is active.
// A window destroyed meanwhile leaves the QPointer null, so no return is recorded for it.
int execBox(QMessageBox& box)
{
    PromptState& s = state();
    QPointer<QWidget> active = QApplication::activeWindow();
    const int result = box.exec();
    watchFocus(s);
    s.returnTo = active;
    return result;
}

QString applicationTitle()
{
    return QCoreApplication::applicationName();
}

// The words given to the icon's accessible name; NoIcon gives an empty name.
QString iconName(QMessageBox::Icon icon)
{
    switch (icon) {
    case QMessageBox::Critical:
        return QStringLiteral("Error");
    case QMessageBox::Question:
        return QStringLiteral("Question");
    case QMessageBox::Warning:
        return QStringLiteral("Warning");
    case QMessageBox::Information:
        return QStringLiteral("Information");
    case QMessageBox::NoIcon:
        break;
    }
    return {};
}

// In test mode, `escape` and `standard` play no part: the text is recorded and the next queued
// answer returned.
QMessageBox::StandardButton ask(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                const QString& text, QMessageBox::StandardButtons buttons,
                                QMessageBox::StandardButton escape,
                                QMessageBox::StandardButton standard = QMessageBox::NoButton)
{
    PromptState& s = state();
    if (s.testMode) {
        s.shown << text;
        return s.answers.isEmpty() ? QMessageBox::Cancel : s.answers.dequeue();
    }
    const auto box = Prompts::createBox(icon, title, text, buttons, parent);
    box->setEscapeButton(escape);
    if (standard != QMessageBox::NoButton)
        box->setDefaultButton(standard);
    // QMessageBox::exec returns the clicked standard button, so the cast gives the button itself.
    return static_cast<QMessageBox::StandardButton>(execBox(*box));
}

// Esc means Cancel when it is offered, else No: Yes|No|Cancel escapes to Cancel, Yes|No to No.
QMessageBox::StandardButton ask(QWidget* parent, const QString& text,
                                QMessageBox::StandardButtons buttons)
{
    return ask(parent, QMessageBox::Question, applicationTitle(), text, buttons,
               buttons.testFlag(QMessageBox::Cancel) ? QMessageBox::Cancel : QMessageBox::No);
}

QString fileName(QWidget* parent, QFileDialog::AcceptMode mode, const QString& caption,
                 const QString& filter, const QString& defaultSuffix, const QString& initialPath)
{
    PromptState& s = state();
    s.offered << initialPath;
    s.filters << filter;
    if (s.testMode)
        return s.fileNames.isEmpty() ? QString() : s.fileNames.dequeue();
    QFileDialog dialog(parent, caption, initialPath, filter);
    dialog.setAcceptMode(mode);
    // A name typed without an extension takes the one of the filter chosen.
    if (!defaultSuffix.isEmpty()) {
        QObject::connect(
            &dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& chosen) {
                // Takes the extension from a filter such as "PDF files (*.pdf)", here "pdf"; with
                // several patterns the first one wins.
                static const QRegularExpression pattern(QStringLiteral("\\*\\.(\\w+)"));
                const QRegularExpressionMatch match = pattern.match(chosen);
                if (match.hasMatch())
                    dialog.setDefaultSuffix(match.captured(1));
            });
    }
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                       : QFileDialog::AnyFile);
    // Set before any filter is chosen; the connection above replaces it when the user switches
    // filters.
    dialog.setDefaultSuffix(defaultSuffix);
    // The dialog asks nothing about an existing file; confirmReplace offers that question to
    // callers that want it.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setOption(QFileDialog::ReadOnly, false);
    // An accepted dialog with no selection still counts as cancelled.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

} // namespace

QMessageBox::StandardButton Prompts::askYesNoCancel(QWidget* parent, const QString& text)
{
    return ask(parent, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
}

QMessageBox::StandardButton Prompts::askYesNo(QWidget* parent, const QString& text)
{
    return ask(parent, text, QMessageBox::Yes | QMessageBox::No);
}

namespace {

void notify(QWidget* parent, QMessageBox::Icon icon, const QString& text)
{
    PromptState& s = state();
    if (s.testMode) {
        s.shown << text;
        return;
    }
    execBox(*Prompts::createBox(icon, applicationTitle(), text, QMessageBox::Ok, parent));
}

} // namespace

void Prompts::inform(QWidget* parent, const QString& text)
{
    notify(parent, QMessageBox::Information, text);
}

void Prompts::warn(QWidget* parent, const QString& text)
{
    notify(parent, QMessageBox::Warning, text);
}

QString Prompts::replaceText(const QString& fileName)
{
    return QStringLiteral("%1 already exists.\nDo you want to replace it?")
        .arg(QFileInfo(fileName).fileName());
}

bool Prompts::confirmReplace(QWidget* parent, const QString& fileName)
{
    // No is both the Esc and the default button, so Enter or Esc keeps the existing file.
    return ask(parent, QMessageBox::Warning, QStringLiteral("Save As"), replaceText(fileName),
               QMessageBox::Yes | QMessageBox::No, QMessageBox::No,
               QMessageBox::No) == QMessageBox::Yes;
}

QString Prompts::replaceChangedText(const QString& fileName)
{
    return QStringLiteral("%1 was changed by another program since it was opened. Replace it?")
        .arg(QFileInfo(fileName).fileName());
}

bool Prompts::confirmReplaceChanged(QWidget* parent, const QString& fileName)
{
    return ask(parent, QMessageBox::Warning, applicationTitle(), replaceChangedText(fileName),
               QMessageBox::Yes | QMessageBox::No, QMessageBox::No,
               QMessageBox::No) == QMessageBox::Yes;
}

QString Prompts::zoneDataLossText(const QString& fileName, const QStringList& lost)
{
    // Only the last separator turns into " and ": {"a", "b", "c"} gives "a, b and c"; one name
    // stays as it is.
    QString listed = lost.join(QStringLiteral(", "));
    if (lost.size() > 1) {
        const qsizetype last = listed.lastIndexOf(QStringLiteral(", "));
        listed.replace(last, 2, QStringLiteral(" and "));
    }
    return QStringLiteral("A zone data file cannot keep %1. Save the zone as %2 without them?")
        .arg(listed, QFileInfo(fileName).fileName());
}

bool Prompts::confirmZoneDataLoss(QWidget* parent, const QString& fileName, const QStringList& lost)
{
    return ask(parent, QMessageBox::Warning, applicationTitle(), zoneDataLossText(fileName, lost),
               QMessageBox::Yes | QMessageBox::No, QMessageBox::No,
               QMessageBox::No) == QMessageBox::Yes;
}

std::unique_ptr<QMessageBox> Prompts::createBox(QMessageBox::Icon icon, const QString& title,
                                                const QString& text,
                                                QMessageBox::StandardButtons buttons,
                                                QWidget* parent)
{
    auto box = std::make_unique<QMessageBox>(icon, title, text, buttons, parent);
    // The icon is a picture: say in words what it says.
    if (auto* picture = box->findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label")))
        picture->setAccessibleName(iconName(icon));
    return box;
}

QString Prompts::errorText(const QString& message)
{
    // A full stop is added only when the last character's code is above '.': "Disk full" becomes
    // "Disk full.", while "Done.", "Done!" and "(x)" stay as they are, and an empty message stays
    // empty.
    if (!message.isEmpty() && message.back() > u'.')
        return message + u'.';
    return message;
}

void Prompts::showError(const QString& message)
{
    const QString text = errorText(message);
    PromptState& s = state();
    if (s.testMode) {
        s.shown << text;
        return;
    }
    // With no parent the box is not tied to any window.
    execBox(*createBox(QMessageBox::Critical, applicationTitle(), text, QMessageBox::Ok, nullptr));
}

QString Prompts::openFileName(QWidget* parent, const QString& caption, const QString& filter,
                              const QString& defaultSuffix, const QString& initialPath)
{
    return fileName(parent, QFileDialog::AcceptOpen, caption, filter, defaultSuffix, initialPath);
}

QStringList Prompts::openFileNames(QWidget* parent, const QString& caption, const QString& filter,
                                   const QString& initialPath)
{
    PromptState& s = state();
    s.offered << initialPath;
    // Test mode returns at most one queued name per call.
    if (s.testMode) {
        if (s.fileNames.isEmpty())
            return {};
        return {s.fileNames.dequeue()};
    }
    QFileDialog dialog(parent, caption, initialPath, filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

QString Prompts::saveFileName(QWidget* parent, const QString& caption, const QString& filter,
                              const QString& defaultSuffix, const QString& initialPath)
{
    return fileName(parent, QFileDialog::AcceptSave, caption, filter, defaultSuffix, initialPath);
}

void Prompts::setTestMode(bool on)
{
    state().testMode = on;
}

bool Prompts::testMode()
{
    return state().testMode;
}

void Prompts::setNextAnswer(QMessageBox::StandardButton answer)
{
    state().answers.enqueue(answer);
}

void Prompts::setNextFileName(const QString& fileName)
{
    state().fileNames.enqueue(fileName);
}

void Prompts::setNextPrintAnswer(const PrintAnswer& answer)
{
    state().printAnswers.enqueue(answer);
}

QStringList Prompts::shownPrintDialogs()
{
    return state().printDialogs;
}

bool Prompts::askPrint(QWidget* parent, QPrinter& printer)
{
    PromptState& s = state();
    // Recorded before the test-mode check, so tests see which printer or file the dialog opened
    // on.
    s.printDialogs << (printer.outputFormat() == QPrinter::PdfFormat ? printer.outputFileName()
                                                                     : printer.printerName());
    if (s.testMode) {
        if (s.printAnswers.isEmpty())
            return false;
        const PrintAnswer answer = s.printAnswers.dequeue();
        // An empty pdfFile keeps the printer's own output; fromPage 0 leaves the page range unset;
        // the copy count is always applied.
        if (!answer.pdfFile.isEmpty()) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(answer.pdfFile);
        }
        if (answer.fromPage > 0)
            printer.setFromTo(answer.fromPage, answer.toPage);
        printer.setCopyCount(answer.copies);
        return answer.accept;
    }
    QPrintDialog dialog(&printer, parent);
    // Allows printing to a file, choosing a page range, collating copies, and showing the page
    // size.
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintPageRange |
                      QAbstractPrintDialog::PrintCollateCopies |
                      QAbstractPrintDialog::PrintShowPageSize);
    return dialog.exec() == QDialog::Accepted;
}

bool Prompts::isReturnFromPrompt(const QWidget* window)
{
    PromptState& s = state();
    // One-shot: the remembered window is forgotten whatever the answer, so only the first check
    // after a prompt returns true.
    const bool returning = s.returnTo && s.returnTo == window;
    s.returnTo = nullptr;
    return returning;
}

QStringList Prompts::offeredFileNames()
{
    return state().offered;
}

QStringList Prompts::offeredFilters()
{
    return state().filters;
}

QStringList Prompts::shownMessages()
{
    return state().shown;
}

QString Prompts::lastMessage()
{
    return state().shown.isEmpty() ? QString() : state().shown.constLast();
}

// testMode, returnTo and the focus connection survive a clear, so a test stays in test mode across
// it.
void Prompts::clear()
{
    PromptState& s = state();
    s.answers.clear();
    s.fileNames.clear();
    s.shown.clear();
    s.offered.clear();
    s.filters.clear();
    s.printAnswers.clear();
    s.printDialogs.clear();
}
