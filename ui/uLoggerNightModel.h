#pragma once

#include "logger/uNightRule.h"

#include <QAbstractTableModel>
#include <vector>

// The logger import window's preview: one row per night found in the data, in date order,
// with its status, MNF, AZNP, window, completeness and the reason for an exclusion. Nights
// that are not imported (excluded, or already in the zone) are greyed; a night that replaces
// an imported record is imported.
class TLoggerNightModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column : int {
        DateColumn,
        StatusColumn,
        MnfColumn,
        AznpColumn,
        WindowColumn,
        CompletenessColumn,
        ReasonColumn
    };
    static constexpr int ColumnCount = 7;
    // What a column sorts by: the date, the figures as numbers, the texts as shown.
    static constexpr int SortRole = Qt::UserRole;

    using QAbstractTableModel::QAbstractTableModel;

    // Dates are shown as the date picker writes them, with `dateSeparator`.
    void SetNights(std::vector<NightResult> nights, const QString& dateSeparator);
    const std::vector<NightResult>& Nights() const { return m_nights; }
    int Count(NightStatus status) const;

    static QString StatusText(NightStatus status);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    QString cellText(const NightResult& night, int column) const;
    QVariant sortKey(const NightResult& night, int column) const;

    std::vector<NightResult> m_nights;
    QString m_dateFormat;
};
