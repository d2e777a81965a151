// The main window's measurement grid: what it shows of the zone and what the user's gestures on
// it do.

#include "model/uZoneDocument.h"
#include "ui/fmBackgroundLosses.h"
#include "ui/fmMain.h"
#include "ui/fmNormalNightUse.h"
#include "ui/fmZoneVariables.h"
#include "ui/uMainGrid.h"
#include "ui/uMainGridModel.h"
#include "ui/uRecordSteps.h"
#include "ui/uUndoCommands.h"
#include "ui/uWindowBase.h"
#include "ui/uZoneHistory.h"

#include <QItemSelectionModel>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

void TfrmMain::CreateGrid()
{
    auto* client = new QWidget(this);
    client->setAutoFillBackground(true);
    QPalette white = client->palette();
    white.setColor(QPalette::Window, Qt::white);
    client->setPalette(white);
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(3, 3, 3, 3);
    m_grid = new TMainGrid(client);
    layout->addWidget(m_grid);
    setCentralWidget(client);

    connect(m_grid, &TMainGrid::ColumnHovered, this, &TfrmMain::MainGridMouseMove);
    connect(m_grid, &TMainGrid::CellRightClicked, this, &TfrmMain::MainGridRightClick);
    connect(m_grid, &TMainGrid::BlankRightClicked, this, &TfrmMain::NewLineCommand);
    connect(m_grid, &TMainGrid::DeletePressed, this, &TfrmMain::MainGridDeleteKey);
}

void TfrmMain::RefreshView()
{
    m_document->Recalculate();
    ShowZone();
}

// The document has recomputed what the change touched; the grid shows it.
void TfrmMain::ZoneChanged(const ZoneChange& change)
{
    if (change.wholeZone)
        ShowReplacedZone();
    else
        ShowZone();
}

void TfrmMain::ShowZone()
{
    ShowTitle();
    m_grid->GridModel()->Show(m_document->TheZone());
    KeepCurrentRowSelected();
}

// What ShowZone does, after New and Open: the grid starts again at the first row.
void TfrmMain::ShowReplacedZone()
{
    ShowTitle();
    m_grid->GridModel()->ShowReset(m_document->TheZone());
    KeepCurrentRowSelected();
}

// The grid's current row is the record the undone or redone step touched.
void TfrmMain::ShowUndoneStep()
{
    const int row = m_document->IndexOfZone(m_document->CurrentZone());
    if (row >= 0)
        m_grid->SelectCell(row, std::max(0, m_grid->currentIndex().column()));
}

// The current row is always drawn selected, and there is one whenever the zone has records.
void TfrmMain::KeepCurrentRowSelected()
{
    const int row = m_grid->CurrentRow();
    if (row < 0)
        m_grid->SelectCell(0, 0);
    else if (!m_grid->selectionModel()->isRowSelected(row))
        m_grid->SelectCell(row, m_grid->currentIndex().column());
}

void TfrmMain::MainGridMouseMove(int column)
{
    m_statusPanel->setText(TMainGridModel::ColumnDescription(column));
}

void TfrmMain::MainGridRightClick(int row, int column)
{
    const ZoneRec* record = m_document->ZoneAt(row);
    if (!record)
        return;
    m_grid->SelectCell(row, column);
    m_document->SetCurrentZone(record);
    if (column == TMainGridModel::BackgroundLossesColumn)
        ShowForm(frmBackgroundLosses());
    else if (column == TMainGridModel::NormalNightUseColumn)
        ShowForm(frmNormalNightUse());
    else
        ShowForm(frmZoneVariables());
}

// Removes the selected rows' records (the current row's when none is selected) without asking,
// as one step. The zone always keeps a record: with every row selected, the first stays.
void TfrmMain::MainGridDeleteKey()
{
    const int current = m_grid->CurrentRow();
    if (m_document->RecordCount() < 2 || current < 0)
        return;
    std::vector<int> rows;
    for (const QModelIndex& selected : m_grid->selectionModel()->selectedRows())
        rows.push_back(selected.row());
    if (rows.empty())
        rows.push_back(current);
    std::sort(rows.begin(), rows.end());
    if (int(rows.size()) >= m_document->RecordCount())
        rows.erase(rows.begin());
    if (rows.size() == 1)
        m_history->Do(new DeleteRecordStep(*m_document, rows.front()));
    else
        m_history->Do(new DeleteRecordsStep(*m_document, std::move(rows)));
}
