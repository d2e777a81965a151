/*
 * Draws one logger night on a chart above a caption. Flow and its rolling mean use a left axis,
 * and pressure uses a right axis when the night has any readings. All of them run over an hour
 * axis labelled with clock times. Follow ties the chart to a list, its filter proxy and the nights
 * model, so a new current row, a reset or a new order redraws it. ShowNight always starts from
 * Clear and rebuilds every axis and series. Bands mark the MNF window, missing readings and a flat
 * stretch, and the getters read back what is shown by finding series by name.
 */
#include "ui/uNightChart.h"

#include "logger/uNightRule.h"
#include "ui/uChartLook.h"
#include "ui/uLoggerNightModel.h"

#include <QAbstractItemView>
#include <QAreaSeries>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLegendMarker>
#include <QLineSeries>
#include <QSortFilterProxyModel>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace {

constexpr double MillisecondsPerHour = 3600.0 * 1000.0;
constexpr std::int64_t MillisecondsPerMinute = 60 * 1000;

// Series are found again by these names, so each must stay distinct from the others.
const QString FlowName = QStringLiteral("Flow");
const QString RollingName = QStringLiteral("Mean");
const QString PressureName = QStringLiteral("Pressure");
const QString MnfName = QStringLiteral("MNF");
const QString WindowName = QStringLiteral("Window");
const QString MissingName = QStringLiteral("Missing");
const QString FlatName = QStringLiteral("Flat");

// The x axis is the zone's clock in hours from the midnight of the night's date.
double hoursAt(const NightTrace& trace, std::int64_t offset)
{
    // A start of 82800000 ms (23.0 hours) plus an offset of 7200000 gives 25.0 hours, which
    // clockAt shows as 01:00.
    return double(trace.start + offset) / MillisecondsPerHour;
}

QTime clockAt(double hours)
{
    const auto day = std::int64_t(24 * MillisecondsPerHour);
    const auto ms = std::llround(hours * MillisecondsPerHour);
    // Wraps into one day in either direction: 25.0 hours gives 01:00, and -1.0 hours gives
    // -3600000 % day + day = 82800000 ms, 23:00.
    return QTime::fromMSecsSinceStartOfDay(int(((ms % day) + day) % day));
}

QString clockText(double hours)
{
    return clockAt(hours).toString(QStringLiteral("HH:mm"));
}

void hideFromLegend(QChart& chart, QAbstractSeries* series)
{
    // Hides every marker of the series; the series itself is still drawn.
    for (QLegendMarker* marker : chart.legend()->markers(series))
        marker->setVisible(false);
}

struct Axes
{
    QCategoryAxis* time = nullptr;
    QValueAxis* flow = nullptr;
    QValueAxis* pressure = nullptr;
};

// Hour labels, or quarter and half hours for a short night, on the clock times themselves.
void labelTimes(QCategoryAxis& axis, double from, double to)
{
    const double span = to - from;
    double step = 0.25;
    // Takes the first step that gives at most four intervals: a 6-hour night skips 0.25, 0.5 and 1
    // and takes 2.0, with 3 intervals. Over 12 hours, the loop ends on 3.0 whatever the count.
    for (const double candidate : {0.25, 0.5, 1.0, 2.0, 3.0}) {
        step = candidate;
        if (span / step <= 4)
            break;
    }
    axis.setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    axis.setStartValue(from);
    // Labels start at the first multiple of step not before from, with 1e-9 slack for rounding at
    // either end. From 22.8 to 29.0 with step 2, labels go at 24, 26 and 28, shown as 00:00, 02:00
    // and 04:00.
    for (double at = std::ceil(from / step - 1e-9) * step; at <= to + 1e-9; at += step)
        axis.append(clockText(at), at);
    // The range is the night itself, not rounded out to the labels.
    axis.setRange(from, to);
}

// A line that breaks where its readings stop for longer than `gap`, so that a line never
// crosses missing readings. Only its first piece is in the legend.
void addLine(QChart& chart, const NightTrace& trace, const std::vector<NightTrace::Point>& points,
             std::int64_t gap, const QString& name, const QPen& pen, QAbstractAxis* x,
             QAbstractAxis* y)
{
    QLineSeries* series = nullptr;
    QList<QPointF> piece;
    const auto close = [&] {
        // Each piece is handed over in one replace rather than point by point.
        if (series)
            series->replace(piece);
        piece.clear();
    };
    // previous starts at 0, but the first point always opens a series because series is still
    // null.
    std::int64_t previous = 0;
    for (const NightTrace::Point& point : points) {
        // A new piece starts at the first point and after any gap strictly longer than gap
        // milliseconds.
        if (!series || point.time - previous > gap) {
            close();
            const bool first = !series;
            series = new QLineSeries(&chart);
            series->setName(name);
            series->setPen(pen);
            chart.addSeries(series);
            series->attachAxis(x);
            series->attachAxis(y);
            // Later pieces keep the name, so a lookup by name (as in LeastRollingMean) finds them
            // all, but they are left out of the legend.
            if (!first)
                hideFromLegend(chart, series);
        }
        piece << QPointF(hoursAt(trace, point.time), double(point.value));
        previous = point.time;
    }
    close();
}

