/*
 * Runs the Normal Night Use dialog for the document's current record. Domestic use comes from
 * population, percent active and unit use, and non-domestic use comes from unmetered and metered
 * items in two grids; the three are added into a total. FormActivate refills every box and grid
 * from the document, and runs again whenever the document changes while the dialog is visible. An
 * event filter turns right clicks and keys on the grids into item appends, deletes and edits, each
 * done as a step in the zone history, and emits a signal asking for the item's editor. Save stores
 * the domestic boxes as one step; Cancel only hides.
 */
#include "ui/fmNormalNightUse.h"

#include "model/uValueText.h"
#include "model/uZoneDocument.h"
#include "ui/uBoxValues.h"
#include "ui/uDialogButtons.h"
#include "ui/uGuard.h"
#include "ui/uPrompts.h"
#include "ui/uUndoCommands.h"
#include "ui/uZoneHistory.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString NoRecordMessage = QStringLiteral("There is no measurement record to edit.");
// Save shows this when there is no current record, then hides with nothing stored.
const QString NothingSavedMessage =
    QStringLiteral("There is no measurement record to edit. Nothing was saved.");

// The label reads Undefined until FormActivate or DomesticEditChange writes a number into it.
QLabel* resultLabel(const QString& name)
{
    auto* label = new QLabel(QStringLiteral("Undefined"));
    label->setObjectName(name);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setMinimumWidth(40);
    return label;
}

// A result label with its unit, pushed to the right of its row.
QHBoxLayout* resultRow(QLabel* result)
{
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(result);
    row->addWidget(new QLabel(QStringLiteral("m³/hr")));
    return row;
}

// The grid on the left of its group, its sum at the group's lower right.
void besideGrid(QGroupBox* group, QTableWidget* grid, QLabel* sum)
{
    auto* layout = new QHBoxLayout(group);
    layout->addWidget(grid);
    auto* right = new QVBoxLayout;
    right->addStretch();
    right->addLayout(resultRow(sum));
    layout->addLayout(right, 1);
}

// The field's heading doubles as the box's accessible name, because the visible heading is a
// separate label in another cell of the grid layout.
QLineEdit* domesticBox(const QString& name, const QString& field)
{
    auto* box = new QLineEdit;
    box->setObjectName(name);
    box->setAccessibleName(field);
    box->setFixedWidth(100);
    return box;
}

// What differs between the two lists: the signal that asks for the item's editor.
template <class Item>
struct ItemList;

// Lets editItem pick, by item type alone, the signal that asks for that type's editor.
template <>
struct ItemList<UnmeteredRec>
{
    static constexpr auto Edit = &TfrmNormalNightUse::EditUnMeteredItem;
};

template <>
struct ItemList<MeteredRec>
{
    static constexpr auto Edit = &TfrmNormalNightUse::EditMeteredItem;
};

// A row added by setRowCount has no item in its cells, so an item is made there; a cell that
// already has one keeps it and only its text changes.
void setCell(QTableWidget* grid, int row, int column, const QString& text)
{
    if (QTableWidgetItem* cell = grid->item(row, column))
        cell->setText(text);
    else
        grid->setItem(row, column, new QTableWidgetItem(text));
}

// Gives empty text where the grid has no item at that cell.
QString cellText(const QTableWidget* grid, int row, int column)
{
    const QTableWidgetItem* cell = grid->item(row, column);
    return cell ? cell->text() : QString();
}

// Reads back the texts the grid shows, so the sum uses the values as fill*Grid formatted them, not
// the stored numbers.
double columnSum(const QTableWidget* grid, int column)
{
    double sum = 0;
    for (int row = 0; row < grid->rowCount(); ++row)
        sum += FloatValue(cellText(grid, row, column));
    return sum;
}

} // namespace

// The widgets must exist before FormCreate sets the grid headings. The window's size is fixed at
// the layout's hint, but never smaller than 524 by 495.
TfrmNormalNightUse::TfrmNormalNightUse(TZoneHistory& history, QWidget* parent)
    : TWindowBase(parent, Qt::Dialog, FirstPlace::OnMainWindow), m_history(history)
{
    setObjectName(QStringLiteral("frmNormalNightUse"));
    setWindowTitle(QStringLiteral("Normal Night Use"));
    buildWindow();
    FormCreate();
    setFixedSize(sizeHint().expandedTo(QSize(524, 495)));
    // While the dialog is hidden it is not refilled, so it can go stale; ShowStep refills it when
    // it is shown again.
    connect(&history.Document(), &TZoneDocument::Changed, this, [this] {
        if (isVisible())
            FormActivate();
    });
}

