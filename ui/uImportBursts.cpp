/*
 * Builds the sentence about bursts after an import by running the zone's trend analysis again and
 * keeping the burst and rising-leak entries whose first night is one of the imported nights. Each
 * kept entry becomes one sentence with its signed size and its start date in the display format
 * for the given separator.
 */
#include "ui/uImportBursts.h"

#include "analysis/uBurstLog.h"
#include "analysis/uMeasureDate.h"
#include "analysis/uStepDetection.h"
#include "model/uGlobals.h"
#include "model/uValueText.h"

#include <QSet>
#include <QStringList>
#include <cmath>

namespace {

QString signedText(double value)
{
    // Zero and positive values get a leading plus; the sign of a negative value is left to
    // FixedText's text.
    return (value >= 0 ? QStringLiteral("+") : QString()) + FixedText(1, value);
}

} // namespace

QString BurstsBeganText(const Zone& zone, const std::vector<QDate>& nights,
                        const QString& dateSeparator)
{
    // Nights are compared as Julian day numbers, so duplicates collapse to one.
    QSet<qint64> imported;
    for (const QDate& night : nights)
        imported.insert(night.toJulianDay());
    // With no nights the analysis is not run at all.
    if (imported.isEmpty())
        return {};
    const TrendSeries series = BuildTrendSeries(zone);
    const TrendAnalysis analysis = AnalyseTrend(series, zone.Constants);
    const QString format = MeasureDateDisplayFormat(dateSeparator);
    QStringList sentences;
    for (const BurstEntry& entry : analysis.Log) {
        // Entries of other kinds, and those whose start point lies outside the series, are
        // skipped.
        if ((entry.Kind != BurstKind::Burst && entry.Kind != BurstKind::Rising) ||
            entry.StartPoint < 0 || entry.StartPoint >= int(series.Points.size()))
            continue;
        const QDate start = series.Points[std::size_t(entry.StartPoint)].Date;
        if (!imported.contains(start.toJulianDay()))
            continue;
        const QString flow = signedText(entry.Size) + QStringLiteral(" m³/h");
        // When Bursts is NaN or infinite, only the flow is shown, as in "A rising leak of +0.8
        // m³/h began on ...".
        const QString size = std::isfinite(entry.Bursts)
                                 ? QStringLiteral("%1 (%2)").arg(signedText(entry.Bursts), flow)
                                 : flow;
        sentences << QStringLiteral("A %1 of %2 began on %3.")
                         .arg(entry.Kind == BurstKind::Burst ? QStringLiteral("burst")
                                                             : QStringLiteral("rising leak"),
                              size, start.toString(format));
    }
    return sentences.join(u' ');
}
