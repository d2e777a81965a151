/*
 * Builds the sensitivity window: a grid of input ranges beside result labels and two charts, with
 * a strip of progress and buttons below. FormShow sets the caption and fills the ranges from what
 * the document keeps for the current record, or else from the defaults. A run starts in
 * StartBtnClick. It reads the grid through GridVariableTable, and the engine reports back through
 * StatsRunHost into the window's Show and AddCurvePoint methods. Curve points wait in
 * pendingPoints until ShowMean flushes them into the series. keepRanges runs before each run and
 * on close, and emits RangesKept only when the grid differs from the kept or default ranges.
 */
#include "ui/fmStats.h"

#include "analysis/uSensitivity.h"
#include "model/uZoneDocument.h"
#include "ui/uChartExport.h"
#include "ui/uExport.h"
#include "ui/uGuard.h"
#include "ui/uPrint.h"
#include "ui/uPrompts.h"
#include "ui/uRangeGrid.h"
#include "ui/uRankingChart.h"
#include "ui/uStatsChart.h"

#include <QChart>
#include <QChartView>
#include <QCloseEvent>
#include <QGraphicsScene>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QPainter>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

namespace {

// Row 0 holds the column headings, so the grid has one row more than there are sensitivity rows.
constexpr int GridRows = SensitivityRowCount + 1;
// Column 0 holds the row labels; the other columns hold the range texts, addressed through
// ColumnMin, ColumnBest and ColumnMax.
constexpr int GridColumns = 4;
constexpr int ResultPanelHeight = 74;
// Value labels start as fifteen spaces rather than empty, and clearResults empties them again.
const QString BlankValue = QString(15, u' ');

// The engine reads the ranges from the texts of the grid's cells.
class GridVariableTable final : public VariableTable
{
public:
    explicit GridVariableTable(const QTableWidget& grid) : m_grid(grid) {}

    // A cell without an item reads as an empty text, which CellValue then converts like any other
    // text.
    double Cell(int row, int column) const override
    {
        const QTableWidgetItem* item = m_grid.item(row, column);
        return CellValue(item ? item->text() : QString());
    }

private:
    const QTableWidget& m_grid;
};

// Passes each engine callback straight to the window method of the same purpose. It holds a
// reference to the window, so it lives only as a local for the length of one run.
class StatsRunHost final : public SensitivityHost
{
public:
    explicit StatsRunHost(TfrmStats& window) : m_window(window) {}

    void Progress(int percent) override { m_window.ShowProgress(percent); }
    void CurvePoint(double x, double y) override { m_window.AddCurvePoint(x, y); }
    void MeanText(const QString& text) override { m_window.ShowMean(text); }
    void StdDevText(const QString& text) override { m_window.ShowStdDev(text); }
    void PercentileTexts(const QString& p10, const QString& p50, const QString& p90) override
    {
        m_window.ShowPercentiles(p10, p50, p90);
    }
    void LimitTexts(const QString& p2_5, const QString& p97_5) override
    {
        m_window.ShowLimits(p2_5, p97_5);
    }

private:
    TfrmStats& m_window;
};

// Every button is 24 px high, and the caller picks the width.
QPushButton* makeButton(const QString& name, const QString& text, int width, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setFixedSize(width, 24);
    button->setFont(segoe(12));
    return button;
}

} // namespace

// The order of steps matters here. The buttons exist only once createButtonPanel has run, and
// FormCreate needs both the grid and the splitter.
TfrmStats::TfrmStats(const TZoneDocument& document, QWidget* parent)
    : TWindowBase(parent, Qt::Window, FirstPlace::AsTheSystemPlacesIt), m_document(document)
{
    setObjectName(QStringLiteral("frmStats"));
    setWindowTitle(QStringLiteral("Sensitivity Analysis"));
    resize(960, 473);

    StatDataGrid = new TRangeGrid(GridRows, GridColumns, this);
    StatDataGrid->setObjectName(QStringLiteral("StatDataGrid"));
    StatDataGrid->setAccessibleName(QStringLiteral("Input ranges"));
    StatDataGrid->setFont(segoe(11));
    AddCopyAction(StatDataGrid);

    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setHandleWidth(7);
    Splitter1->setChildrenCollapsible(false);
    Splitter1->addWidget(StatDataGrid);
    Splitter1->addWidget(createRightSide());
    Splitter1->setStretchFactor(1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Splitter1, 1);
    layout->addWidget(createButtonPanel());

    connect(StartBtn, &QPushButton::clicked, this, Guard(this, &TfrmStats::StartBtnClick));
    connect(PrintBtn, &QPushButton::clicked, this, Guard(this, &TfrmStats::PrintBtnClick));
    AddPrintShortcut(this, PrintBtn);
    connect(CloseBtn, &QPushButton::clicked, this, &TfrmStats::CloseBtnClick);

    // Fills every grid cell with an item and fits the label column; later code indexes those items
    // without checking for null.
    FormCreate();
    // The generator is seeded from the clock once per process; take the seed at start-up.
    ProcessRandom();
    // A hidden window is not refilled here; ShowStep refills it when it next appears.
    connect(&document, &TZoneDocument::Changed, this, [this] {
        if (isVisible())
            FormShow();
    });
}

