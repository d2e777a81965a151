#include "ui/fmGraph.h"

#include "analysis/uMeasureDate.h"
#include "model/uErrors.h"
#include "model/uZoneDocument.h"
#include "ui/fmDate.h"
#include "ui/uChartExport.h"
#include "ui/uChartLook.h"
#include "ui/uGuard.h"
#include "ui/uPrint.h"

#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateTimeAxis>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace {

constexpr int ClientWidth = 739;
constexpr int ClientHeight = 414;
constexpr int ButtonPanelHeight = 35;
constexpr int MaxDateLabels = 6;
constexpr qreal PrintedChartWidth = 860; // screen pixels

const QColor Silver(192, 192, 192);
const QColor Green(0, 128, 0);
// The burst line crosses the red band of background losses. Dark red inside a white outline
// reads over every band, on screen and on paper, a black-and-white printout included, where a
// dark line of one colour vanishes in the red band's grey.
const QColor BurstLineColour(139, 0, 0);
constexpr int BurstLineWidth = 2;
constexpr int BurstOutlineWidth = BurstLineWidth + 2;

QFont AxisFont(int pointSize)
{
    QFont font(QStringLiteral("Segoe UI"));
    font.setPointSize(pointSize);
    return font;
}

void StyleAxis(QAbstractAxis& axis, const QString& title)
{
    axis.setTitleText(title);
    axis.setTitleFont(AxisFont(9));
    axis.setLabelsFont(AxisFont(8));
    axis.setGridLinePen(QPen(Silver, 1, Qt::SolidLine));
}

// `value`, or NaN when one of the results it is made of has no real value.
double Plotted(double value, std::initializer_list<NoValue> gaps)
{
    for (const NoValue gap : gaps) {
        if (gap != NoValue::None)
            return NAN;
    }
    return value;
}

// Ticks on whole days, so no two date labels are alike: the most ticks, up to MaxDateLabels,
// whose steps divide a span of `days` days evenly.
int DayTicks(qint64 days)
{
    for (int ticks = MaxDateLabels; ticks > 2; --ticks)
        if (days % (ticks - 1) == 0)
            return ticks;
    return 2;
}

QDateTime Midnight(const QDate& day)
{
    return QDateTime(day, QTime(0, 0));
}

// The chart view: dragging a rectangle with the left button zooms in on it, as the chart does,
// and the window then tidies the axes; the right button steps back out, one zoom at a time.
class ZoomingChartView final : public QChartView
{
public:
    using QChartView::QChartView;

    std::function<void()> aboutToZoomIn;
    std::function<void()> zoomedIn;
    std::function<void()> zoomOut;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::RightButton) {
            event->accept(); // instead of the chart's zoom out, which is not bounded
            zoomOut();
            return;
        }
        const bool left = event->button() == Qt::LeftButton;
        if (left)
            aboutToZoomIn();
        QChartView::mouseReleaseEvent(event);
        if (left)
            zoomedIn();
    }
};

} // namespace

// One dated record's values, as the four series plot them; NaN where a result the value is
// made of has no real value, and the series skips the point.
struct TfrmGraph::Point
{
    QDate day;
    qint64 date; // milliseconds since the epoch, local midnight
    double excess;
    double background;
    double normal;
    double bursts;
};

// The chart's series and axes; built the same way for the window and for the printed page.
struct TfrmGraph::Plot
{
    explicit Plot(QChart& chart);
    void showPage(const std::vector<Point>& points, const GraphPage& page);

    // What the axes show, to step back to after a zoom.
    PlotRanges ranges() const;
    void setRanges(const PlotRanges& ranges);
    // After a zoom: the flow axis from 0, round values on the value axes and whole days on the
    // date axis.
    void tidyAfterZoom();

    QChart& chart;
    QLineSeries* excessLine;
    QLineSeries* backgroundLine;
    QLineSeries* normalLine;
    QLineSeries* burstLine;
    QLineSeries* burstOutline; // drawn under the burst line, with the same points
    QDateTimeAxis* dateAxis;
    QValueAxis* flowAxis;
    QValueAxis* burstAxis;

private:
    void setDayRange(QDate first, QDate last, bool mayExtend);
    void setFlowMax(double max);
    QLineSeries* addArea(const char* name, const QString& title, const QColor& colour);
    QLineSeries* addBurstLine(const char* name, const QPen& pen);
};

