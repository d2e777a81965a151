#include "fmNormalNightUse.h"

#include "fmMeteredEditor.h"
#include "fmUnMeteredEditor.h"
#include "model/uGlobals.h"
#include "model/uValueText.h"
#include "uDialogButtons.h"
#include "uForms.h"
#include "uPrompts.h"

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
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const QString NoRecordMessage = QStringLiteral("There is no measurement record to edit.");
const QString NothingSavedMessage =
    QStringLiteral("There is no measurement record to edit. Nothing was saved.");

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

QLineEdit* domesticBox(const QString& name)
{
    auto* box = new QLineEdit;
    box->setObjectName(name);
    box->setFixedWidth(100);
    return box;
}

void setCell(QTableWidget* grid, int row, int column, const QString& text)
{
    if (QTableWidgetItem* cell = grid->item(row, column))
        cell->setText(text);
    else
        grid->setItem(row, column, new QTableWidgetItem(text));
}

QString cellText(const QTableWidget* grid, int row, int column)
{
    const QTableWidgetItem* cell = grid->item(row, column);
    return cell ? cell->text() : QString();
}

double columnSum(const QTableWidget* grid, int column)
{
    double sum = 0;
    for (int row = 0; row < grid->rowCount(); ++row)
        sum += FloatValue(cellText(grid, row, column));
    return sum;
}

} // namespace

TfrmNormalNightUse::TfrmNormalNightUse(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmNormalNightUse"));
    setWindowFlags(Qt::Dialog);
    setWindowTitle(QStringLiteral("Normal Night Use"));
    buildWindow();
    FormCreate();
    setFixedSize(sizeHint().expandedTo(QSize(524, 495)));
}

void TfrmNormalNightUse::buildWindow()
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(buildGeneralGroup());
    layout->addWidget(buildDomesticGroup());
    layout->addWidget(buildUnmeteredGroup());
    layout->addWidget(buildMeteredGroup());
    layout->addWidget(buildTotalStrip());
    layout->addWidget(buildButtonStrip());

    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &TfrmNormalNightUse::CancelBtnClick);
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
    Pop = domesticBox(QStringLiteral("Pop"));
    Active = domesticBox(QStringLiteral("Active"));
    UnitUse = domesticBox(QStringLiteral("UnitUse"));
    layout->addWidget(new QLabel(QStringLiteral("Population")), 0, 0);
    layout->addWidget(new QLabel(QStringLiteral("% Active")), 0, 1);
    layout->addWidget(new QLabel(QStringLiteral("Unit Use (l/hr)")), 0, 2);
    layout->addWidget(Pop, 1, 0);
    layout->addWidget(Active, 1, 1);
    layout->addWidget(UnitUse, 1, 2);
    layout->setColumnStretch(3, 1);
    DomNU = resultLabel(QStringLiteral("DomNU"));
    layout->addLayout(resultRow(DomNU), 1, 3);

    for (QLineEdit* box : {Pop, Active, UnitUse})
        connect(box, &QLineEdit::textChanged, this, &TfrmNormalNightUse::DomesticEditChange);
    return group;
}

QTableWidget* TfrmNormalNightUse::buildGrid(const QString& name, const QList<int>& widths)
{
    auto* grid = new QTableWidget(0, int(widths.size()));
    grid->setObjectName(name);
    // A compact font, so the headings fit the columns' fixed widths.
    QFont compact = grid->font();
    compact.setPointSizeF(compact.pointSizeF() - 1);
    grid->setFont(compact);
    grid->horizontalHeader()->setFont(compact);
    const int rowHeight = QFontMetrics(compact).height() + 6;
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(rowHeight);
    grid->horizontalHeader()->setFixedHeight(rowHeight + 2);
    grid->setFixedHeight(grid->horizontalHeader()->height() + 4 * rowHeight +
                         2 * grid->frameWidth());
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    grid->horizontalHeader()->setHighlightSections(false);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    grid->setTabKeyNavigation(false);
    int columnsWidth = 0;
    for (int column = 0; column < widths.size(); ++column) {
        grid->setColumnWidth(column, widths[column]);
        columnsWidth += widths[column];
    }
    grid->setFixedWidth(columnsWidth + grid->verticalScrollBar()->sizeHint().width() +
                        2 * grid->frameWidth());
    grid->viewport()->installEventFilter(this);
    grid->horizontalHeader()->viewport()->installEventFilter(this);
    grid->installEventFilter(this);
    return grid;
}

QWidget* TfrmNormalNightUse::buildUnmeteredGroup()
{
    auto* group = new QGroupBox(QStringLiteral("Non-Domestic Night Use (unmetered)"));
    UnmeteredGrid = buildGrid(QStringLiteral("UnmeteredGrid"), {105, 69, 105, 99});
    NonDomNUUnMet = resultLabel(QStringLiteral("NonDomNUUnMet"));
    besideGrid(group, UnmeteredGrid, NonDomNUUnMet);
    return group;
}

QWidget* TfrmNormalNightUse::buildMeteredGroup()
{
    auto* group = new QGroupBox(QStringLiteral("Non-Domestic Night Use (metered)"));
    MeteredGrid = buildGrid(QStringLiteral("MeteredGrid"), {102, 140});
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
    connect(SaveBtn, &QPushButton::clicked, this, &TfrmNormalNightUse::SaveBtnClick);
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

bool TfrmNormalNightUse::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
    return handled;
}

void TfrmNormalNightUse::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    if (!m_placed) {
        CentreOnMainWindow(this);
        m_placed = true;
    }
    CancelBtn->setFocus();
    FormActivate();
}

