// The main window's commands: what its menu, tool bar and keys run.

#include "model/uZoneDocument.h"
#include "ui/fmAbout.h"
#include "ui/fmBackgroundLosses.h"
#include "ui/fmGraph.h"
#include "ui/fmHelp.h"
#include "ui/fmLeakage.h"
#include "ui/fmLoggerImport.h"
#include "ui/fmMain.h"
#include "ui/fmNormalNightUse.h"
#include "ui/fmReport.h"
#include "ui/fmStats.h"
#include "ui/fmTrend.h"
#include "ui/fmZoneConstants.h"
#include "ui/fmZoneVariables.h"
#include "ui/uMainGrid.h"
#include "ui/uPrompts.h"
#include "ui/uUndoCommands.h"
#include "ui/uWindowBase.h"
#include "ui/uZoneHistory.h"
#include "workbook/uZoneFiles.h"
#include "zonefile/uFileLock.h"
#include "zonefile/uZoneFile.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>

namespace {

// Either kind of zone file, and each alone.
const QString openFilter = QStringLiteral("Zone files (*.kvz *.zmd *.KVZ *.ZMD);;"
                                          "Korvane zone (*.kvz *.KVZ);;"
                                          "Zone data file (*.zmd *.ZMD)");

// A step's text as a menu caption: "&" in a reference must not become an access key.
QString stepCaption(const QString& verb, const QString& stepText)
{
    if (stepText.isEmpty())
        return verb;
    return verb + u' ' + QString(stepText).replace(u'&', QStringLiteral("&&"));
}

// The lock on `fileName`, with a busy cursor while another program holds it.
FileLock lockWithBusyCursor(const QString& fileName)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    return FileLock(fileName);
}

} // namespace

void TfrmMain::actItemExecute(QAction* action)
{
    if (action == actNew)
        NewCommand();
    else if (action == actOpen)
        OpenCommand();
    else if (action == actSave)
        SaveCommand();
    else if (action == actExit)
        close();
    else if (action == actUndo)
        UndoCommand();
    else if (action == actRedo)
        RedoCommand();
    else if (action == actZoneConstants)
        ShowForm(frmZoneConstants());
    else if (action == actZoneVariables)
        ShowOnCurrentZone(frmZoneVariables());
    else if (action == actNormalNightUse)
        ShowOnCurrentZone(frmNormalNightUse());
    else if (action == actBackgroundLosses)
        ShowOnCurrentZone(frmBackgroundLosses());
    else if (action == actNewLine)
        NewLineCommand();
    else if (action == actReports)
        ReportsCommand();
    else if (action == actGraphs)
        ShowForm(frmGraph());
    else if (action == actSensitivity)
        ShowOnCurrentZone(frmStats());
    else if (action == actTrend)
        ShowForm(frmTrend());
    else if (action == actLeakage)
        ShowForm(frmLeakage());
    else if (action == actLoggerImport)
        ShowForm(frmLoggerImport());
    else if (action == actHelpContents)
        ShowHelpContext(this, 1);
    else if (action == actHelpAbout)
        ShowForm(frmAbout());
}

bool TfrmMain::SelectCurrentZone()
{
    const ZoneRec* record = m_document->ZoneAt(std::max(0, m_grid->CurrentRow()));
    if (!record) {
        Prompts::inform(this, QStringLiteral("The zone has no measurement records."));
        return false;
    }
    m_document->SetCurrentZone(record);
    return true;
}

void TfrmMain::ShowOnCurrentZone(QWidget* form)
{
    if (SelectCurrentZone())
        ShowForm(form);
}

void TfrmMain::NewCommand()
{
    if (!m_document->ZoneSaved() && !SaveChangesFirst())
        return;
    StartNewZone();
}

// New without the question: at start-up, and once the question is answered.
void TfrmMain::StartNewZone()
{
    m_history->clear();
    m_zoneFileRead = {};
    m_ownFileIsWorkbook = false;
    m_document->NewZone();
}

void TfrmMain::OpenCommand()
{
    if (!m_document->ZoneSaved() && !SaveChangesFirst())
        return;
    const QString fileName =
        Prompts::openFileName(this, QStringLiteral("Open"), openFilter, QString(), m_lastOpenName);
    if (!fileName.isEmpty())
        OpenZoneFile(fileName);
}

void TfrmMain::OpenZoneFile(const QString& fileName)
{
    m_lastOpenName = fileName;
    // The zone on screen, and its history, are replaced only when the whole file has been read.
    // A workbook's readings stay in the file until they are needed.
    FileFingerprint read;
    LoadedWorkbook loaded;
    const bool workbook = ZoneFileKindOf(fileName) == ZoneFileKind::Workbook;
    if (workbook)
        loaded = LoadWorkbook(fileName);
    else
        loaded.zone = LoadZone(fileName, read);
    m_history->clear();
    m_zoneFileRead = read;
    m_ownFileIsWorkbook = workbook;
    m_document->ReplaceZone(std::move(loaded.zone), fileName, std::move(loaded.data));
    m_lastFolder = QFileInfo(fileName).absolutePath();
}

// True when the zone was written; false when the user cancelled the dialog or kept a file that
// another program had changed. The file is locked while it is checked and written, as
// korvane-batch locks it while it imports into it. A workbook is written in place in one
// transaction; its readings already in a file are not read into memory.
bool TfrmMain::SaveCommand()
{
    const QString fileName = PickSaveName();
    if (fileName.isEmpty())
        return false;
    const FileLock lock = lockWithBusyCursor(fileName);
    if (!MayReplace(fileName))
        return false;
    if (SaveKindFor(fileName) == ZoneFileKind::Workbook) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        WorkbookData saved = m_document->Workbook();
        SaveWorkbook(m_document->TheZone(), saved, fileName);
        m_zoneFileRead = {};
        m_ownFileIsWorkbook = true;
        m_document->SavedAs(fileName, &saved);
    } else {
        FileFingerprint written;
        SaveZone(m_document->TheZone(), fileName, written);
        m_zoneFileRead = written;
        m_ownFileIsWorkbook = false;
        m_document->SavedAs(fileName);
    }
    m_lastFolder = QFileInfo(fileName).absolutePath();
    m_history->setClean();
    return true;
}

void TfrmMain::UndoCommand()
{
    if (!m_history->canUndo())
        return;
    m_history->undo();
    ShowUndoneStep();
}

void TfrmMain::RedoCommand()
{
    if (!m_history->canRedo())
        return;
    m_history->redo();
    ShowUndoneStep();
}

// "Undo Delete record NF-002": the menu names the step that Undo and Redo would take.
void TfrmMain::ShowStepTexts()
{
    actUndo->setText(stepCaption(QStringLiteral("Undo"), m_history->undoText()));
    actUndo->setEnabled(m_history->canUndo());
    actRedo->setText(stepCaption(QStringLiteral("Redo"), m_history->redoText()));
    actRedo->setEnabled(m_history->canRedo());
}

void TfrmMain::NewLineCommand()
{
    m_history->Do(new NewLineStep(*m_document));
}

void TfrmMain::ReportsCommand()
{
    const auto [first, last] = m_grid->SelectedRange();
    if (first < 0) {
        // No records: an empty range.
        frmReport()->Start = 0;
        frmReport()->Finish = -1;
    } else {
        frmReport()->Start = first;
        frmReport()->Finish = last;
    }
    ShowForm(frmReport());
}