// A shaded band over the whole height of the flow axis.
QAreaSeries* addBand(QChart& chart, const Axes& axes, double from, double to, const QString& name,
                     const QColor& colour)
{
    auto* upper = new QLineSeries;
    auto* lower = new QLineSeries;
    // The band reaches from the flow axis minimum to its maximum as they stand now, so the axis
    // must be fitted before any band is added.
    upper->append({QPointF(from, axes.flow->max()), QPointF(to, axes.flow->max())});
    lower->append({QPointF(from, axes.flow->min()), QPointF(to, axes.flow->min())});
    auto* band = new QAreaSeries(upper, lower);
    // The two edges are parented to the band, so they go with it.
    upper->setParent(band);
    lower->setParent(band);
    band->setName(name);
    band->setBrush(colour);
    band->setPen(Qt::NoPen);
    chart.addSeries(band);
    band->attachAxis(axes.time);
    band->attachAxis(axes.flow);
    return band;
}

void fitFlowAxis(QValueAxis& axis, const NightTrace& trace, std::optional<double> mnf)
{
    double low = 0;
    // Starting from 0 and the MNF keeps zero and the MNF line on the axis, which then widens to
    // every flow and mean reading.
    double high = mnf.value_or(0);
    for (const auto* points : {&trace.flow, &trace.rolling}) {
        for (const NightTrace::Point& point : *points) {
            low = std::min(low, double(point.value));
            high = std::max(high, double(point.value));
        }
    }
    // An all-zero trace with no MNF would give an empty range; low + 1 makes it 0 to 1 before
    // applyNiceNumbers rounds the ends.
    axis.setRange(low, high > low ? high : low + 1);
    axis.applyNiceNumbers();
}

void fitPressureAxis(QValueAxis& axis, const NightTrace& trace)
{
    // Needs at least one pressure reading, which ShowNight checks before calling.
    const auto [least, most] = std::minmax_element(
        trace.pressure.begin(), trace.pressure.end(),
        [](const NightTrace::Point& a, const NightTrace::Point& b) { return a.value < b.value; });
    // The low end reaches down to zero at least, so readings of 30 to 45 give 0 to 45 before nice
    // numbers.
    const double low = std::min(0.0, double(least->value));
    const double high = double(most->value);
    axis.setRange(low, high > low ? high : low + 1);
    axis.applyNiceNumbers();
}

QAbstractSeries* findSeries(const QChart& chart, const QString& name)
{
    for (QAbstractSeries* series : chart.series()) {
        // The first series with the name is returned, which for Missing is only the first band.
        if (series->name() == name)
            return series;
    }
    return nullptr;
}

std::optional<TNightChart::Span> bandSpan(const QAbstractSeries* series)
{
    const auto* band = qobject_cast<const QAreaSeries*>(series);
    // A band built by addBand has exactly two points on each edge; no series, or any other series,
    // gives no span.
    if (!band || band->upperSeries()->count() != 2)
        return std::nullopt;
    // Clock times come from the x of the two upper points, so a band past midnight reads back as,
    // say, 23:30 to 01:15.
    return TNightChart::Span{clockAt(band->upperSeries()->at(0).x()),
                             clockAt(band->upperSeries()->at(1).x())};
}

} // namespace

TNightChart::TNightChart(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("NightChart"));
    m_caption = new QLabel(this);
    m_caption->setObjectName(QStringLiteral("NightChartCaption"));
    m_caption->setWordWrap(true);
    m_caption->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The view takes this chart, and every later draw refills the same chart.
    auto* chart = new QChart;
    SetPlainChartLook(*chart);
    QFont small = chart->legend()->font();
    small.setPointSize(8);
    chart->legend()->setFont(small);
    m_view = new QChartView(chart, this);
    m_view->setObjectName(QStringLiteral("NightChartView"));
    m_view->setAccessibleName(QStringLiteral("Chart of the picked night"));
    m_view->setRenderHint(QPainter::Antialiasing);
    m_view->setMinimumHeight(220);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_caption);
    layout->addWidget(m_view, 1);
    // Starts with the empty chart and the pick-a-night prompt.
    Clear();
}

