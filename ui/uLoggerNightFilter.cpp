/*
 * Sits between the nights model and its list view. It keeps only the rows whose night status
 * matches the chosen Show value, and orders rows by the model's SortRole keys, comparing texts by
 * locale. SetShown reruns the filter only when the choice really changes.
 */
#include "ui/uLoggerNightFilter.h"

#include "ui/uLoggerNightModel.h"

TLoggerNightFilter::TLoggerNightFilter(QObject* parent) : QSortFilterProxyModel(parent)
{
    // Sorting compares the model's SortRole values rather than the shown texts, so dates and
    // figures order as numbers.
    setSortRole(TLoggerNightModel::SortRole);
}

void TLoggerNightFilter::SetShown(Show shown)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    // Asks the proxy to run filterAcceptsRow again over the source rows; the sort keys are
    // unchanged.
    invalidateRowsFilter();
}

QString TLoggerNightFilter::ShowText(Show shown)
{
    switch (shown) {
    case Show::All:
        return QStringLiteral("All nights");
    case Show::ToImport:
        return QStringLiteral("To import");
    case Show::Excluded:
        return QStringLiteral("Excluded");
    case Show::InZone:
        return QStringLiteral("Already in the zone");
    }
    return {};
}

bool TLoggerNightFilter::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    const auto* nights = qobject_cast<const TLoggerNightModel*>(sourceModel());
    // Anything the filter cannot judge is let through rather than hidden: no nights model, a child
    // index, or a row outside the list.
    if (m_shown == Show::All || !nights || sourceParent.isValid() || sourceRow < 0 ||
        sourceRow >= int(nights->Nights().size()))
        return true;
    switch (nights->Nights()[std::size_t(sourceRow)].status) {
    // A night that replaces an imported record is imported too, so it counts under To import.
    case NightStatus::Ok:
    case NightStatus::Replaced:
        return m_shown == Show::ToImport;
    case NightStatus::Excluded:
        return m_shown == Show::Excluded;
    case NightStatus::Exists:
        return m_shown == Show::InZone;
    }
    return true;
}

// A night without the figure sorts after every night with it, whichever the order.
bool TLoggerNightFilter::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    const QVariant a = left.data(sortRole());
    const QVariant b = right.data(sortRole());
    if (!a.isValid() || !b.isValid()) {
        const bool ascending = sortOrder() == Qt::AscendingOrder;
        // Ascending, valid a against invalid b gives true && true, so a comes first; invalid a
        // against valid b gives false. Descending flips both answers, so the view's reversal still
        // puts the invalid key last.
        return a.isValid() == ascending && b.isValid() != ascending;
    }
    // Texts compare by the user's locale; other keys, such as Julian days and figures, compare
    // through QVariant.
    if (a.typeId() == QMetaType::QString)
        return QString::localeAwareCompare(a.toString(), b.toString()) < 0;
    return QVariant::compare(a, b) == QPartialOrdering::Less;
}
