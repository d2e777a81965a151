/*
 * Builds export tables (a sheet name, headings and rows of QVariant cells) from a zone's records,
 * a burst log, leakage totals or any item model. Each builder sets the headings once and then
 * appends one row per input item, in input order and in the same column order as the headings. A
 * cell with no real value becomes an invalid QVariant, so it exports as an empty cell. Dates go
 * out as QDate and figures as double wherever the source allows; ModelTable recovers those types
 * from text through CellFromText when a model only gives strings.
 */
#include "ui/uTableExports.h"

#include "analysis/uBurstLog.h"
#include "analysis/uLeakageTotals.h"
#include "analysis/uMeasureDate.h"
#include "analysis/uStepDetection.h"
#include "model/uGlobals.h"

#include <QAbstractItemModel>
#include <QRegularExpression>

#include <cmath>

namespace {

// A figure, or an empty cell where it has no real value.
QVariant Figure(double value, NoValue gap = NoValue::None)
{
    // A gap flag or a NaN or infinite value gives an invalid QVariant. For example, Figure(NAN)
    // gives an empty cell and Figure(2.5) gives 2.5.
    if (gap != NoValue::None || !std::isfinite(value))
        return {};
    return value;
}

QVariant DateOf(const TrendSeries& series, int point)
{
    // A negative or out-of-range point index gives an empty cell instead of indexing past the end
    // of Points.
    if (point < 0 || std::size_t(point) >= series.Points.size())
        return {};
    return series.Points[std::size_t(point)].Date;
}

// A table that shows only texts: a date or a plain decimal number becomes one again. A text with
// a leading zero (a reference such as "007") stays text.
QVariant CellFromText(const QString& shown)
{
    const QString text = shown.trimmed();
    if (text.isEmpty())
        return {};
    // Dates are tried before numbers, so any text that ReadMeasureDate accepts becomes a QDate.
    if (const std::optional<QDate> date = ReadMeasureDate(text))
        return *date;
    // Accepts "12", "-0.5" and "0.25" but not "007", "+5", "1e3" or "1,000", which stay text. The
    // pattern is static, so it is compiled only once.
    static const QRegularExpression number(QStringLiteral("^-?(0|[1-9][0-9]*)(\\.[0-9]+)?$"));
    if (number.match(text).hasMatch())
        return text.toDouble();
    // Returns the untrimmed text, so leading and trailing spaces are kept.
    return shown;
}

} // namespace

ExportTable MainGridTable(const Zone& zone)
{
    ExportTable table;
    table.sheetName = QStringLiteral("Records");
    table.headings = {QStringLiteral("Reference"),
                      QStringLiteral("Date"),
                      QStringLiteral("AZNP (m)"),
                      QStringLiteral("Measured Min. Night Flow (m³/hr)"),
                      QStringLiteral("Background Losses (m³/hr)"),
                      QStringLiteral("Normal Night Use (m³/hr)"),
                      QStringLiteral("Expected Min. Night Flow (m³/hr)"),
                      QStringLiteral("Excess Night Flow (m³/hr)"),
                      QStringLiteral("Equivalent Service Pipe Bursts")};
    for (const auto& owned : zone.Records) {
        const ZoneRec& record = *owned;
        // The measure date is held as text: a readable one exports as a QDate, and any other text
        // is exported unchanged.
        const std::optional<QDate> date = ReadMeasureDate(record.MeasureDate);
        // AZNP and the measured flow are inputs and go out as they are; only the calculated
        // results pass through Figure with their gap flags.
        table.rows.append(
            {record.NightFlowReference, date ? QVariant(*date) : QVariant(record.MeasureDate),
             record.AZNP, record.MeasuredMinNF,
             Figure(record.CalcBackLoss, record.Gaps.CalcBackLoss),
             Figure(record.NormNightUse, record.Gaps.NormNightUse),
             Figure(record.ExpectNF, record.Gaps.ExpectNF),
             Figure(record.ExcessNF, record.Gaps.ExcessNF), Figure(record.ESPB, record.Gaps.ESPB)});
    }
    return table;
}

ExportTable BurstLogTable(const std::vector<BurstEntry>& log, const TrendSeries& series)
{
    ExportTable table;
    table.sheetName = QStringLiteral("Burst log");
    table.headings = {
        QStringLiteral("Kind"),   QStringLiteral("Start"),         QStringLiteral("Growth end"),
        QStringLiteral("Repair"), QStringLiteral("Size (m³/hr)"),  QStringLiteral("Bursts"),
        QStringLiteral("Nights"), QStringLiteral("Mean AZNP (m)"), QStringLiteral("Running")};
    // Nights goes out as its own value; the sizes and the mean AZNP are blanked when they are not
    // finite.
    for (const BurstEntry& entry : log)
        table.rows.append({QString::fromLatin1(BurstKindName(entry.Kind)),
                           DateOf(series, entry.StartPoint), DateOf(series, entry.GrowthEnd),
                           DateOf(series, entry.RepairPoint), Figure(entry.Size),
                           Figure(entry.Bursts), entry.Nights, Figure(entry.MeanAZNP),
                           entry.Running() ? QStringLiteral("yes") : QStringLiteral("no")});
    return table;
}

ExportTable LeakageTable(const std::vector<LeakageTotal>& totals, const QString& currency)
{
    ExportTable table;
    table.sheetName = QStringLiteral("Leakage");
    table.headings = {QStringLiteral("Period"),
                      QStringLiteral("First day"),
                      QStringLiteral("Last day"),
                      QStringLiteral("Days measured"),
                      QStringLiteral("Days estimated"),
                      QStringLiteral("Days filled"),
                      QStringLiteral("Volume (m³)"),
                      QStringLiteral("Mean (m³/day)"),
                      QStringLiteral("Per connection (l/conn/day)"),
                      QStringLiteral("Per km of mains (m³/km/day)"),
                      currency.isEmpty() ? QStringLiteral("Value")
                                         : QStringLiteral("Value (%1)").arg(currency),
                      QStringLiteral("CARL (l/day)"),
                      QStringLiteral("UARL (l/day)"),
                      QStringLiteral("ILI")};
    // An absent Value gives an empty cell, the same as a non-finite figure.
    for (const LeakageTotal& total : totals)
        table.rows.append(
            {LeakagePeriodText(total), total.First, total.Last, total.DaysMeasured,
             total.DaysEstimated, total.DaysFilled, Figure(total.VolumeM3), Figure(total.M3PerDay),
             Figure(total.LitresPerConnectionDay), Figure(total.M3PerKmDay),
             total.Value ? Figure(*total.Value) : QVariant(), Figure(total.CarlLitresPerDay),
             Figure(total.UarlLitresPerDay), Figure(total.Ili)});
    return table;
}

ExportTable ModelTable(const QAbstractItemModel& model, const QString& sheetName)
{
    ExportTable table;
    table.sheetName = sheetName;
    for (int column = 0; column < model.columnCount(); ++column)
        table.headings << model.headerData(column, Qt::Horizontal).toString().simplified();
    for (int row = 0; row < model.rowCount(); ++row) {
        QVariantList cells;
        for (int column = 0; column < model.columnCount(); ++column) {
            const QModelIndex index = model.index(row, column);
            // A valid non-string edit value keeps its type (a number or a date). A string or
            // invalid edit value falls back to the display text, which CellFromText parses.
            const QVariant value = model.data(index, Qt::EditRole);
            cells << (value.isValid() && value.typeId() != QMetaType::QString
                          ? value
                          : CellFromText(model.data(index, Qt::DisplayRole).toString()));
        }
        table.rows.append(cells);
    }
    return table;
}
