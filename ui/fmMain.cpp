#include "fmMain.h"

#include "fmAbout.h"
#include "fmBackgroundLosses.h"
#include "fmGraph.h"
#include "fmHelp.h"
#include "fmNormalNightUse.h"
#include "fmReport.h"
#include "fmStats.h"
#include "fmTrend.h"
#include "fmZoneConstants.h"
#include "fmZoneVariables.h"
#include "model/uGlobals.h"
#include "uForms.h"
#include "uIcons.h"
#include "uMainGrid.h"
#include "uMainGridModel.h"
#include "uPrompts.h"
#include "zonefile/uZoneFile.h"

#include <QAction>
#include <QCloseEvent>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString dataFileFilter = QStringLiteral("Data Files (*.zmd *.ZMD)");
const QString dataFileSuffix = QStringLiteral("zmd");

} // namespace

TfrmMain::TfrmMain(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    CreateActions();
    CreateMenu();
    CreateToolBar();
    CreateGrid();
    CreateStatusBar();
    resize(std::max(935, m_grid->WidthForHeadings() + 6), 465);
    NewCommand();
}

QAction* TfrmMain::AddAction(const char* name, const QString& caption, const QString& category,
                             const QString& hint)
{
    auto* action = new QAction(caption, this);
    action->setObjectName(QLatin1String(name));
    action->setProperty("category", category);
    action->setStatusTip(hint);
    connect(action, &QAction::triggered, this, [this, action] { actItemExecute(action); });
    addAction(action);
    return action;
}

void TfrmMain::CreateActions()
{
    const QString file = QStringLiteral("File");
    const QString edit = QStringLiteral("Edit");
    const QString tools = QStringLiteral("Tools");
    const QString help = QStringLiteral("Help");
    actNew = AddAction("actNew", QStringLiteral("New"), file);
    actOpen = AddAction("actOpen", QStringLiteral("Open"), file);
    actSave = AddAction("actSave", QStringLiteral("Save"), file);
    actExit = AddAction("actExit", QStringLiteral("Exit"), file);
    actZoneConstants = AddAction("actZoneConstants", QStringLiteral("Zone constants"), edit,
                                 QStringLiteral("Zonal constants"));
    actZoneVariables = AddAction("actZoneVariables", QStringLiteral("Zone variables"), edit,
                                 QStringLiteral("Zonal variables"));
    actNormalNightUse = AddAction("actNormalNightUse", QStringLiteral("Normal night use"), edit,
                                  QStringLiteral("Zonal normal night flow"));
    actBackgroundLosses = AddAction("actBackgroundLosses", QStringLiteral("Background losses"),
                                    edit, QStringLiteral("Zonal background losses"));
    actNewLine = AddAction("actNewLine", QStringLiteral("New line"), edit);
    actReports =
        AddAction("actReports", QStringLiteral("Reports"), tools, QStringLiteral("Preview report"));
    actGraphs =
        AddAction("actGraphs", QStringLiteral("Graphs"), tools, QStringLiteral("Graph data"));
    actSensitivity = AddAction("actSensitivity", QStringLiteral("Sensitivity analysis"), tools);
    actTrend = AddAction("actTrend", QStringLiteral("Night flow &trend"), tools,
                         QStringLiteral("The whole record and its steps"));
    actHelpContents = AddAction("actHelpContents", QStringLiteral("Help contents"), help,
                                QStringLiteral("View Help File"));
    actHelpAbout = AddAction("actHelpAbout", QStringLiteral("Help about"), help);

    // Ctrl+X closes the program here; the grid has nothing to cut.
    actNew->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    actOpen->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    actSave->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    actExit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
    SetActionIcons(this);
}

