#include "uPrompts.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QQueue>

namespace {

struct PromptState
{
    bool testMode = false;
    QQueue<QMessageBox::StandardButton> answers;
    QQueue<QString> fileNames;
    QStringList shown;
};

PromptState& state()
{
    static PromptState s;
    return s;
}

QString applicationTitle()
{
    return QCoreApplication::applicationName();
}

QMessageBox::StandardButton ask(QWidget* parent, const QString& text,
                                QMessageBox::StandardButtons buttons)
{
    PromptState& s = state();
    if (s.testMode) {
        s.shown << text;
        return s.answers.isEmpty() ? QMessageBox::Cancel : s.answers.dequeue();
    }
    QMessageBox box(QMessageBox::Question, applicationTitle(), text, buttons, parent);
    box.setEscapeButton(buttons.testFlag(QMessageBox::Cancel) ? QMessageBox::Cancel
                                                              : QMessageBox::No);
    const int result = box.exec();
    return static_cast<QMessageBox::StandardButton>(result);
}

QString fileName(QWidget* parent, QFileDialog::AcceptMode mode, const QString& caption,
                 const QString& filter, const QString& defaultSuffix, const QString& initialPath)
{
    PromptState& s = state();
    if (s.testMode)
        return s.fileNames.isEmpty() ? QString() : s.fileNames.dequeue();
    QFileDialog dialog(parent, caption, initialPath, filter);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                       : QFileDialog::AnyFile);
    dialog.setDefaultSuffix(defaultSuffix);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setOption(QFileDialog::ReadOnly, false);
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
    QMessageBox box(icon, applicationTitle(), text, QMessageBox::Ok, parent);
    box.exec();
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

QString Prompts::errorText(const QString& message)
{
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
    QMessageBox box(QMessageBox::Critical, applicationTitle(), text, QMessageBox::Ok);
    box.exec();
}

QString Prompts::openFileName(QWidget* parent, const QString& caption, const QString& filter,
                              const QString& defaultSuffix, const QString& initialPath)
{
    return fileName(parent, QFileDialog::AcceptOpen, caption, filter, defaultSuffix, initialPath);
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

QStringList Prompts::shownMessages()
{
    return state().shown;
}

QString Prompts::lastMessage()
{
    return state().shown.isEmpty() ? QString() : state().shown.constLast();
}

void Prompts::clear()
{
    PromptState& s = state();
    s.answers.clear();
    s.fileNames.clear();
    s.shown.clear();
}
