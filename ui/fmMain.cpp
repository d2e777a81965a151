#include "fmMain.h"

#include "fmAbout.h"
#include "fmBackgroundLosses.h"
#include "fmGraph.h"
#include "fmHelp.h"
#include "fmLoggerImport.h"
#include "fmMeteredEditor.h"
#include "fmNormalNightUse.h"
#include "fmReport.h"
#include "fmStats.h"
#include "fmTrend.h"
#include "fmUnMeteredEditor.h"
#include "fmZoneConstants.h"
#include "fmZoneVariables.h"
#include "model/uGlobals.h"
#include "uForms.h"
#include "uIcons.h"
#include "uMainGrid.h"
#include "uMainGridModel.h"
#include "uPrompts.h"
#include "uUndoCommands.h"
#include "zonefile/uFileLock.h"
#include "zonefile/uZoneFile.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QUndoStack>
#include <QVBoxLayout>

#include <algorithm>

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

TfrmMain::TfrmMain(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    m_history = new QUndoStack(this);
    // The stack's clean state is the zone as last read or written: undoing back to it makes the
    // zone saved again, and every other step leaves it changed.
    connect(m_history, &QUndoStack::cleanChanged, this,
            [](bool clean) { TheZone().ZoneSaved = clean; });
    CreateActions();
    connect(m_history, &QUndoStack::indexChanged, this, &TfrmMain::ShowStepTexts);
    CreateMenu();
    CreateToolBar();
    CreateGrid();
    CreateStatusBar();
    // Wide enough for every tool bar button: none hides behind the bar's extension arrow.
    const int toolBarWidth = findChild<QToolBar*>()->sizeHint().width();
    resize(std::max({935, m_grid->WidthForHeadings() + 6, toolBarWidth}), 465);
    StartNewZone();
}

TfrmMain::~TfrmMain()
{
    // The stack clears itself as the window's children go: that is no step to show or count.
    m_history->disconnect(this);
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
    actUndo = AddAction("actUndo", QStringLiteral("Undo"), edit);
    actRedo = AddAction("actRedo", QStringLiteral("Redo"), edit);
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
    actLoggerImport = AddAction("actLoggerImport", QStringLiteral("Import &logger data..."), tools,
                                QStringLiteral("Nightly records from logger files"));
    actHelpContents = AddAction("actHelpContents", QStringLiteral("Help contents"), help,
                                QStringLiteral("View Help File"));
    actHelpAbout = AddAction("actHelpAbout", QStringLiteral("Help about"), help);

    // Ctrl+X closes the program here; the grid has nothing to cut.
    actNew->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    actOpen->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    actSave->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    actExit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
    SetActionIcons(this);
    actUndo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    actRedo->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    // The guide opens from every window of the program.
    actHelpContents->setShortcut(QKeySequence(Qt::Key_F1));
    actHelpContents->setShortcutContext(Qt::ApplicationShortcut);
    ShowStepTexts();
}

void TfrmMain::CreateMenu()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->addActions({actNew, actOpen, actSave});
    file->addSeparator();
    file->addAction(actExit);

    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    edit->addActions({actUndo, actRedo});
    edit->addSeparator();
    edit->addActions({actZoneConstants, actZoneVariables});
    edit->addSeparator();
    edit->addActions({actNormalNightUse, actBackgroundLosses});
    edit->addSeparator();
    edit->addAction(actNewLine);

    QMenu* tools = menuBar()->addMenu(QStringLiteral("&Tools"));
    tools->addActions({actReports, actGraphs, actSensitivity, actTrend});
    tools->addSeparator();
    tools->addAction(actLoggerImport);

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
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
    AddToolButton(toolBar, actLoggerImport, QStringLiteral("Import &logger data"));
    toolBar->addSeparator();
    AddToolButton(toolBar, actReports, QStringLiteral("Re&ports"));
    AddToolButton(toolBar, actGraphs, QStringLiteral("&Graphs"));
    AddToolButton(toolBar, actSensitivity, QStringLiteral("&Sensitivity analysis"));
    AddToolButton(toolBar, actTrend, QStringLiteral("N&ight flow trend"));
    toolBar->addSeparator();
    AddToolButton(toolBar, actHelpContents, QStringLiteral("&Help contents"));
}

