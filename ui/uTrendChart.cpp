/*
 * Turns a TrendSeries and its detected steps into TrendData measured in milliseconds, thins each
 * series to a few points per pixel column, and draws the result with TTrendPlot. The plot has
 * three line series on a date axis and a flow axis, dashed step markers with labels stacked in
 * rows, and a shaded highlight rectangle. TTrendChart holds the data and the visible period
 * [m_from, m_to] and turns wheel, drag, rubber-band and key input into ShowPeriod calls. Each
 * redraw runs TTrendPlot::Show again and emits PeriodChanged. Markers and the highlight are placed
 * in chart coordinates from the plot area, so they are placed again whenever that area changes.
 * Render builds a second TTrendPlot on a temporary scene, so a printout uses the same layout as
 * the window.
 */
#include "ui/uTrendChart.h"

#include "analysis/uStepDetection.h"
#include "ui/uChartLook.h"
#include "ui/uStepListModel.h"

#include <QChart>
#include <QCoreApplication>
#include <QDateTimeAxis>
#include <QGraphicsLayout>
#include <QGraphicsLineItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QKeyEvent>
#include <QLegend>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <QValueAxis>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace {

constexpr double MSecsPerDay = 24.0 * 60 * 60 * 1000;
// The shortest period ShowPeriod allows, two days.
constexpr double ShortestPeriod = 2 * MSecsPerDay;
constexpr double CentredPeriod = 90 * MSecsPerDay;
constexpr double WheelStep = 0.8; // the period's length after one notch towards the user
constexpr double KeyPan = 0.1;    // share of the period that an arrow key moves
// The date tick count is pixels / 110 + 1, clamped to 2..12. For example, 660 pixels gives 7
// ticks.
constexpr int PixelsPerDateLabel = 110;
// The number of label rows a marker may use before its label is hidden.
constexpr int MarkerLabelRows = 3;
// Render lays the chart out at this width and then scales it to the target.
constexpr qreal PrintedChartWidth = 1000; // screen pixels

const QColor Silver(192, 192, 192);
const QColor MeasuredColour(31, 78, 160);
const QColor ExpectedColour(0, 128, 0);
const QColor ExcessColour(230, 120, 0);
const QColor BurstColour(200, 0, 0);
const QColor RepairColour(0, 120, 60);
const QColor HighlightColour(255, 200, 0, 70);
constexpr qreal HoverWidth = 9; // pixels either side of a marker that show its label on hover

// (from, to) widened to a whole day either side when it holds one date or none.
std::pair<double, double> paddedPeriod(double first, double last)
{
    // The padding is at least one day, otherwise 1% of the span. A single date gets one day either
    // side; a 1000-day span gets 10 days either side.
    const double pad = std::max(MSecsPerDay, (last - first) * 0.01);
    return {first - pad, last + pad};
}

} // namespace

TrendData MakeTrendData(const TrendSeries& series, const std::vector<Step>& steps)
{
    TrendData data;
    // An empty series gives empty TrendData, which TTrendChart treats as no data.
    if (series.Points.empty())
        return data;
    // Whole days from the first date's local midnight: a summer hour makes no visible difference
    // and saves a time zone conversion per record.
    const QDate firstDate = series.Points.front().Date;
    const double origin = double(QDateTime(firstDate, QTime(0, 0)).toMSecsSinceEpoch());
    const auto xOf = [&](const QDate& date) {
        // daysTo counts calendar days, so every date lands on a whole multiple of 86,400,000 ms
        // from the origin.
        return origin + double(firstDate.daysTo(date)) * MSecsPerDay;
    };
    const std::size_t n = series.Points.size();
    data.X.reserve(n);
    data.Measured.reserve(n);
    data.Expected.reserve(n);
    data.Excess.reserve(n);
    for (const TrendPoint& point : series.Points) {
        data.X.push_back(xOf(point.Date));
        data.Measured.push_back(point.Measured);
        data.Expected.push_back(point.Expected);
        data.Excess.push_back(point.Excess);
    }
    // Each step's Index must lie within series.Points, since it is used without a bounds check. A
    // positive change marks a burst (Up), and a zero or negative change marks a repair.
    for (const Step& step : steps)
        data.Markers.push_back({xOf(series.Points[std::size_t(step.Index)].Date),
                                StepMarkerLabel(step), step.Change > 0});
    return data;
}