QWidget* TfrmStats::createRightSide()
{
    auto* side = new QWidget(this);
    auto* column = new QVBoxLayout(side);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    QWidget* panel4 = createResultPanel(side);

    auto* strip = new QHBoxLayout;
    strip->setContentsMargins(22, 0, 0, 0);
    strip->addWidget(panel4, 1);
    column->addLayout(strip);

    auto* chart = new QChart;
    // The series and both axes take the chart as parent, and the view then holds the chart.
    Series1 = new QLineSeries(chart);
    Series1->setObjectName(QStringLiteral("Series1"));
    auto* left = new QValueAxis(chart);
    bottomAxis = new QValueAxis(chart);
    configureChart(chart, Series1, left, bottomAxis);
    Chart1 = new QChartView(chart, side);
    Chart1->setObjectName(QStringLiteral("Chart1"));
    Chart1->setRenderHint(QPainter::Antialiasing);
    // The window's buttons keep their places: the chart saves from its own menu.
    auto* saveChart = new QAction(QStringLiteral("Save chart..."), Chart1);
    saveChart->setObjectName(QStringLiteral("SaveChartAction"));
    // Guarded wraps the save, as Guard wraps the button slots.
    connect(saveChart, &QAction::triggered, this, [this] {
        Guarded([this] {
            SaveChartAs(this, *Chart1,
                        QStringLiteral("Sensitivity %1").arg(m_document.Constants().ZoneName));
        });
    });
    Chart1->addAction(saveChart);
    Chart1->setContextMenuPolicy(Qt::ActionsContextMenu);
    RankingChart = new TRankingChart(side);
    auto* charts = new QTabWidget(side);
    charts->setObjectName(QStringLiteral("ChartTabs"));
    charts->setDocumentMode(true);
    charts->addTab(Chart1, QStringLiteral("&Distribution"));
    charts->addTab(RankingChart, QStringLiteral("Ranking of &inputs"));
    column->addWidget(charts, 1);
    return side;
}

// The run's figures: mean and standard deviation, and under them P10, P50 and P90.
QWidget* TfrmStats::createResultPanel(QWidget* parent)
{
    auto* panel4 = new QWidget(parent);
    panel4->setObjectName(QStringLiteral("Panel4"));
    panel4->setFixedHeight(ResultPanelHeight);
    panel4->setFont(segoe(13));
    // The labels take absolute positions inside the fixed-height panel, with no layout, and each
    // is 20 px high.
    auto addLabel = [panel4](const QString& name, const QString& text, int x, int y, int width) {
        auto* label = new QLabel(text, panel4);
        label->setObjectName(name);
        label->setGeometry(x, y, width, 20);
        return label;
    };
    auto addValue = [&addLabel](const QString& name, const QString& accessible, int x, int y,
                                int width) {
        QLabel* label = addLabel(name, BlankValue, x, y, width);
        label->setAccessibleName(accessible);
        return label;
    };
    addLabel(QStringLiteral("Label1"), QStringLiteral("Mean :"), 5, 6, 50);
    MeanLabel = addValue(QStringLiteral("MeanLabel"), QStringLiteral("Mean"), 55, 6, 75);
    StdDevCaption = addLabel(QStringLiteral("Label2"), QStringLiteral("Std Dev :"), 130, 6, 70);
    StdDevLabel =
        addValue(QStringLiteral("StdDevLabel"), QStringLiteral("Standard deviation"), 200, 6, 100);
    const QString percentile =
        QStringLiteral("The burst count that %1 % of the valid trials exceed");
    // `perMille` in tenths of a percent: 25 is P2.5.
    const auto addPercentile = [&](int perMille, int x, int y, int captionWidth) {
        // Worked examples: perMille 25 gives name "P2.5", object name "P2_5" and value label
        // "P2_5Label". For perMille 100, 500 and 900, perMille % 100 is 0, so the captions are
        // "Label3", "Label4" and "Label5" (3 + 100/400, 3 + 500/400 and 3 + 900/400 in integer
        // division). For 975 the caption is "P97_5Caption".
        const QString name = QStringLiteral("P%1").arg(perMille / 10.0); // "P2.5"
        QString objectName = name;
        objectName.replace(u'.', u'_');
        const QString captionName = perMille % 100 == 0
                                        ? QStringLiteral("Label%1").arg(3 + perMille / 400)
                                        : objectName + QStringLiteral("Caption");
        QLabel* caption = addLabel(captionName, name + QStringLiteral(" :"), x, y, captionWidth);
        QLabel* value =
            addValue(objectName + QStringLiteral("Label"), name, x + captionWidth, y, 75);
        for (QLabel* label : {caption, value})
            label->setToolTip(percentile.arg(100 - perMille / 10.0));
        return value;
    };
    P10Label = addPercentile(100, 5, 28, 50);
    P50Label = addPercentile(500, 130, 28, 70);
    P90Label = addPercentile(900, 280, 28, 45);
    // The 95 % limits, under P10 and P90.
    P2_5Label = addPercentile(25, 5, 50, 58);
    P97_5Label = addPercentile(975, 280, 50, 55);
    return panel4;
}

