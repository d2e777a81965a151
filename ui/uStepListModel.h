#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <vector>

struct Step;

// The trend window's list of steps: one row per step in date order, with its date as written
// in the zone, the levels before and after, the change (m³/hr, 2 decimals) and the change in
// equivalent service pipe bursts (1 decimal, "n/a" when it has no real value).
class TStepListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column : int { DateColumn, BeforeColumn, AfterColumn, ChangeColumn, BurstsColumn };
    static constexpr int ColumnCount = 5;

    struct Row
    {
        QString Date;
        double Before = 0;
        double After = 0;
        double Change = 0;
        double Bursts = 0; // NaN when it has no real value

        bool operator==(const Row& other) const;
    };

    using QAbstractTableModel::QAbstractTableModel;

    void SetRows(std::vector<Row> rows);
    const std::vector<Row>& Rows() const { return m_rows; }

    // A number with `decimals` decimals and its sign, "+" included.
    static QString SignedText(int decimals, double value);
    // The texts a row shows, for the list and for the printout.
    static QString CellText(const Row& row, int column);
    static QString Heading(int column);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    std::vector<Row> m_rows;
};
