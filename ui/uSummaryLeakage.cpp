/*
 * Renders the summary's leakage-per-year section as HTML. It builds the leakage day series, drops
 * the days outside the period, totals the rest by year, and writes one table row per year through
 * the leakage table model's cell texts. The column list and the heading list are built side by
 * side, so index i of one matches index i of the other. The value column is inserted only when the
 * settings give a unit cost.
 */
#include "ui/uSummaryLeakage.h"

#include "analysis/uLeakageTotals.h"
#include "model/uGlobals.h"
#include "ui/uLeakageTableModel.h"

#include <QStringList>

namespace {

using Column = TLeakageTableModel::Column;

// right.value(i) returns false past the end of the list, so any extra cell is left-aligned.
QString cells(const QStringList& texts, const char* tag, const QList<bool>& right)
{
    QString row = QStringLiteral("<tr>");
    for (qsizetype i = 0; i < texts.size(); ++i)
        row +=
            QStringLiteral("<%1 align=%2>%3</%1>")
                .arg(QLatin1String(tag),
                     right.value(i) ? QStringLiteral("right") : QStringLiteral("left"), texts[i]);
    return row + QStringLiteral("</tr>");
}

} // namespace

QString LeakageYearsHtml(const Zone& zone, const std::vector<DayPressureProfile>& pressures,
                         const ZoneSettings& settings, QDate from, QDate to)
{
    LeakageSeries series = BuildLeakageSeries(zone, pressures, settings);
    // An invalid from or to leaves that end open; both invalid keep every day.
    std::erase_if(series.Days, [&](const LeakageDay& day) {
        return (from.isValid() && day.Date < from) || (to.isValid() && day.Date > to);
    });
    QString html = QStringLiteral("<h3>Leakage per year</h3>");
    // Returns the heading with a note instead of an empty table.
    if (series.Days.empty())
        return html + QStringLiteral("<p>No leakage volume: no record of the period has a date "
                                     "and real results.</p>");
    const std::vector<LeakageTotal> years = LeakageTotals(series, LeakagePeriod::Year, settings);

    QList<Column> columns = {
        TLeakageTableModel::PeriodColumn,    TLeakageTableModel::MeasuredColumn,
        TLeakageTableModel::EstimatedColumn, TLeakageTableModel::FilledColumn,
        TLeakageTableModel::VolumeColumn,    TLeakageTableModel::PerDayColumn};
    QStringList headings = {QStringLiteral("Year"),        QStringLiteral("Days measured"),
                            QStringLiteral("Estimated"),   QStringLiteral("Filled"),
                            QStringLiteral("Volume (m³)"), QStringLiteral("m³/day")};
    // The currency is escaped because it is inserted into markup; with no currency the heading has
    // no unit.
    if (settings.unitCost) {
        columns << TLeakageTableModel::ValueColumn;
        headings
            << (settings.currency.isEmpty()
                    ? QStringLiteral("Lost value")
                    : QStringLiteral("Lost value (%1)").arg(settings.currency.toHtmlEscaped()));
    }
    columns << TLeakageTableModel::IliColumn;
    headings << QStringLiteral("ILI");
    // The year column is left-aligned and every figure column is right-aligned.
    QList<bool> right(columns.size(), true);
    right[0] = false;

    html += QStringLiteral("<table cellspacing=0 cellpadding=3 border=1>");
    html += cells(headings, "th", right);
    for (const LeakageTotal& year : years) {
        QStringList texts;
        for (const Column column : columns)
            texts << TLeakageTableModel::CellText(year, column);
        html += cells(texts, "td", right);
    }
    html += QStringLiteral("</table>");
    // The note is built as plain text and escaped as a whole at the end, so the warning texts need
    // no escaping of their own.
    QString note = QStringLiteral("Estimated days use the night-day factor of %1 hours; filled "
                                  "days lie between records.")
                       .arg(series.NdfHours);
    // Range warnings cover every year at once and go into the single note under the table.
    const QStringList warnings = CheckIliRange(years).Warnings();
    if (!warnings.isEmpty())
        note += u' ' + warnings.join(u' ');
    return html + QStringLiteral("<p>%1</p>").arg(note.toHtmlEscaped());
}