QWidget* TfrmStats::createButtonPanel()
{
    auto* panel1 = new QWidget(this);
    panel1->setObjectName(QStringLiteral("Panel1"));
    panel1->setFixedHeight(36);
    ProgressBar1 = new QProgressBar(panel1);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setFixedSize(137, 20);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    const QString progressTip = QStringLiteral("How far the run of 50,000 trials has gone");
    ProgressBar1->setToolTip(progressTip);
    ProgressBar1->setAccessibleName(QStringLiteral("Run progress"));
    auto* progressLabel = new QLabel(QStringLiteral("Trials run:"), panel1);
    progressLabel->setObjectName(QStringLiteral("ProgressCaption"));
    progressLabel->setToolTip(progressTip);
    progressLabel->setBuddy(ProgressBar1);
    StartBtn = makeButton(QStringLiteral("StartBtn"), QStringLiteral("Start"), 49, panel1);
    PrintBtn = makeButton(QStringLiteral("PrintBtn"), QStringLiteral("Print"), 58, panel1);
    CloseBtn = makeButton(QStringLiteral("CloseBtn"), QStringLiteral("Close"), 58, panel1);

    // At the window's designed width of 960 this puts the bar at x 628 and the buttons at 776,
    // 831 and 895; wider windows keep them at the right.
    auto* row = new QHBoxLayout(panel1);
    // The right margin of 7 makes Close, at x 895 and 58 px wide, end at 953, which is 960 - 7.
    row->setContentsMargins(0, 0, 7, 0);
    row->setSpacing(0);
    row->addStretch(1);
    row->addWidget(progressLabel);
    row->addSpacing(6);
    row->addWidget(ProgressBar1);
    row->addSpacing(11);
    row->addWidget(StartBtn);
    row->addSpacing(6);
    row->addWidget(PrintBtn);
    row->addSpacing(6);
    row->addWidget(CloseBtn);
    return panel1;
}

void TfrmStats::FormCreate()
{
    // Heading and label cells are only enabled, so they can be neither selected nor edited. Only
    // the range cells take the user's typing.
    for (int row = 0; row < GridRows; ++row) {
        for (int column = 0; column < GridColumns; ++column) {
            auto* item = new QTableWidgetItem;
            if (row == 0)
                item->setText(SensitivityColumnHeading(column));
            else if (column == 0)
                item->setText(SensitivityRowLabel(row));
            const Qt::ItemFlags flags =
                row == 0 || column == 0
                    ? Qt::ItemIsEnabled
                    : Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
            item->setFlags(flags);
            StatDataGrid->setItem(row, column, item);
        }
    }
    fitLabelColumn();
}

// The grid's side of the window as wide as the grid, its label column fitted to its labels.
void TfrmStats::fitLabelColumn()
{
    // FitLabelColumn returns the width the grid needs, and the chart side gets the rest less the
    // handle. For example, a 960 px window with a 300 px grid and the 7 px handle leaves 653 px.
    const int gridWidth = StatDataGrid->FitLabelColumn();
    Splitter1->setSizes({gridWidth, width() - gridWidth - Splitter1->handleWidth()});
}