void TfrmMain::CreateMenu()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("File"));
    file->addActions({actNew, actOpen, actSave});
    file->addSeparator();
    file->addAction(actExit);

    QMenu* edit = menuBar()->addMenu(QStringLiteral("Edit"));
    edit->addActions({actZoneConstants, actZoneVariables});
    edit->addSeparator();
    edit->addActions({actNormalNightUse, actBackgroundLosses});
    edit->addSeparator();
    edit->addAction(actNewLine);

    QMenu* tools = menuBar()->addMenu(QStringLiteral("Tools"));
    tools->addActions({actReports, actGraphs, actSensitivity, actTrend});

    QMenu* help = menuBar()->addMenu(QStringLiteral("Help"));
    help->addAction(actHelpContents);
    help->addSeparator();
    help->addAction(actHelpAbout);
}

void TfrmMain::CreateToolBar()
{
    auto* toolBar = new QToolBar(this);
    toolBar->setObjectName(QStringLiteral("ActionToolBar1"));
    toolBar->setMovable(false);
    toolBar->setFloatable(false);
    toolBar->toggleViewAction()->setVisible(false);
    toolBar->setContextMenuPolicy(Qt::PreventContextMenu);
    toolBar->layout()->setSpacing(0);
    toolBar->setFont(InterfaceFont(toolBar->font()));
    addToolBar(Qt::TopToolBarArea, toolBar);

    AddToolButton(toolBar, actOpen, QStringLiteral("  &Open"));
    toolBar->addSeparator();
    AddToolButton(toolBar, actZoneConstants, QStringLiteral("&Zone constants"));
    AddToolButton(toolBar, actZoneVariables, QStringLiteral("Zo&ne variables"));
    toolBar->addSeparator();
    AddToolButton(toolBar, actNormalNightUse, QStringLiteral("No&rmal night use"));
    AddToolButton(toolBar, actBackgroundLosses, QStringLiteral("&Background losses"));
    AddToolButton(toolBar, actNewLine, QStringLiteral("N&ew line"));
    toolBar->addSeparator();
    AddToolButton(toolBar, actReports, QStringLiteral("Re&ports"));
    AddToolButton(toolBar, actGraphs, QStringLiteral("&Graphs"));
    AddToolButton(toolBar, actSensitivity, QStringLiteral("&Sensitivity analysis"));
    AddToolButton(toolBar, actTrend, QStringLiteral("Night flow &trend"));
    toolBar->addSeparator();
    AddToolButton(toolBar, actHelpContents, QStringLiteral("&Help contents"));
}

// The tool bar's captions carry access keys that the menu's do not, so each button has its own
// text and runs its action when clicked. Without a default action it shows no tool tip either.
void TfrmMain::AddToolButton(QToolBar* toolBar, QAction* action, const QString& caption)
{
    auto* button = new QToolButton(toolBar);
    button->setObjectName(action->objectName() + QStringLiteral("Button"));
    button->setText(caption);
    button->setIcon(action->icon());
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    connect(button, &QToolButton::clicked, action, &QAction::trigger);
    toolBar->addWidget(button);
}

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

void TfrmMain::CreateStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar"));
    bar->setMinimumHeight(26);
    bar->setSizeGripEnabled(true);
    m_statusPanel = new QLabel(bar);
    m_statusPanel->setObjectName(QStringLiteral("StatusPanel"));
    m_statusPanel->setFixedWidth(400);
    bar->addWidget(m_statusPanel);
}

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
    else if (action == actZoneConstants)
        ShowForm(frmZoneConstants);
    else if (action == actZoneVariables)
        ShowOnCurrentZone(frmZoneVariables);
    else if (action == actNormalNightUse)
        ShowOnCurrentZone(frmNormalNightUse);
    else if (action == actBackgroundLosses)
        ShowOnCurrentZone(frmBackgroundLosses);
    else if (action == actNewLine)
        NewLineCommand();
    else if (action == actReports)
        ReportsCommand();
    else if (action == actGraphs)
        ShowForm(frmGraph);
    else if (action == actSensitivity)
        ShowOnCurrentZone(frmStats);
    else if (action == actTrend)
        ShowForm(frmTrend);
    else if (action == actHelpContents)
        ShowHelpContext(1);
    else if (action == actHelpAbout)
        ShowForm(frmAbout);
}

void TfrmMain::RefreshView()
{
    ShowTitle();
    m_grid->GridModel()->Fill(TheZone());
    KeepCurrentRowSelected();
    emit ZoneRefreshed(false);
}

