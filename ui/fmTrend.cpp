#include "ui/fmTrend.h"

#include "analysis/uMeasureDate.h"
#include "analysis/uStepDetection.h"
#include "model/uZoneDocument.h"
#include "ui/fmDate.h"
#include "ui/uChartExport.h"
#include "ui/uExport.h"
#include "ui/uGuard.h"
#include "ui/uPrint.h"
#include "ui/uStepListModel.h"
#include "ui/uTrendChart.h"

#include <QDateTimeAxis>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

namespace {

constexpr int ClientWidth = 1060;
constexpr int ClientHeight = 560;
constexpr int StepListWidth = 360;
constexpr double PrintedChartShare = 0.62; // of the first page's height

QString DateText(double x, const QString& format)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(x)).toString(format);
}

} // namespace

TfrmTrend::TfrmTrend(const TZoneDocument& document, QWidget* parent)
    : TWindowBase(parent, Qt::Window, FirstPlace::OnMainWindow), m_document(document)
{
    setObjectName(QStringLiteral("frmTrend"));
    setWindowTitle(QStringLiteral("Night Flow Trend"));

    TrendChart = new TTrendChart(this);
    TrendChart->setObjectName(QStringLiteral("TrendChart"));
    TrendChart->setAccessibleName(QStringLiteral("Night flow trend chart"));
    TrendChart->setToolTip(QStringLiteral("Wheel: zoom. Drag: pan. Shift+drag or right-drag: "
                                          "zoom to a period. Keys: + - arrows Home"));

    stepModel = new TStepListModel(this);
    StepList = new QTableView(this);
    StepList->setObjectName(QStringLiteral("StepList"));
    StepList->setAccessibleName(QStringLiteral("Steps in the excess night flow"));
    StepList->setModel(stepModel);
    StepList->setSelectionBehavior(QAbstractItemView::SelectRows);
    StepList->setSelectionMode(QAbstractItemView::SingleSelection);
    StepList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StepList->verticalHeader()->hide();
    StepList->verticalHeader()->setDefaultSectionSize(StepList->fontMetrics().height() + 6);
    StepList->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    AddCopyAction(StepList);
    StepList->horizontalHeader()->setStretchLastSection(true);
    StepList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(StepList->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid())
                    StepListPick(current.row());
            });
    connect(StepList, &QTableView::clicked, this,
            [this](const QModelIndex& index) { StepListPick(index.row()); });

    auto* splitter = new QSplitter(this);
    splitter->addWidget(TrendChart);
    splitter->addWidget(StepList);
    splitter->setStretchFactor(0, 1);
    splitter->setSizes({ClientWidth - StepListWidth, StepListWidth});

    SummaryLabel = new QLabel(this);
    SummaryLabel->setObjectName(QStringLiteral("SummaryLabel"));
    SummaryLabel->setContentsMargins(6, 4, 6, 0);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(SummaryLabel);
    layout->addWidget(splitter, 1);
    layout->addWidget(buildButtonPanel());
    resize(ClientWidth, ClientHeight);
    connect(&document, &TZoneDocument::Changed, this, &TfrmTrend::ZoneChanged);
}

void TfrmTrend::EscapeStep()
{
    CloseBtn->click();
}

TfrmTrend::~TfrmTrend() = default;

