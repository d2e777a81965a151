#pragma once

#include "ui/uGraphPages.h"
#include "ui/uWindowBase.h"

#include <QDateTime>
#include <memory>
#include <vector>

class QChart;
class QChartView;
class QComboBox;
class QDate;
class QLabel;
class QPrinter;
class QPushButton;
class TZoneDocument;

// The night flow chart: for every dated record, three stacked flow bands (normal night use,
// background losses, excess night flow) and the burst count on a second axis, against the
// measurement date. Ten points a page, or a month or a year a page. Filled from the stored results
// each time it is shown, and again whenever the zone changes while it is open.
class TfrmGraph : public TWindowBase
{
    Q_OBJECT

public:
    explicit TfrmGraph(const TZoneDocument& document, QWidget* parent = nullptr);
    ~TfrmGraph() override;

    static constexpr int PointsPerPage = 10;

    // Reads a measurement date as ReadMeasureDate does; throws ConversionError
    // "''text'' is not a valid date" for a text that it does not read.
    static QDate ReadMeasureDate(const QString& text);

    void FormShow();
    void PrevBtnClick();
    void NextBtnClick();
    void PrintBtnClick();
    void CloseBtnClick();

    int Page() const { return page; }
    int PageCount() const;
    // Keeps the page that shows the current page's first record.
    void SetPaging(GraphPaging paging);
    GraphPaging Paging() const { return paging; }

    // A rectangle dragged over the chart with the left button zooms in on it; the right button
    // goes back one zoom. Paging shows the whole page again.
    void ZoomedIn();
    void ZoomOut();
    bool Zoomed() const;

protected:
    void ShowStep() override;
    void EscapeStep() override;

private:
    struct Plot;
    struct Point;
    // What the chart's axes show.
    struct PlotRanges
    {
        QDateTime firstDate;
        QDateTime lastDate;
        int dateTicks = 0;
        double flowMax = 0;
        int flowTicks = 0;
        double burstMin = 0;
        double burstMax = 0;
        int burstTicks = 0;
        bool operator==(const PlotRanges&) const = default;
    };

    QWidget* buildButtonPanel();
    void showPage();
    void disable(QPushButton* button, QPushButton* other);
    void enablePaging();
    void renderPage(QPrinter& printer) const;

    std::vector<Point> points;
    std::vector<GraphPage> pages;
    GraphPaging paging = GraphPaging::TenRecords;
    std::unique_ptr<Plot> plot;
    std::vector<PlotRanges> zoomSteps; // the ranges before each zoom still in force
    PlotRanges beforeZoom;
    QChartView* LeakageChart = nullptr;
    QPushButton* PrevBtn = nullptr;
    QPushButton* NextBtn = nullptr;
    QPushButton* PrintBtn = nullptr;
    QPushButton* CloseBtn = nullptr;
    QLabel* PageLabel = nullptr;
    QComboBox* PagingBox = nullptr;
    int page = 1;
    const TZoneDocument& m_document;
};
