/*
 * Builds the leakage volume window and prints it. At the top are a period chooser, a summary line,
 * the zone settings panel and a warning line. Below them a splitter holds the totals table above
 * the daily volume chart, and a row of print, PDF, export and chart buttons ends the window. fill
 * is the one path that computes results. It rebuilds the leakage series from the document's zone,
 * pressure days and settings, totals it by the chosen period into the table model, checks the
 * yearly totals for range warnings and redraws the chart. FormShow, a period change and a document
 * change while the window is visible all call fill. Printing reuses the same series and model to
 * draw the title, summary, a fresh chart and the paged table.
 */
#include "ui/fmLeakage.h"

#include "analysis/uLeakageTotals.h"
#include "analysis/uMeasureDate.h"
#include "model/uZoneDocument.h"
#include "ui/fmDate.h"
#include "ui/fmHelp.h"
#include "ui/uChartExport.h"
#include "ui/uChartLook.h"
#include "ui/uExport.h"
#include "ui/uGuard.h"
#include "ui/uLeakageChart.h"
#include "ui/uLeakageTableModel.h"
#include "ui/uPrint.h"
#include "ui/uTableExports.h"
#include "ui/uZoneHistory.h"
#include "ui/uZoneSettingsPanel.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QCoreApplication>
#include <QGraphicsScene>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The window's first size; the splitter's first split is derived from the height.
constexpr int ClientWidth = 1000;
constexpr int ClientHeight = 640;
constexpr double PrintedChartShare = 0.42; // of the first page's height
constexpr qreal PrintedChartWidth = 1000;  // laid out at screen scale, then scaled to the page
const QString HelpPage = QStringLiteral("leakage.html");

// Singular for one: 1 gives "1 day", 3 gives "3 days".
QString dayCount(int days)
{
    return days == 1 ? QStringLiteral("1 day") : QStringLiteral("%1 days").arg(days);
}

QString dateText(const QDate& date)
{
    // Dates use the measurement-date display format built from the user's current date separator.
    return date.toString(MeasureDateDisplayFormat(TDateFm::DateSeparator()));
}

} // namespace

// m_series is allocated here so that fill and PrintPages can always dereference it; the document
// is taken from the history and referenced for the window's lifetime.
TfrmLeakage::TfrmLeakage(TZoneHistory& history, QWidget* parent)
    : TWindowBase(parent, Qt::Window, FirstPlace::OnMainWindow),
      m_series(std::make_unique<LeakageSeries>()), m_document(history.Document())
{
    const TZoneDocument& document = m_document;
    setObjectName(QStringLiteral("frmLeakage"));
    setWindowTitle(QStringLiteral("Leakage Volume"));

    PeriodCombo = new QComboBox(this);
    PeriodCombo->setObjectName(QStringLiteral("PeriodCombo"));
    PeriodCombo->addItems({QStringLiteral("Month"), QStringLiteral("Year")});
    // Yearly totals are shown first; fill reads index 0 as Month and index 1 as Year, so the item
    // order matters.
    PeriodCombo->setCurrentIndex(1);
    PeriodCombo->setAccessibleName(QStringLiteral("Totals by"));
    auto* periodLabel = new QLabel(QStringLiteral("&Totals by:"), this);
    periodLabel->setBuddy(PeriodCombo);
    // A period change refills the whole window, not only the table.
    connect(PeriodCombo, &QComboBox::currentIndexChanged, this, &TfrmLeakage::PeriodComboChange);

    SummaryLabel = new QLabel(this);
    SummaryLabel->setObjectName(QStringLiteral("SummaryLabel"));
    SummaryLabel->setWordWrap(true);
    WarningLabel = new QLabel(this);
    WarningLabel->setObjectName(QStringLiteral("WarningLabel"));
    WarningLabel->setWordWrap(true);
    WarningLabel->setContentsMargins(6, 0, 6, 0);

    m_table = new TLeakageTableModel(this);
    TotalsTable = new QTableView(this);
    TotalsTable->setObjectName(QStringLiteral("TotalsTable"));
    TotalsTable->setAccessibleName(QStringLiteral("Leakage totals"));
    TotalsTable->setModel(m_table);
    TotalsTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    TotalsTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TotalsTable->verticalHeader()->hide();
    // Row height is the font height plus a small margin, whatever the style's default row height
    // is.
    TotalsTable->verticalHeader()->setDefaultSectionSize(TotalsTable->fontMetrics().height() + 6);
    TotalsTable->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    TotalsTable->horizontalHeader()->setStretchLastSection(true);
    AddCopyAction(TotalsTable);

    VolumeChart = new QChartView(this);
    VolumeChart->setObjectName(QStringLiteral("VolumeChart"));
    VolumeChart->setAccessibleName(QStringLiteral("Daily leakage chart"));
    VolumeChart->setRenderHint(QPainter::Antialiasing);
    VolumeChart->setMinimumHeight(200);

    SettingsPanel = new TZoneSettingsPanel(history, this);

    auto* top = new QHBoxLayout();
    top->setContentsMargins(6, 4, 6, 0);
    top->addWidget(periodLabel);
    top->addWidget(PeriodCombo);
    top->addSpacing(12);
    top->addWidget(SummaryLabel, 1);

    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(TotalsTable);
    splitter->addWidget(VolumeChart);
    // Extra height from resizing goes to the chart.
    splitter->setStretchFactor(1, 1);
    // Two fifths of the first height go to the table and three fifths to the chart: 256 and 384
    // pixels for a height of 640.
    splitter->setSizes({ClientHeight * 2 / 5, ClientHeight * 3 / 5});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addLayout(top);
    auto* settingsRow = new QHBoxLayout();
    settingsRow->setContentsMargins(6, 0, 6, 0);
    settingsRow->addWidget(SettingsPanel);
    layout->addLayout(settingsRow);
    layout->addWidget(WarningLabel);
    layout->addWidget(splitter, 1);
    layout->addWidget(buildButtonPanel());
    resize(ClientWidth, ClientHeight);
    // Every document change reaches ZoneChanged, which refills only while the window is visible.
    connect(&document, &TZoneDocument::Changed, this, &TfrmLeakage::ZoneChanged);
}

