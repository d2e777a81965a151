/*
 * Builds the Import logger data window and wires its parts together. The constructor first makes
 * the column model, the night model with its sorting and filtering view, and the worker, all owned
 * by the window, because the tables and the chart are built on them. It then lays the files,
 * columns, options and facts panels on the left and the nights panel on the right of a splitter,
 * with the button row below. Any change of a column choice or option leads to requestPreview,
 * worker progress moves the bar, and a change of the zone document calls ZoneChanged. The tab
 * order is set last, once every control exists.
 */
#include "ui/fmLoggerImport.h"

#include "model/uZoneDocument.h"
#include "ui/fmReadAgain.h"
#include "ui/uExport.h"
#include "ui/uGuard.h"
#include "ui/uLoggerColumnModel.h"
#include "ui/uLoggerNightFilter.h"
#include "ui/uLoggerNightModel.h"
#include "ui/uLoggerWorker.h"
#include "ui/uNightChart.h"
#include "ui/uZoneHistory.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTableView>
#include <QTimeEdit>
#include <QVBoxLayout>

// The Import logger data window's controls and their layout.

namespace {

// The window's first size. Both splitters start at half of it: 590 pixels each side, and 370
// pixels each for the list and the chart.
constexpr int ClientWidth = 1180;
constexpr int ClientHeight = 740;

// Makes a read-only style table on the given model. Rows are one text line plus 6 pixels high, and
// the row numbers are hidden. Columns size to their contents, with the last one taking the spare
// width.
QTableView* makeTable(QWidget* parent, const char* name, const QString& spokenName,
                      QAbstractItemModel* model)
{
    auto* table = new QTableView(parent);
    table->setObjectName(QLatin1String(name));
    table->setAccessibleName(spokenName);
    table->setModel(model);
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->horizontalHeader()->setStretchLastSection(true);
    table->setWordWrap(false);
    // Tab leaves the table for the next control; the arrows move within it.
    table->setTabKeyNavigation(false);
    return table;
}

// The caption's mnemonic, such as &Nights, moves the focus to the buddy control.
QLabel* buddyLabel(const QString& caption, QWidget* buddy, QWidget* parent)
{
    auto* label = new QLabel(caption, parent);
    label->setBuddy(buddy);
    return label;
}

} // namespace

