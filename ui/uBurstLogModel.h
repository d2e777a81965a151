#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <vector>

enum class BurstKind;

// The trend window's burst log: one row per burst, rising leak, repair without a start in the
// data or drop, in the order of their first nights, with the dates as written in the zone.
class TBurstLogModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    // New columns (a volume lost, say) go before KindColumn, which stays last.
    enum Column : int {
        StartColumn,
        EndColumn,
        SizeColumn,
        BurstsColumn,
        NightsColumn,
        VolumeColumn,
        KindColumn,
        ColumnCount
    };

    struct Row
    {
        QString Start;     // empty for a repair without a start in the data
        QString End;       // a burst's repair night, a growth's last night; empty while it runs
        double Size = 0;   // m³/hr, negative for a repair or a drop
        double Bursts = 0; // NaN when it has no real value
        int Nights = 0;
        double Volume = 0; // m³ lost; NaN for a drop
        BurstKind Kind{};
        bool Running = false;
        // The period the chart highlights when the row is picked, in chart x (ms since the epoch).
        double FromX = 0;
        double ToX = 0;

        bool operator==(const Row& other) const;
    };

    using QAbstractTableModel::QAbstractTableModel;

    void SetRows(std::vector<Row> rows);
    const std::vector<Row>& Rows() const { return m_rows; }

    // The texts a row shows, for the log and for the printout.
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