void TNightChart::Follow(QAbstractItemView* list, QSortFilterProxyModel* view,
                         TLoggerNightModel* nights)
{
    m_list = list;
    m_filter = view;
    m_nights = nights;
    // All three connections lead to showCurrent, which reads the list's current row afresh.
    connect(list->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TNightChart::showCurrent);
    // A reset or re-sort of the proxy can put a different night under the current index, so the
    // chart is redrawn.
    connect(view, &QAbstractItemModel::modelReset, this, &TNightChart::showCurrent);
    connect(view, &QAbstractItemModel::layoutChanged, this, &TNightChart::showCurrent);
}

void TNightChart::showCurrent()
{
    // The list's index belongs to the proxy; mapping it gives the row in the nights model,
    // whatever the sort and filter.
    const QModelIndex current = m_filter->mapToSource(m_list->currentIndex());
    // No current row, or a row beyond the nights, shows the empty chart.
    if (!current.isValid() || std::size_t(current.row()) >= m_nights->Nights().size())
        return Clear();
    // The date text comes from the model's Date cell, so the caption matches the list's date
    // format.
    ShowNight(m_nights->Nights()[std::size_t(current.row())],
              m_nights->index(current.row(), TLoggerNightModel::DateColumn).data().toString());
}

void TNightChart::Clear()
{
    QChart& chart = *m_view->chart();
    // removeAllSeries deletes the series as well; the axes below need a delete of their own.
    chart.removeAllSeries();
    // A removed axis is handed back to the caller, not deleted.
    for (QAbstractAxis* axis : chart.axes()) {
        chart.removeAxis(axis);
        delete axis;
    }
    m_caption->setText(QStringLiteral("Pick a night to see its readings."));
    m_view->setAccessibleDescription(QString());
}

void TNightChart::ShowNight(const NightResult& night, const QString& dateText)
{
    // Every draw starts from an empty chart, so nothing of the previous night remains.
    Clear();
    // Without a date text, the date falls back to ISO form.
    const QString date = dateText.isEmpty() ? night.date.toString(Qt::ISODate) : dateText;
    // A night without a trace shows only the caption with its reason.
    if (!night.trace) {
        m_caption->setText(
            QStringLiteral("Night of %1: no readings to show. %2").arg(date, night.reason));
        return;
    }
    const NightTrace& trace = *night.trace;
    QChart& chart = *m_view->chart();
    Axes axes;
    // The axes are created here and handed to the chart; the next Clear deletes them.
    axes.time = new QCategoryAxis;
    axes.flow = new QValueAxis;
    axes.flow->setTitleText(QStringLiteral("Flow (m³/hr)"));
    axes.flow->setLabelFormat(QStringLiteral("%.3g"));
    chart.addAxis(axes.time, Qt::AlignBottom);
    chart.addAxis(axes.flow, Qt::AlignLeft);
    // The x range covers the whole trace, from offset 0 to its length.
    const double from = hoursAt(trace, 0);
    const double to = hoursAt(trace, trace.length);
    labelTimes(*axes.time, from, to);
    // Fitted here, before any band, since addBand takes the flow axis's current min and max.
    fitFlowAxis(*axes.flow, trace, night.mnf);

    QStringList notes;
    // Only this band is named Window, so MnfWindow reads it back.
    if (trace.window) {
        addBand(chart, axes, hoursAt(trace, trace.window->from), hoursAt(trace, trace.window->to),
                WindowName, QColor(80, 140, 230, 60));
    }
    // Each missing span gets its own band, all named Missing so that Missing() finds every one,
    // but only the first shows in the legend.
    bool first = true;
    for (const NightTrace::Span& span : trace.missing) {
        QAreaSeries* band = addBand(chart, axes, hoursAt(trace, span.from), hoursAt(trace, span.to),
                                    MissingName, QColor(128, 128, 128, 90));
        if (!first)
            hideFromLegend(chart, band);
        first = false;
        // Each span is also noted for the caption, for example "missing 02:10 to 02:40".
        notes << QStringLiteral("missing %1 to %2")
                     .arg(clockText(hoursAt(trace, span.from)), clockText(hoursAt(trace, span.to)));
    }
    if (trace.flat) {
        addBand(chart, axes, hoursAt(trace, trace.flat->from), hoursAt(trace, trace.flat->to),
                FlatName, QColor(220, 60, 40, 70));
        notes << QStringLiteral("flat %1 to %2")
                     .arg(clockText(hoursAt(trace, trace.flat->from)),
                          clockText(hoursAt(trace, trace.flat->to)));
    }

    // One and a half reading intervals, counted as at least a minute, plus half a minute. Readings
    // every 15 minutes give 900000 * 3 / 2 + 30000 = 1380000 ms, 23 minutes, so a single missed
    // reading (a 30-minute step) breaks the line.
    const std::int64_t gap =
        std::max(trace.interval, MillisecondsPerMinute) * 3 / 2 + MillisecondsPerMinute / 2;
    // Flow and the rolling mean share the left axis and the same gap rule.
    addLine(chart, trace, trace.flow, gap, FlowName, QPen(QColor(20, 90, 200), 1.2), axes.time,
            axes.flow);
    addLine(chart, trace, trace.rolling, gap, RollingName, QPen(QColor(230, 120, 0), 2), axes.time,
            axes.flow);
    // The MNF line spans only the window, so it needs both an MNF and a window.
    if (night.mnf && trace.window) {
        auto* mnf = new QLineSeries(&chart);
        mnf->setName(MnfName);
        mnf->setPen(QPen(Qt::black, 1.5, Qt::DashLine));
        mnf->append({QPointF(hoursAt(trace, trace.window->from), *night.mnf),
                     QPointF(hoursAt(trace, trace.window->to), *night.mnf)});
        chart.addSeries(mnf);
        mnf->attachAxis(axes.time);
        mnf->attachAxis(axes.flow);
        hideFromLegend(chart, mnf); // the caption gives it; the legend has no room to spare
    }
    // The pressure axis and line appear only when there are pressure readings, which
    // fitPressureAxis relies on.
    if (!trace.pressure.empty()) {
        axes.pressure = new QValueAxis;
        axes.pressure->setTitleText(QStringLiteral("Pressure (m)"));
        // Grid lines come from the flow axis alone, so the two scales do not draw two grids.
        axes.pressure->setGridLineVisible(false);
        axes.pressure->setLabelFormat(QStringLiteral("%.3g"));
        chart.addAxis(axes.pressure, Qt::AlignRight);
        fitPressureAxis(*axes.pressure, trace);
        addLine(chart, trace, trace.pressure, gap, PressureName, QPen(QColor(30, 150, 60), 1.2),
                axes.time, axes.pressure);
    }

    QString caption = QStringLiteral("Night of %1").arg(date);
    // The caption times come from the night's window fields, not from the trace offsets that place
    // the band.
    if (night.mnf && trace.window)
        caption += QStringLiteral(": MNF %1 m³/hr from %2 to %3")
                       .arg(*night.mnf, 0, 'f', 3)
                       .arg(night.windowStart.toString(QStringLiteral("HH:mm")),
                            night.windowEnd.toString(QStringLiteral("HH:mm")));
    // An excluded night still draws its readings, with the reason added to the caption.
    if (night.status == NightStatus::Excluded)
        caption += QStringLiteral(", excluded: ") + night.reason;
    if (!notes.isEmpty())
        caption += QStringLiteral(" (readings ") + notes.join(QStringLiteral(", ")) + u')';
    m_caption->setText(caption);
    // The caption also serves as the chart's accessible description.
    m_view->setAccessibleDescription(caption);
}