// Each build step also creates the member widgets that later code uses, so this must run before
// FormCreate or FormActivate touch them.
void TfrmNormalNightUse::buildWindow()
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(buildGeneralGroup());
    layout->addWidget(buildDomesticGroup());
    layout->addWidget(buildUnmeteredGroup());
    layout->addWidget(buildMeteredGroup());
    layout->addWidget(buildTotalStrip());
    layout->addWidget(buildButtonStrip());
}

QWidget* TfrmNormalNightUse::buildGeneralGroup()
{
    auto* group = new QGroupBox(QStringLiteral("General"));
    auto* layout = new QHBoxLayout(group);
    ZoneLabel = new QLabel(QStringLiteral("Unknown"));
    ZoneLabel->setObjectName(QStringLiteral("ZoneLabel"));
    RefLabel = new QLabel(QStringLiteral("Unknown"));
    RefLabel->setObjectName(QStringLiteral("RefLabel"));
    layout->addWidget(new QLabel(QStringLiteral("Zone Number")));
    layout->addWidget(ZoneLabel, 1);
    layout->addWidget(new QLabel(QStringLiteral("Reference Number")));
    layout->addWidget(RefLabel, 1);
    return group;
}

QWidget* TfrmNormalNightUse::buildDomesticGroup()
{
    auto* group = new QGroupBox(QStringLiteral("Domestic Use"));
    auto* layout = new QGridLayout(group);
    const QString population = QStringLiteral("Population");
    const QString active = QStringLiteral("% Active");
    const QString unitUse = QStringLiteral("Unit Use (l/hr)");
    Pop = domesticBox(QStringLiteral("Pop"), population);
    Active = domesticBox(QStringLiteral("Active"), active);
    UnitUse = domesticBox(QStringLiteral("UnitUse"), unitUse);
    layout->addWidget(new QLabel(population), 0, 0);
    layout->addWidget(new QLabel(active), 0, 1);
    layout->addWidget(new QLabel(unitUse), 0, 2);
    layout->addWidget(Pop, 1, 0);
    layout->addWidget(Active, 1, 1);
    layout->addWidget(UnitUse, 1, 2);
    // Column 3 takes the spare width, which pushes the domestic result to the right edge.
    layout->setColumnStretch(3, 1);
    DomNU = resultLabel(QStringLiteral("DomNU"));
    layout->addLayout(resultRow(DomNU), 1, 3);

    // Any edit in the three boxes recomputes the domestic result and the total at once, before
    // anything is saved.
    for (QLineEdit* box : {Pop, Active, UnitUse})
        connect(box, &QLineEdit::textChanged, this, &TfrmNormalNightUse::DomesticEditChange);
    return group;
}

// Makes a read-only grid that selects whole rows, one at a time. It is exactly tall enough for the
// heading and four rows, and exactly as wide as its columns plus the scroll bar, so the listed
// widths set its width.
QTableWidget* TfrmNormalNightUse::buildGrid(const QString& name, const QList<int>& widths)
{
    auto* grid = new QTableWidget(0, int(widths.size()));
    grid->setObjectName(name);
    // A compact font, so the headings fit the columns' fixed widths.
    QFont compact = grid->font();
    compact.setPointSizeF(compact.pointSizeF() - 1);
    grid->setFont(compact);
    grid->horizontalHeader()->setFont(compact);
    // For example, a font 13 pixels high gives rows of 19 pixels and a heading of 21.
    const int rowHeight = QFontMetrics(compact).height() + 6;
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(rowHeight);
    grid->horizontalHeader()->setFixedHeight(rowHeight + 2);
    // With those sizes the height is 21 + 4 × 19 plus two frame widths; items beyond four scroll.
    grid->setFixedHeight(grid->horizontalHeader()->height() + 4 * rowHeight +
                         2 * grid->frameWidth());
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    grid->horizontalHeader()->setHighlightSections(false);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Always on, so the fixed width below, which counts the scroll bar, holds whether or not the
    // items overflow.
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    grid->setTabKeyNavigation(false);
    int columnsWidth = 0;
    for (int column = 0; column < widths.size(); ++column) {
        grid->setColumnWidth(column, widths[column]);
        columnsWidth += widths[column];
    }
    grid->setFixedWidth(columnsWidth + grid->verticalScrollBar()->sizeHint().width() +
                        2 * grid->frameWidth());
    // Mouse presses arrive at the viewports rather than the table, so both the cell and heading
    // viewports are filtered; keys arrive at the grid itself.
    grid->viewport()->installEventFilter(this);
    grid->horizontalHeader()->viewport()->installEventFilter(this);
    grid->installEventFilter(this);
    return grid;
}

