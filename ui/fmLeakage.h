#pragma once

#include "ui/uWindowBase.h"

#include <memory>

class QChartView;
class QComboBox;
class QLabel;
class QPainter;
class QPrinter;
class QPushButton;
class QTableView;
class TLeakageTableModel;
class TZoneDocument;
class TZoneHistory;
class TZoneSettingsPanel;
struct LeakageSeries;
struct ZoneChange;

// The zone's leakage as a volume: a table of months or years (days measured, estimated and
// filled, volume, rates, value, ILI) over a chart of the daily volume, from the records' stored
// results and the day pressures the zone keeps, under the zone settings they rest on, which
// are set here. Filled when it is shown, and again whenever the zone changes while it is open.
class TfrmLeakage : public TWindowBase
{
    Q_OBJECT

public:
    explicit TfrmLeakage(TZoneHistory& history, QWidget* parent = nullptr);
    ~TfrmLeakage() override;

    void FormShow();
    void ZoneChanged(const ZoneChange& change);

    void PeriodComboChange();
    void PrintBtnClick();
    void PdfBtnClick();
    void CloseBtnClick();

    const TLeakageTableModel& Table() const { return *m_table; }
    QString Summary() const;
    QString Warnings() const;

    // Draws the printout: the title, the summary, the chart and the table, over as many pages
    // as the table needs.
    void PrintPages(QPrinter& printer) const;

protected:
    void ShowStep() override { FormShow(); }
    bool event(QEvent* event) override;

private:
    QWidget* buildButtonPanel();
    void fill();
    QString summaryOf(const LeakageSeries& series) const;
    QString printTitle() const;
    int rowsShownOnPage(QPainter& painter, const QRectF& area, int first) const;

    QComboBox* PeriodCombo = nullptr;
    QLabel* SummaryLabel = nullptr;
    QLabel* WarningLabel = nullptr;
    QTableView* TotalsTable = nullptr;
    QChartView* VolumeChart = nullptr;
    TZoneSettingsPanel* SettingsPanel = nullptr;
    QPushButton* PrintBtn = nullptr;
    QPushButton* PdfBtn = nullptr;
    QPushButton* CloseBtn = nullptr;

    TLeakageTableModel* m_table = nullptr;
    std::unique_ptr<LeakageSeries> m_series;
    const TZoneDocument& m_document;
};
