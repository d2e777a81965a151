/*
 * Helpers for windows that save files: a default save path in the home folder, and a notice in the
 * main window's status bar.
 */
#include "ui/uSavedFiles.h"

#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QStatusBar>

QString SuggestedSavePath(const QString& name, const QString& extension)
{
    QString cleaned = name.trimmed();
    cleaned.replace(u'/', u'-');
    cleaned.replace(u'\\', u'-');
    // A fixed prefix keeps an empty name from giving just ".ext", and keeps a name with a leading
    // dot from turning into a hidden file.
    if (cleaned.isEmpty() || cleaned.startsWith(u'.'))
        cleaned.prepend(QStringLiteral("Korvane"));
    return QDir::home().filePath(cleaned + u'.' + extension);
}

void AnnounceInStatusBar(const QString& text)
{
    // Only the first main window found gets the message.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* main = qobject_cast<QMainWindow*>(widget)) {
            main->statusBar()->showMessage(text, 15000);
            return;
        }
    }
}