QString StepMarkerLabel(const Step& step)
{
    // A finite burst count is labelled with one decimal; otherwise the flow change is labelled
    // with two decimals.
    if (std::isfinite(step.Bursts))
        return TStepListModel::SignedText(1, step.Bursts) + QStringLiteral(" bursts");
    return TStepListModel::SignedText(2, step.Change) + QStringLiteral(" m³/hr");
}

QList<QPointF> ReducedToPixels(const std::vector<double>& x, const std::vector<double>& y,
                               double from, double to, int pixels)
{
    QList<QPointF> points;
    // Both searches require x to be ascending. first is the first index at or after from, and last
    // is one past the final index at or before to.
    std::size_t first = std::size_t(std::lower_bound(x.begin(), x.end(), from) - x.begin());
    std::size_t last = std::size_t(std::upper_bound(x.begin(), x.end(), to) - x.begin());
    // Widened by one index on each side, so the line continues to the plot edges.
    if (first > 0)
        --first;
    if (last < x.size())
        ++last;
    // Nothing to draw, for example when x is empty.
    if (first >= last)
        return points;
    pixels = std::max(pixels, 1);
    // Up to four points per pixel are kept exactly. A 500-pixel plot keeps up to 2000 points
    // unchanged.
    if (last - first <= 4 * std::size_t(pixels)) {
        points.reserve(qsizetype(last - first));
        for (std::size_t i = first; i < last; ++i)
            points.append(QPointF(x[i], y[i]));
        return points;
    }
    points.reserve(4 * pixels + 4);
    // perPixel is the time one pixel column spans. The two points added outside the period fall
    // into columns before 0 or from pixels onward and form runs of their own.
    const double perPixel = (to - from) / pixels;
    const auto columnOf = [&](std::size_t i) { return std::floor((x[i] - from) / perPixel); };
    for (std::size_t start = first; start < last;) {
        const double column = columnOf(start);
        std::size_t lowest = start, highest = start, end = start + 1;
        // Consecutive points in the same column form one run; this relies on x being ascending.
        for (; end < last && columnOf(end) == column; ++end) {
            if (y[end] < y[lowest])
                lowest = end;
            if (y[end] > y[highest])
                highest = end;
        }
        // Keeps the run's first point, its extremes in x order and its last point. Because these
        // indices never decrease, duplicates are always adjacent; a one-point run therefore
        // appends a single point.
        std::size_t kept[] = {start, std::min(lowest, highest), std::max(lowest, highest), end - 1};
        for (std::size_t k = 0; k < 4; ++k) {
            if (k == 0 || kept[k] != kept[k - 1])
                points.append(QPointF(x[kept[k]], y[kept[k]]));
        }
        start = end;
    }
    return points;
}

// ---------------------------------------------------------------------------------------------
// TTrendPlot

TTrendPlot::TTrendPlot(QChart& chart) : m_chart(chart)
{
    // The axes, lines and highlight are all created as children of the chart.
    SetPlainChartLook(chart);

    m_dateAxis = new QDateTimeAxis(&chart);
    m_dateAxis->setTitleText(QStringLiteral("Date of Measurement"));
    m_flowAxis = new QValueAxis(&chart);
    m_flowAxis->setTitleText(QStringLiteral("Flow (m³/hr)"));
    for (QAbstractAxis* axis :
         {static_cast<QAbstractAxis*>(m_dateAxis), static_cast<QAbstractAxis*>(m_flowAxis)})
        axis->setGridLinePen(QPen(Silver, 1, Qt::SolidLine));
    chart.addAxis(m_dateAxis, Qt::AlignBottom);
    chart.addAxis(m_flowAxis, Qt::AlignLeft);

    m_measured =
        addLine("MeasuredSeries", QStringLiteral("Measured minimum night flow"), MeasuredColour, 1);
    m_expected =
        addLine("ExpectedSeries", QStringLiteral("Expected night flow"), ExpectedColour, 2);
    m_excess = addLine("ExcessSeries", QStringLiteral("Excess night flow"), ExcessColour, 1);

    m_highlight = new QGraphicsRectItem(&chart);
    m_highlight->setPen(Qt::NoPen);
    m_highlight->setBrush(HighlightColour);
    m_highlight->setZValue(5);
    m_highlight->hide();

    // Marker and highlight positions depend on the plot area, so they are recomputed each time it
    // changes. Using the chart as the connection's context ends the connection together with the
    // chart.
    QObject::connect(&chart, &QChart::plotAreaChanged, &chart, [this] { placeMarkers(); });
}