QWidget* TfrmTrend::buildButtonPanel()
{
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    const auto button = [panel](const QString& caption, const char* name) {
        auto* b = new QPushButton(caption, panel);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    WholePeriodBtn = button(QStringLiteral("&Whole period"), "WholePeriodBtn");
    PrintBtn = button(QStringLiteral("&Print"), "PrintBtn");
    PdfBtn = button(QStringLiteral("Save as P&DF..."), "PdfBtn");
    CloseBtn = button(QStringLiteral("&Close"), "CloseBtn");
    connect(WholePeriodBtn, &QPushButton::clicked, this, &TfrmTrend::WholePeriodBtnClick);
    connect(PrintBtn, &QPushButton::clicked, this, Guard(this, &TfrmTrend::PrintBtnClick));
    AddPrintShortcut(this, PrintBtn);
    connect(PdfBtn, &QPushButton::clicked, this, Guard(this, &TfrmTrend::PdfBtnClick));
    connect(CloseBtn, &QPushButton::clicked, this, &TfrmTrend::CloseBtnClick);
    QPushButton* saveChart = button(QStringLiteral("Save c&hart..."), "SaveChartBtn");
    connect(saveChart, &QPushButton::clicked, this, [this] {
        Guarded([this] { SaveChartAs(this, *TrendChart, m_document.Constants().ZoneName); });
    });

    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(6, 4, 6, 4);
    row->addWidget(WholePeriodBtn);
    row->addWidget(PrintBtn);
    row->addWidget(PdfBtn);
    row->addWidget(saveChart);
    row->addWidget(exportButton(panel, *StepList->model(), QStringLiteral("Burst log")));
    row->addStretch();
    row->addWidget(CloseBtn);
    return panel;
}

void TfrmTrend::FormShow()
{
    fill(false);
    TrendChart->setFocus();
}

void TfrmTrend::ZoneChanged(const ZoneChange& change)
{
    if (isVisible())
        fill(!change.wholeZone);
}

// Reads the trend from the zone's stored results and finds its steps. A refresh that changes
// nothing leaves the window as it is, with its period and the step picked in the list.
void TfrmTrend::fill(bool keepPeriod)
{
    const Zone& zone = m_document.TheZone();
    const TrendSeries series = BuildTrendSeries(zone);
    std::vector<Step> found = DetectSteps(series, zone.Constants);
    TrendData data = MakeTrendData(series, found);
    std::vector<TStepListModel::Row> rows;
    for (const Step& step : found) {
        const ZoneRec& record =
            *zone.Records[std::size_t(series.Points[std::size_t(step.Index)].Record)];
        rows.push_back({record.MeasureDate, step.Before, step.After, step.Change, step.Bursts});
    }
    showSummary(series, int(found.size()));

    const QString title = zone.Constants.ZoneName;
    const TrendData& shown = TrendChart->Data();
    const bool unchanged = keepPeriod && TrendChart->chart()->title() == title &&
                           rows == stepModel->Rows() && data.X == shown.X &&
                           data.Measured == shown.Measured && data.Expected == shown.Expected &&
                           data.Excess == shown.Excess;
    if (unchanged)
        return;
    steps = std::move(found);
    TrendChart->chart()->setTitle(title);
    TrendChart->Plot().SetDateFormat(MeasureDateDisplayFormat(TDateFm::DateSeparator()));
    TrendChart->SetData(std::move(data), keepPeriod);
    stepModel->SetRows(std::move(rows));
}

void TfrmTrend::showSummary(const TrendSeries& series, int stepCount)
{
    QString text;
    if (series.Points.empty()) {
        text = QStringLiteral("No dated records to show.");
    } else {
        const QString separator = TDateFm::DateSeparator();
        const auto dateText = [&separator](const QDate& date) {
            return date.toString(MeasureDateDisplayFormat(separator));
        };
        text = QStringLiteral("%1 dated records from %2 to %3; %4 found.")
                   .arg(series.Points.size())
                   .arg(dateText(series.Points.front().Date), dateText(series.Points.back().Date),
                        stepCount == 1 ? QStringLiteral("1 step")
                                       : QStringLiteral("%1 steps").arg(stepCount));
    }
    QStringList left;
    if (series.Undated > 0)
        left << QStringLiteral("%1 without a date").arg(series.Undated);
    if (series.BadDates > 0)
        left << QStringLiteral("%1 with a date that does not read").arg(series.BadDates);
    if (series.NoRealExcess > 0)
        left << QStringLiteral("%1 whose excess has no real value").arg(series.NoRealExcess);
    if (!left.isEmpty())
        text += QStringLiteral(" Left out: ") + left.join(QStringLiteral(", ")) + u'.';
    SummaryLabel->setText(text);
}

void TfrmTrend::WholePeriodBtnClick()
{
    TrendChart->ShowWholePeriod();
}

void TfrmTrend::StepListPick(int row)
{
    const auto& markers = TrendChart->Data().Markers;
    if (row >= 0 && std::size_t(row) < markers.size())
        TrendChart->CentreOn(markers[std::size_t(row)].X);
}

void TfrmTrend::PrintBtnClick()
{
    PrintThroughDialog(this, m_document.Constants().ZoneName, QPageLayout::Landscape,
                       [this](QPrinter& printer) { PrintPages(printer); });
}

void TfrmTrend::PdfBtnClick()
{
    SaveAsPdf(this, m_document.Constants().ZoneName, QPageLayout::Landscape,
              [this](QPrinter& printer) { PrintPages(printer); });
}

void TfrmTrend::CloseBtnClick()
{
    close();
}

// The chart of the period shown fills the top of the first page; the steps in that period are
// listed below it, and on further pages when they do not fit.
void TfrmTrend::PrintPages(QPrinter& printer) const
{
    QPainter painter;
    if (!painter.begin(&printer))
        return; // the printer's state reports the failure
    const QRectF page(0, 0, printer.width(), printer.height());
    const QString format = TrendChart->Plot().DateAxis()->format();
    const QString title =
        QStringLiteral("%1 - night flow trend, %2 to %3")
            .arg(m_document.Constants().ZoneName, DateText(TrendChart->VisibleFrom(), format),
                 DateText(TrendChart->VisibleTo(), format));
    const QRectF chartArea(page.topLeft(), QSizeF(page.width(), page.height() * PrintedChartShare));
    TrendChart->Render(painter, chartArea, title);

    QList<int> rows;
    const auto& markers = TrendChart->Data().Markers;
    for (int i = 0; i < int(markers.size()); ++i) {
        if (markers[std::size_t(i)].X >= TrendChart->VisibleFrom() &&
            markers[std::size_t(i)].X <= TrendChart->VisibleTo())
            rows << i;
    }
    QRectF area = page.adjusted(0, chartArea.height() + page.height() * 0.03, 0, 0);
    for (int first = 0; first < rows.size();) {
        const int shown = stepsShownOnPage(painter, area, rows, first);
        first += shown;
        if (first < rows.size()) {
            if (shown == 0 && area == page)
                break; // not even one line fits a page
            printer.newPage();
            area = page;
        }
    }
}

// Writes the heading and as many of the rows from `first` on as fit in `area`; returns how many.
int TfrmTrend::stepsShownOnPage(QPainter& painter, const QRectF& area, const QList<int>& rows,
                                int first) const
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(9);
    painter.setFont(font);
    const qreal lineHeight = painter.fontMetrics().height() * 1.3;
    const qreal columnWidth = painter.fontMetrics().horizontalAdvance(u'0') * 18.0;
    const auto writeLine = [&](qreal y, const auto& textOf) {
        for (int column = 0; column < TStepListModel::ColumnCount; ++column) {
            const QRectF cell(area.left() + column * columnWidth, y, columnWidth * 0.9, lineHeight);
            const auto alignment = column == 0 ? Qt::AlignLeft : Qt::AlignRight;
            painter.drawText(cell, int(alignment | Qt::AlignVCenter), textOf(column));
        }
    };
    font.setBold(true);
    painter.setFont(font);
    writeLine(area.top(),
              [](int column) { return TStepListModel::Heading(column).replace(u'\n', u' '); });
    font.setBold(false);
    painter.setFont(font);
    int count = 0;
    for (qreal y = area.top() + lineHeight;
         first + count < rows.size() && y + lineHeight <= area.bottom(); y += lineHeight, ++count) {
        const TStepListModel::Row& row = stepModel->Rows()[std::size_t(rows[first + count])];
        writeLine(y, [&row](int column) { return TStepListModel::CellText(row, column); });
    }
    return count;
}
