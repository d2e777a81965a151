/*
 * Rebuilds a Qt chart of daily leakage from scratch on each call. Old series and axes are removed
 * first. One grey line then runs through every day, while two scatter series mark the measured
 * days (blue circles) and the estimated days (white squares). Days of any other kind sit on the
 * line only. Dates become x values in milliseconds since the epoch at the local start of the day,
 * the unit the QDateTimeAxis places points by.
 */
#include "ui/uLeakageChart.h"

#include "analysis/uLeakage.h"
#include "ui/uChartLook.h"

#include <QChart>
#include <QDateTimeAxis>
#include <QLegend>
#include <QLineSeries>
#include <QScatterSeries>
#include <QValueAxis>

#include <algorithm>

namespace {

double dayX(const QDate& date)
{
    return double(date.startOfDay().toMSecsSinceEpoch());
}

QScatterSeries* marks(const QString& name, QScatterSeries::MarkerShape shape, const QColor& fill)
{
    auto* series = new QScatterSeries();
    series->setName(name);
    series->setMarkerShape(shape);
    series->setMarkerSize(6);
    series->setColor(fill);
    series->setBorderColor(Qt::black);
    return series;
}

} // namespace

void FillLeakageChart(QChart& chart, const LeakageSeries& series, const QString& dateFormat)
{
    chart.removeAllSeries();
    // A removed axis is handed back to the caller, not deleted.
    for (QAbstractAxis* axis : chart.axes()) {
        chart.removeAxis(axis);
        delete axis;
    }
    SetPlainChartLook(chart);
    chart.legend()->setVisible(true);

    auto* line = new QLineSeries();
    line->setName(QStringLiteral("Daily leakage (filled days on the line only)"));
    line->setPen(QPen(Qt::darkGray, 1));
    auto* measured = marks(QStringLiteral("Measured day"), QScatterSeries::MarkerShapeCircle,
                           QColor(0x1f, 0x4e, 0x9a));
    auto* estimated =
        marks(QStringLiteral("Estimated day"), QScatterSeries::MarkerShapeRectangle, Qt::white);
    QList<QPointF> linePoints;
    QList<QPointF> measuredPoints;
    QList<QPointF> estimatedPoints;
    // Starting at 0 keeps the highest value at or above 0; an empty series or all-zero volumes
    // leave it at 0.
    double highest = 0;
    for (const LeakageDay& day : series.Days) {
        const QPointF point(dayX(day.Date), day.Volume);
        linePoints << point;
        if (day.Kind == LeakageDayKind::Measured)
            measuredPoints << point;
        else if (day.Kind == LeakageDayKind::Estimated)
            estimatedPoints << point;
        highest = std::max(highest, day.Volume);
    }
    line->replace(linePoints);
    measured->replace(measuredPoints);
    estimated->replace(estimatedPoints);

    auto* dateAxis = new QDateTimeAxis();
    dateAxis->setFormat(dateFormat);
    dateAxis->setTitleText(QStringLiteral("Date"));
    auto* volumeAxis = new QValueAxis();
    volumeAxis->setTitleText(QStringLiteral("Leakage (m³/day)"));
    volumeAxis->setLabelFormat(QStringLiteral("%.0f"));
    // Gives 8% headroom above the highest day, so 250 becomes 270 before nice numbers round the
    // top. With no positive volume the range falls back to 0–1, so the axis never spans nothing.
    volumeAxis->setRange(0, highest > 0 ? highest * 1.08 : 1);
    volumeAxis->applyNiceNumbers();
    // With no days the date axis keeps its own default range.
    if (!series.Days.empty()) {
        const double first = dayX(series.Days.front().Date);
        const double last = dayX(series.Days.back().Date);
        // Pads each end by 2% of the span, counting the span as at least one day so a single day
        // still gets room. One day gives 86,400,000 × 0.02 = 1,728,000 ms, about 29 minutes each
        // side; a 50-day span gives one day each side.
        const double pad = std::max(last - first, 86'400'000.0) * 0.02;
        dateAxis->setRange(QDateTime::fromMSecsSinceEpoch(qint64(first - pad)),
                           QDateTime::fromMSecsSinceEpoch(qint64(last + pad)));
    }
    chart.addAxis(dateAxis, Qt::AlignBottom);
    chart.addAxis(volumeAxis, Qt::AlignLeft);
    // attachAxis only works once both the series and the axis are on the chart, hence the axes are
    // added above and each series is added before attaching.
    for (QXYSeries* shown : std::initializer_list<QXYSeries*>{line, measured, estimated}) {
        chart.addSeries(shown);
        shown->attachAxis(dateAxis);
        shown->attachAxis(volumeAxis);
    }
}
