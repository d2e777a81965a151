/*
 * Builds the night flow trend window, with the chart on the left of a splitter, the burst log
 * table on the right, a summary line above and a button row below. fill reads the trend series
 * from the document and runs step detection with the spin box's minimum bursts. It turns the steps
 * into chart data and each log entry into a model row with dates, volume and the chart x range it
 * covers. Picking a row shades that range and moves the view to it. Printing renders the visible
 * period on the first page and lists the log rows that overlap it below, continuing on further
 * pages.
 */
#include "ui/fmTrend.h"

#include "analysis/uBurstLog.h"
#include "analysis/uBurstVolume.h"
#include "analysis/uMeasureDate.h"
#include "analysis/uStepDetection.h"
#include "model/uZoneDocument.h"
#include "ui/fmDate.h"
#include "ui/uBurstLogModel.h"
#include "ui/uChartExport.h"
#include "ui/uExport.h"
#include "ui/uGuard.h"
#include "ui/uPrint.h"
#include "ui/uTrendChart.h"

#include <QDateTimeAxis>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <tuple>

namespace {

// This is the starting client size in pixels; the splitter gives the log LogWidth of it and the
// chart the rest.
constexpr int ClientWidth = 1060;
constexpr int ClientHeight = 560;
constexpr int LogWidth = 430;    // at first; widened to fit its columns (fitLog)
constexpr int LogPaneMargin = 4; // between the splitter's handle and the log
// Chart x values are in milliseconds, so one day is 86,400,000 of them.
constexpr double MSecsPerDay = 24.0 * 60 * 60 * 1000;
// A burst picked in the log is shown in a period at least this much longer than it.
constexpr double PickedPeriodShare = 1.4;
// While the whole period is in view, a pick zooms in to at most this span before the share rule
// may widen it.
constexpr double PickedPeriod = 90 * MSecsPerDay; // from the whole period, at least
// The chart takes 62% of the page height, and the log's table starts a further 3% below it.
constexpr double PrintedChartShare = 0.62;        // of the first page's height

// The chart's x of a point of the series, as MakeTrendData places it.
double xOfPoint(const TrendSeries& series, int point)
{
    // The origin is midnight of the first point's date, and each point lies a whole number of days
    // after it. For example, a point three days after the first sits at origin + 3 × 86,400,000.
    // The series must not be empty.
    const QDate first = series.Points.front().Date;
    const double origin = double(QDateTime(first, QTime(0, 0)).toMSecsSinceEpoch());
    return origin + double(first.daysTo(series.Points[std::size_t(point)].Date)) * MSecsPerDay;
}

// The period a log entry covers on the chart: a burst from its start to its repair (through the
// last night while it runs), a growth or a drop to its end, a repair its own night.
std::pair<double, double> periodOf(const TrendSeries& series, const BurstEntry& entry)
{
    const int last = int(series.Points.size()) - 1;
    // An entry with no start point, such as a lone repair, begins at its repair point.
    const int first = entry.StartPoint >= 0 ? entry.StartPoint : entry.RepairPoint;
    int end = first;
    // A Burst or Rising entry ends at its repair, or at the last point while it has none. A Drop
    // ends at its GrowthEnd, and any other kind spans its single night.
    if (entry.Kind == BurstKind::Burst || entry.Kind == BurstKind::Rising)
        end = entry.RepairPoint >= 0 ? entry.RepairPoint : last;
    else if (entry.Kind == BurstKind::Drop)
        end = entry.GrowthEnd;
    // One day is added to the end so that the end night is covered whole. For example, an entry on
    // point 5 alone runs from that night's midnight to the next midnight.
    return {xOfPoint(series, first), xOfPoint(series, end) + MSecsPerDay};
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

    LogSplitter = new QSplitter(this);
    LogSplitter->setObjectName(QStringLiteral("LogSplitter"));
    LogSplitter->addWidget(TrendChart);
    LogSplitter->addWidget(buildLogPane());
    // Extra width from resizing goes to the chart, and the log keeps its size.
    LogSplitter->setStretchFactor(0, 1);
    LogSplitter->setSizes({ClientWidth - LogWidth, LogWidth});

    SummaryLabel = new QLabel(this);
    SummaryLabel->setObjectName(QStringLiteral("SummaryLabel"));
    SummaryLabel->setContentsMargins(6, 4, 6, 0);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(SummaryLabel);
    layout->addWidget(LogSplitter, 1);
    // This must come after buildLogPane, because the export button reads BurstLog's model.
    layout->addWidget(buildButtonPanel());
    resize(ClientWidth, ClientHeight);
    // ZoneChanged refills only while the window is visible; a hidden window is refilled by
    // FormShow.
    connect(&document, &TZoneDocument::Changed, this, &TfrmTrend::ZoneChanged);
}

void TfrmTrend::EscapeStep()
{
    // Escape goes through the Close button's click, so it takes the same path as pressing the
    // button.
    CloseBtn->click();
}

TfrmTrend::~TfrmTrend() = default;

QWidget* TfrmTrend::buildLogPane()
{
    auto* pane = new QWidget(this);
    pane->setObjectName(QStringLiteral("LogPane"));

    MinBurstsEdit = new QDoubleSpinBox(pane);
    MinBurstsEdit->setObjectName(QStringLiteral("MinBurstsEdit"));
    MinBurstsEdit->setAccessibleName(QStringLiteral("Smallest change shown, in bursts"));
    MinBurstsEdit->setToolTip(QStringLiteral("A change smaller than this many equivalent service "
                                             "pipe bursts is not shown"));
    MinBurstsEdit->setDecimals(1);
    MinBurstsEdit->setRange(0, 99);
    MinBurstsEdit->setSingleStep(0.1);
    MinBurstsEdit->setValue(DefaultMinimumBursts);
    // valueChanged fires only when editing finishes, not on each keystroke, so fill does not rerun
    // for every digit typed.
    MinBurstsEdit->setKeyboardTracking(false);
    connect(MinBurstsEdit, &QDoubleSpinBox::valueChanged, this, &TfrmTrend::MinBurstsChange);
    auto* minLabel = new QLabel(QStringLiteral("&Min bursts:"), pane);
    minLabel->setBuddy(MinBurstsEdit);

    // The model belongs to the window rather than the pane.
    logModel = new TBurstLogModel(this);
    BurstLog = new QTableView(pane);
    BurstLog->setObjectName(QStringLiteral("BurstLog"));
    BurstLog->setAccessibleName(QStringLiteral("Burst log"));
    BurstLog->setAccessibleDescription(
        QStringLiteral("Each burst with its repair; picking one shades it on the chart"));
    BurstLog->setModel(logModel);
    AddCopyAction(BurstLog);
    BurstLog->setSelectionBehavior(QAbstractItemView::SelectRows);
    BurstLog->setSelectionMode(QAbstractItemView::SingleSelection);
    BurstLog->setEditTriggers(QAbstractItemView::NoEditTriggers);
    BurstLog->setTabKeyNavigation(false);
    BurstLog->verticalHeader()->hide();
    BurstLog->verticalHeader()->setDefaultSectionSize(BurstLog->fontMetrics().height() + 6);
    // The last column takes the width left: stretching the last section instead leaves the
    // columns a pixel wider than the view, and a scroll bar for it.
    BurstLog->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    BurstLog->horizontalHeader()->setSectionResizeMode(TBurstLogModel::KindColumn,
                                                       QHeaderView::Stretch);
    // currentRowChanged covers keyboard moves. An invalid current index, which appears when the
    // selection is cleared, is ignored.
    connect(BurstLog->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid())
                    BurstLogPick(current.row());
            });
    // Clicking the row that is already current does not change the current row, so this is what
    // re-centres on it after the user has panned away.
    connect(BurstLog, &QTableView::clicked, this,
            [this](const QModelIndex& index) { BurstLogPick(index.row()); });
    auto* logLabel = new QLabel(QStringLiteral("Burst &log:"), pane);
    logLabel->setBuddy(BurstLog);

    auto* top = new QHBoxLayout;
    top->addWidget(logLabel);
    top->addStretch();
    top->addWidget(minLabel);
    top->addWidget(MinBurstsEdit);
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(LogPaneMargin, 0, 0, 0);
    layout->addLayout(top);
    layout->addWidget(BurstLog, 1);
    return pane;
}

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
    row->addWidget(exportButton(panel, *BurstLog->model(), QStringLiteral("Burst log")));
    row->addStretch();
    row->addWidget(CloseBtn);
    return panel;
}

