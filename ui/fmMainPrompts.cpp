// The questions the main window's commands ask before they go on.

#include "model/uZoneDocument.h"
#include "ui/fmMain.h"
#include "ui/uPrompts.h"
#include "workbook/uZoneFiles.h"
#include "zonefile/uFileFingerprint.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString workbookFilter = QStringLiteral("Korvane zone (*.kvz)");
const QString dataFileFilter = QStringLiteral("Zone data file (*.zmd)");

QString suffixOf(ZoneFileKind kind)
{
    return kind == ZoneFileKind::Workbook ? QStringLiteral("kvz") : QStringLiteral("zmd");
}

// `fileName` with the extension of `kind` in place of its own.
QString renamedAs(const QString& fileName, ZoneFileKind kind)
{
    const QFileInfo info(fileName);
    return QDir(info.path()).filePath(info.completeBaseName() + u'.' + suffixOf(kind));
}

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

// The name to save under, or an empty text when the user cancelled. The dialog offers first the
// kind of the zone's own file (a workbook for a new zone). A zone data file that cannot keep
// all of the zone, and a file other than the zone's own, are written only when the user says
// so; otherwise the dialog comes back.
QString TfrmMain::PickSaveName()
{
    const ZoneFileKind first = OwnFileKind();
    const QString filters = first == ZoneFileKind::Workbook
                                ? workbookFilter + QStringLiteral(";;") + dataFileFilter
                                : dataFileFilter + QStringLiteral(";;") + workbookFilter;
    QString offered = SaveFileOffer();
    for (;;) {
        const QString fileName = Prompts::saveFileName(this, QStringLiteral("Save As"), filters,
                                                       suffixOf(first), offered);
        if (fileName.isEmpty())
            return fileName;
        offered = fileName;
        if (SaveKindFor(fileName) == ZoneFileKind::ZoneData) {
            const QStringList lost = WhatZoneDataFileLoses(m_document->Workbook());
            if (!lost.isEmpty() && !Prompts::confirmZoneDataLoss(this, fileName, lost)) {
                offered = renamedAs(fileName, ZoneFileKind::Workbook);
                continue;
            }
        }
        if (!QFileInfo::exists(fileName) || sameFile(fileName, m_document->FileName()) ||
            Prompts::confirmReplace(this, fileName))
            return fileName;
    }
}

// The kind of the zone's own file; a workbook for a new zone.
ZoneFileKind TfrmMain::OwnFileKind() const
{
    if (m_document->FileName().isEmpty() || m_ownFileIsWorkbook)
        return ZoneFileKind::Workbook;
    return ZoneFileKind::ZoneData;
}

// The kind its extension names; for another extension, the kind of the zone's own file when it
// is that file, else a zone data file, as before there were workbooks.
ZoneFileKind TfrmMain::SaveKindFor(const QString& fileName) const
{
    if (const std::optional<ZoneFileKind> kind = ZoneFileKindForName(fileName))
        return *kind;
    if (sameFile(fileName, m_document->FileName()))
        return OwnFileKind();
    return ZoneFileKind::ZoneData;
}

// Whether the zone may be written over `fileName`: yes, unless it is the zone's own file and
// another program has changed it since it was read or written here, and the user keeps that.
// A file that has gone since leaves nothing to lose.
bool TfrmMain::MayReplace(const QString& fileName)
{
    if (!sameFile(fileName, m_document->FileName()) || !FingerprintOnDisk(fileName, true).exists)
        return true;
    const bool changed = m_ownFileIsWorkbook
                             ? WorkbookChangedSince(fileName, m_document->WorkbookSaveCount())
                             : FileChangedSince(fileName, m_zoneFileRead);
    if (!changed)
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
    const QString fileName = name + u'.' + suffixOf(ZoneFileKind::Workbook);
    return m_lastFolder.isEmpty() ? fileName : QDir(m_lastFolder).filePath(fileName);
}
