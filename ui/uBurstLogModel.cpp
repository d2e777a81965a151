/*
 * Presents a vector of burst rows as a flat table. SetRows replaces them all at once, and data and
 * headerData format each cell through the static CellText and Heading, which give the same text to
 * any caller. Cells with no real value show n/a or stay blank, and a few cells carry a tooltip
 * that says why.
 */
#include "ui/uBurstLogModel.h"

#include "analysis/uBurstLog.h"
#include "model/uValueText.h"
#include "ui/uStepListModel.h"

#include <QLocale>

#include <cmath>

namespace {

// NaN never equals itself, so two rows both lacking a value would otherwise compare unequal.
bool same(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

} // namespace

bool TBurstLogModel::Row::operator==(const Row& other) const
{
    return Start == other.Start && End == other.End && same(Size, other.Size) &&
           same(Bursts, other.Bursts) && Nights == other.Nights && same(Volume, other.Volume) &&
           Kind == other.Kind && Running == other.Running && FromX == other.FromX &&
           ToX == other.ToX;
}

void TBurstLogModel::SetRows(std::vector<Row> rows)
{
    // A full reset: attached views reload every row rather than track single changes.
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

QString TBurstLogModel::CellText(const Row& row, int column)
{
    switch (column) {
    case StartColumn:
        return row.Start;
    case EndColumn:
        // A running row shows running in place of its End text.
        return row.Running ? QStringLiteral("running") : row.End;
    case SizeColumn:
        return TStepListModel::SignedText(2, row.Size);
    case BurstsColumn:
        // NaN or infinite burst counts show n/a; the tooltip in data gives the reason.
        return std::isfinite(row.Bursts) ? TStepListModel::SignedText(1, row.Bursts)
                                         : QStringLiteral("n/a");
    case NightsColumn:
        return QString::number(row.Nights);
    case VolumeColumn:
        // Shows whole cubic metres with the system locale's digit grouping; a value that is not
        // finite leaves the cell blank.
        return std::isfinite(row.Volume) ? QLocale::system().toString(row.Volume, 'f', 0)
                                         : QString();
    case KindColumn:
        return QString::fromLatin1(BurstKindName(row.Kind));
    default:
        return {};
    }
}

QString TBurstLogModel::Heading(int column)
{
    switch (column) {
    case StartColumn:
        return QStringLiteral("Start");
    case EndColumn:
        return QStringLiteral("End");
    case SizeColumn:
        return QStringLiteral("Size\n(m³/hr)");
    case BurstsColumn:
        return QStringLiteral("Bursts");
    case NightsColumn:
        return QStringLiteral("Nights");
    case VolumeColumn:
        return QStringLiteral("Lost\n(m³)");
    case KindColumn:
        return QStringLiteral("Kind");
    default:
        return {};
    }
}

int TBurstLogModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent has no children: the table is flat.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TBurstLogModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TBurstLogModel::data(const QModelIndex& index, int role) const
{
    // Rows past the end get no data.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Row& row = m_rows[std::size_t(index.row())];
    const int column = index.column();
    if (role == Qt::DisplayRole)
        return CellText(row, column);
    // The number columns (Size, Bursts, Nights, Volume) are right-aligned; Start, End and Kind
    // keep the default.
    if (role == Qt::TextAlignmentRole && column != StartColumn && column != EndColumn &&
        column != KindColumn)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    if (role == Qt::ToolTipRole) {
        if (column == BurstsColumn && !std::isfinite(row.Bursts))
            return QStringLiteral("No real value: the mean AZNP of its first nights or the unit "
                                  "burst flow is not above 0");
        if (column == KindColumn && row.Kind == BurstKind::Repair)
            return QStringLiteral("A repair without a start in the data");
        if (column == EndColumn && row.Kind == BurstKind::Rising)
            return QStringLiteral("The night its growth ended");
    }
    return {};
}

QVariant TBurstLogModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only the column headings are set here; the vertical header comes from the base class.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return Heading(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}