QLineSeries* TTrendPlot::addLine(const char* name, const QString& title, const QColor& colour,
                                 int width)
{
    auto* line = new QLineSeries(&m_chart);
    line->setObjectName(QString::fromLatin1(name));
    line->setName(title);
    line->setPen(QPen(colour, width));
    m_chart.addSeries(line);
    // Attaching an axis needs both the series and the axis already added to the chart, which is
    // why addSeries and addAxis come first.
    line->attachAxis(m_dateAxis);
    line->attachAxis(m_flowAxis);
    return line;
}

void TTrendPlot::SetDateFormat(const QString& format)
{
    m_dateAxis->setFormat(format);
}

void TTrendPlot::Show(const TrendData& data, double from, double to, int pixels)
{
    // The period is stored for placeMarkers and placeHighlight, which run again later on plot-area
    // changes.
    m_from = from;
    m_to = to;
    const QList<QPointF> measured = ReducedToPixels(data.X, data.Measured, from, to, pixels);
    const QList<QPointF> expected = ReducedToPixels(data.X, data.Expected, from, to, pixels);
    const QList<QPointF> excess = ReducedToPixels(data.X, data.Excess, from, to, pixels);
    m_measured->replace(measured);
    m_expected->replace(expected);
    m_excess->replace(excess);

    m_dateAxis->setRange(QDateTime::fromMSecsSinceEpoch(qint64(from)),
                         QDateTime::fromMSecsSinceEpoch(qint64(to)));
    m_dateAxis->setTickCount(std::clamp(pixels / PixelsPerDateLabel + 1, 2, 12));
    // The points just outside the period are passed too, but setFlowRange ignores them, so only
    // the visible flows set the range.
    setFlowRange(measured + expected + excess, from, to);

    // Marker items are rebuilt on every Show, and markers outside the period get none, so
    // ShownMarkers lists only the markers in view.
    clearMarkers();
    for (const TrendData::Marker& marker : data.Markers) {
        if (marker.X < from || marker.X > to)
            continue;
        const QColor colour = marker.Up ? BurstColour : RepairColour;
        auto* line = new QGraphicsLineItem(&m_chart);
        line->setPen(QPen(colour, 1.5, Qt::DashLine));
        line->setZValue(10);
        auto* text = new QGraphicsSimpleTextItem(marker.Label, &m_chart);
        text->setBrush(colour);
        QFont font = text->font();
        font.setBold(true);
        text->setFont(font);
        text->setZValue(11);
        // The tooltip uses the date axis's format, so it matches the tick labels.
        const QString tip =
            marker.Label + QStringLiteral(" on ") +
            QDateTime::fromMSecsSinceEpoch(qint64(marker.X)).toString(m_dateAxis->format());
        text->setToolTip(tip);
        // A transparent strip above the line and label keeps a tooltip on the marker even when its
        // label is hidden.
        auto* hover = new QGraphicsRectItem(&m_chart);
        hover->setPen(Qt::NoPen);
        hover->setBrush(Qt::transparent);
        hover->setZValue(12);
        hover->setToolTip(tip);
        m_markers.push_back({marker, line, text, hover});
    }
    // placeMarkers also places the highlight for the new period.
    placeMarkers();
}

void TTrendPlot::SetHighlight(double from, double to)
{
    m_highlightFrom = from;
    m_highlightTo = to;
    placeHighlight();
}