void TfrmTrend::FormShow()
{
    // With keepPeriod false, the unchanged shortcut in fill never applies, so every showing
    // reloads the chart and log.
    fill(false);
    TrendChart->setFocus();
}

void TfrmTrend::ZoneChanged(const ZoneChange& change)
{
    // An edit within the same zone keeps the period shown; a whole new zone passes false.
    if (isVisible())
        fill(!change.wholeZone);
}

// Reads the trend from the zone's stored results and finds its steps. A refresh that changes
// nothing leaves the window as it is, with its period and the step picked in the list.
void TfrmTrend::fill(bool keepPeriod)
{
    const Zone& zone = m_document.TheZone();
    const TrendSeries series = BuildTrendSeries(zone);
    DetectionOptions options;
    // The spin box's value is the detection threshold, so changing it changes which steps and log
    // entries exist.
    options.MinimumBursts = MinBurstsEdit->value();
    TrendAnalysis analysis = AnalyseTrend(series, zone.Constants, options);
    TrendData data = MakeTrendData(series, analysis.Steps);
    // A negative point gives empty text, as for an entry with no start or a burst not yet
    // repaired. Otherwise the point leads through its record index to the record's stored
    // MeasureDate text.
    const auto dateOf = [&](int point) {
        return point < 0 ? QString()
                         : zone.Records[std::size_t(series.Points[std::size_t(point)].Record)]
                               ->MeasureDate;
    };
    const LeakageSeries leakage =
        BuildLeakageSeries(zone, m_document.PressureDays(), m_document.Settings());
    std::vector<TBurstLogModel::Row> rows;
    for (const BurstEntry& entry : analysis.Log) {
        TBurstLogModel::Row row;
        row.Start = dateOf(entry.StartPoint);
        const bool growth = entry.Kind == BurstKind::Rising || entry.Kind == BurstKind::Drop;
        // Rising and Drop entries show GrowthEnd as their end, while other kinds show their repair
        // point. A Rising entry's chart range still runs to its repair (see periodOf).
        row.End = dateOf(growth ? entry.GrowthEnd : entry.RepairPoint);
        row.Size = entry.Size;
        row.Bursts = entry.Bursts;
        row.Nights = entry.Nights;
        row.Volume = BurstEntryVolume(entry, series, leakage);
        row.Kind = entry.Kind;
        // Only a Burst entry can be flagged as running.
        row.Running = entry.Kind == BurstKind::Burst && entry.Running();
        std::tie(row.FromX, row.ToX) = periodOf(series, entry);
        rows.push_back(row);
    }
    // The summary line is updated even when the shortcut below leaves the chart and log as they
    // are.
    showSummary(series, int(analysis.Steps.size()));

    const QString title = zone.Constants.ZoneName;
    const TrendData& shown = TrendChart->Data();
    // The refresh is skipped only when keepPeriod is set and the title, rows and every chart
    // series match what is shown. Markers are compared by count only.
    const bool unchanged =
        keepPeriod && TrendChart->chart()->title() == title && rows == logModel->Rows() &&
        data.X == shown.X && data.Measured == shown.Measured && data.Expected == shown.Expected &&
        data.Excess == shown.Excess && data.Markers.size() == shown.Markers.size();
    if (unchanged)
        return;
    // Steps are replaced only after the shortcut, so Steps() stays matched to what the chart
    // draws.
    steps = std::move(analysis.Steps);
    TrendChart->chart()->setTitle(title);
    TrendChart->Plot().SetDateFormat(MeasureDateDisplayFormat(TDateFm::DateSeparator()));
    TrendChart->SetData(std::move(data), keepPeriod);
    // The highlight is cleared because the rows may have changed, and the old pick's range may no
    // longer match any row.
    TrendChart->SetHighlight(0, 0);
    logModel->SetRows(std::move(rows));
    // This runs after SetRows so the column size hints reflect the new rows.
    fitLog();
}

