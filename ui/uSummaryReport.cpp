/*
 * Builds a zone summary as a rich-text document and prints it to PDF. WriteSummaryPdf loads the
 * zone file, computes every record's results, and then constructs TSummaryReport. The constructor
 * trims the trend series to the period, detects steps and builds the burst log from the trimmed
 * series. It then assembles the HTML: the latest-night figures, the chart picture, the yearly
 * leakage and the burst log. The chart is drawn into an image that is registered as a document
 * resource before setHtml, so the img tag can find it.
 */
#include "ui/uSummaryReport.h"

#include "analysis/uBurstLog.h"
#include "analysis/uMeasureDate.h"
#include "analysis/uSensitivity.h"
#include "analysis/uStepDetection.h"
#include "model/uCalc.h"
#include "model/uErrors.h"
#include "model/uGlobals.h"
#include "model/uValueText.h"
#include "ui/fmDate.h"
#include "ui/uPrint.h"
#include "ui/uSummaryLeakage.h"
#include "ui/uTrendChart.h"
#include "workbook/uZoneFiles.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QTextDocument>
#include <QUrl>

#include <cmath>

namespace {

// The chart's size on the page, in 96-dpi pixels (the text layout scales them to the printer),
// and how many times finer it is drawn.
constexpr int ChartWidth = 640;
constexpr int ChartHeight = 300;
// For example, the chart is drawn at 1920 by 900 pixels and shown at 640 by 300, which keeps it
// sharp at printer resolution.
constexpr int ChartScale = 3;

QString Escaped(const QString& text)
{
    return text.toHtmlEscaped();
}

QString DateText(const QDate& date)
{
    // An invalid date prints as "-".
    return date.isValid() ? date.toString(QStringLiteral("d MMM yyyy")) : QStringLiteral("-");
}

QString Figure(double value, int decimals = 1)
{
    // NaN and infinity print as "n/a" instead of a number.
    return std::isfinite(value) ? FixedText(decimals, value) : QStringLiteral("n/a");
}

TrendSeries InPeriod(const TrendSeries& all, QDate from, QDate to)
{
    // Works on a copy, so the caller's series keeps all its points.
    TrendSeries series = all;
    std::erase_if(series.Points, [&](const TrendPoint& point) {
        return (from.isValid() && point.Date < from) || (to.isValid() && point.Date > to);
    });
    return series;
}

QImage ChartImage(const TrendSeries& series, const std::vector<Step>& steps, const QString& title)
{
    // The chart widget is never shown; it only serves to render into the image.
    TTrendChart chart;
    chart.resize(ChartWidth, ChartHeight);
    // Dates on the chart follow the separator that the date dialog uses.
    chart.Plot().SetDateFormat(MeasureDateDisplayFormat(TDateFm::DateSeparator()));
    chart.SetData(MakeTrendData(series, steps), false);
    chart.ShowWholePeriod();
    QImage image(ChartWidth * ChartScale, ChartHeight * ChartScale, QImage::Format_RGB32);
    // Filled white first, since the image format starts with undefined pixels.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    chart.Render(painter, QRectF(0, 0, image.width(), image.height()), title);
    return image;
}

// The P10-P90 range of the burst count of `record`, from a run with the fixed seed.
QString BurstRange(const ZoneRec& record, const ZoneConstants& constants)
{
    // A failure is shown as its message in the table cell, so the rest of the summary is still
    // produced.
    try {
        const TextVariableTable table(DefaultRangeTexts(record, constants));
        SensitivityHost quiet;
        // The fixed seed makes the range the same on every run for the same record.
        StandardRandom random(SummarySeed);
        const SensitivityResult result = CalcValues(table, record.ESPB, quiet, random);
        if (result.ValidTrials == 0)
            return QStringLiteral("no valid trial");
        return QStringLiteral("P10 %1 to P90 %2").arg(result.P10Text, result.P90Text);
    } catch (const KorvaneError& error) {
        return error.message();
    }
}

QString Row(const QStringList& cells, bool heading = false)
{
    QString row = QStringLiteral("<tr>");
    for (const QString& cell : cells)
        row += (heading ? QStringLiteral("<th align=left>%1</th>") : QStringLiteral("<td>%1</td>"))
                   .arg(cell);
    return row + QStringLiteral("</tr>");
}

QString BurstLogHtml(const std::vector<BurstEntry>& log, const TrendSeries& series)
{
    if (log.empty())
        return QStringLiteral("<p>No burst or repair was found in the period.</p>");
    // An index outside the series, such as -1 for a missing point, gives an empty cell.
    const auto dateOf = [&series](int point) {
        return point >= 0 && std::size_t(point) < series.Points.size()
                   ? DateText(series.Points[std::size_t(point)].Date)
                   : QString();
    };
    QString html = QStringLiteral("<table cellspacing=0 cellpadding=3 border=1>");
    html +=
        Row({QStringLiteral("Kind"), QStringLiteral("Start"), QStringLiteral("Repair"),
             QStringLiteral("Size (m³/hr)"), QStringLiteral("Bursts"), QStringLiteral("Nights")},
            true);
    for (const BurstEntry& entry : log)
        html += Row({QString::fromLatin1(BurstKindName(entry.Kind)), dateOf(entry.StartPoint),
                     entry.Running() ? QStringLiteral("running") : dateOf(entry.RepairPoint),
                     Figure(entry.Size, 2), Figure(entry.Bursts), QString::number(entry.Nights)});
    return html + QStringLiteral("</table>");
}

} // namespace

