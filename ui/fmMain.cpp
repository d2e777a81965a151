#include "ui/fmMain.h"

#include "model/uZoneDocument.h"
#include "ui/fmAbout.h"
#include "ui/fmBackgroundLosses.h"
#include "ui/fmDate.h"
#include "ui/fmGraph.h"
#include "ui/fmLeakage.h"
#include "ui/fmLoggerImport.h"
#include "ui/fmMeteredEditor.h"
#include "ui/fmNormalNightUse.h"
#include "ui/fmReport.h"
#include "ui/fmStats.h"
#include "ui/fmTrend.h"
#include "ui/fmUnMeteredEditor.h"
#include "ui/fmZoneConstants.h"
#include "ui/fmZoneVariables.h"
#include "ui/uGuard.h"
#include "ui/uIcons.h"
#include "ui/uMainGrid.h"
#include "ui/uWorkbookSteps.h"
#include "ui/uZoneHistory.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

TfrmMain::TfrmMain(QWidget* parent)
    : QMainWindow(parent), m_document(std::make_unique<TZoneDocument>())
{
    setObjectName(QStringLiteral("frmMain"));
    m_history = new TZoneHistory(*m_document, this);
    connect(m_document.get(), &TZoneDocument::Changed, this, &TfrmMain::ZoneChanged);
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
    CreateForms();
}

TfrmMain::~TfrmMain()
{
    // The stack clears itself as it goes: that is no step to show or count.
    m_history->disconnect(this);
    // The windows and the steps go before the zone they show and change.
    const QList<QWidget*> windows{
        m_about,          m_zoneConstants, m_datePicker,      m_zoneVariables, m_backgroundLosses,
        m_normalNightUse, m_meteredEditor, m_unMeteredEditor, m_graph,         m_report,
        m_stats,          m_trend,         m_leakage,         m_loggerImport};
    for (QWidget* window : windows)
        window->removeEventFilter(this);
    qDeleteAll(windows);
    delete m_history;
}

// The windows in start-up order. Each gets the zone, and the undo stack when it edits the zone;
// the main window is the parent of each, so each ends with it.
void TfrmMain::CreateForms()
{
    TZoneDocument& document = *m_document;
    m_about = new TfrmAbout(this);
    m_zoneConstants = new TfrmZoneConstants(*m_history, this);
    m_datePicker = new TDateFm(this);
    m_zoneVariables = new TfrmZoneVariables(*m_history, *m_datePicker, this);
    m_backgroundLosses = new TfrmBackgroundLosses(*m_history, this);
    m_normalNightUse = new TfrmNormalNightUse(*m_history, this);
    m_meteredEditor = new TMeteredEditorFm(*m_history, this);
    m_unMeteredEditor = new TfrmUnMeteredEditor(*m_history, this);
    m_graph = new TfrmGraph(document, this);
    m_report = new TfrmReport(document, this);
    m_stats = new TfrmStats(document, this);
    m_trend = new TfrmTrend(document, this);
    m_leakage = new TfrmLeakage(*m_history, this);
    m_loggerImport = new TfrmLoggerImport(*m_history, this);

    // A workbook keeps the ranges of each record; a zone data file has no room for them, and
    // a new zone's ranges start afresh each time, as they always have.
    connect(m_stats, &TfrmStats::RangesKept, this, [this](int record, const RecordRanges& ranges) {
        if (m_ownFileIsWorkbook)
            m_history->Do(new KeepRangesStep(*m_document, record, ranges));
    });
    connect(m_normalNightUse, &TfrmNormalNightUse::EditUnMeteredItem, m_unMeteredEditor,
            &TfrmUnMeteredEditor::EditCurrentItem);
    connect(m_normalNightUse, &TfrmNormalNightUse::EditMeteredItem, m_meteredEditor,
            &TMeteredEditorFm::EditCurrentItem);
    for (QWidget* window : std::initializer_list<QWidget*>{
             m_about, m_zoneConstants, m_datePicker, m_zoneVariables, m_backgroundLosses,
             m_normalNightUse, m_meteredEditor, m_unMeteredEditor, m_graph, m_report, m_stats,
             m_trend, m_leakage, m_loggerImport})
        window->installEventFilter(this);
}

// When a window hides, the user is back in the window it was opened from: the use list for a
// use editor while the list is open, else the main window. The date picker hides into its
// dialog, which takes the focus back itself.
bool TfrmMain::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Hide && !event->spontaneous() && isVisible() &&
        watched != m_datePicker) {
        const bool useEditor = watched == m_unMeteredEditor || watched == m_meteredEditor;
        if (useEditor && m_normalNightUse->isVisible()) {
            m_normalNightUse->ReturnTo();
        } else {
            raise();
            activateWindow();
            RefreshView();
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

QAction* TfrmMain::AddAction(const char* name, const QString& caption, const QString& category,
                             const QString& hint)
{
    auto* action = new QAction(caption, this);
    action->setObjectName(QLatin1String(name));
    action->setProperty("category", category);
    action->setStatusTip(hint);
    connect(action, &QAction::triggered, this,
            [this, action] { Guarded([this, action] { actItemExecute(action); }); });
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
    actLeakage = AddAction("actLeakage", QStringLiteral("Leakage &volume"), tools,
                           QStringLiteral("Leakage per day, month and year, with the ILI"));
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
    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    edit->addActions({actUndo, actRedo});
    edit->addSeparator();
    CreateExportActions(file, edit);
    file->addSeparator();
    file->addAction(actExit);
    edit->addSeparator();
    edit->addActions({actZoneConstants, actZoneVariables});
    edit->addSeparator();
    edit->addActions({actNormalNightUse, actBackgroundLosses});
    edit->addSeparator();
    edit->addAction(actNewLine);

    QMenu* tools = menuBar()->addMenu(QStringLiteral("&Tools"));
    tools->addActions({actReports, actGraphs, actSensitivity, actTrend, actLeakage, actSummary});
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
    AddToolButton(toolBar, actSave, QStringLiteral("Sa&ve"));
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

void TfrmMain::ShowTitle()
{
    setWindowTitle(QStringLiteral("Korvane - ") + m_document->Constants().ZoneName);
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
    bool mayClose = false;
    Guarded([this, &mayClose] { mayClose = m_document->ZoneSaved() || SaveChangesFirst(); });
    if (mayClose)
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