// Widens the log to show its columns whole, without scrolling sideways, as far as the chart keeps
// half of the width; a log wide enough already (the user's choice) is left alone.
void TfrmTrend::fitLog()
{
    const QHeaderView* header = BurstLog->horizontalHeader();
    // Public in the item view, where the table view hides it.
    const QAbstractItemView* view = BurstLog;
    // The width needed is the frame on both sides, the pane's left margin and a vertical scroll
    // bar, plus each column at the larger of its header hint and content hint.
    int needed = 2 * BurstLog->frameWidth() + LogPaneMargin +
                 BurstLog->verticalScrollBar()->sizeHint().width();
    for (int column = 0; column < header->count(); ++column)
        needed += std::max(header->sectionSizeHint(column), view->sizeHintForColumn(column));
    const QList<int> sizes = LogSplitter->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    // A splitter with no width yet, as before layout, gives no sizes to divide.
    if (total <= 0 || sizes.value(1) >= needed)
        return;
    // For example, with a total of 1060 the log gets min(needed, 530): 450 if it needs 450, but
    // 530 if it needs 600.
    const int log = std::min(needed, total / 2);
    LogSplitter->setSizes({total - log, log});
}

void TfrmTrend::MinBurstsChange()
{
    // Changes to the threshold keep the period the user is looking at.
    if (isVisible())
        fill(true);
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
        // The first arg fills %1 with the count, and the second fills %2 to %4 with the two dates
        // and the step phrase.
        text = QStringLiteral("%1 dated records from %2 to %3; %4 found.")
                   .arg(series.Points.size())
                   .arg(dateText(series.Points.front().Date), dateText(series.Points.back().Date),
                        stepCount == 1 ? QStringLiteral("1 step")
                                       : QStringLiteral("%1 steps").arg(stepCount));
    }
    QStringList left;
    // Records that never reached the series are counted here by reason and named after the main
    // sentence.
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

