/*
 * Shows a table whose row 0 and column 0 are painted by a delegate as grey fixed cells, while the
 * other cells are edited in place. The constructor hides both headers, fixes row heights and
 * installs the delegate. FitLabelColumn sizes column 0 to its text and reports the whole table's
 * width. moveCursor keeps the cursor out of row 0 and column 0 and makes Tab and Backtab wrap
 * through the other cells.
 */
#include "ui/uRangeGrid.h"

#include <QHeaderView>
#include <QLinearGradient>
#include <QPainter>
#include <QStyledItemDelegate>
#include <algorithm>
#include <cmath>

namespace {

const QColor FixedCellColour(214, 214, 214);
constexpr int TextInset = 4;     // left of a fixed cell's text; 2 on its right
constexpr int LabelPadding = 12; // both insets, the grid line and a little air

bool isFixedCell(const QModelIndex& index)
{
    return index.row() == 0 || index.column() == 0;
}

// The heading row and the label column, drawn like fixed cells: a grey gradient, plain text.
class FixedCellDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        // Cells outside row 0 and column 0 keep the default look.
        if (!isFixedCell(index)) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QLinearGradient gradient(option.rect.topLeft(), option.rect.bottomLeft());
        gradient.setColorAt(0, FixedCellColour);
        gradient.setColorAt(1, QColor(246, 246, 246));
        painter->fillRect(option.rect, gradient);
        // The pen comes from the Active palette group, so the text colour stays the same whether
        // or not the window is active.
        painter->setPen(option.palette.color(QPalette::Active, QPalette::Text));
        painter->setFont(option.font);
        painter->drawText(option.rect.adjusted(TextInset, 0, -2, 0),
                          Qt::AlignLeft | Qt::AlignVCenter, index.data().toString());
    }
};

} // namespace

TRangeGrid::TRangeGrid(int rows, int columns, QWidget* parent) : QTableWidget(rows, columns, parent)
{
    horizontalHeader()->hide();
    verticalHeader()->hide();
    horizontalHeader()->setDefaultSectionSize(60);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    verticalHeader()->setDefaultSectionSize(24);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setTabKeyNavigation(true);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    setItemDelegate(new FixedCellDelegate(this));
    setFrameShape(QFrame::NoFrame);
    setColumnWidth(1, 155); // Min
    setColumnWidth(2, 77);  // Best Est.
    setColumnWidth(3, 78);  // Max
}

int TRangeGrid::FitLabelColumn()
{
    const QFontMetricsF metrics(font());
    qreal widest = 0;
    for (int row = 0; row < rowCount(); ++row)
        if (const QTableWidgetItem* label = item(row, 0))
            widest = std::max(widest, metrics.horizontalAdvance(label->text()));
    // Example: the widest label measures 93.4 pixels, so column 0 becomes 94 + 12 = 106 pixels
    // wide.
    setColumnWidth(0, int(std::ceil(widest)) + LabelPadding);
    // Both headers are hidden, so only the frame on both sides, one pixel and the column widths
    // count.
    int width = frameWidth() * 2 + 1;
    for (int column = 0; column < columnCount(); ++column)
        width += columnWidth(column);
    return width;
}

QModelIndex TRangeGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex current = currentIndex();
    const int columns = columnCount() - 1;
    const int cells = (rowCount() - 1) * columns;
    if ((action == MoveNext || action == MovePrevious) && current.isValid() && cells > 0) {
        // Numbers the cells outside row 0 and column 0 row by row from 0. Example: 5 rows and 4
        // columns give 3 cells per row and 12 cells in all. Row 4, column 3 is cell 11, and
        // MoveNext gives (12 % 12 + 12) % 12 = 0, which is row 1, column 1. Adding cells before
        // the last modulo turns MovePrevious's -1 from cell 0 into 11.
        const int position = (current.row() - 1) * columns + (current.column() - 1);
        const int step = action == MoveNext ? 1 : -1;
        const int next = ((position + step) % cells + cells) % cells;
        return model()->index(next / columns + 1, next % columns + 1);
    }
    const QModelIndex moved = QTableWidget::moveCursor(action, modifiers);
    if (!moved.isValid())
        return moved;
    // Other moves, such as the arrow keys, are clamped so that they never land in row 0 or column
    // 0.
    return model()->index(std::max(moved.row(), 1), std::max(moved.column(), 1));
}
