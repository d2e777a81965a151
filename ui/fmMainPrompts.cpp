// The questions the main window's commands ask before they go on.

#include "model/uZoneDocument.h"
#include "ui/fmMain.h"
#include "ui/uPrompts.h"
#include "zonefile/uFileFingerprint.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString dataFileFilter = QStringLiteral("Data Files (*.zmd *.ZMD)");
const QString dataFileSuffix = QStringLiteral("zmd");

// Whether `a` and `b` name the same file; an empty name names none.
bool sameFile(const QString& a, const QString& b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    const QFileInfo first(a);
    const QFileInfo second(b);
    if (first.exists() && second.exists())
        return first.canonicalFilePath() == second.canonicalFilePath();
    return first.absoluteFilePath() == second.absoluteFilePath();
}

// The zone's name as a file name: the characters that no file name may hold become "_".
QString fileNameFor(const QString& zoneName)
{
    QString name = zoneName.trimmed();
    for (QChar& c : name) {
        if (c < u' ' || QStringLiteral("\\/:*?\"<>|").contains(c))
            c = u'_';
    }
    return name;
}

} // namespace

// Asks "Save Changes ?". True when the caller may go on: the zone was written, or the user chose
// to drop the changes.
bool TfrmMain::SaveChangesFirst()
{
    switch (Prompts::askYesNoCancel(this, QStringLiteral("Save Changes ?"))) {
    case QMessageBox::Yes:
        return SaveCommand();
    case QMessageBox::No:
        return true;
    default:
        return false;
    }
}

// The name to save under, or an empty text when the user cancelled. A file other than the
// zone's own is replaced only when the user says so; otherwise the dialog comes back.
QString TfrmMain::PickSaveName()
{
    QString offered = SaveFileOffer();
    for (;;) {
        const QString fileName = Prompts::saveFileName(this, QStringLiteral("Save As"),
                                                       dataFileFilter, dataFileSuffix, offered);
        if (fileName.isEmpty() || !QFileInfo::exists(fileName) ||
            sameFile(fileName, m_document->FileName()) || Prompts::confirmReplace(this, fileName))
            return fileName;
        offered = fileName;
    }
}

// Whether the zone may be written over `fileName`: yes, unless it is the zone's own file and
// another program has changed it since it was read or written here, and the user keeps that.
// A file that has gone since leaves nothing to lose.
bool TfrmMain::MayReplace(const QString& fileName)
{
    if (!sameFile(fileName, m_document->FileName()) || !FingerprintOnDisk(fileName, true).exists ||
        !FileChangedSince(fileName, m_zoneFileRead))
        return true;
    return Prompts::confirmReplaceChanged(this, fileName);
}

// The zone's own file; for a new zone its name with the extension, in the last folder used.
QString TfrmMain::SaveFileOffer() const
{
    if (!m_document->FileName().isEmpty())
        return m_document->FileName();
    const QString name = fileNameFor(m_document->Constants().ZoneName);
    if (name.isEmpty())
        return m_lastFolder;
    const QString fileName = name + u'.' + dataFileSuffix;
    return m_lastFolder.isEmpty() ? fileName : QDir(m_lastFolder).filePath(fileName);
}
