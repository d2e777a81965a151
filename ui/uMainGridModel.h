#pragma once

#include "model/uGlobals.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QString>
#include <vector>

// The measurement grid's rows: one per record of the zone, in list order, with the record's
// inputs and results as they stood at the last Fill. The two heading lines are the two lines of
// each column's header section, so row 0 is the first record.
class TMainGridModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    static constexpr int ColumnCount = 9;
    static constexpr int BackgroundLossesColumn = 4;
    static constexpr int NormalNightUseColumn = 5;

    using QAbstractTableModel::QAbstractTableModel;

    // The heading text of `column` on heading line 0 or 1 (empty where the column has none).
    static QString HeadingLine(int column, int line);
    // What the status bar says about `column`.
    static QString ColumnDescription(int column);
    static QString ToolTipText();
    // The text colour of a record imported from logger data, and what its tool tip says of it.
    static QColor ImportedColour();
    static QString ImportedText();

    // Recomputes every record of `zone` and rewrites every row; rows are added or removed at
    // the end to match the number of records, so the view keeps its current row.
    void Fill(Zone& zone);
    // The same after the zone has been replaced: the view starts again at the first row.
    void Reset(Zone& zone);
    // Fill and Reset for a zone whose results are computed already.
    void Show(const Zone& zone);
    void ShowReset(const Zone& zone);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    // What one row shows; the texts are formatted only when a cell is painted.
    struct Row
    {
        QString Reference;
        QString Date;
        double AZNP = 0;
        double MeasuredMinNF = 0;
        double CalcBackLoss = 0;
        double NormNightUse = 0;
        double ExpectNF = 0;
        double ExcessNF = 0;
        double ESPB = 0;
        ResultGaps Gaps;
        bool Imported = false; // came from logger data: shown in ImportedColour
    };

    // Rewrites the rows from the records; m_rows already has one row per record.
    void CopyRows(const Zone& zone);
    static QString CellText(const Row& row, int column);
    // Why the result in `column` has no real value, or NoValue::None.
    static NoValue CellGap(const Row& row, int column);

    std::vector<Row> m_rows;
};