void TTrendPlot::placeHighlight()
{
    const QRectF area = m_chart.plotArea();
    // The highlight is clipped to the visible period.
    const double from = std::max(m_highlightFrom, m_from);
    const double to = std::min(m_highlightTo, m_to);
    // Hidden when the highlight is empty or reversed (including the initial 0..0), lies wholly
    // outside the view, or the plot has no width yet. The negated comparisons also catch NaN.
    if (!(m_highlightTo > m_highlightFrom) || !(to >= from) || area.width() <= 0 ||
        m_to <= m_from) {
        m_highlight->hide();
        return;
    }
    const auto xOf = [&](double x) {
        return area.left() + (x - m_from) / (m_to - m_from) * area.width();
    };
    // At least a few pixels wide, so that a burst of one night still shows.
    const qreal left = xOf(from);
    const qreal right = std::max(xOf(to), left + 4);
    m_highlight->setRect(QRectF(QPointF(left, area.top()), QPointF(right, area.bottom())));
    m_highlight->show();
}

QRectF TTrendPlot::HighlightRect() const
{
    // Gives an empty rectangle while the highlight is hidden.
    return m_highlight->isVisible() ? m_highlight->rect() : QRectF();
}

QList<QRectF> TTrendPlot::DrawnLabels() const
{
    QList<QRectF> drawn;
    for (const MarkerItems& items : m_markers) {
        if (items.Text->isVisible())
            drawn.append(items.Text->mapRectToParent(items.Text->boundingRect()));
    }
    return drawn;
}

int TTrendPlot::HiddenLabels() const
{
    return int(std::count_if(m_markers.begin(), m_markers.end(),
                             [](const MarkerItems& items) { return !items.Text->isVisible(); }));
}

// The flows in the period, with a little room above and below, on round values.
void TTrendPlot::setFlowRange(const QList<QPointF>& points, double from, double to)
{
    // low and high stay at plus and minus infinity when no point lies in the period, which the
    // next check catches.
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    for (const QPointF& point : points) {
        if (point.x() < from || point.x() > to)
            continue;
        low = std::min(low, point.y());
        high = std::max(high, point.y());
    }
    if (!(low <= high)) {
        low = 0;
        high = 1;
    }
    // Ticks 1, 2 or 5 times a power of ten apart, about five of them over the flows shown.
    const double span = std::max(high - low, 0.1);
    const double magnitude = std::pow(10.0, std::floor(std::log10(span / 5)));
    double tick = magnitude;
    for (const double multiple : {2.0, 5.0, 10.0})
        if (span / tick > 6)
            tick = multiple * magnitude;
    const double min = std::floor(low / tick) * tick;
    const double max = std::ceil(high / tick) * tick;
    // Guards against max equalling min. For example, all flows at 10 give a span of 0.1 and a tick
    // of 0.02, so the axis becomes 10..10.02.
    m_flowAxis->setRange(min, max > min ? max : min + tick);
    // Reads max back from the axis so the tick count matches the range actually set.
    m_flowAxis->setTickCount(int(std::lround((m_flowAxis->max() - min) / tick)) + 1);
}

// Each marker is a line down the plot with its label at the top; a label that would overlap
// another goes a row lower, and when no row has room it is not drawn: hovering over its marker
// shows it.
void TTrendPlot::placeMarkers()
{
    const QRectF area = m_chart.plotArea();
    placeHighlight();
    // Before the chart is laid out the plot area has no width; the plotAreaChanged connection
    // places the markers later.
    if (area.width() <= 0 || m_to <= m_from)
        return;
    // Each entry holds the right edge, plus a 4-pixel gap, of the last label in that row; -1e9
    // marks an empty row.
    std::vector<qreal> rowEnds(MarkerLabelRows, -1e9);
    for (MarkerItems& items : m_markers) {
        const qreal x = area.left() + (items.Marker.X - m_from) / (m_to - m_from) * area.width();
        items.Line->setLine(x, area.top(), x, area.bottom());
        items.Hover->setRect(x - HoverWidth, area.top(), 2 * HoverWidth, area.height());
        const QRectF box = items.Text->boundingRect();
        // The label starts 3 pixels right of its line, is pulled left to stay inside the plot's
        // right edge, and never starts left of the plot.
        const qreal left = std::max(area.left(), std::min(x + 3, area.right() - box.width()));
        std::size_t row = 0;
        // Takes the first row whose last label ends at or before this label's left edge.
        while (row < rowEnds.size() && rowEnds[row] > left)
            ++row;
        // With every row taken the label is hidden, but its hover strip still shows the tooltip.
        items.Text->setVisible(row < rowEnds.size());
        if (row == rowEnds.size())
            continue;
        rowEnds[row] = left + box.width() + 4;
        items.Text->setPos(left, area.top() + 2 + qreal(row) * box.height());
    }
}