QString TNightChart::Caption() const
{
    return m_caption->text();
}

QChart* TNightChart::Chart() const
{
    return m_view->chart();
}

std::optional<TNightChart::Span> TNightChart::Shown() const
{
    // After Clear the chart has no axes, so nothing is shown; otherwise the horizontal axis is the
    // time axis ShowNight added.
    const auto axes = m_view->chart()->axes(Qt::Horizontal);
    const auto* time = axes.isEmpty() ? nullptr : qobject_cast<QCategoryAxis*>(axes.first());
    if (!time)
        return std::nullopt;
    // Reads the axis range back as clock times: the start and end of the trace.
    return Span{clockAt(time->min()), clockAt(time->max())};
}

std::optional<TNightChart::Span> TNightChart::MnfWindow() const
{
    // Empty when the night had no window or the chart is clear.
    return bandSpan(findSeries(*m_view->chart(), WindowName));
}

std::optional<TNightChart::Span> TNightChart::Flat() const
{
    return bandSpan(findSeries(*m_view->chart(), FlatName));
}

QList<TNightChart::Span> TNightChart::Missing() const
{
    QList<Span> spans;
    // Every band named Missing counts, including those left out of the legend.
    for (QAbstractSeries* series : m_view->chart()->series()) {
        if (series->name() == MissingName) {
            if (const auto span = bandSpan(series))
                spans << *span;
        }
    }
    return spans;
}

std::optional<double> TNightChart::LeastRollingMean() const
{
    std::optional<double> least;
    for (QAbstractSeries* series : m_view->chart()->series()) {
        const auto* line = qobject_cast<const QLineSeries*>(series);
        // Every piece of the mean line carries the same name, so the least value is taken across
        // all pieces.
        if (!line || series->name() != RollingName)
            continue;
        for (const QPointF& point : line->points())
            least = std::min(least.value_or(point.y()), point.y());
    }
    return least;
}
