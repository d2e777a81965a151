#pragma once

#include <QTableWidget>

// The grid of the sensitivity ranges: a heading row and a label column drawn as fixed cells,
// and editable range cells among which the keyboard moves (Tab runs along a row and on to the
// next, never into the headings or the labels). Made for the four columns Variables, Min,
// Best Est. and Max; the last three are 155, 77 and 78 pixels wide.
class TRangeGrid final : public QTableWidget
{
public:
    TRangeGrid(int rows, int columns, QWidget* parent = nullptr);

    // Makes the label column as wide as its longest text in the grid's font; returns the width
    // the whole grid then needs.
    int FitLabelColumn();

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
};