void TfrmStats::FormShow()
{
    const ZoneRec* record = m_document.CurrentZone();
    // "Sensitivity Analysis - Zone: N07 Millbrook, record MNF-07", leaving out what is unknown.
    QStringList names;
    // The zone's name and the record's reference each join the caption only when known. With
    // neither, the plain title stays.
    if (const QString zone = m_document.Constants().ZoneName; !zone.isEmpty())
        names << QStringLiteral("Zone: ") + zone;
    if (record)
        names << QStringLiteral("record ") + record->NightFlowReference;
    QString title = QStringLiteral("Sensitivity Analysis");
    if (!names.isEmpty())
        title += QStringLiteral(" - ") + names.join(QStringLiteral(", "));
    setWindowTitle(title);
    FillRanges();
}

// Writes the 20 % spread around each input of the current record; what the user typed before
// is overwritten. Without a current record the cells are emptied.
void TfrmStats::FillRanges()
{
    const Zone& zone = m_document.TheZone();
    // With no current record the range cells are emptied, while the headings and row labels stay.
    if (!zone.CurrentZone) {
        for (int row = 1; row < GridRows; ++row) {
            for (int column = ColumnMin; column <= ColumnMax; ++column)
                StatDataGrid->item(row, column)->setText(QString());
        }
        return;
    }
    // What the zone's workbook keeps for the record wins over the defaults.
    if (const RecordRanges* kept = m_document.RangesOf(m_document.IndexOfZone(zone.CurrentZone))) {
        for (int row = 1; row < GridRows; ++row) {
            for (int column = ColumnMin; column <= ColumnMax; ++column)
                StatDataGrid->item(row, column)
                    ->setText((*kept)[std::size_t(row - 1)][std::size_t(column - ColumnMin)]);
        }
        return;
    }
    // The defaults come from the record and the zone's constants. Their three texts go into the
    // Min, Best and Max columns.
    const RangeTable ranges = DefaultRangeTexts(*zone.CurrentZone, zone.Constants);
    for (int row = 1; row < GridRows; ++row) {
        const RangeTexts& range = ranges[static_cast<std::size_t>(row - 1)];
        StatDataGrid->item(row, ColumnMin)->setText(range.Min);
        StatDataGrid->item(row, ColumnBest)->setText(range.Best);
        StatDataGrid->item(row, ColumnMax)->setText(range.Max);
    }
    // A range that overflows shows "INF", which no run can read: say at once which value is
    // to blame, once the window is up.
    const QString overflow = DefaultRangeOverflow(*zone.CurrentZone, zone.Constants);
    if (!overflow.isEmpty()) {
        // Queued, the warning runs from the event loop after this call returns, not in the middle
        // of filling the grid.
        QMetaObject::invokeMethod(
            this, [this, overflow] { Prompts::warn(this, overflow); }, Qt::QueuedConnection);
    }
}

// Tells the user when the zone has no record, so callers can simply return on false.
bool TfrmStats::hasCurrentRecord()
{
    if (m_document.CurrentZone())
        return true;
    Prompts::inform(this, QStringLiteral("The zone has no measurement records."));
    return false;
}

// Tells of ranges typed over those kept or the defaults, for the zone's workbook to keep.
void TfrmStats::keepRanges()
{
    const ZoneRec* record = m_document.CurrentZone();
    if (!record)
        return;
    const int index = m_document.IndexOfZone(record);
    // The comparison uses the same shape as the kept ranges, so "before" is built in that shape
    // from the defaults when nothing is kept.
    RecordRanges shown;
    for (int row = 1; row < GridRows; ++row) {
        for (int column = ColumnMin; column <= ColumnMax; ++column)
            shown[std::size_t(row - 1)][std::size_t(column - ColumnMin)] =
                StatDataGrid->item(row, column)->text();
    }
    RecordRanges before;
    if (const RecordRanges* kept = m_document.RangesOf(index)) {
        before = *kept;
    } else {
        const RangeTable defaults = DefaultRangeTexts(*record, m_document.Constants());
        for (std::size_t row = 0; row < defaults.size(); ++row)
            before[row] = {defaults[row].Min, defaults[row].Best, defaults[row].Max};
    }
    // The whole table is compared at once, so an untouched grid emits nothing.
    if (shown != before)
        emit RangesKept(index, shown);
}

