#pragma once

#include <QChartView>
#include <QDate>
#include <QList>
#include <QPointF>
#include <QString>
#include <vector>

class QChart;
class QDateTimeAxis;
class QGraphicsLineItem;
class QGraphicsRectItem;
class QGraphicsSimpleTextItem;
class QLineSeries;
class QPainter;
class QRubberBand;
class QValueAxis;
struct Step;
struct TrendSeries;

// What the trend chart plots, x in milliseconds since the epoch (each date at local midnight).
struct TrendData
{
    struct Marker
    {
        double X = 0;
        QString Label; // "+2.1 bursts"
        bool Up = true;
    };

    std::vector<double> X;
    std::vector<double> Measured;
    std::vector<double> Expected;
    std::vector<double> Excess;
    std::vector<Marker> Markers;

    double FirstX() const { return X.empty() ? 0 : X.front(); }
    double LastX() const { return X.empty() ? 0 : X.back(); }
};

TrendData MakeTrendData(const TrendSeries& series, const std::vector<Step>& steps);

// The label of a step's marker: its change in bursts with one decimal and a sign, or its change
// in m³/hr when the burst count has no real value.
QString StepMarkerLabel(const Step& step);

// The points of one series that a plot `pixels` wide shows between `from` and `to`: all of them
// when they are few, else the first, lowest, highest and last of each pixel column, which draw
// the same line. One point either side of the period is kept, so the line runs to the edges.
QList<QPointF> ReducedToPixels(const std::vector<double>& x, const std::vector<double>& y,
                               double from, double to, int pixels);

// The series, axes and step markers of one trend chart; built the same way for the window and
// for the printed page.
class TTrendPlot
{
public:
    explicit TTrendPlot(QChart& chart);

    // Shows the period [from, to] of `data` on a plot about `pixels` wide.
    void Show(const TrendData& data, double from, double to, int pixels);
    void SetDateFormat(const QString& format);

    QChart& Chart() const { return m_chart; }
    QDateTimeAxis* DateAxis() const { return m_dateAxis; }
    QValueAxis* FlowAxis() const { return m_flowAxis; }
    QList<QLineSeries*> Lines() const { return {m_measured, m_expected, m_excess}; }
    // The markers in the period shown: their dates and labels.
    QList<TrendData::Marker> ShownMarkers() const;
    // The labels drawn, in chart coordinates; a label with no room beside the others is not
    // drawn, and its marker shows it on hover instead.
    QList<QRectF> DrawnLabels() const;
    int HiddenLabels() const;

    // Shades the period [from, to] (a burst picked in the log); an empty period shades nothing.
    void SetHighlight(double from, double to);
    // The shaded area in chart coordinates; empty when nothing is shaded or it is out of view.
    QRectF HighlightRect() const;

private:
    struct MarkerItems
    {
        TrendData::Marker Marker;
        QGraphicsLineItem* Line;
        QGraphicsSimpleTextItem* Text;
        QGraphicsRectItem* Hover; // a strip around the line that shows the label on hover
    };

    QLineSeries* addLine(const char* name, const QString& title, const QColor& colour, int width);
    void setFlowRange(const QList<QPointF>& visible, double from, double to);
    void placeMarkers();
    void placeHighlight();
    void clearMarkers();

    QChart& m_chart;
    QDateTimeAxis* m_dateAxis;
    QValueAxis* m_flowAxis;
    QLineSeries* m_measured;
    QLineSeries* m_expected;
    QLineSeries* m_excess;
    std::vector<MarkerItems> m_markers;
    QGraphicsRectItem* m_highlight;
    double m_highlightFrom = 0;
    double m_highlightTo = 0;
    double m_from = 0;
    double m_to = 1;
};

// The trend chart on screen: the wheel zooms the date axis around the pointer, dragging pans it,
// a drag with Shift or the right button zooms to a period, and the keys +, -, the arrows and
// Home do the same from the keyboard.
class TTrendChart : public QChartView
{
    Q_OBJECT

public:
    explicit TTrendChart(QWidget* parent = nullptr);
    ~TTrendChart() override;

    // New data; the period shown stays when `keepPeriod` and it still overlaps the data.
    void SetData(TrendData data, bool keepPeriod);
    const TrendData& Data() const { return m_data; }
    TTrendPlot& Plot() { return m_plot; }

    void ShowWholePeriod();
    // Shows [from, to], kept within the zoom limits and with its middle inside the data.
    void ShowPeriod(double from, double to);
    // Moves the period shown so that `x` is in its middle; from the whole period, it first
    // zooms in to 90 days.
    void CentreOn(double x);
    // Multiplies the period's length by `factor`, keeping `x` where it is.
    void ZoomBy(double factor, double x);

    double VisibleFrom() const { return m_from; }
    double VisibleTo() const { return m_to; }
    // The first and last dates of the data within the period shown (not its padding); both
    // invalid when it shows none.
    std::pair<QDate, QDate> ShownDates() const;

    // Shades [from, to] on the chart, here and on the printout; an empty period clears it.
    void SetHighlight(double from, double to);
    bool ShowsWholePeriod() const;
    double WholeFrom() const;
    double WholeTo() const;

    // Draws the period shown on `painter`'s device, laid out at screen scale in its proportions.
    void Render(QPainter& painter, const QRectF& target, const QString& title) const;

signals:
    void PeriodChanged();

protected:
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    double valueAt(const QPointF& viewportPosition) const;
    int plotPixels() const;
    void redraw();

    TrendData m_data;
    QChart* m_chart;
    TTrendPlot m_plot;
    double m_from = 0;
    double m_to = 1;
    double m_highlightFrom = 0;
    double m_highlightTo = 0;

    enum class Drag { None, Pan, Band };
    Drag m_drag = Drag::None;
    QPoint m_pressAt;
    double m_pressFrom = 0;
    double m_pressTo = 1;
    QRubberBand* m_band = nullptr;
};