void TfrmTrend::BurstLogPick(int row)
{
    const auto& rows = logModel->Rows();
    // Rows outside the model, such as a stale index after a refill, are ignored.
    if (row < 0 || std::size_t(row) >= rows.size())
        return;
    const TBurstLogModel::Row& picked = rows[std::size_t(row)];
    TrendChart->SetHighlight(picked.FromX, picked.ToX);
    const double shown = TrendChart->VisibleTo() - TrendChart->VisibleFrom();
    // For example, with the whole 400-day period in view and a 10-day burst, the length is
    // max(min(90, 400), 14) = 90 days. With a 30-day view and a 40-day burst, it is max(30, 56) =
    // 56 days.
    const double length =
        std::max(TrendChart->ShowsWholePeriod() ? std::min(PickedPeriod, shown) : shown,
                 (picked.ToX - picked.FromX) * PickedPeriodShare);
    // Centred on the burst, but within the data where it fits, rather than past its ends.
    double from = (picked.FromX + picked.ToX) / 2 - length / 2;
    // The start is clamped to no later than WholeTo − length, then to no earlier than WholeFrom.
    // If the length exceeds the whole data span, WholeFrom wins and the view starts at the data's
    // start.
    from = std::max(std::min(from, TrendChart->WholeTo() - length), TrendChart->WholeFrom());
    TrendChart->ShowPeriod(from, from + length);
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

// The chart of the period shown fills the top of the first page; the burst log's entries in that
// period are listed below it, and on further pages when they do not fit.
void TfrmTrend::PrintPages(QPrinter& printer) const
{
    QPainter painter;
    if (!painter.begin(&printer))
        return; // the printer's state reports the failure
    const QRectF page(0, 0, printer.width(), printer.height());
    const QString format = TrendChart->Plot().DateAxis()->format();
    // The date range is added to the title only when the chart reports a valid first date.
    const auto [firstDate, lastDate] = TrendChart->ShownDates();
    QString title = QStringLiteral("%1 - night flow trend").arg(m_document.Constants().ZoneName);
    if (firstDate.isValid())
        title +=
            QStringLiteral(", %1 to %2").arg(firstDate.toString(format), lastDate.toString(format));
    const QRectF chartArea(page.topLeft(), QSizeF(page.width(), page.height() * PrintedChartShare));
    TrendChart->Render(painter, chartArea, title);

    QList<int> rows;
    const auto& entries = logModel->Rows();
    for (int i = 0; i < int(entries.size()); ++i) {
        const TBurstLogModel::Row& row = entries[std::size_t(i)];
        // A row is printed when its x range overlaps the visible one, with both ends inclusive.
        // The list holds indices into the model's rows.
        if (row.ToX >= TrendChart->VisibleFrom() && row.FromX <= TrendChart->VisibleTo())
            rows << i;
    }
    QRectF area = page.adjusted(0, chartArea.height() + page.height() * 0.03, 0, 0);
    // The first page prints under the chart; later pages use the whole page.
    for (int first = 0; first < rows.size();) {
        const int shown = rowsShownOnPage(painter, area, rows, first);
        first += shown;
        // A new page is started only when rows remain, so no blank page is left at the end.
        if (first < rows.size()) {
            // If not even one row fits on a whole fresh page, the loop stops instead of adding
            // pages forever. A short area below the chart only moves the rows on to a full page.
            if (shown == 0 && area == page)
                break; // not even one line fits a page
            printer.newPage();
            area = page;
        }
    }
}

// Writes the heading and as many of the rows from `first` on as fit in `area`; returns how many.
int TfrmTrend::rowsShownOnPage(QPainter& painter, const QRectF& area, const QList<int>& rows,
                               int first) const
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(9);
    painter.setFont(font);
    // A line is 1.3 times the font's height, and a column is 14 zero-widths wide. Each cell uses
    // 90% of its column, which leaves a gap between columns.
    const qreal lineHeight = painter.fontMetrics().height() * 1.3;
    const qreal columnWidth = painter.fontMetrics().horizontalAdvance(u'0') * 14.0;
    const auto writeLine = [&](qreal y, const auto& textOf) {
        for (int column = 0; column < TBurstLogModel::ColumnCount; ++column) {
            const QRectF cell(area.left() + column * columnWidth, y, columnWidth * 0.9, lineHeight);
            // Date and kind columns are left-aligned, and numeric columns are right-aligned.
            const bool left = column == TBurstLogModel::StartColumn ||
                              column == TBurstLogModel::EndColumn ||
                              column == TBurstLogModel::KindColumn;
            painter.drawText(cell, int((left ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter),
                             textOf(column));
        }
    };
    font.setBold(true);
    painter.setFont(font);
    // The bold heading is written even if no row fits after it. Line breaks in the headings become
    // spaces so each heading stays on one line.
    writeLine(area.top(),
              [](int column) { return TBurstLogModel::Heading(column).replace(u'\n', u' '); });
    font.setBold(false);
    painter.setFont(font);
    int count = 0;
    // A row is written only if its whole line fits above the area's bottom. The returned count
    // does not include the heading.
    for (qreal y = area.top() + lineHeight;
         first + count < rows.size() && y + lineHeight <= area.bottom(); y += lineHeight, ++count) {
        const TBurstLogModel::Row& row = logModel->Rows()[std::size_t(rows[first + count])];
        writeLine(y, [&row](int column) { return TBurstLogModel::CellText(row, column); });
    }
    return count;
}