QWidget* TfrmNormalNightUse::buildUnmeteredGroup()
{
    auto* group = new QGroupBox(QStringLiteral("Non-Domestic Night Use (unmetered)"));
    // The four columns are description, number off, unit use in l/hr and total in m³/hr, as
    // FormCreate names them.
    UnmeteredGrid = buildGrid(QStringLiteral("UnmeteredGrid"), {105, 69, 105, 99});
    UnmeteredGrid->setAccessibleName(QStringLiteral("Non-domestic night use, unmetered"));
    NonDomNUUnMet = resultLabel(QStringLiteral("NonDomNUUnMet"));
    besideGrid(group, UnmeteredGrid, NonDomNUUnMet);
    return group;
}

QWidget* TfrmNormalNightUse::buildMeteredGroup()
{
    auto* group = new QGroupBox(QStringLiteral("Non-Domestic Night Use (metered)"));
    MeteredGrid = buildGrid(QStringLiteral("MeteredGrid"), {102, 140});
    MeteredGrid->setAccessibleName(QStringLiteral("Non-domestic night use, metered"));
    NonDomNUMet = resultLabel(QStringLiteral("NonDomNUMet"));
    besideGrid(group, MeteredGrid, NonDomNUMet);
    return group;
}

QWidget* TfrmNormalNightUse::buildTotalStrip()
{
    auto* strip = new QWidget;
    auto* layout = new QHBoxLayout(strip);
    layout->setContentsMargins(0, 0, 0, 0);
    TotalNightUse = resultLabel(QStringLiteral("TotalNightUse"));
    layout->addStretch();
    layout->addWidget(new QLabel(QStringLiteral("TOTAL:")));
    layout->addWidget(TotalNightUse);
    layout->addWidget(new QLabel(QStringLiteral("m³/hr")));
    QFont bold = strip->font();
    bold.setBold(true);
    strip->setFont(bold);
    return strip;
}

QWidget* TfrmNormalNightUse::buildButtonStrip()
{
    QWidget* strip = SaveCancelStrip(SaveBtn, CancelBtn);
    connect(SaveBtn, &QPushButton::clicked, this, Guard(this, &TfrmNormalNightUse::SaveBtnClick));
    connect(CancelBtn, &QPushButton::clicked, this, &TfrmNormalNightUse::CancelBtnClick);
    return strip;
}

void TfrmNormalNightUse::FormCreate()
{
    UnmeteredGrid->setHorizontalHeaderLabels(
        {QStringLiteral("Description"), QStringLiteral("Num Off"),
         QStringLiteral("Unit Use (l/hr)"), QStringLiteral("Total Use (m³/hr)")});
    MeteredGrid->setHorizontalHeaderLabels(
        {QStringLiteral("Description"), QStringLiteral("Metered Use (m³/hr)")});
}

// Focus starts on Cancel rather than an input box, and then everything is refilled from the
// current record.
void TfrmNormalNightUse::ShowStep()
{
    CancelBtn->setFocus();
    FormActivate();
}

// With no current record nothing is refilled, and the dialog keeps what it last showed. Population
// comes from the record, while percent active and unit use are the zone's constants, shared by
// every record. Setting the three boxes fires textChanged whenever their text differs, so
// DomesticEditChange recomputes DomNU before the grid sums are shown.
void TfrmNormalNightUse::FormActivate()
{
    const TZoneDocument& document = m_history.Document();
    const ZoneRec* record = document.CurrentZone();
    if (!record)
        return;
    const ZoneConstants& constants = document.Constants();
    ZoneLabel->setText(constants.ZoneName);
    RefLabel->setText(record->NightFlowReference);
    Pop->setText(QString::number(record->Population));
    Active->setText(FixedText(2, constants.ActivePopulation));
    UnitUse->setText(FixedText(2, constants.UnitNightUse));
    fillUnmeteredGrid();
    NonDomNUUnMet->setText(FixedText(2, columnSum(UnmeteredGrid, 3)));
    fillMeteredGrid();
    NonDomNUMet->setText(FixedText(2, columnSum(MeteredGrid, 1)));
    CalculateTotal();
}