TfrmLoggerImport::TfrmLoggerImport(TZoneHistory& history, QWidget* parent)
    : TWindowBase(parent, Qt::Window, FirstPlace::OnMainWindow), m_history(history)
{
    setObjectName(QStringLiteral("frmLoggerImport"));
    setWindowTitle(QStringLiteral("Import Logger Data"));

    // The models and the worker are made before any panel, because makeTable, buildNightsPanel and
    // the chart are given them.
    m_columns = new TLoggerColumnModel(this);
    m_nights = new TLoggerNightModel(this);
    m_nightView = new TLoggerNightFilter(this);
    // The night table shows the filter, never the night model directly, so that sorting and the
    // Show choice act on one view of the nights.
    m_nightView->setSourceModel(m_nights);
    m_worker = new TLoggerWorker(this);

    auto* left = new QWidget(this);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(buildFilesPanel());
    ColumnTable =
        makeTable(left, "ColumnTable", QStringLiteral("Columns of the logger files"), m_columns);
    // The column table's cells are edited through TLoggerChoiceDelegate.
    ColumnTable->setItemDelegate(new TLoggerChoiceDelegate(ColumnTable));
    ColumnTable->setSelectionBehavior(QAbstractItemView::SelectItems);
    ColumnTable->setSelectionMode(QAbstractItemView::SingleSelection);
    // Typing a key on a selected cell starts editing as well, so a choice can be made from the
    // keyboard.
    ColumnTable->setEditTriggers(
        QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
        QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    // One click on a role or unit opens its list.
    connect(ColumnTable, &QTableView::clicked, this, [this](const QModelIndex& index) {
        // Cells without the editable flag ignore the click, so a click on them only selects.
        if (index.flags() & Qt::ItemIsEditable)
            ColumnTable->edit(index);
    });
    // This undoes makeTable's last-column stretch. The values column takes the spare width
    // instead, while the choice columns keep the width of their contents.
    ColumnTable->horizontalHeader()->setStretchLastSection(false);
    ColumnTable->horizontalHeader()->setSectionResizeMode(TLoggerColumnModel::ValuesColumn,
                                                          QHeaderView::Stretch);
    leftLayout->addWidget(buddyLabel(QStringLiteral("C&olumns"), ColumnTable, left));
    leftLayout->addWidget(ColumnTable, 1);
    // The panel order here gives the left side's top-to-bottom order: files, columns, options,
    // then facts.
    leftLayout->addWidget(buildOptionsPanel());
    leftLayout->addWidget(buildFactsPanel());

    auto* splitter = new QSplitter(this);
    splitter->addWidget(left);
    splitter->addWidget(buildNightsPanel());
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({ClientWidth / 2, ClientWidth / 2});
    splitter->setChildrenCollapsible(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    layout->addWidget(buildButtonPanel());
    // This must come after every panel is built, because setTabOrder uses every control pointer.
    setTabOrder();

    // Any change of a column's role or unit asks for a new preview through the same path as the
    // options.
    connect(m_columns, &TLoggerColumnModel::ChoicesChanged, this,
            &TfrmLoggerImport::requestPreview);
    // The worker's progress goes straight to the bar, whose range buildNightsPanel sets to 0..100.
    connect(m_worker, &TLoggerWorker::Progress, ReadProgress, &QProgressBar::setValue);
    // Every change to the zone document calls ZoneChanged, which marks again the nights whose
    // dates the zone holds.
    connect(&history.Document(), &TZoneDocument::Changed, this, &TfrmLoggerImport::ZoneChanged);
    resize(ClientWidth, ClientHeight);
    // Before any file is added, the message shows the column model's MissingChoice text.
    showMessage(m_columns->MissingChoice());
    // The buttons are set for the empty window; later changes of state call updateButtons again.
    updateButtons();
}

QWidget* TfrmLoggerImport::buildFilesPanel()
{
    auto* panel = new QWidget(this);
    FileList = new QListWidget(panel);
    FileList->setObjectName(QStringLiteral("FileList"));
    FileList->setAccessibleName(QStringLiteral("Logger files"));
    // The file list is capped at five text lines high, which leaves the height to the column
    // table.
    FileList->setMaximumHeight(FileList->fontMetrics().height() * 5);
    AddFilesBtn = new QPushButton(QStringLiteral("&Add files..."), panel);
    AddFilesBtn->setObjectName(QStringLiteral("AddFilesBtn"));
    RemoveFileBtn = new QPushButton(QStringLiteral("&Remove file"), panel);
    RemoveFileBtn->setObjectName(QStringLiteral("RemoveFileBtn"));
    connect(AddFilesBtn, &QPushButton::clicked, this, &TfrmLoggerImport::AddFilesBtnClick);
    connect(RemoveFileBtn, &QPushButton::clicked, this, &TfrmLoggerImport::RemoveFileBtnClick);
    // When the picked file changes, the buttons are updated to follow it.
    connect(FileList, &QListWidget::currentRowChanged, this, &TfrmLoggerImport::updateButtons);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(AddFilesBtn);
    buttons->addWidget(RemoveFileBtn);
    buttons->addStretch();
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(buddyLabel(QStringLiteral("&Logger files"), FileList, panel), 0, 0);
    grid->addWidget(FileList, 1, 0);
    grid->addLayout(buttons, 1, 1);
    return panel;
}

QWidget* TfrmLoggerImport::buildOptionsPanel()
{
    auto* box = new QGroupBox(QStringLiteral("Options"), this);
    // Keyboard tracking is off, so a typed time sends valueChanged, and with it requestPreview,
    // only when editing ends, not on each digit.
    const auto timeEdit = [box](const char* name, const QString& spokenName, QTime time) {
        auto* edit = new QTimeEdit(time, box);
        edit->setObjectName(QLatin1String(name));
        edit->setAccessibleName(spokenName);
        edit->setDisplayFormat(QStringLiteral("HH:mm"));
        edit->setKeyboardTracking(false);
        return edit;
    };
    // The defaults are given in minutes from midnight and become times by adding seconds to 00:00.
    // For example, 90 minutes shows as 01:30.
    const NightOptions defaults;
    NightFromEdit = timeEdit("NightFromEdit", QStringLiteral("Night from"),
                             QTime(0, 0).addSecs(defaults.nightStart * 60));
    NightToEdit = timeEdit("NightToEdit", QStringLiteral("Night to"),
                           QTime(0, 0).addSecs(defaults.nightEnd * 60));
    NightToEdit->setToolTip(QStringLiteral("00:00 is midnight at the end of the day"));
    AverageEdit = new QSpinBox(box);
    AverageEdit->setObjectName(QStringLiteral("AverageEdit"));
    AverageEdit->setAccessibleName(QStringLiteral("Averaging minutes"));
    // The averaging runs from 1 minute to a whole day of 1440 minutes.
    AverageEdit->setRange(1, 24 * 60);
    AverageEdit->setValue(defaults.averageMinutes);
    AverageEdit->setSuffix(QStringLiteral(" min"));
    AverageEdit->setKeyboardTracking(false);
    AznpCheck = new QCheckBox(QStringLiteral("Default A&ZNP"), box);
    AznpCheck->setObjectName(QStringLiteral("AznpCheck"));
    AznpCheck->setToolTip(QStringLiteral("For nights without pressure readings in the window of "
                                         "their minimum"));
    AznpEdit = new QDoubleSpinBox(box);
    AznpEdit->setObjectName(QStringLiteral("AznpEdit"));
    AznpEdit->setAccessibleName(QStringLiteral("Default AZNP in metres"));
    AznpEdit->setRange(0, 1000);
    AznpEdit->setDecimals(2);
    AznpEdit->setSuffix(QStringLiteral(" m"));
    AznpEdit->setKeyboardTracking(false);
    // The AZNP box starts disabled and follows the check through its toggled handler below.
    AznpEdit->setEnabled(false);
    DateOrderBox = new QComboBox(box);
    DateOrderBox->setObjectName(QStringLiteral("DateOrderBox"));
    DateOrderBox->setAccessibleName(QStringLiteral("Order of day and month in dates"));
    DateOrderBox->addItem(QStringLiteral("Automatic"));
    DateOrderBox->addItem(QStringLiteral("Day first (31/12/2024)"));
    DateOrderBox->addItem(QStringLiteral("Month first (12/31/2024)"));
    DateOrderBox->setToolTip(QStringLiteral("Automatic: found from each file's dates; where they "
                                            "read both ways alike, the way that puts the nights "
                                            "right after the zone's last dated record"));
    TimeZoneBox = new QComboBox(box);
    TimeZoneBox->setObjectName(QStringLiteral("TimeZoneBox"));
    TimeZoneBox->setAccessibleName(QStringLiteral("Time zone of the loggers' clocks"));
    TimeZoneBox->setToolTip(QStringLiteral("The local time the loggers keep, with its daylight "
                                           "saving; times with an offset are converted to it"));
    TimeZoneBox->setMaxVisibleItems(20);
    // The time zones are filled before currentIndexChanged is connected further down, so filling
    // them calls no timeZoneChanged.
    fillTimeZones();

    auto* grid = new QGridLayout(box);
    grid->addWidget(buddyLabel(QStringLiteral("Night &from"), NightFromEdit, box), 0, 0);
    grid->addWidget(NightFromEdit, 0, 1);
    grid->addWidget(buddyLabel(QStringLiteral("&to"), NightToEdit, box), 0, 2);
    grid->addWidget(NightToEdit, 0, 3);
    grid->addWidget(buddyLabel(QStringLiteral("A&veraging"), AverageEdit, box), 0, 4);
    grid->addWidget(AverageEdit, 0, 5);
    grid->addWidget(AznpCheck, 1, 0);
    grid->addWidget(AznpEdit, 1, 1);
    grid->addWidget(buddyLabel(QStringLiteral("&Dates"), DateOrderBox, box), 1, 2);
    grid->addWidget(DateOrderBox, 1, 3, 1, 3);
    grid->addWidget(buddyLabel(QStringLiteral("Ti&me zone"), TimeZoneBox, box), 2, 0);
    grid->addWidget(TimeZoneBox, 2, 1, 1, 5);
    grid->setColumnStretch(6, 1);

    // Each option edit asks for a preview. A series of edits goes through requestPreview rather
    // than starting reads itself.
    const auto changed = [this] { requestPreview(); };
    connect(NightFromEdit, &QTimeEdit::timeChanged, this, changed);
    connect(NightToEdit, &QTimeEdit::timeChanged, this, changed);
    connect(AverageEdit, &QSpinBox::valueChanged, this, changed);
    connect(AznpEdit, &QDoubleSpinBox::valueChanged, this, changed);
    connect(AznpCheck, &QCheckBox::toggled, this, [this](bool on) {
        AznpEdit->setEnabled(on);
        requestPreview();
    });
    connect(DateOrderBox, &QComboBox::currentIndexChanged, this, [this] {
        // With files listed, a new date order marks the files to be inspected again. With none
        // listed, there is nothing to inspect, and the flag stays false.
        m_inspectAgain = !m_layouts.empty();
        requestPreview();
    });
    connect(TimeZoneBox, &QComboBox::currentIndexChanged, this, &TfrmLoggerImport::timeZoneChanged);
    return box;
}

QWidget* TfrmLoggerImport::buildNightsPanel()
{
    auto* panel = new QWidget(this);
    SummaryLabel = new QLabel(panel);
    SummaryLabel->setObjectName(QStringLiteral("SummaryLabel"));
    NightTable =
        makeTable(panel, "NightTable", QStringLiteral("Nights found in the files"), m_nightView);
    NightTable->setSortingEnabled(true);
    // Nights show oldest first until the engineer sorts by another column.
    NightTable->sortByColumn(TLoggerNightModel::DateColumn, Qt::AscendingOrder);
    NightTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    NightTable->setSelectionMode(QAbstractItemView::SingleSelection);
    // The nights cannot be edited in the table; only the options and column choices change them.
    NightTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ReadProgress = new QProgressBar(panel);
    ReadProgress->setObjectName(QStringLiteral("ReadProgress"));
    ReadProgress->setAccessibleName(QStringLiteral("Reading the files"));
    ReadProgress->setRange(0, 100);
    ReadAgainBtn = new QPushButton(QStringLiteral("Read a&gain"), panel);
    ReadAgainBtn->setObjectName(QStringLiteral("ReadAgainBtn"));
    ReadAgainBtn->setToolTip(QStringLiteral("Read the files again, as they are now on disk"));
    CancelBtn = new QPushButton(QStringLiteral("Canc&el"), panel);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    ShowBox = new QComboBox(panel);
    ShowBox->setObjectName(QStringLiteral("ShowBox"));
    ShowBox->setAccessibleName(QStringLiteral("Show nights"));
    using Show = TLoggerNightFilter::Show;
    // Each entry carries its Show value as item data. The handler below turns that data back into
    // the enum, so the text and the order of the entries do not matter to the filter.
    for (const Show shown : {Show::All, Show::ToImport, Show::Excluded, Show::InZone})
        ShowBox->addItem(TLoggerNightFilter::ShowText(shown), int(shown));
    connect(ShowBox, &QComboBox::currentIndexChanged, this, [this] {
        m_nightView->SetShown(TLoggerNightFilter::Show(ShowBox->currentData().toInt()));
    });
    connect(ReadAgainBtn, &QPushButton::clicked, this, &TfrmLoggerImport::ReadAgainBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &TfrmLoggerImport::CancelBtnClick);

    auto* heading = new QHBoxLayout;
    heading->addWidget(buddyLabel(QStringLiteral("&Nights"), NightTable, panel));
    heading->addWidget(SummaryLabel, 1);
    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(buddyLabel(QStringLiteral("Sho&w"), ShowBox, panel));
    filterRow->addWidget(ShowBox);
    filterRow->addStretch();
    // The export is given the night model itself, not the filtered view.
    filterRow->addWidget(exportButton(panel, *m_nights, QStringLiteral("Nights")));
    AddCopyAction(NightTable);
    auto* progressRow = new QHBoxLayout;
    progressRow->addWidget(ReadProgress, 1);
    progressRow->addWidget(ReadAgainBtn);
    progressRow->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(heading);
    layout->addLayout(filterRow);
    // The picked night's chart under the list, which keeps the width its columns need.
    auto* nightChart = new TNightChart(panel);
    // The chart is given the table with both the filter and the night model, since the table's
    // rows are the filter's rows.
    nightChart->Follow(NightTable, m_nightView, m_nights);
    // The list and the chart share the height through a splitter that lets neither collapse to
    // nothing.
    auto* nightSplitter = new QSplitter(Qt::Vertical, panel);
    nightSplitter->addWidget(NightTable);
    nightSplitter->addWidget(nightChart);
    nightSplitter->setChildrenCollapsible(false);
    nightSplitter->setSizes({ClientHeight / 2, ClientHeight / 2});
    layout->addWidget(nightSplitter, 1);
    layout->addLayout(progressRow);
    return panel;
}

QWidget* TfrmLoggerImport::buildButtonPanel()
{
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    MessageLabel = new QLabel(panel);
    MessageLabel->setObjectName(QStringLiteral("MessageLabel"));
    MessageLabel->setWordWrap(true);
    MessageLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    ImportBtn = new QPushButton(QStringLiteral("&Import"), panel);
    ImportBtn->setObjectName(QStringLiteral("ImportBtn"));
    CloseBtn = new QPushButton(QStringLiteral("&Close"), panel);
    CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
    // Import goes through Guard, while Close is connected directly.
    connect(ImportBtn, &QPushButton::clicked, this, Guard(this, &TfrmLoggerImport::ImportBtnClick));
    connect(CloseBtn, &QPushButton::clicked, this, &TfrmLoggerImport::CloseBtnClick);
    auto* keptBtn = new QPushButton(QStringLiteral("&Kept imports..."), panel);
    keptBtn->setObjectName(QStringLiteral("KeptImportsBtn"));
    keptBtn->setToolTip(QStringLiteral("Read a past import again from the readings the zone "
                                       "keeps, with another night window, averaging or time "
                                       "zone"));
    // Kept imports opens the read-again window on the same zone history, with this window as its
    // parent.
    connect(keptBtn, &QPushButton::clicked, this, [this] { ShowReadAgain(m_history, this); });

    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(keptBtn);
    row->addWidget(MessageLabel, 1);
    row->addWidget(ImportBtn);
    row->addWidget(CloseBtn);
    return panel;
}

// In reading order: the files, their columns, the options, the facts, the nights, then the
// buttons.
void TfrmLoggerImport::setTabOrder()
{
    // Every control that takes the focus is listed once, in the order the panels show them.
    const QList<QWidget*> order{FileList,        AddFilesBtn,    RemoveFileBtn,  ColumnTable,
                                NightFromEdit,   NightToEdit,    AverageEdit,    AznpCheck,
                                AznpEdit,        DateOrderBox,   TimeZoneBox,    MainsLengthEdit,
                                ConnectionsEdit, PropertiesEdit, PopulationEdit, ReplaceCheck,
                                ShowBox,         NightTable,     ReadAgainBtn,   CancelBtn,
                                ImportBtn,       CloseBtn};
    // Each control is chained to the next, so the 22 controls give 21 calls.
    for (int i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}
