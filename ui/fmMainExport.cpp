/*
 * Builds the main window's Export, Copy and Summary actions and the two commands behind them.
 * Export goes into the file menu and Copy into both the edit menu and the window. Export and
 * Summary run through Guard, while Copy calls CopyCells on the grid directly. SummaryCommand
 * reuses the summary window once it has been made.
 */
#include "ui/fmMain.h"

#include "model/uZoneDocument.h"
#include "ui/fmSummary.h"
#include "ui/uExport.h"
#include "ui/uGuard.h"
#include "ui/uMainGrid.h"
#include "ui/uPrint.h"
#include "ui/uTableExports.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>

void TfrmMain::CreateExportActions(QMenu* file, QMenu* edit)
{
    actExport = new QAction(QStringLiteral("&Export..."), this);
    actExport->setObjectName(QStringLiteral("actExport"));
    actExport->setStatusTip(QStringLiteral("Every record and its results as XLSX or CSV"));
    connect(actExport, &QAction::triggered, this, Guard(this, &TfrmMain::ExportCommand));
    file->addAction(actExport);

    // The grid is made after the menus: the action finds it when triggered.
    actCopy = new QAction(QStringLiteral("&Copy"), this);
    actCopy->setObjectName(QStringLiteral("actCopy"));
    actCopy->setShortcut(QKeySequence::Copy);
    actCopy->setStatusTip(QStringLiteral("The selected cells, to paste into a spreadsheet"));
    connect(actCopy, &QAction::triggered, this, [this] { CopyCells(*m_grid); });
    // Added to the window as well as the menu, so the Copy shortcut is one of the window's own
    // actions.
    addAction(actCopy);
    edit->addAction(actCopy);

    actSummary = new QAction(QStringLiteral("&Summary report..."), this);
    actSummary->setObjectName(QStringLiteral("actSummary"));
    actSummary->setStatusTip(
        QStringLiteral("One or two pages on the zone, to print or save as PDF"));
    connect(actSummary, &QAction::triggered, this, Guard(this, &TfrmMain::SummaryCommand));
}

// The window that chooses the summary's period, made on first use.
void TfrmMain::SummaryCommand()
{
    // The lookup goes by object name, so a summary window is reused only if its object name is
    // "frmSummary"; otherwise a new one is made on each use.
    auto* form = findChild<TfrmSummary*>(QStringLiteral("frmSummary"));
    if (!form)
        form = new TfrmSummary(*m_document, this);
    ShowForm(form);
}

void TfrmMain::ExportCommand()
{
    // The exported table is whatever MainGridTable builds from the zone, and the zone's name goes
    // along with it.
    ExportTableAs(this, m_document->Constants().ZoneName, MainGridTable(m_document->TheZone()));
}