TfrmGraph::Plot::Plot(QChart& chart) : chart(chart)
{
    SetPlainChartLook(chart);

    dateAxis = new QDateTimeAxis(&chart);
    flowAxis = new QValueAxis(&chart);
    burstAxis = new QValueAxis(&chart);
    StyleAxis(*dateAxis, QStringLiteral("Date of Measurement"));
    StyleAxis(*flowAxis, QStringLiteral("Flow (m³/hr)"));
    StyleAxis(*burstAxis, QStringLiteral("Estimated Service Pipe Bursts"));
    burstAxis->setGridLineVisible(false);
    chart.addAxis(dateAxis, Qt::AlignBottom);
    chart.addAxis(flowAxis, Qt::AlignLeft);
    chart.addAxis(burstAxis, Qt::AlignRight);

    // Each band includes those drawn over it, so from the bottom up they read green, red, yellow.
    excessLine = addArea("Series3", QStringLiteral("Excess Night Flow"), Qt::yellow);
    backgroundLine = addArea("Series1", QStringLiteral("Background Losses"), Qt::red);
    normalLine = addArea("Series2", QStringLiteral("Normal Night Use"), Green);

    burstOutline = addBurstLine("Series4Outline", QPen(Qt::white, BurstOutlineWidth));
    for (QLegendMarker* marker : chart.legend()->markers(burstOutline))
        marker->setVisible(false);
    burstLine = addBurstLine("Series4", QPen(BurstLineColour, BurstLineWidth));
    burstLine->setName(QStringLiteral("Estimated Service Pipe Bursts"));
    for (QLegendMarker* marker : chart.legend()->markers(burstLine))
        marker->setShape(QLegend::MarkerShapeFromSeries); // a line, not a band
}

QLineSeries* TfrmGraph::Plot::addBurstLine(const char* name, const QPen& pen)
{
    auto* line = new QLineSeries(&chart);
    line->setObjectName(QString::fromLatin1(name));
    line->setPen(pen);
    chart.addSeries(line);
    line->attachAxis(dateAxis);
    line->attachAxis(burstAxis);
    return line;
}

QLineSeries* TfrmGraph::Plot::addArea(const char* name, const QString& title, const QColor& colour)
{
    auto* line = new QLineSeries(&chart);
    auto* area = new QAreaSeries(line);
    area->setObjectName(QString::fromLatin1(name));
    area->setName(title);
    area->setBrush(colour);
    area->setPen(QPen(colour.darker(125), 1));
    chart.addSeries(area);
    area->attachAxis(dateAxis);
    area->attachAxis(flowAxis);
    return line;
}

// The series hold the page's points only, so a page never shows its neighbours' lines.
void TfrmGraph::Plot::showPage(const std::vector<Point>& points, const GraphPage& page)
{
    const auto first = std::min(points.size(), page.first);
    const auto last = std::min(points.size(), page.last);
    QList<QPointF> excess, background, normal, bursts;
    const auto add = [](QList<QPointF>& series, qreal x, double y) {
        if (!std::isnan(y))
            series << QPointF(x, y);
    };
    for (auto i = first; i < last; ++i) {
        const Point& point = points[i];
        const auto x = qreal(point.date);
        add(excess, x, point.excess);
        add(background, x, point.background);
        add(normal, x, point.normal);
        add(bursts, x, point.bursts);
    }
    excessLine->replace(excess);
    backgroundLine->replace(background);
    normalLine->replace(normal);
    burstOutline->replace(bursts);
    burstLine->replace(bursts);

    if (first == last) {
        const QDate today = QDate::currentDate();
        setDayRange(today.addDays(-1), today.addDays(1), false);
        flowAxis->setRange(0, 1);
        burstAxis->setRange(0, 1);
        return;
    }
    // A month or a year shows the whole of it, its first day to its last.
    if (page.from.isValid())
        setDayRange(page.from, page.to.addDays(-1), true);
    else
        setDayRange(points[first].day, points[last - 1].day, false);

    // fmax and fmin pass over NaN, a value that is not plotted.
    double maxFlow = 0;
    double minBursts = NAN;
    double maxBursts = NAN;
    for (auto i = first; i < last; ++i) {
        maxFlow = std::fmax(maxFlow, std::fmax(points[i].excess,
                                               std::fmax(points[i].background, points[i].normal)));
        minBursts = std::fmin(minBursts, points[i].bursts);
        maxBursts = std::fmax(maxBursts, points[i].bursts);
    }
    if (std::isnan(minBursts))
        minBursts = maxBursts = 0;
    setFlowMax(maxFlow);
    // From 0, or from the lowest count where one is negative: an axis fitted to 7.04-7.14
    // bursts makes a wobble look like a collapse.
    if (minBursts == maxBursts)
        maxBursts += 1;
    minBursts = std::fmin(0.0, minBursts);
    burstAxis->setRange(minBursts, maxBursts);
    burstAxis->applyNiceNumbers();
    if (minBursts == 0)
        burstAxis->setMin(0);
}

