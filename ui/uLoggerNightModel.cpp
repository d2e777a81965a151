/*
 * Holds the nights found in logger data and serves them as a read-only table. SetNights replaces
 * the whole list in one reset. For each cell, cellText gives the shown text and sortKey the value
 * the filter proxy sorts by. data maps roles onto these, greys the nights that will not be
 * imported and right-aligns the figure columns, while Count and StatusText serve summaries outside
 * the table.
 */
#include "ui/uLoggerNightModel.h"

#include "analysis/uMeasureDate.h"
#include "logger/uNightRecords.h"
#include "model/uValueText.h"

#include <QPalette>

namespace {

// As the record will hold the figure, rounded once to three decimals.
QString figureText(const std::optional<double>& value)
{
    // Goes through RecordFigure before formatting with two decimals; an absent figure gives an
    // empty cell.
    return value ? FixedText(2, RecordFigure(*value)) : QString();
}

} // namespace

void TLoggerNightModel::SetNights(std::vector<NightResult> nights, const QString& dateSeparator)
{
    // A reset rather than row signals: the list and the date format change together, so every cell
    // is redrawn.
    beginResetModel();
    m_nights = std::move(nights);
    m_dateFormat = MeasureDateDisplayFormat(dateSeparator);
    endResetModel();
}

int TLoggerNightModel::Count(NightStatus status) const
{
    // A linear count over the list; three ok nights and one excluded night give Count(Ok) == 3.
    return int(std::count_if(m_nights.begin(), m_nights.end(), [status](const NightResult& night) {
        return night.status == status;
    }));
}

QString TLoggerNightModel::StatusText(NightStatus status)
{
    switch (status) {
    case NightStatus::Ok:
        return QStringLiteral("ok");
    case NightStatus::Excluded:
        return QStringLiteral("excluded");
    case NightStatus::Exists:
        return QStringLiteral("exists");
    case NightStatus::Replaced:
        return QStringLiteral("replaced");
    }
    return {};
}

int TLoggerNightModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: only the invisible root has rows.
    return parent.isValid() ? 0 : int(m_nights.size());
}

int TLoggerNightModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString TLoggerNightModel::cellText(const NightResult& night, int column) const
{
    switch (column) {
    case DateColumn:
        return night.date.toString(m_dateFormat);
    case StatusColumn:
        return StatusText(night.status);
    case MnfColumn:
        // As the grid shows them, so that the imported rows read the same.
        return figureText(night.mnf);
    case AznpColumn:
        return figureText(night.aznp);
    case WindowColumn:
        // A night without a window start shows an empty Window cell rather than a half range.
        if (!night.windowStart.isValid())
            return {};
        // Each end is formatted with its own offset.
        return LoggerWindowTimeText(night.windowStart, night.windowStartOffset) + u'-' +
               LoggerWindowTimeText(night.windowEnd, night.windowEndOffset);
    case CompletenessColumn:
        // Completeness is a fraction: 0.875 becomes 87.5 with one decimal, followed by " %".
        return night.completeness ? FixedText(1, *night.completeness * 100) + QStringLiteral(" %")
                                  : QString();
    case ReasonColumn:
        return night.reason;
    default:
        return {};
    }
}

QVariant TLoggerNightModel::sortKey(const NightResult& night, int column) const
{
    const auto figure = [](const std::optional<double>& value) {
        return value ? QVariant(*value) : QVariant();
    };
    switch (column) {
    case DateColumn:
        // Julian day numbers sort dates in time order, whatever separator the shown text uses.
        return night.date.toJulianDay();
    case MnfColumn:
        // A missing figure gives an invalid QVariant, which the filter's lessThan puts last in
        // either order.
        return figure(night.mnf);
    case AznpColumn:
        return figure(night.aznp);
    case CompletenessColumn:
        return figure(night.completeness);
    default:
        // Status, window and reason sort by their shown text.
        return cellText(night, column);
    }
}

QVariant TLoggerNightModel::data(const QModelIndex& index, int role) const
{
    // Guards the vector index below against indexes outside the current list.
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= ColumnCount)
        return {};
    const NightResult& night = m_nights[std::size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return cellText(night, index.column());
    case SortRole:
        return sortKey(night, index.column());
    case Qt::ToolTipRole:
        if (index.column() == ReasonColumn && !night.reason.isEmpty())
            return night.reason;
        return {};
    case Qt::ForegroundRole:
        // Only Ok and Replaced nights are imported; the rest take the palette's disabled text
        // colour.
        if (night.status != NightStatus::Ok && night.status != NightStatus::Replaced)
            return QPalette().brush(QPalette::Disabled, QPalette::Text);
        return {};
    case Qt::TextAlignmentRole:
        if (index.column() == MnfColumn || index.column() == AznpColumn ||
            index.column() == CompletenessColumn)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default:
        return {};
    }
}

QVariant TLoggerNightModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and roles other than display keep the base class answer.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case DateColumn:
        return QStringLiteral("Date");
    case StatusColumn:
        return QStringLiteral("Status");
    case MnfColumn:
        return QStringLiteral("MNF (m³/hr)");
    case AznpColumn:
        return QStringLiteral("AZNP (m)");
    case WindowColumn:
        return QStringLiteral("Window");
    case CompletenessColumn:
        return QStringLiteral("Complete");
    case ReasonColumn:
        return QStringLiteral("Reason");
    default:
        return {};
    }
}