void TTrendPlot::clearMarkers()
{
    for (MarkerItems& items : m_markers) {
        // The items are children of the chart, so deleting them also removes them from the scene.
        delete items.Line;
        delete items.Text;
        delete items.Hover;
    }
    m_markers.clear();
}

QList<TrendData::Marker> TTrendPlot::ShownMarkers() const
{
    QList<TrendData::Marker> shown;
    for (const MarkerItems& items : m_markers)
        shown.append(items.Marker);
    return shown;
}

// ---------------------------------------------------------------------------------------------
// TTrendChart

// The view owns its chart. It is given the chart at once: a view made without one makes its own,
// which setChart() would hand back to nobody.
TTrendChart::TTrendChart(QWidget* parent)
    : QChartView(new QChart(), parent), m_chart(chart()), m_plot(*m_chart)
{
    // m_plot can be built on the chart in the initialiser list because m_chart is declared before
    // m_plot.
    setRenderHint(QPainter::Antialiasing);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::OpenHandCursor);
    m_band = new QRubberBand(QRubberBand::Rectangle, viewport());
    // With no data yet, this shows one day either side of today.
    ShowWholePeriod();
}

TTrendChart::~TTrendChart() = default;

void TTrendChart::SetData(TrendData data, bool keepPeriod)
{
    // Measured against the old data, before it is replaced.
    const bool whole = ShowsWholePeriod();
    m_data = std::move(data);
    // True when the current period touches the new data's date range.
    const bool overlaps = !m_data.X.empty() && m_from <= m_data.LastX() && m_to >= m_data.FirstX();
    if (keepPeriod && !whole && overlaps)
        ShowPeriod(m_from, m_to);
    else
        ShowWholePeriod();
}

double TTrendChart::WholeFrom() const
{
    // With empty data FirstX and LastX are 0, which is why ShowWholePeriod handles that case
    // itself.
    return paddedPeriod(m_data.FirstX(), m_data.LastX()).first;
}

double TTrendChart::WholeTo() const
{
    return paddedPeriod(m_data.FirstX(), m_data.LastX()).second;
}

bool TTrendChart::ShowsWholePeriod() const
{
    return m_from <= WholeFrom() && m_to >= WholeTo();
}

void TTrendChart::SetHighlight(double from, double to)
{
    m_highlightFrom = from;
    m_highlightTo = to;
    m_plot.SetHighlight(from, to);
}

std::pair<QDate, QDate> TTrendChart::ShownDates() const
{
    // Binary searches over the ascending X, so padding without data is not counted.
    const auto first = std::lower_bound(m_data.X.begin(), m_data.X.end(), m_from);
    const auto last = std::upper_bound(m_data.X.begin(), m_data.X.end(), m_to);
    if (first >= last)
        return {};
    return {QDateTime::fromMSecsSinceEpoch(qint64(*first)).date(),
            QDateTime::fromMSecsSinceEpoch(qint64(*(last - 1))).date()};
}

void TTrendChart::ShowWholePeriod()
{
    if (m_data.X.empty()) {
        // Without data, the axis still gets a valid two-day range around today's local midnight.
        const double today =
            double(QDateTime(QDate::currentDate(), QTime(0, 0)).toMSecsSinceEpoch());
        m_from = today - MSecsPerDay;
        m_to = today + MSecsPerDay;
    } else {
        m_from = WholeFrom();
        m_to = WholeTo();
    }
    redraw();
}