// Whole days from `first` to `last`, with ticks on whole days. One date alone gets a day either
// side. When `mayExtend`, a span that only its two ends would divide evenly grows by a day, so
// that it shows more than two dates.
void TfrmGraph::Plot::setDayRange(QDate first, QDate last, bool mayExtend)
{
    if (last <= first) {
        first = first.addDays(-1);
        last = first.addDays(2);
    }
    qint64 days = first.daysTo(last);
    if (mayExtend && days >= 4 && DayTicks(days) == 2)
        last = last.addDays(1), ++days;
    dateAxis->setRange(Midnight(first), Midnight(last));
    dateAxis->setTickCount(DayTicks(days));
}

// The flow axis always starts at 0.
void TfrmGraph::Plot::setFlowMax(double max)
{
    flowAxis->setRange(0, max > 0 ? max : 1);
    flowAxis->applyNiceNumbers();
    flowAxis->setMin(0);
}

TfrmGraph::PlotRanges TfrmGraph::Plot::ranges() const
{
    return {dateAxis->min(),       dateAxis->max(),  dateAxis->tickCount(), flowAxis->max(),
            flowAxis->tickCount(), burstAxis->min(), burstAxis->max(),      burstAxis->tickCount()};
}

void TfrmGraph::Plot::setRanges(const PlotRanges& ranges)
{
    dateAxis->setRange(ranges.firstDate, ranges.lastDate);
    dateAxis->setTickCount(ranges.dateTicks);
    flowAxis->setRange(0, ranges.flowMax);
    flowAxis->setTickCount(ranges.flowTicks);
    burstAxis->setRange(ranges.burstMin, ranges.burstMax);
    burstAxis->setTickCount(ranges.burstTicks);
}

void TfrmGraph::Plot::tidyAfterZoom()
{
    const QDateTime from = dateAxis->min();
    const QDateTime to = dateAxis->max();
    const QDate lastDay = to.time() == QTime(0, 0) ? to.date() : to.date().addDays(1);
    setDayRange(from.date(), std::max(lastDay, from.date().addDays(1)), true);
    setFlowMax(flowAxis->max());
    burstAxis->applyNiceNumbers();
}

TfrmGraph::TfrmGraph(const TZoneDocument& document, QWidget* parent)
    : TWindowBase(parent, Qt::Window, FirstPlace::OnMainWindow), m_document(document)
{
    setObjectName(QStringLiteral("frmGraph"));
    setWindowTitle(QStringLiteral("Night Flow Analysis Graph"));

    auto* chart = new QChart();
    chart->setAnimationOptions(QChart::AllAnimations);
    auto* view = new ZoomingChartView(chart, this); // the view owns the chart
    LeakageChart = view;
    LeakageChart->setObjectName(QStringLiteral("LeakageChart"));
    LeakageChart->setRenderHint(QPainter::Antialiasing);
    LeakageChart->setRubberBand(QChartView::RectangleRubberBand);
    plot = std::make_unique<Plot>(*chart);
    view->aboutToZoomIn = [this] { beforeZoom = plot->ranges(); };
    view->zoomedIn = [this] { ZoomedIn(); };
    view->zoomOut = [this] { ZoomOut(); };

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(LeakageChart, 1);
    layout->addWidget(buildButtonPanel());
    showPage();
    resize(ClientWidth, ClientHeight);
    connect(&document, &TZoneDocument::Changed, this, [this] {
        if (isVisible())
            Guarded([this] { FormShow(); });
    });
}

TfrmGraph::~TfrmGraph() = default;