// Needs a current record, which FormActivate checks first. Each row's total is number off times
// unit use, divided by 1000 to turn l/hr into m³/hr. It is computed from the texts just written,
// so it uses the three-decimal unit use; for example, 4 off at 12.5 l/hr gives 50 / 1000, shown as
// 0.050.
void TfrmNormalNightUse::fillUnmeteredGrid()
{
    const auto& items = m_history.Document().CurrentZone()->UnMetered;
    UnmeteredGrid->setRowCount(int(items.size()));
    int row = 0;
    for (const UnmeteredRec& item : items) {
        setCell(UnmeteredGrid, row, 0, item.Description);
        setCell(UnmeteredGrid, row, 1, QString::number(item.NumOff));
        setCell(UnmeteredGrid, row, 2, FixedText(3, item.Use));
        const double total = FloatValue(cellText(UnmeteredGrid, row, 1)) *
                             FloatValue(cellText(UnmeteredGrid, row, 2)) / 1000;
        setCell(UnmeteredGrid, row, 3, FixedText(3, total));
        ++row;
    }
}

void TfrmNormalNightUse::fillMeteredGrid()
{
    const auto& items = m_history.Document().CurrentZone()->Metered;
    MeteredGrid->setRowCount(int(items.size()));
    int row = 0;
    for (const MeteredRec& item : items) {
        setCell(MeteredGrid, row, 0, item.Description);
        setCell(MeteredGrid, row, 1, FixedText(3, item.Use));
        ++row;
    }
}

// Active people are population times percent active over 100; unit use in l/hr times that, over
// 1000, gives m³/hr. For example, 200 people at 50 % and 2 l/hr give 2 × 100 / 1000, shown as
// 0.20.
void TfrmNormalNightUse::DomesticEditChange()
{
    const double domestic = FloatValue(UnitUse->text()) *
                            (FloatValue(Pop->text()) * FloatValue(Active->text()) / 100) / 1000;
    DomNU->setText(FixedText(2, domestic));
    CalculateTotal();
}

// Adds the three result labels as they are shown, so the total uses their two-decimal figures
// rather than any stored values.
void TfrmNormalNightUse::CalculateTotal()
{
    const double total = FloatValue(DomNU->text()) + FloatValue(NonDomNUMet->text()) +
                         FloatValue(NonDomNUUnMet->text());
    TotalNightUse->setText(FixedText(2, total));
}

// A right press on either viewport of a grid is handled here and consumed, so the table never sees
// it; other buttons pass through. A key on a grid returns whether that grid's handler used it, so
// unused keys keep their usual effect.
bool TfrmNormalNightUse::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::RightButton)
            return false;
        const QPoint pos = mouse->position().toPoint();
        if (watched == UnmeteredGrid->viewport() ||
            watched == UnmeteredGrid->horizontalHeader()->viewport()) {
            // The last argument is true for the heading viewport; the position is then ignored and
            // an item is appended.
            UnmeteredGridMouseDown(pos, watched != UnmeteredGrid->viewport());
            return true;
        }
        if (watched == MeteredGrid->viewport() ||
            watched == MeteredGrid->horizontalHeader()->viewport()) {
            MeteredGridMouseDown(pos, watched != MeteredGrid->viewport());
            return true;
        }
    } else if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (watched == UnmeteredGrid)
            return UnmeteredGridKeyDown(key);
        if (watched == MeteredGrid)
            return MeteredGridKeyDown(key);
    }
    return false;
}

// Tells the user when there is no current record.
bool TfrmNormalNightUse::hasRecord()
{
    if (m_history.Document().CurrentZone())
        return true;
    Prompts::inform(this, NoRecordMessage);
    return false;
}