TSummaryReport::TSummaryReport(const Zone& zone, const std::vector<DayPressureProfile>& pressures,
                               const ZoneSettings& settings, QDate from, QDate to)
    : m_document(std::make_unique<QTextDocument>())
{
    // Steps and the burst log come from the trimmed series, so they only cover the period.
    const TrendSeries series = InPeriod(BuildTrendSeries(zone), from, to);
    const std::vector<Step> steps = DetectSteps(series, zone.Constants);
    const std::vector<BurstEntry> log = BuildBurstLog(series, steps);
    const QString name = zone.Constants.ZoneName;

    QString html = QStringLiteral("<h2>Summary of zone %1</h2>").arg(Escaped(name));
    // With no points there is nothing to call the latest night, so the document ends after the
    // heading.
    if (series.Points.empty()) {
        html += QStringLiteral("<p>No dated record lies in the period.</p>");
        m_document->setHtml(html);
        return;
    }
    const TrendPoint& first = series.Points.front();
    const TrendPoint& last = series.Points.back();
    // The last point's Record indexes zone.Records, and that record supplies the zone figures and
    // the latest night.
    const ZoneRec& latest = *zone.Records[std::size_t(last.Record)];
    html += QStringLiteral("<p><b>Period:</b> %1 to %2 (%3 nights)</p>")
                .arg(DateText(first.Date), DateText(last.Date))
                .arg(series.Points.size());
    html += QStringLiteral("<p><b>Zone:</b> %1 km of mains, %2 connections, %3 properties, "
                           "population %4 (latest record)</p>")
                .arg(Figure(latest.MainsLength, 1), Figure(latest.NumConnections, 0),
                     Figure(latest.NumProperties, 0), Figure(latest.Population, 0));

    int running = 0;
    double runningBursts = 0;
    // Counts every running entry, but adds only finite burst counts to the total, so an "n/a"
    // entry does not turn the sum into NaN.
    for (const BurstEntry& entry : log)
        if (entry.Running()) {
            ++running;
            if (std::isfinite(entry.Bursts))
                runningBursts += entry.Bursts;
        }
    html += QStringLiteral("<h3>Latest night: %1</h3>").arg(DateText(last.Date));
    html += QStringLiteral("<table cellspacing=0 cellpadding=3>");
    html += Row({QStringLiteral("Measured minimum night flow"),
                 Figure(latest.MeasuredMinNF, 2) + QStringLiteral(" m³/hr")});
    html += Row({QStringLiteral("Excess night flow"),
                 Figure(latest.ExcessNF, 2) + QStringLiteral(" m³/hr")});
    html += Row({QStringLiteral("Equivalent service pipe bursts"),
                 QStringLiteral("%1 (%2; seed %3)")
                     .arg(Figure(latest.ESPB), BurstRange(latest, zone.Constants))
                     .arg(SummarySeed)});
    html +=
        Row({QStringLiteral("Bursts running"),
             QStringLiteral("%1 (%2 equivalent bursts)").arg(running).arg(Figure(runningBursts))});
    html += QStringLiteral("</table>");

    // Registered under the same name that the img tag uses below; setHtml then finds the picture
    // by that name.
    m_document->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("summary-chart")),
                            ChartImage(series, steps, name));
    html += QStringLiteral("<h3>Night flow trend</h3><p><img src=\"summary-chart\" width=%1 "
                           "height=%2></p>")
                .arg(ChartWidth)
                .arg(ChartHeight);
    html += LeakageYearsHtml(zone, pressures, settings, from, to);
    html += QStringLiteral("<h3>Burst log</h3>") + BurstLogHtml(log, series);
    m_document->setHtml(html);
}

TSummaryReport::~TSummaryReport() = default;

void TSummaryReport::Print(QPrinter& printer) const
{
    PrintTextDocument(*m_document, printer, TextPagination{});
}

void WriteSummaryPdf(const QString& zoneFile, const QString& pdfFile, QDate from, QDate to)
{
    LoadedWorkbook loaded = LoadZoneFile(zoneFile);
    Zone& zone = loaded.zone;
    // The constructor needs computed results, so every record is calculated first.
    for (const auto& record : zone.Records)
        CalcResults(*record, zone.Constants);
    const TSummaryReport summary(zone, ZonePressureDays(loaded.data), loaded.data.settings, from,
                                 to);
    {
        // Opening the file first turns a path that cannot be written into an error that carries
        // the system's reason; the file is closed again before the printer writes it.
        QFile probe(pdfFile);
        if (!probe.open(QIODevice::WriteOnly))
            throw FileError(QStringLiteral("Cannot create file \"%1\": %2")
                                .arg(QDir::toNativeSeparators(pdfFile), probe.errorString()));
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdfFile);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setDocName(QStringLiteral("Summary of zone %1").arg(zone.Constants.ZoneName));
    printer.setCreator(QStringLiteral("Korvane"));
    summary.Print(printer);
    // Printing reports no failure of its own here, so the printer's state is checked afterwards.
    if (printer.printerState() == QPrinter::Error)
        throw FileError(
            QStringLiteral("Cannot write file \"%1\"").arg(QDir::toNativeSeparators(pdfFile)));
}