QWidget* TfrmGraph::buildButtonPanel()
{
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFixedHeight(ButtonPanelHeight);
    const auto button = [panel](const QString& caption, const char* name) {
        auto* b = new QPushButton(caption, panel);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    PrevBtn = button(QStringLiteral("Prev"), "PrevBtn");
    NextBtn = button(QStringLiteral("Next"), "NextBtn");
    PrintBtn = button(QStringLiteral("Print"), "PrintBtn");
    CloseBtn = button(QStringLiteral("&Close"), "CloseBtn");
    PageLabel = new QLabel(panel);
    PageLabel->setObjectName(QStringLiteral("PageLabel"));
    connect(PrevBtn, &QPushButton::clicked, this, &TfrmGraph::PrevBtnClick);
    connect(NextBtn, &QPushButton::clicked, this, &TfrmGraph::NextBtnClick);
    // The keys page as the buttons do.
    for (const auto& [key, target] : {std::pair{Qt::Key_Right, NextBtn},
                                      {Qt::Key_PageDown, NextBtn},
                                      {Qt::Key_Left, PrevBtn},
                                      {Qt::Key_PageUp, PrevBtn}}) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        connect(shortcut, &QShortcut::activated, target, &QPushButton::click);
    }
    connect(PrintBtn, &QPushButton::clicked, this, Guard(this, &TfrmGraph::PrintBtnClick));
    AddPrintShortcut(this, PrintBtn);
    connect(CloseBtn, &QPushButton::clicked, this, &TfrmGraph::CloseBtnClick);
    QPushButton* saveChart = button(QStringLiteral("&Save chart..."), "SaveChartBtn");
    connect(saveChart, &QPushButton::clicked, this, [this] {
        Guarded([this] { SaveChartAs(this, *LeakageChart, m_document.Constants().ZoneName); });
    });

    PagingBox = new QComboBox(panel);
    PagingBox->setObjectName(QStringLiteral("PagingBox"));
    PagingBox->setAccessibleName(QStringLiteral("Records a page"));
    PagingBox->setFocusPolicy(Qt::StrongFocus);
    for (const GraphPaging unit : {GraphPaging::TenRecords, GraphPaging::Month, GraphPaging::Year})
        PagingBox->addItem(GraphPagingText(unit));
    connect(PagingBox, &QComboBox::activated, this,
            [this](int index) { Guarded([this, index] { SetPaging(GraphPaging(index)); }); });

    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(6, 4, 6, 4);
    row->addWidget(PrevBtn);
    row->addWidget(NextBtn);
    row->addWidget(PrintBtn);
    row->addWidget(saveChart);
    row->addSpacing(12);
    row->addWidget(PagingBox);
    row->addWidget(PageLabel);
    row->addStretch();
    row->addWidget(CloseBtn);
    return panel;
}

void TfrmGraph::ShowStep()
{
    CloseBtn->setFocus();
    Guarded([this] { FormShow(); });
}

void TfrmGraph::EscapeStep()
{
    CloseBtn->click();
}

QDate TfrmGraph::ReadMeasureDate(const QString& text)
{
    const std::optional<QDate> date = ::ReadMeasureDate(text);
    if (!date)
        throw ConversionError(QStringLiteral("''%1'' is not a valid date").arg(text));
    return *date;
}

void TfrmGraph::FormShow()
{
    plot->chart.setTitle(m_document.Constants().ZoneName);
    points.clear();
    const QString separator = TDateFm::DateSeparator();
    plot->dateAxis->setFormat(MeasureDateDisplayFormat(separator));
    const ZoneRec* unreadable = nullptr;
    for (const auto& record : m_document.TheZone().Records) {
        if (record->MeasureDate.isEmpty())
            continue;
        const ResultGaps& gaps = record->Gaps;
        const std::optional<QDate> read = ::ReadMeasureDate(record->MeasureDate);
        if (!read) {
            unreadable = record.get();
            break;
        }
        const QDate date = *read;
        const Point point{date,
                          Midnight(date).toMSecsSinceEpoch(),
                          Plotted(record->ExcessNF + record->CalcBackLoss + record->NormNightUse,
                                  {gaps.ExcessNF, gaps.CalcBackLoss, gaps.NormNightUse}),
                          Plotted(record->CalcBackLoss + record->NormNightUse,
                                  {gaps.CalcBackLoss, gaps.NormNightUse}),
                          Plotted(record->NormNightUse, {gaps.NormNightUse}),
                          Plotted(record->ESPB, {gaps.ESPB})};
        // After every point of an earlier or equal date, so equal dates keep list order.
        const auto at =
            std::upper_bound(points.begin(), points.end(), point.date,
                             [](qint64 date, const Point& other) { return date < other.date; });
        points.insert(at, point);
    }
    std::vector<QDate> days;
    for (const Point& point : points)
        days.push_back(point.day);
    pages = GraphPages(days, paging);
    page = std::min(page, PageCount());
    showPage();
    // The window still opens, with the records before the unreadable one.
    if (unreadable)
        ReadMeasureDate(unreadable->MeasureDate);
}