void TTrendChart::ShowPeriod(double from, double to)
{
    if (m_data.X.empty())
        return;
    const double wholeFrom = WholeFrom();
    const double wholeTo = WholeTo();
    // The padded whole period is always at least two days long, so the clamp's lower bound never
    // exceeds its upper bound. Clamping the middle to the data keeps panning from leaving the data
    // entirely.
    const double length = std::clamp(to - from, ShortestPeriod, wholeTo - wholeFrom);
    const double middle = std::clamp((from + to) / 2, wholeFrom, wholeTo);
    m_from = middle - length / 2;
    m_to = middle + length / 2;
    // A request as long as the whole period or longer snaps exactly to it, so ShowsWholePeriod
    // stays true. For example, asking for 300 days of 100-day data shows the whole 100 days.
    if (length >= wholeTo - wholeFrom) {
        m_from = wholeFrom;
        m_to = wholeTo;
    }
    redraw();
}

void TTrendChart::CentreOn(double x)
{
    const double length =
        ShowsWholePeriod() ? std::min(CentredPeriod, m_to - m_from) : m_to - m_from;
    ShowPeriod(x - length / 2, x + length / 2);
}

void TTrendChart::ZoomBy(double factor, double x)
{
    // Keeps x at the same fraction of the period. With factor 0.8 and x in the middle, each side
    // shrinks by 20%.
    ShowPeriod(x - (x - m_from) * factor, x + (m_to - x) * factor);
}

int TTrendChart::plotPixels() const
{
    const int width = int(m_chart->plotArea().width());
    // Before layout the plot area may be empty or tiny, so the fallback is the viewport width
    // minus 80, with at least 100 pixels.
    return width > 10 ? width : std::max(100, viewport()->width() - 80);
}

void TTrendChart::redraw()
{
    m_plot.Show(m_data, m_from, m_to, plotPixels());
    // Emitted on every redraw, including redraws caused by resizing.
    emit PeriodChanged();
}

double TTrendChart::valueAt(const QPointF& viewportPosition) const
{
    // Maps the position from the viewport through the scene into the chart, and clamps it to the
    // plot's left and right edges.
    const QPointF inChart = m_chart->mapFromScene(mapToScene(viewportPosition.toPoint()));
    const QRectF area = m_chart->plotArea();
    if (area.width() <= 0)
        return (m_from + m_to) / 2;
    const double share = std::clamp((inChart.x() - area.left()) / area.width(), 0.0, 1.0);
    return m_from + share * (m_to - m_from);
}

void TTrendChart::wheelEvent(QWheelEvent* event)
{
    // angleDelta is in eighths of a degree, 120 per notch. A fine-resolution wheel gives
    // fractional notches and so fractional powers; two notches give 0.8² = 0.64.
    const double notches = event->angleDelta().y() / 120.0;
    if (notches != 0)
        ZoomBy(std::pow(WheelStep, notches), valueAt(event->position()));
    event->accept();
}

void TTrendChart::mousePressEvent(QMouseEvent* event)
{
    // The right button, or Shift with the left button, draws a band. Any other button except the
    // left passes to the base class.
    const bool band = event->button() == Qt::RightButton ||
                      (event->button() == Qt::LeftButton && event->modifiers() & Qt::ShiftModifier);
    if (!band && event->button() != Qt::LeftButton)
        return QChartView::mousePressEvent(event);
    setFocus(Qt::MouseFocusReason);
    m_pressAt = event->position().toPoint();
    // The pan is computed from the period at press time rather than step by step, so rounding does
    // not build up during a drag.
    m_pressFrom = m_from;
    m_pressTo = m_to;
    m_drag = band ? Drag::Band : Drag::Pan;
    if (band) {
        // The band starts one pixel wide and the full viewport height.
        m_band->setGeometry(QRect(m_pressAt, QSize(1, viewport()->height())).normalized());
        m_band->show();
    } else {
        viewport()->setCursor(Qt::ClosedHandCursor);
    }
    event->accept();
}