TfrmLeakage::~TfrmLeakage() = default;

QWidget* TfrmLeakage::buildButtonPanel()
{
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    // Creates a button parented to the panel and gives it an object name alongside its caption.
    const auto button = [panel](const QString& caption, const char* name) {
        auto* b = new QPushButton(caption, panel);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    PrintBtn = button(QStringLiteral("&Print"), "PrintBtn");
    PdfBtn = button(QStringLiteral("Save as P&DF..."), "PdfBtn");
    CloseBtn = button(QStringLiteral("&Close"), "CloseBtn");
    QPushButton* exportBtn = button(QStringLiteral("&Export..."), "ExportBtn");
    QPushButton* saveChart = button(QStringLiteral("Save c&hart..."), "SaveChartBtn");
    connect(PrintBtn, &QPushButton::clicked, this, Guard(this, &TfrmLeakage::PrintBtnClick));
    AddPrintShortcut(this, PrintBtn);
    connect(PdfBtn, &QPushButton::clicked, this, Guard(this, &TfrmLeakage::PdfBtnClick));
    connect(exportBtn, &QPushButton::clicked, this, [this] {
        Guarded([this] {
            // The export takes the totals as the table model holds them, with the zone's currency,
            // so it matches the period shown.
            ExportTableAs(this, printTitle(),
                          LeakageTable(m_table->Totals(), m_document.Settings().currency));
        });
    });
    connect(saveChart, &QPushButton::clicked, this,
            [this] { Guarded([this] { SaveChartAs(this, *VolumeChart, printTitle()); }); });
    connect(CloseBtn, &QPushButton::clicked, this, &TfrmLeakage::CloseBtnClick);

    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(6, 4, 6, 4);
    row->addWidget(PrintBtn);
    row->addWidget(PdfBtn);
    row->addWidget(exportBtn);
    row->addWidget(saveChart);
    row->addStretch();
    row->addWidget(CloseBtn);
    return panel;
}

void TfrmLeakage::FormShow()
{
    // The settings panel is refreshed before the results are filled, and focus goes to the table
    // last.
    SettingsPanel->ShowSettings();
    fill();
    TotalsTable->setFocus();
}

void TfrmLeakage::ZoneChanged(const ZoneChange&)
{
    // A hidden window is not refilled; FormShow refills it when it is next shown.
    if (isVisible())
        fill();
}

void TfrmLeakage::PeriodComboChange()
{
    fill();
}

void TfrmLeakage::fill()
{
    // Settings are copied once, so the series, the totals, the currency and the value column all
    // work from the same values.
    const ZoneSettings settings = m_document.Settings();
    *m_series = BuildLeakageSeries(m_document.TheZone(), m_document.PressureDays(), settings);
    const LeakagePeriod period =
        PeriodCombo->currentIndex() == 0 ? LeakagePeriod::Month : LeakagePeriod::Year;
    // When unitCost is zero, the model gets an empty currency and the value column is hidden.
    m_table->SetTotals(LeakageTotals(*m_series, period, settings),
                       settings.unitCost ? settings.currency : QString());
    TotalsTable->setColumnHidden(TLeakageTableModel::ValueColumn, !settings.unitCost);
    // The range of the UARL formula is judged on the yearly figures, whichever table is shown.
    const QStringList warnings =
        CheckIliRange(LeakageTotals(*m_series, LeakagePeriod::Year, settings)).Warnings();
    // Warnings are joined into one line; the label is hidden when there are none, and Warnings()
    // relies on that.
    WarningLabel->setText(warnings.join(u' '));
    WarningLabel->setVisible(!warnings.isEmpty());
    SummaryLabel->setText(summaryOf(*m_series));

    QChart* chart = VolumeChart->chart();
    chart->setTitle(m_document.Constants().ZoneName);
    // The printout draws its chart with the same call and format, so the screen and the page
    // agree.
    FillLeakageChart(*chart, *m_series, MeasureDateDisplayFormat(TDateFm::DateSeparator()));
}

QString TfrmLeakage::summaryOf(const LeakageSeries& series) const
{
    // An empty series returns a fixed message, so the front and back dates below are read only
    // when at least one day exists.
    if (series.Days.empty())
        return QStringLiteral("No record with a readable date and real results.");
    int measured = 0;
    int estimated = 0;
    for (const LeakageDay& day : series.Days) {
        measured += day.Kind == LeakageDayKind::Measured ? 1 : 0;
        estimated += day.Kind == LeakageDayKind::Estimated ? 1 : 0;
    }
    // Days that are neither measured nor estimated count as filled: 30 days with 20 measured and 6
    // estimated leave 4 filled.
    const int filled = int(series.Days.size()) - measured - estimated;
    // The first arg call takes three strings at once for %1 to %3; the chained calls then fill %4
    // to %7 in order.
    QString text =
        QStringLiteral("%1 from %2 to %3: %4 measured, %5 estimated (night-day factor %6 hours), "
                       "%7 filled.")
            .arg(dayCount(int(series.Days.size())), dateText(series.Days.front().Date),
                 dateText(series.Days.back().Date))
            .arg(measured)
            .arg(estimated)
            .arg(series.NdfHours)
            .arg(filled);
    // The count of records left out is added only when it is above zero, in singular or plural.
    if (series.RecordsLeftOut > 0)
        text += series.RecordsLeftOut == 1
                    ? QStringLiteral(" 1 record left out.")
                    : QStringLiteral(" %1 records left out.").arg(series.RecordsLeftOut);
    return text;
}

QString TfrmLeakage::Summary() const
{
    return SummaryLabel->text();
}

QString TfrmLeakage::Warnings() const
{
    // Gives an empty string while the label is hidden, so stale hidden text is never reported.
    return WarningLabel->isHidden() ? QString() : WarningLabel->text();
}

bool TfrmLeakage::event(QEvent* event)
{
    // F1 opens the guide at this window's page, before the program's F1 opens its contents.
    const bool f1 =
        (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1;
    if (!f1)
        return TWindowBase::event(event);
    // Both the shortcut override and the key press are claimed, so no shortcut sees F1; only the
    // key press opens the guide, so one F1 opens it once.
    event->accept();
    if (event->type() == QEvent::KeyPress)
        ShowHelpPage(this, HelpPage);
    return true;
}

void TfrmLeakage::PrintBtnClick()
{
    // Printing and saving as PDF both draw through PrintPages, so they give the same pages.
    PrintThroughDialog(this, printTitle(), QPageLayout::Portrait,
                       [this](QPrinter& printer) { PrintPages(printer); });
}

void TfrmLeakage::PdfBtnClick()
{
    SaveAsPdf(this, printTitle(), QPageLayout::Portrait,
              [this](QPrinter& printer) { PrintPages(printer); });
}

void TfrmLeakage::CloseBtnClick()
{
    close();
}

QString TfrmLeakage::printTitle() const
{
    return QStringLiteral("%1 - leakage volume").arg(m_document.Constants().ZoneName);
}

// The title, the summary and the warnings head the first page, then the chart; the table
// follows, its heading repeated on every page it runs onto.
void TfrmLeakage::PrintPages(QPrinter& printer) const
{
    QPainter painter;
    if (!painter.begin(&printer))
        return; // the printer's state reports the failure
    // Coordinates are printer device units, with the origin at the page's top-left.
    const QRectF page(0, 0, printer.width(), printer.height());
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(12);
    font.setBold(true);
    painter.setFont(font);
    QRectF used;
    // used receives the rectangle the title took, so the next block starts below it however many
    // lines the title wrapped to.
    painter.drawText(page, int(Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap), printTitle(),
                     &used);
    font.setPointSize(9);
    font.setBold(false);
    painter.setFont(font);
    QString text = Summary();
    if (!Warnings().isEmpty())
        text += u'\n' + Warnings();
    // The summary starts half a body line below the title; the title was drawn from the page top,
    // so used.height() is its bottom.
    QRectF area = page.adjusted(0, used.height() + painter.fontMetrics().height() * 0.5, 0, 0);
    painter.drawText(area, int(Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap), text, &used);
    // One body line of space separates the summary block from the chart.
    area.setTop(used.bottom() + painter.fontMetrics().height());

    // The chart takes 42 percent of the page height, at the full text width, starting under the
    // summary.
    const QRectF chartArea(area.topLeft(), QSizeF(area.width(), page.height() * PrintedChartShare));
    QGraphicsScene scene;
    auto* chart = new QChart();
    scene.addItem(chart); // the scene owns the chart
    FillLeakageChart(*chart, *m_series, MeasureDateDisplayFormat(TDateFm::DateSeparator()));
    // The chart is laid out 1000 units wide with the area's aspect ratio and then scaled into the
    // area: an area of 4000 by 2000 gives a chart of 1000 by 500.
    const QSizeF size = chartArea.size() * (PrintedChartWidth / chartArea.width());
    chart->resize(size);
    // The chart lays itself out on posted requests, which no event loop serves here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    scene.setSceneRect(QRectF(QPointF(0, 0), size));
    // The scene is drawn into the chart area; KeepAspectRatio keeps the chart's proportions.
    scene.render(&painter, chartArea, scene.sceneRect(), Qt::KeepAspectRatio);

    // A gap of 3 percent of the page height separates the chart from the table.
    area.setTop(chartArea.bottom() + page.height() * 0.03);
    const int rows = m_table->rowCount();
    // Each pass fills the current area and advances by the rows it showed; a new page follows only
    // while rows remain.
    for (int first = 0; first < rows;) {
        const int shown = rowsShownOnPage(painter, area, first);
        first += shown;
        if (first < rows) {
            if (shown == 0 && area == page)
                break; // not even one line fits a page
            printer.newPage();
            // Every page after the first gives the whole page to the table.
            area = page;
        }
    }
}

// Writes the heading and as many rows from `first` on as fit in `area`; returns how many.
int TfrmLeakage::rowsShownOnPage(QPainter& painter, const QRectF& area, int first) const
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(8);
    painter.setFont(font);
    // Rows are spaced 1.3 lines of the 8-point font apart.
    const qreal lineHeight = painter.fontMetrics().height() * 1.3;
    QList<int> columns;
    for (int column = 0; column < TLeakageTableModel::ColumnCount; ++column) {
        if (!TotalsTable->isColumnHidden(column))
            columns << column;
    }
    // The visible columns share the width equally, so a value column hidden on screen is also left
    // out of the print.
    const qreal columnWidth = area.width() / columns.size();
    const auto writeLine = [&](qreal y, const auto& textOf) {
        for (int i = 0; i < columns.size(); ++i) {
            // Each cell gets 95 percent of the column width, leaving a gap, and two lines of
            // height so that a wrapped heading can use a second line.
            const QRectF cell(area.left() + i * columnWidth, y, columnWidth * 0.95, lineHeight * 2);
            // Model column 0 is left-aligned and every other column right-aligned.
            const auto alignment = columns[i] == 0 ? Qt::AlignLeft : Qt::AlignRight;
            painter.drawText(cell, int(alignment | Qt::AlignTop | Qt::TextWordWrap),
                             textOf(columns[i]));
        }
    };
    font.setBold(true);
    painter.setFont(font);
    writeLine(area.top(), [this](int column) { return m_table->Heading(column); });
    font.setBold(false);
    painter.setFont(font);
    int count = 0;
    const auto& totals = m_table->Totals();
    // Rows start 2.2 lines below the top, under the two-line heading. They stop at the end of the
    // totals or at the first row whose line would pass the area's bottom.
    for (qreal y = area.top() + lineHeight * 2.2;
         first + count < int(totals.size()) && y + lineHeight <= area.bottom();
         y += lineHeight, ++count) {
        const LeakageTotal& total = totals[std::size_t(first + count)];
        writeLine(y, [&total](int column) { return TLeakageTableModel::CellText(total, column); });
    }
    // Zero means no row fit under the heading, and PrintPages stops on that when the area is
    // already a whole page.
    return count;
}
