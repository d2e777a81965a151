/*
 * Table model over a list of leakage totals, which SetTotals replaces whole with a model reset.
 * CellText formats each figure in the system locale and writes n/a for values that are not finite.
 * It serves the view's display role, while data adds alignment and, for the ILI, a tooltip
 * spelling out CARL over UARL and the pressure used. Heading puts the currency, when there is one,
 * into the value column's title.
 */
#include "ui/uLeakageTableModel.h"

#include <QLocale>

#include <cmath>

namespace {

QString figureText(double value, int decimals)
{
    // NaN and infinity show as n/a rather than as the locale's text for them.
    if (!std::isfinite(value))
        return QStringLiteral("n/a");
    // The system locale supplies the user's separators: 1234.5 with 1 decimal shows as 1,234.5 in
    // an English locale.
    return QLocale::system().toString(value, 'f', decimals);
}

} // namespace

void TLeakageTableModel::SetTotals(std::vector<LeakageTotal> totals, const QString& currency)
{
    // A reset, not row inserts, because the whole list and the value heading can change together.
    beginResetModel();
    m_totals = std::move(totals);
    m_currency = currency;
    endResetModel();
}

QString TLeakageTableModel::CellText(const LeakageTotal& total, int column)
{
    switch (column) {
    case PeriodColumn:
        return LeakagePeriodText(total);
    case MeasuredColumn:
        return QString::number(total.DaysMeasured);
    case EstimatedColumn:
        return QString::number(total.DaysEstimated);
    case FilledColumn:
        return QString::number(total.DaysFilled);
    case VolumeColumn:
        return figureText(total.VolumeM3, 0);
    case PerDayColumn:
        return figureText(total.M3PerDay, 1);
    case PerConnectionColumn:
        return figureText(total.LitresPerConnectionDay, 1);
    case PerKmColumn:
        return figureText(total.M3PerKmDay, 1);
    case ValueColumn:
        // A total with no value leaves the cell empty instead of showing n/a.
        return total.Value ? figureText(*total.Value, 2) : QString();
    case IliColumn:
        return figureText(total.Ili, 2);
    }
    // A column outside the enum gives an empty text.
    return QString();
}

QString TLeakageTableModel::Heading(int column) const
{
    switch (column) {
    case PeriodColumn:
        return QStringLiteral("Period");
    case MeasuredColumn:
        return QStringLiteral("Measured days");
    case EstimatedColumn:
        return QStringLiteral("Estimated days");
    case FilledColumn:
        return QStringLiteral("Filled days");
    case VolumeColumn:
        return QStringLiteral("Leakage (m³)");
    case PerDayColumn:
        return QStringLiteral("m³/day");
    case PerConnectionColumn:
        return QStringLiteral("l/connection/day");
    case PerKmColumn:
        return QStringLiteral("m³/km mains/day");
    case ValueColumn:
        return m_currency.isEmpty() ? QStringLiteral("Value")
                                    : QStringLiteral("Value (%1)").arg(m_currency);
    case IliColumn:
        return QStringLiteral("ILI");
    }
    return QString();
}

int TLeakageTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_totals.size());
}

int TLeakageTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TLeakageTableModel::data(const QModelIndex& index, int role) const
{
    // Rejects indexes past the end; rowCount() with its default parent gives the top-level row
    // count.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const LeakageTotal& total = m_totals[std::size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return CellText(total, index.column());
    case Qt::TextAlignmentRole:
        // The period reads from the left; every figure is right-aligned so digits line up.
        return int((index.column() == PeriodColumn ? Qt::AlignLeft : Qt::AlignRight) |
                   Qt::AlignVCenter);
    case Qt::ToolTipRole:
        // The tooltip appears only on the ILI column and only when the ILI is finite. The AZNP
        // note is appended only when the total's pressure came from the mean AZNP.
        if (index.column() == IliColumn && std::isfinite(total.Ili))
            return QStringLiteral("CARL %1 l/day over UARL %2 l/day, at %3 m%4")
                .arg(figureText(total.CarlLitresPerDay, 0), figureText(total.UarlLitresPerDay, 0),
                     figureText(total.Pressure, 1),
                     total.PressureFromAznp ? QStringLiteral(" (the mean AZNP: no measured day)")
                                            : QString());
        return {};
    }
    return {};
}

QVariant TLeakageTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only horizontal display headings are custom; row numbers and other roles come from the base
    // class.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return Heading(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}