void TTrendChart::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (m_drag == Drag::Pan) {
        const double perPixel =
            (m_pressTo - m_pressFrom) / std::max(1.0, m_chart->plotArea().width());
        // The shift is opposite to the drag, so the data follows the pointer; ShowPeriod may still
        // clamp the result.
        const double shift = -(at.x() - m_pressAt.x()) * perPixel;
        ShowPeriod(m_pressFrom + shift, m_pressTo + shift);
    } else if (m_drag == Drag::Band) {
        // Vertically the band fits the plot area mapped into viewport coordinates.
        const QRectF area = m_chart->mapToScene(m_chart->plotArea()).boundingRect();
        const QRect plot = mapFromScene(area).boundingRect();
        m_band->setGeometry(
            QRect(QPoint(m_pressAt.x(), plot.top()), QPoint(at.x(), plot.bottom())).normalized());
    } else {
        QChartView::mouseMoveEvent(event);
        return;
    }
    event->accept();
}

void TTrendChart::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_drag == Drag::None)
        return QChartView::mouseReleaseEvent(event);
    if (m_drag == Drag::Band) {
        m_band->hide();
        const int x = event->position().toPoint().x();
        // A band narrower than 4 pixels counts as a click and leaves the period as it is.
        if (std::abs(x - m_pressAt.x()) >= 4) {
            const double a = valueAt(QPointF(m_pressAt));
            const double b = valueAt(event->position());
            // ShowPeriod still enforces the two-day minimum on the chosen band.
            ShowPeriod(std::min(a, b), std::max(a, b));
        }
    }
    viewport()->setCursor(Qt::OpenHandCursor);
    m_drag = Drag::None;
    event->accept();
}

void TTrendChart::keyPressEvent(QKeyEvent* event)
{
    const double middle = (m_from + m_to) / 2;
    const double pan = (m_to - m_from) * KeyPan;
    switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        ZoomBy(WheelStep, middle);
        break;
    case Qt::Key_Minus:
        // Zooms out by 1 / 0.8 = 1.25, undoing one zoom-in step.
        ZoomBy(1 / WheelStep, middle);
        break;
    case Qt::Key_Left:
        ShowPeriod(m_from - pan, m_to - pan);
        break;
    case Qt::Key_Right:
        ShowPeriod(m_from + pan, m_to + pan);
        break;
    case Qt::Key_Home:
        ShowWholePeriod();
        break;
    default:
        QChartView::keyPressEvent(event);
        return;
    }
    event->accept();
}

void TTrendChart::resizeEvent(QResizeEvent* event)
{
    QChartView::resizeEvent(event);
    // Redrawn on every resize, because the thinning and the tick count depend on the plot width.
    redraw();
}

void TTrendChart::Render(QPainter& painter, const QRectF& target, const QString& title) const
{
    QGraphicsScene scene;
    // printed is declared after scene, so it is destroyed first, before the scene deletes the
    // chart.
    auto* chart = new QChart();
    scene.addItem(chart); // the scene owns the chart
    TTrendPlot printed(*chart);
    chart->setTitle(title);
    printed.SetDateFormat(m_plot.DateAxis()->format());
    // Scales the target to a width of 1000 with the same proportions. For example, a 2000×1000
    // target gives a 1000×500 layout.
    const QSizeF size = target.size() * (PrintedChartWidth / target.width());
    chart->resize(size);
    // The first Show uses an estimated width so the layout has content to measure; the second uses
    // the laid-out plot width.
    printed.Show(m_data, m_from, m_to, int(size.width()) - 80);
    // The chart lays itself out on posted requests, which no event loop serves here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    printed.Show(m_data, m_from, m_to, int(chart->plotArea().width()));
    // The highlight is set after layout so it is placed on the real plot area; the next flush lays
    // out the changes again.
    printed.SetHighlight(m_highlightFrom, m_highlightTo);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    scene.setSceneRect(QRectF(QPointF(0, 0), size));
    // The scene rectangle is fixed to the layout size so the render scales exactly that area into
    // the target.
    scene.render(&painter, target, scene.sceneRect(), Qt::KeepAspectRatio);
}