void TfrmStats::closeEvent(QCloseEvent* event)
{
    // The ranges are kept before the window closes, whether through the button, Escape or the
    // frame.
    keepRanges();
    TWindowBase::closeEvent(event);
}

void TfrmStats::clearResults()
{
    // Clearing pendingPoints first lets fitBottomAxis see an empty curve. clearResults also undoes
    // what showNoValidTrial changes: the mean label's 75 px width and the hidden caption.
    pendingPoints.clear();
    Series1->clear();
    fitBottomAxis(bottomAxis, pendingPoints); // no curve: the axis of a new window
    ProgressBar1->setValue(0);
    for (QLabel* label :
         {MeanLabel, StdDevLabel, P10Label, P50Label, P90Label, P2_5Label, P97_5Label})
        label->clear();
    RankingChart->Clear();
    MeanLabel->resize(75, MeanLabel->height());
    StdDevCaption->show();
}

// The reason takes the room of the standard deviation, which has no value either.
void TfrmStats::showNoValidTrial(const QString& text)
{
    StdDevCaption->hide();
    MeanLabel->setText(text);
    // The mean label is widened to the panel's right edge; with a 500 px panel and the label at x
    // 55, it becomes 445 px wide.
    MeanLabel->resize(MeanLabel->parentWidget()->width() - MeanLabel->x(), MeanLabel->height());
}

void TfrmStats::StartBtnClick()
{
    if (!hasCurrentRecord())
        return;
    // The grid's ranges are reported before the run, so the ranges the run uses are the ones kept.
    keepRanges();
    clearResults();
    const GridVariableTable table(*StatDataGrid);
    StatsRunHost host(*this);
    // CalcValues runs here in the GUI thread and calls the host's methods as it goes. CurrentZone
    // is non-null because hasCurrentRecord returned true.
    const SensitivityResult result =
        CalcValues(table, m_document.CurrentZone()->ESPB, host, ProcessRandom());
    // With no valid trial there are no figures to show, so the mean's place shows the reason,
    // built from the same grid texts.
    if (result.ValidTrials == 0)
        showNoValidTrial(NoValidTrialText(table));
    RankingChart->ShowRanking(result.Ranking);
}

void TfrmStats::ShowProgress(int percent)
{
    ProgressBar1->setValue(percent);
    // repaint draws at once, because the event loop does not run while CalcValues is working.
    ProgressBar1->repaint();
}

void TfrmStats::AddCurvePoint(double x, double y)
{
    // Points are only buffered here; flushCurve puts them into the chart.
    pendingPoints.append(QPointF(x, y));
}

// The curve goes into the series in one step: a hundred single appends would each re-lay the
// chart out.
void TfrmStats::flushCurve()
{
    // The axis is fitted to the new points before they replace the old curve.
    fitBottomAxis(bottomAxis, pendingPoints);
    Series1->replace(pendingPoints);
    pendingPoints.clear();
}

void TfrmStats::ShowMean(const QString& text)
{
    // The mean's arrival is the cue to flush the curve points gathered so far.
    flushCurve();
    MeanLabel->setText(text);
}

void TfrmStats::ShowStdDev(const QString& text)
{
    StdDevLabel->setText(text);
}

void TfrmStats::ShowPercentiles(const QString& p10, const QString& p50, const QString& p90)
{
    P10Label->setText(p10);
    P50Label->setText(p50);
    P90Label->setText(p90);
}

void TfrmStats::ShowLimits(const QString& p2_5, const QString& p97_5)
{
    P2_5Label->setText(p2_5);
    P97_5Label->setText(p97_5);
}

void TfrmStats::CloseBtnClick()
{
    close();
}

void TfrmStats::EscapeStep()
{
    // Escape goes through the Close button, so it takes the same path as a click.
    CloseBtn->click();
}

void TfrmStats::PrintBtnClick()
{
    // Printing needs a record, and without one the user is told and nothing prints.
    if (!hasCurrentRecord())
        return;
    const QString zoneName = m_document.Constants().ZoneName;
    const QString title = zoneName.isEmpty()
                              ? QStringLiteral("Sensitivity Analysis")
                              : QStringLiteral("Sensitivity Analysis - %1").arg(zoneName);
    // The dialog calls PrintPage with the printer the user chose, in portrait.
    PrintThroughDialog(this, title, QPageLayout::Portrait,
                       [this](QPrinter& printer) { PrintPage(printer); });
}

// One page in printer pixels: W and H are the printable width and height.
