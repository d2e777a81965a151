/*
 * Builds the look of the exceedance chart: a single line series with a fixed 0–100 % left axis and
 * a bottom axis for burst counts. configureChart must run first, because it adds the series and
 * axes to the chart and attaches them. fitBottomAxis is then called whenever the curve changes.
 */
#include "ui/uStatsChart.h"

#include <QChart>
#include <QColor>
#include <QLegend>
#include <QLineSeries>
#include <QPen>
#include <QValueAxis>

#include <cmath>

namespace {

constexpr int EmptyAxisTicks = 5;
const QColor SeriesColour(68, 102, 163);
const QColor GridLineColour(192, 192, 192); // silver

} // namespace

QFont pixelFont(const QString& family, int pixels)
{
    QFont font;
    font.setFamilies({family, QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
    font.setPixelSize(pixels);
    return font;
}

QFont segoe(int pixels)
{
    return pixelFont(QStringLiteral("Segoe UI"), pixels);
}

int roundEven(double value)
{
    // std::nearbyint follows the current rounding mode, which by default rounds halves to even, so
    // 2.5 gives 2 and 3.5 gives 4.
    return static_cast<int>(std::nearbyint(value));
}

void configureChart(QChart* chart, QLineSeries* series, QValueAxis* left, QValueAxis* bottom)
{
    chart->setTitle(QStringLiteral("FREQUENCY DISTRIBUTION CHART"));
    chart->legend()->hide();
    chart->setBackgroundRoundness(0);
    chart->setPlotAreaBackgroundBrush(Qt::white);
    chart->setPlotAreaBackgroundVisible(true);
    chart->setAnimationOptions(QChart::NoAnimation);

    QPen line(SeriesColour);
    line.setWidth(2);
    series->setPen(line);
    series->setPointsVisible(false);
    series->setPointLabelsVisible(false);
    chart->addSeries(series);

    // Five ticks over 0–100 put grid lines every 25 %.
    left->setRange(0, 100);
    left->setTickCount(5);
    left->setLabelFormat(QStringLiteral("%.0f"));
    left->setTitleText(QStringLiteral("Probability of Exceedance (%)"));
    bottom->setTitleText(QStringLiteral("Number of Bursts"));
    bottom->setLabelsFont(segoe(9));
    bottom->setLabelFormat(QStringLiteral("%g"));
    // The bottom axis starts at the same 0–10 range that fitBottomAxis restores for an empty
    // curve.
    bottom->setRange(0, 10);
    bottom->setTickCount(EmptyAxisTicks);
    for (QValueAxis* axis : {left, bottom}) {
        axis->setLineVisible(false);
        axis->setGridLineColor(GridLineColour);
        axis->setGridLineVisible(true);
    }
    chart->addAxis(left, Qt::AlignLeft);
    chart->addAxis(bottom, Qt::AlignBottom);
    series->attachAxis(left);
    series->attachAxis(bottom);
}

void fitBottomAxis(QValueAxis* bottom, const QList<QPointF>& points)
{
    if (points.isEmpty()) {
        bottom->setRange(0, 10);
        bottom->setTickCount(EmptyAxisTicks);
        return;
    }
    // Takes the x of the first and last points as the span, so the points are expected in
    // ascending x.
    double low = points.constFirst().x();
    double high = points.constLast().x();
    // Widens a span of zero width, and also one where the last x is not above the first: a single
    // point at x = 3 gives 3 to 4 before nice numbers are applied.
    if (!(high > low))
        high = low + 1;
    bottom->setRange(low, high);
    // Rounds the range out to readable tick values and may change the tick count.
    bottom->applyNiceNumbers();
}