void TfrmNormalNightUse::FormActivate()
{
    const ZoneRec* record = TheZone().CurrentZone;
    if (!record)
        return;
    ZoneLabel->setText(TheZone().Constants.ZoneName);
    RefLabel->setText(record->NightFlowReference);
    Pop->setText(QString::number(record->Population));
    Active->setText(FixedText(2, TheZone().Constants.ActivePopulation));
    UnitUse->setText(FixedText(2, TheZone().Constants.UnitNightUse));
    fillUnmeteredGrid();
    NonDomNUUnMet->setText(FixedText(2, columnSum(UnmeteredGrid, 3)));
    fillMeteredGrid();
    NonDomNUMet->setText(FixedText(2, columnSum(MeteredGrid, 1)));
    CalculateTotal();
}

void TfrmNormalNightUse::fillUnmeteredGrid()
{
    const auto& items = TheZone().CurrentZone->UnMetered;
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
    const auto& items = TheZone().CurrentZone->Metered;
    MeteredGrid->setRowCount(int(items.size()));
    int row = 0;
    for (const MeteredRec& item : items) {
        setCell(MeteredGrid, row, 0, item.Description);
        setCell(MeteredGrid, row, 1, FixedText(3, item.Use));
        ++row;
    }
}

void TfrmNormalNightUse::DomesticEditChange()
{
    const double domestic = FloatValue(UnitUse->text()) *
                            (FloatValue(Pop->text()) * FloatValue(Active->text()) / 100) / 1000;
    DomNU->setText(FixedText(2, domestic));
    CalculateTotal();
}

void TfrmNormalNightUse::CalculateTotal()
{
    const double total = FloatValue(DomNU->text()) + FloatValue(NonDomNUMet->text()) +
                         FloatValue(NonDomNUUnMet->text());
    TotalNightUse->setText(FixedText(2, total));
}

bool TfrmNormalNightUse::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::RightButton)
            return false;
        const QPoint pos = mouse->position().toPoint();
        if (watched == UnmeteredGrid->viewport() ||
            watched == UnmeteredGrid->horizontalHeader()->viewport()) {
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
            UnmeteredGridKeyDown(key);
        else if (watched == MeteredGrid)
            MeteredGridKeyDown(key);
    }
    return false;
}

bool TfrmNormalNightUse::hasRecord()
{
    if (TheZone().CurrentZone)
        return true;
    Prompts::inform(this, NoRecordMessage);
    return false;
}

// A right click on an item row edits that item; on the heading or beside or below the cells it
// appends a blank item and edits that. An appended item stays even when its editor is cancelled.
void TfrmNormalNightUse::UnmeteredGridMouseDown(const QPoint& pos, bool onHeading)
{
    if (!hasRecord())
        return;
    const UnMeteredPointer before = TheZone().CurrentUnMetered;
    const QModelIndex cell = onHeading ? QModelIndex() : UnmeteredGrid->indexAt(pos);
    if (!cell.isValid()) {
        AppendUnMetered();
    } else if (const auto item = UnMeteredAt(cell.row())) {
        UnmeteredGrid->setCurrentCell(cell.row(), cell.column());
        TheZone().CurrentUnMetered = item;
    } else {
        FormActivate(); // the grid showed another record's items
        return;
    }
    frmUnMeteredEditor->EditCurrentItem(TheZone().CurrentUnMetered != before);
}

void TfrmNormalNightUse::MeteredGridMouseDown(const QPoint& pos, bool onHeading)
{
    if (!hasRecord())
        return;
    const MeteredPointer before = TheZone().CurrentMetered;
    const QModelIndex cell = onHeading ? QModelIndex() : MeteredGrid->indexAt(pos);
    if (!cell.isValid()) {
        AppendMetered();
    } else if (const auto item = MeteredAt(cell.row())) {
        MeteredGrid->setCurrentCell(cell.row(), cell.column());
        TheZone().CurrentMetered = item;
    } else {
        FormActivate(); // the grid showed another record's items
        return;
    }
    MeteredEditorFm->EditCurrentItem(TheZone().CurrentMetered != before);
}

// Delete removes the item of the current row unless it is the only one; any key then refills.
void TfrmNormalNightUse::UnmeteredGridKeyDown(int key)
{
    if (key == Qt::Key_Delete && UnmeteredGrid->rowCount() >= 2 &&
        UnmeteredGrid->currentRow() >= 0) {
        RemoveUnMetered(UnmeteredGrid->currentRow());
        UnmeteredGrid->removeRow(UnmeteredGrid->currentRow());
    }
    FormActivate();
}

void TfrmNormalNightUse::MeteredGridKeyDown(int key)
{
    if (key == Qt::Key_Delete && MeteredGrid->rowCount() >= 2 && MeteredGrid->currentRow() >= 0) {
        RemoveMetered(MeteredGrid->currentRow());
        MeteredGrid->removeRow(MeteredGrid->currentRow());
    }
    FormActivate();
}

void TfrmNormalNightUse::SaveBtnClick()
{
    ZoneRec* record = TheZone().CurrentZone;
    if (!record) {
        Prompts::inform(this, NothingSavedMessage);
        hide();
        return;
    }
    record->Population = IntegerValue(ZeroIfEmpty(Pop->text()));
    TheZone().Constants.ActivePopulation = FloatValue(Active->text());
    TheZone().Constants.UnitNightUse = FloatValue(UnitUse->text());
    TheZone().ZoneSaved = false;
    hide();
}

void TfrmNormalNightUse::CancelBtnClick()
{
    hide();
}
