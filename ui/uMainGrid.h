#pragma once

#include <QTableView>

class TMainGridModel;

// Segoe UI, 9 point, for the grid and the tool bar; where it is not installed, a font of
// similar width (the wider default font would cut the headings and push buttons off the bar).
QFont InterfaceFont(const QFont& base);

// The main window's measurement grid: read-only, whole rows selected, a range of rows with the
// mouse or Shift and the arrow keys. It reports the user's gestures and leaves the decisions to
// the main window.
class TMainGrid : public QTableView
{
    Q_OBJECT

public:
    explicit TMainGrid(QWidget* parent = nullptr);

    TMainGridModel* GridModel() const { return m_model; }
    int CurrentRow() const;
    // Makes `row` the current row, selected alone, and `column` the current column.
    void SelectCell(int row, int column);
    // First and last selected row; the current row when nothing is selected, -1 when empty.
    std::pair<int, int> SelectedRange() const;
    // All columns share one width: the viewport's width less one pixel per column and 3.
    void FitColumns();
    // The grid width at which FitColumns leaves room for every heading line.
    int WidthForHeadings() const;

signals:
    // The pointer is over a cell of `column`, a heading included.
    void ColumnHovered(int column);
    // The right button was pressed on the data cell (row, column).
    void CellRightClicked(int row, int column);
    // The right button was pressed on a heading or on the blank area around the cells.
    void BlankRightClicked();
    void DeletePressed();

protected:
    bool viewportEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool HeaderEvent(QEvent* event);

    TMainGridModel* m_model;
    int m_fittedWidth = -1;
};
