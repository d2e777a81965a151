#pragma once

#include "analysis/uLeakageTotals.h"

#include <QAbstractTableModel>
#include <QString>
#include <vector>

// The leakage volume window's table: one row per month or year, with its days measured,
// estimated and filled, its volume, the rates per day, per connection and per km of mains, its
// value when the zone has a unit cost, and its ILI.
class TLeakageTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column : int {
        PeriodColumn,
        MeasuredColumn,
        EstimatedColumn,
        FilledColumn,
        VolumeColumn,
        PerDayColumn,
        PerConnectionColumn,
        PerKmColumn,
        ValueColumn,
        IliColumn,
    };
    static constexpr int ColumnCount = 10;

    using QAbstractTableModel::QAbstractTableModel;

    // `currency` names the value column's unit; empty when the zone has no unit cost.
    void SetTotals(std::vector<LeakageTotal> totals, const QString& currency);
    const std::vector<LeakageTotal>& Totals() const { return m_totals; }

    // The texts a row shows, for the table and for the printout: whole m³ for volumes,
    // 1 decimal for rates, 2 for the value and the ILI; "n/a" where a figure has none.
    static QString CellText(const LeakageTotal& total, int column);
    // The column's heading with its unit, as one line.
    QString Heading(int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    std::vector<LeakageTotal> m_totals;
    QString m_currency;
};