// A right click on an item row edits that item; on the heading or beside or below the cells it
// appends a blank item and edits that. An appended item stays even when its editor is cancelled.
void TfrmNormalNightUse::UnmeteredGridMouseDown(const QPoint& pos, bool onHeading)
{
    // indexAt gives an invalid index for a point beside or below the cells, which, like the
    // heading, means append.
    const QModelIndex cell = onHeading ? QModelIndex() : UnmeteredGrid->indexAt(pos);
    editItem<UnmeteredRec>(UnmeteredGrid, cell.isValid() ? cell.row() : -1, cell.column());
}

void TfrmNormalNightUse::MeteredGridMouseDown(const QPoint& pos, bool onHeading)
{
    const QModelIndex cell = onHeading ? QModelIndex() : MeteredGrid->indexAt(pos);
    editItem<MeteredRec>(MeteredGrid, cell.isValid() ? cell.row() : -1, cell.column());
}

// Opens the editor on the item of `row`, whose cell in `column` becomes the grid's current one,
// or on a blank item appended for it when `row` is -1.
template <class Item>
void TfrmNormalNightUse::editItem(QTableWidget* grid, int row, int column)
{
    if (!hasRecord())
        return;
    TZoneDocument& document = m_history.Document();
    const Item* before = document.CurrentItem<Item>();
    if (row < 0) {
        // Appending is a history step, so it can be undone, and it is kept even when the editor
        // that opens is then cancelled.
        m_history.Do(new AddItemStep<Item>(document, document.IndexOfZone(document.CurrentZone())));
    } else if (document.SelectItem<Item>(row)) {
        grid->setCurrentCell(row, column);
    } else {
        FormActivate(); // the grid showed another record's items
        return;
    }
    // The signal carries whether the current item differs from the one before this call;
    // reselecting the row already current sends false.
    emit(this->*ItemList<Item>::Edit)(document.CurrentItem<Item>() != before);
}

bool TfrmNormalNightUse::UnmeteredGridKeyDown(int key)
{
    return gridKeyDown<UnmeteredRec>(UnmeteredGrid, key);
}

bool TfrmNormalNightUse::MeteredGridKeyDown(int key)
{
    return gridKeyDown<MeteredRec>(MeteredGrid, key);
}

// Delete removes the item of the current row unless it is the only one; Insert appends an item
// and Enter or F2 edits the current one. Any key then refills the dialog. True when the key was
// used up here.
template <class Item>
bool TfrmNormalNightUse::gridKeyDown(QTableWidget* grid, int key)
{
    const int row = grid->currentRow();
    bool used = true;
    TZoneDocument& document = m_history.Document();
    // Needs at least two rows, so this key never removes the last item. The step names the item by
    // record index and row.
    if (key == Qt::Key_Delete && grid->rowCount() >= 2 && row >= 0 && hasRecord())
        m_history.Do(new DeleteItemStep<Item>(
            document, {document.IndexOfZone(document.CurrentZone()), size_t(row)}));
    else if (key == Qt::Key_Insert)
        editItem<Item>(grid, -1, -1);
    else if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_F2) && row >= 0)
        editItem<Item>(grid, row, std::max(grid->currentColumn(), 0));
    else
        used = false;
    // Runs after every key, used or not, so the grid and sums match the document after any add,
    // delete or edit.
    FormActivate();
    return used;
}

// Population is stored in the record's inputs, and percent active and unit use in the zone's
// constants. Both go into one EditRecordStep named after the record, so a single undo restores all
// three. The dialog hides whether or not anything was stored.
void TfrmNormalNightUse::SaveBtnClick()
{
    TZoneDocument& document = m_history.Document();
    const ZoneRec* record = document.CurrentZone();
    if (!record) {
        Prompts::inform(this, NothingSavedMessage);
        hide();
        return;
    }
    // Every box is read before anything is stored: a box that does not convert stores nothing.
    RecordInputs inputs = InputsOf(*record);
    ZoneConstants constants = document.Constants();
    inputs.Population = WholeBoxValue(Pop);
    constants.ActivePopulation = RealBoxValue(Active);
    constants.UnitNightUse = RealBoxValue(UnitUse);
    const int index = document.IndexOfZone(record);
    m_history.Do(new EditRecordStep(
        document, QStringLiteral("Edit normal night use of ") + RecordName(document, index), index,
        std::move(inputs), std::move(constants)));
    hide();
}

void TfrmNormalNightUse::CancelBtnClick()
{
    // Nothing typed is kept: the boxes are refilled from the document the next time the dialog is
    // shown, or when the document changes while it is visible.
    hide();
}