// The tool bar's captions carry access keys that the menu's do not, so each button has its own
// text and runs its action when clicked. Without a default action it shows no tool tip either.
// Where a button's access key is a menu's (Alt+E, Alt+H), the menu keeps it.
void TfrmMain::AddToolButton(QToolBar* toolBar, QAction* action, const QString& caption)
{
    auto* button = new QToolButton(toolBar);
    button->setObjectName(action->objectName() + QStringLiteral("Button"));
    button->setText(caption);
    button->setIcon(action->icon());
    for (const QAction* menu : menuBar()->actions()) {
        if (QKeySequence::mnemonic(menu->text()) == button->shortcut())
            button->setShortcut(QKeySequence());
    }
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
    else if (action == actUndo)
        UndoCommand();
    else if (action == actRedo)
        RedoCommand();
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
    else if (action == actLoggerImport)
        ShowForm(frmLoggerImport);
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
    if (!TheZone().ZoneSaved && !SaveChangesFirst())
        return;
    StartNewZone();
}

// New without the question: at start-up, and once the question is answered.
void TfrmMain::StartNewZone()
{
    NewZone();
    m_history->clear();
    m_zoneFile.clear();
    m_zoneFileRead = {};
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
    // The zone on screen, and its history, are replaced only when the whole file has been read.
    m_zoneFileRead = ReadZoneFile(fileName);
    m_history->clear();
    m_zoneFile = fileName;
    m_lastFolder = QFileInfo(fileName).absolutePath();
    ShowReplacedZone();
}

// True when the zone was written; false when the user cancelled the dialog or kept a file that
// another program had changed. The file is locked while it is checked and written, as
// korvane-batch locks it while it imports into it.
bool TfrmMain::SaveCommand()
{
    const QString fileName = PickSaveName();
    if (fileName.isEmpty())
        return false;
    const FileLock lock = lockWithBusyCursor(fileName);
    if (!MayReplace(fileName))
        return false;
    m_zoneFileRead = WriteZoneFile(fileName);
    m_zoneFile = fileName;
    m_lastFolder = QFileInfo(fileName).absolutePath();
    m_history->setClean();
    return true;
}

// The name to save under, or an empty text when the user cancelled. A file other than the
// zone's own is replaced only when the user says so; otherwise the dialog comes back.
QString TfrmMain::PickSaveName()
{
    QString offered = SaveFileOffer();
    for (;;) {
        const QString fileName = Prompts::saveFileName(this, QStringLiteral("Save As"),
                                                       dataFileFilter, dataFileSuffix, offered);
        if (fileName.isEmpty() || !QFileInfo::exists(fileName) || sameFile(fileName, m_zoneFile) ||
            Prompts::confirmReplace(this, fileName))
            return fileName;
        offered = fileName;
    }
}

// Whether the zone may be written over `fileName`: yes, unless it is the zone's own file and
// another program has changed it since it was read or written here, and the user keeps that.
// A file that has gone since leaves nothing to lose.
bool TfrmMain::MayReplace(const QString& fileName)
{
    if (!sameFile(fileName, m_zoneFile) || !FingerprintOnDisk(fileName, true).exists ||
        !FileChangedSince(fileName, m_zoneFileRead))
        return true;
    return Prompts::confirmReplaceChanged(this, fileName);
}

// The zone's own file; for a new zone its name with the extension, in the last folder used.
QString TfrmMain::SaveFileOffer() const
{
    if (!m_zoneFile.isEmpty())
        return m_zoneFile;
    const QString name = fileNameFor(TheZone().Constants.ZoneName);
    if (name.isEmpty())
        return m_lastFolder;
    const QString fileName = name + u'.' + dataFileSuffix;
    return m_lastFolder.isEmpty() ? fileName : QDir(m_lastFolder).filePath(fileName);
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

// The grid and every open window show the zone as the step left it, the grid's current row
// being the record the step touched.
void TfrmMain::ShowUndoneStep()
{
    RefreshView();
    const int row = IndexOfZone(TheZone().CurrentZone);
    if (row >= 0)
        m_grid->SelectCell(row, std::max(0, m_grid->currentIndex().column()));
    RefreshOpenWindows();
}

void TfrmMain::RefreshOpenWindows()
{
    if (frmZoneConstants && frmZoneConstants->isVisible())
        frmZoneConstants->FormActivate();
    if (frmZoneVariables && frmZoneVariables->isVisible())
        frmZoneVariables->FormActivate();
    if (frmBackgroundLosses && frmBackgroundLosses->isVisible())
        frmBackgroundLosses->FormActivate();
    if (frmNormalNightUse && frmNormalNightUse->isVisible())
        frmNormalNightUse->FormActivate();
    if (frmUnMeteredEditor)
        frmUnMeteredEditor->RefreshItem();
    if (MeteredEditorFm)
        MeteredEditorFm->RefreshItem();
    if (frmReport && frmReport->isVisible())
        frmReport->FormShow();
    if (frmGraph && frmGraph->isVisible())
        frmGraph->FormShow();
    if (frmStats && frmStats->isVisible())
        frmStats->FormShow();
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
    DoZoneStep(new NewLineStep);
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
    DoZoneStep(new DeleteRecordStep(row));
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