// What RefreshView does, after New and Open: the grid starts again at the first row.
void TfrmMain::ShowReplacedZone()
{
    ShowTitle();
    m_grid->GridModel()->Reset(TheZone());
    KeepCurrentRowSelected();
    emit ZoneRefreshed(true);
}

void TfrmMain::ShowTitle()
{
    setWindowTitle(QStringLiteral("Korvane - ") + TheZone().Constants.ZoneName);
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

bool TfrmMain::SelectCurrentZone()
{
    Zone& zone = TheZone();
    const ZonePointer record = ZoneAt(std::max(0, m_grid->CurrentRow()));
    if (!record) {
        Prompts::inform(this, QStringLiteral("The zone has no measurement records."));
        return false;
    }
    zone.CurrentZone = record;
    return true;
}

void TfrmMain::ShowOnCurrentZone(QWidget* form)
{
    if (SelectCurrentZone())
        ShowForm(form);
}

void TfrmMain::NewCommand()
{
    NewZone();
    ShowReplacedZone();
}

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

void TfrmMain::OpenCommand()
{
    if (!TheZone().ZoneSaved && !SaveChangesFirst())
        return;
    const QString fileName = Prompts::openFileName(this, QStringLiteral("Open"), dataFileFilter,
                                                   dataFileSuffix, m_lastOpenName);
    if (!fileName.isEmpty())
        OpenZoneFile(fileName);
}

void TfrmMain::OpenZoneFile(const QString& fileName)
{
    m_lastOpenName = fileName;
    // The zone on screen is replaced only when the whole file has been read.
    ReadZoneFile(fileName);
    ShowReplacedZone();
}

// True when the zone was written; false when the user cancelled the dialog.
bool TfrmMain::SaveCommand()
{
    const QString fileName = Prompts::saveFileName(this, QStringLiteral("Save As"), dataFileFilter,
                                                   dataFileSuffix, m_lastSaveName);
    if (fileName.isEmpty())
        return false;
    m_lastSaveName = fileName;
    WriteZoneFile(fileName);
    return true;
}

void TfrmMain::NewLineCommand()
{
    AppendZoneRecord();
    RefreshView();
}

void TfrmMain::ReportsCommand()
{
    const auto [first, last] = m_grid->SelectedRange();
    if (first < 0) {
        // No records: an empty range.
        frmReport->Start = 0;
        frmReport->Finish = -1;
    } else {
        frmReport->Start = first;
        frmReport->Finish = last;
    }
    ShowForm(frmReport);
}

void TfrmMain::MainGridMouseMove(int column)
{
    m_statusPanel->setText(TMainGridModel::ColumnDescription(column));
}

void TfrmMain::MainGridRightClick(int row, int column)
{
    const ZonePointer record = ZoneAt(row);
    if (!record)
        return;
    m_grid->SelectCell(row, column);
    TheZone().CurrentZone = record;
    if (column == TMainGridModel::BackgroundLossesColumn)
        ShowForm(frmBackgroundLosses);
    else if (column == TMainGridModel::NormalNightUseColumn)
        ShowForm(frmNormalNightUse);
    else
        ShowForm(frmZoneVariables);
}

// Removes the current row's record, never the last one, without asking.
void TfrmMain::MainGridDeleteKey()
{
    const int row = m_grid->CurrentRow();
    if (TheZone().RecordCount() < 2 || row < 0)
        return;
    RemoveZoneRecord(row);
    RefreshView();
}

bool TfrmMain::event(QEvent* event)
{
    // The status bar names the grid's columns; the actions' hints are not shown there.
    if (event->type() == QEvent::StatusTip)
        return true;
    return QMainWindow::event(event);
}

void TfrmMain::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        RefreshView();
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    // Ignored first: a write that fails on the way must leave the window open.
    event->ignore();
    if (TheZone().ZoneSaved || SaveChangesFirst())
        event->accept();
}

void TfrmMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (m_centred)
        return;
    m_centred = true;
    if (const QScreen* screen = this->screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}
