#pragma once

#include "ui/uWindowBase.h"

#include <vector>

class QDoubleSpinBox;
class QLabel;
class QPainter;
class QPrinter;
class QPushButton;
class QSplitter;
class QTableView;
class TBurstLogModel;
class TTrendChart;
class TZoneDocument;
struct BurstEntry;
struct Step;
struct TrendSeries;
struct ZoneChange;

// The night flow trend: every dated record of the zone on one date axis (measured, expected and
// excess night flow), the steps found in the excess with their change in bursts, and the burst
// log beside the chart, each rise paired with the repair that ended it. The smallest change
// shown, in bursts, is set above the log. Filled from the zone's stored results when it is
// shown, and again whenever the zone changes while it is open.
class TfrmTrend : public TWindowBase
{
    Q_OBJECT

public:
    explicit TfrmTrend(const TZoneDocument& document, QWidget* parent = nullptr);
    ~TfrmTrend() override;

    void FormShow();
    // Refills the window if it is open and the zone's trend has changed; another zone (New,
    // Open) is shown whole.
    void ZoneChanged(const ZoneChange& change);

    void WholePeriodBtnClick();
    void PrintBtnClick();
    void PdfBtnClick();
    void CloseBtnClick();
    // Shades the burst of the log's row on the chart and brings it into view.
    void BurstLogPick(int row);
    // A new smallest change shown, in bursts.
    void MinBurstsChange();

    TTrendChart* Chart() const { return TrendChart; }
    const std::vector<Step>& Steps() const { return steps; }
    const TBurstLogModel& LogModel() const { return *logModel; }

    // Draws the printout (the chart of the period shown and its steps) onto `printer`.
    void PrintPages(QPrinter& printer) const;

protected:
    void ShowStep() override { FormShow(); }
    void EscapeStep() override;

private:
    QWidget* buildButtonPanel();
    QWidget* buildLogPane();
    void fill(bool keepPeriod);
    void fitLog();
    void showSummary(const TrendSeries& series, int stepCount);
    int rowsShownOnPage(QPainter& painter, const QRectF& area, const QList<int>& rows,
                        int first) const;

    TTrendChart* TrendChart = nullptr;
    QDoubleSpinBox* MinBurstsEdit = nullptr;
    QTableView* BurstLog = nullptr;
    QSplitter* LogSplitter = nullptr;
    TBurstLogModel* logModel = nullptr;
    QLabel* SummaryLabel = nullptr;
    QPushButton* WholePeriodBtn = nullptr;
    QPushButton* PrintBtn = nullptr;
    QPushButton* PdfBtn = nullptr;
    QPushButton* CloseBtn = nullptr;

    std::vector<Step> steps;
    const TZoneDocument& m_document;
};
