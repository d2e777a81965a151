#pragma once

#include <QSortFilterProxyModel>

// The nights list as the engineer looks at it: sorted by any column (empty figures last) and
// filtered by status.
class TLoggerNightFilter : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    enum class Show { All, ToImport, Excluded, InZone };

    explicit TLoggerNightFilter(QObject* parent = nullptr);

    void SetShown(Show shown);
    Show Shown() const { return m_shown; }
    // "All nights", "To import", "Excluded", "Already in the zone".
    static QString ShowText(Show shown);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    Show m_shown = Show::All;
};
