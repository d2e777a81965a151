/*
 * Builds the main measurement grid on its own TMainGridModel and turns raw mouse and key events
 * into signals. Hovering over cells or headings gives ColumnHovered, a right press gives
 * CellRightClicked or BlankRightClicked, and Delete gives DeletePressed. Columns share one width,
 * refitted whenever the viewport width differs from the width last fitted. WidthForHeadings tells
 * the window how wide the grid must be for the headings to fit. Selection is by whole contiguous
 * rows, and SelectedRange reads it back as a first and last row.
 */
#include "ui/uMainGrid.h"

#include "ui/uMainGridModel.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>

#include <algorithm>

QFont InterfaceFont(const QFont& base)
{
    QFont font = base;
    // The families are tried in order, so the first one installed is used.
    font.setFamilies(
        {QStringLiteral("Segoe UI"), QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
    font.setPointSize(9);
    return font;
}

TMainGrid::TMainGrid(QWidget* parent) : QTableView(parent), m_model(new TMainGridModel(this))
{
    setObjectName(QStringLiteral("MainGrid"));
    setAccessibleName(QStringLiteral("Measurement records"));
    setModel(m_model);
    // Cells never open an editor; the tool tip points the user to the right mouse button instead.
    setEditTriggers(NoEditTriggers);
    setSelectionBehavior(SelectRows);
    setSelectionMode(ContiguousSelection);
    setTabKeyNavigation(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setToolTip(TMainGridModel::ToolTipText());
    // Lets MouseMove reach viewportEvent with no button held, for ColumnHovered.
    setMouseTracking(true);

    setFont(InterfaceFont(font()));
    QPalette colours = palette();
    colours.setColor(QPalette::Text, Qt::blue);
    setPalette(colours);

    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // The row height follows the grid font: its line height plus 6 pixels.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setMinimumSectionSize(4);

    QHeaderView* headings = horizontalHeader();
    headings->setFont(font());
    headings->setDefaultAlignment(Qt::AlignLeft | Qt::AlignTop);
    headings->setSectionResizeMode(QHeaderView::Interactive);
    headings->setHighlightSections(false);
    // Headings neither sort nor select on a click; the event filter below catches right presses on
    // them.
    headings->setSectionsClickable(false);
    headings->setMouseTracking(true);
    // The header's viewport receives its mouse events, so the filter is installed there.
    headings->viewport()->installEventFilter(this);
}

int TMainGrid::CurrentRow() const
{
    return currentIndex().isValid() ? currentIndex().row() : -1;
}

void TMainGrid::SelectCell(int row, int column)
{
    const QModelIndex cell = m_model->index(row, column);
    if (!cell.isValid())
        return;
    // ClearAndSelect with Rows drops any earlier range and selects the whole row, while the
    // current index keeps the column.
    selectionModel()->setCurrentIndex(cell, QItemSelectionModel::ClearAndSelect |
                                                QItemSelectionModel::Rows);
}

std::pair<int, int> TMainGrid::SelectedRange() const
{
    const QModelIndexList rows = selectionModel()->selectedRows();
    // With no selected rows, both ends are the current row, which is -1 when there is no current
    // index.
    if (rows.isEmpty())
        return {CurrentRow(), CurrentRow()};
    // The ends come from a min and a max over all selected rows, whatever order they are listed
    // in; rows 7, 5 and 6 give (5, 7).
    int first = rows.constFirst().row();
    int last = first;
    for (const QModelIndex& row : rows) {
        first = std::min(first, row.row());
        last = std::max(last, row.row());
    }
    return {first, last};
}

void TMainGrid::FitColumns()
{
    const int count = TMainGridModel::ColumnCount;
    // A 900-pixel viewport with 9 columns gives (900 - 12) / 9 = 74 pixels each; a viewport too
    // narrow for that is held at 0.
    const int width = std::max(0, (viewport()->width() - (count + 3)) / count);
    for (int column = 0; column < count; ++column)
        setColumnWidth(column, width);
    // Remembering the fitted width lets resizeEvent skip a refit when only the height changed.
    m_fittedWidth = viewport()->width();
}

int TMainGrid::WidthForHeadings() const
{
    const QFontMetrics metrics(horizontalHeader()->font());
    int widest = 0;
    for (int column = 0; column < TMainGridModel::ColumnCount; ++column) {
        // Both heading lines count, since each header section shows two lines.
        for (int line = 0; line < 2; ++line)
            widest = std::max(widest,
                              metrics.horizontalAdvance(TMainGridModel::HeadingLine(column, line)));
    }
    const int margins = 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this) + 2;
    const int count = TMainGridModel::ColumnCount;
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    // Mirrors FitColumns: count columns of the widest heading plus margins, plus count + 3 for
    // FitColumns' deduction, plus the frame on both sides and a vertical scroll bar.
    return count * (widest + margins) + count + 3 + 2 * frameWidth() + scrollBar;
}

bool TMainGrid::viewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseMove: {
        // Hover reports a column only over a real cell; the blank area below the last row stays
        // silent.
        const QModelIndex cell = indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        if (cell.isValid())
            emit ColumnHovered(cell.column());
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Presses of other buttons go on to the table view for selection.
        if (mouse->button() != Qt::RightButton)
            break;
        const QModelIndex cell = indexAt(mouse->position().toPoint());
        if (cell.isValid())
            emit CellRightClicked(cell.row(), cell.column());
        else
            emit BlankRightClicked();
        // The right press is consumed, so the table view does not handle it and the selection
        // stays as it was.
        return true;
    }
    default:
        break;
    }
    return QTableView::viewportEvent(event);
}

bool TMainGrid::eventFilter(QObject* watched, QEvent* event)
{
    // Only events on the header viewport are examined here; everything else goes to the base
    // class.
    if (watched == horizontalHeader()->viewport() && HeaderEvent(event))
        return true;
    return QTableView::eventFilter(watched, event);
}

bool TMainGrid::HeaderEvent(QEvent* event)
{
    if (event->type() == QEvent::MouseMove) {
        const int column = horizontalHeader()->logicalIndexAt(
            static_cast<QMouseEvent*>(event)->position().toPoint());
        if (column >= 0)
            emit ColumnHovered(column);
        // Hover is reported but not consumed, so the header still gets its own mouse move.
        return false;
    }
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        if (static_cast<QMouseEvent*>(event)->button() != Qt::RightButton)
            return false;
        emit BlankRightClicked();
        // Consumed, so the header does not handle the right press itself.
        return true;
    }
    return false;
}

void TMainGrid::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete) {
        // Delete never reaches the table view; the main window decides what it removes.
        emit DeletePressed();
        return;
    }
    QTableView::keyPressEvent(event);
}

// Called for every resize of the viewport: a resized window, or a scroll bar that comes or goes.
// A drag that only adds the horizontal scroll bar leaves the user's widths alone.
void TMainGrid::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    // m_fittedWidth starts at -1, so the first resize always fits the columns.
    if (viewport()->width() != m_fittedWidth)
        FitColumns();
}
