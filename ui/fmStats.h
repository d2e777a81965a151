#pragma once

#include "ui/uWindowBase.h"
#include "workbook/uWorkbookData.h"

#include <QPointF>

class QChart;
class QChartView;
class QLabel;
class QLineSeries;
class QPainter;
class QPrinter;
class QProgressBar;
class QPushButton;
class QSplitter;
class TRangeGrid;
class TRankingChart;
class TZoneDocument;
class QValueAxis;

// The burst sensitivity analysis window: the sixteen input ranges of the current record in a
// grid of texts, a run of the engine on them, and its exceedance curve, mean and standard
// deviation, printable as one page.
class TfrmStats : public TWindowBase
{
    Q_OBJECT

public:
    explicit TfrmStats(const TZoneDocument& document, QWidget* parent = nullptr);

    // Refills the caption and the ranges from the current record: when the window is shown,
    // and when the zone changes under it.
    void FormShow();
    void StartBtnClick();
    void PrintBtnClick();
    void CloseBtnClick();

    // What a run delivers (see the engine's host interface).
    void ShowProgress(int percent);
    void AddCurvePoint(double x, double y);
    void ShowMean(const QString& text);
    void ShowStdDev(const QString& text);
    void ShowPercentiles(const QString& p10, const QString& p50, const QString& p90);
    void ShowLimits(const QString& p2_5, const QString& p97_5);

    // Draws the report page onto `printer` (also used for the PDF file).
    void PrintPage(QPrinter& printer) const;

signals:
    // The ranges of record `record` differ from those kept for it (or from the defaults): a
    // run used them, or the window closed.
    void RangesKept(int record, const RecordRanges& ranges);

protected:
    void closeEvent(QCloseEvent* event) override;
    void ShowStep() override { FormShow(); }
    void EscapeStep() override;

private:
    void FormCreate();
    void FillRanges();
    void fitLabelColumn();
    QWidget* createResultPanel(QWidget* parent);
    QWidget* createRightSide();
    QWidget* createButtonPanel();
    void clearResults();
    void showNoValidTrial(const QString& text);
    void flushCurve();
    void drawChart(QPainter& painter, const QRectF& target) const;
    bool hasCurrentRecord();
    void keepRanges();

    TRangeGrid* StatDataGrid = nullptr;
    QSplitter* Splitter1 = nullptr;
    QLabel* MeanLabel = nullptr;
    QLabel* StdDevCaption = nullptr;
    QLabel* StdDevLabel = nullptr;
    QLabel* P10Label = nullptr;
    QLabel* P50Label = nullptr;
    QLabel* P90Label = nullptr;
    QLabel* P2_5Label = nullptr;
    QLabel* P97_5Label = nullptr;
    TRankingChart* RankingChart = nullptr;
    QChartView* Chart1 = nullptr;
    QLineSeries* Series1 = nullptr;
    QValueAxis* bottomAxis = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* StartBtn = nullptr;
    QPushButton* PrintBtn = nullptr;
    QPushButton* CloseBtn = nullptr;
    QList<QPointF> pendingPoints;
    const TZoneDocument& m_document;
};