void TfrmGraph::showPage()
{
    zoomSteps.clear();
    if (pages.empty())
        pages.emplace_back();
    const GraphPage& shown = pages[std::size_t(std::clamp(page, 1, PageCount()) - 1)];
    plot->showPage(points, shown);
    const auto first = shown.first;
    QString text = QStringLiteral("Page %1 of %2").arg(page).arg(PageCount());
    if (first < points.size() && shown.last > first) {
        const auto last = std::min(points.size(), shown.last) - 1;
        const QString format = plot->dateAxis->format();
        text += QStringLiteral(", %1 to %2")
                    .arg(points[first].day.toString(format), points[last].day.toString(format));
    }
    PageLabel->setText(text);
}

void TfrmGraph::NextBtnClick()
{
    PrevBtn->setEnabled(true);
    page = std::min(page + 1, PageCount());
    if (page == PageCount())
        disable(NextBtn, PrevBtn);
    showPage();
}

void TfrmGraph::PrevBtnClick()
{
    NextBtn->setEnabled(true);
    page = std::max(page - 1, 1);
    if (page == 1)
        disable(PrevBtn, NextBtn);
    showPage();
}

// A disabled button passes its focus on to the next control, Print after Next: a further
// press of the space bar would print. Hand the focus to the other paging button instead.
void TfrmGraph::disable(QPushButton* button, QPushButton* other)
{
    if (button->hasFocus())
        other->setFocus();
    button->setEnabled(false);
}

void TfrmGraph::ZoomedIn()
{
    if (plot->ranges() == beforeZoom)
        return; // no rectangle was dragged
    zoomSteps.push_back(beforeZoom);
    plot->tidyAfterZoom();
}

void TfrmGraph::ZoomOut()
{
    if (zoomSteps.empty())
        return;
    plot->setRanges(zoomSteps.back());
    zoomSteps.pop_back();
}

bool TfrmGraph::Zoomed() const
{
    return !zoomSteps.empty();
}

void TfrmGraph::PrintBtnClick()
{
    PrintThroughDialog(this, m_document.Constants().ZoneName, QPageLayout::Landscape,
                       [this](QPrinter& printer) { renderPage(printer); });
}

// Draws the current page, as zoomed on screen, on a chart of its own, laid out in the page's
// proportions at screen scale, so the printout fills the page and is not caught in the middle of an
// animation.
void TfrmGraph::renderPage(QPrinter& printer) const
{
    QGraphicsScene scene;
    auto* chart = new QChart();
    scene.addItem(chart); // the scene owns the chart
    Plot printed(*chart);
    chart->setTitle(plot->chart.title());
    printed.dateAxis->setFormat(plot->dateAxis->format());
    printed.showPage(points, pages[std::size_t(page - 1)]);
    printed.setRanges(plot->ranges()); // zoomed as on screen

    QPainter painter;
    if (!painter.begin(&printer))
        return; // the printer's state reports the failure
    // Laid out a little narrower than the page at screen scale, so its text prints at a size
    // that reads well from a sheet.
    const QRectF target(0, 0, printer.width(), printer.height());
    const QSizeF size = target.size() * (PrintedChartWidth / target.width());
    chart->resize(size);
    // The chart lays itself out on posted requests, which no event loop serves here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    scene.setSceneRect(QRectF(QPointF(0, 0), size));
    scene.render(&painter, target, scene.sceneRect(), Qt::KeepAspectRatio);
}

void TfrmGraph::CloseBtnClick()
{
    close();
}
