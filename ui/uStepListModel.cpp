/*
 * A flat table model over step rows for a list view. SetRows replaces the whole list and resets
 * the views. data and headerData format through the static CellText and Heading, which a printout
 * can also call to get the same texts. Row equality treats NaN as equal to NaN, so rows whose
 * burst count is not available compare equal.
 */
#include "ui/uStepListModel.h"

#include "model/uValueText.h"

#include <cmath>

namespace {

bool same(double a, double b)
{
    // NaN never equals itself under ==, so NaN needs this separate check.
    return a == b || (std::isnan(a) && std::isnan(b));
}

} // namespace

bool TStepListModel::Row::operator==(const Row& other) const
{
    return Date == other.Date && same(Before, other.Before) && same(After, other.After) &&
           same(Change, other.Change) && same(Bursts, other.Bursts);
}

QString TStepListModel::SignedText(int decimals, double value)
{
    const QString text = FixedText(decimals, value);
    // Only positive values get "+"; zero and negative values keep the text as FixedText gives it,
    // for example 1.5 with 2 decimals gets "+" in front.
    return value > 0 && !text.startsWith(u'-') ? u'+' + text : text;
}

void TStepListModel::SetRows(std::vector<Row> rows)
{
    // A full reset makes attached views drop their rows and read everything again.
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

QString TStepListModel::CellText(const Row& row, int column)
{
    switch (column) {
    case DateColumn:
        return row.Date;
    case BeforeColumn:
        return FixedText(2, row.Before);
    case AfterColumn:
        return FixedText(2, row.After);
    case ChangeColumn:
        return SignedText(2, row.Change);
    case BurstsColumn:
        // A NaN or infinite burst count shows "n/a"; the tooltip in data explains why.
        return std::isfinite(row.Bursts) ? SignedText(1, row.Bursts) : QStringLiteral("n/a");
    default:
        return {};
    }
}

QString TStepListModel::Heading(int column)
{
    switch (column) {
    case DateColumn:
        return QStringLiteral("Date");
    case BeforeColumn:
        return QStringLiteral("Before\n(m³/hr)");
    case AfterColumn:
        return QStringLiteral("After\n(m³/hr)");
    case ChangeColumn:
        return QStringLiteral("Change\n(m³/hr)");
    case BurstsColumn:
        return QStringLiteral("Bursts");
    default:
        return {};
    }
}

int TStepListModel::rowCount(const QModelIndex& parent) const
{
    // Rows exist only at the top level; any valid parent has no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TStepListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TStepListModel::data(const QModelIndex& index, int role) const
{
    // Guards against indexes left over from before a reset.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Row& row = m_rows[std::size_t(index.row())];
    if (role == Qt::DisplayRole)
        return CellText(row, index.column());
    // Every column except the date is numeric and is right-aligned.
    if (role == Qt::TextAlignmentRole && index.column() != DateColumn)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    if (role == Qt::ToolTipRole && index.column() == BurstsColumn && !std::isfinite(row.Bursts))
        return QStringLiteral("No real value: the mean AZNP around the step or the unit burst "
                              "flow is not above 0");
    return {};
}

QVariant TStepListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return Heading(section);
    // Vertical headers and other roles fall back to the base class.
    return QAbstractTableModel::headerData(section, orientation, role);
}
