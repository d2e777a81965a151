/*
 * Tests the trend window against the core analysis. showTrend builds a stepped zone of a given
 * length with planted steps, shows the form and waits until the chart is laid out. Each test then
 * compares markers, the burst log or the chart's visible period with what the analysis functions
 * give for the same zone. Chart x values are milliseconds since the epoch, converted from days by
 * xOfDay, and mouse input reaches the chart's viewport at plot-area positions through plotPoint,
 * wheel and drag. init and cleanup recreate the forms and reset zone state and the date separator
 * around every test.
 */
#include "tests/support/guitest.h"

#include "analysis/uBurstVolume.h"
#include "analysis/uStepDetection.h"
#include "model/uGlobals.h"
#include "tests/support/steppedzone.h"
#include "ui/fmDate.h"
#include "ui/fmMain.h"
#include "ui/fmTrend.h"
#include "ui/uBurstLogModel.h"
#include "ui/uStepListModel.h"
#include "ui/uTrendChart.h"

#include <QAction>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QValueAxis>

namespace {

// Day and change of each planted step. markersAndLogMatchTheCoresAnalysis expects the detection to
// find exactly these four, in this order.
const std::vector<PlantedStep> Planted{{300, 3.5}, {420, -3.5}, {700, 2.0}, {1100, -1.2}};
// 86,400,000 ms, because the chart's x axis counts milliseconds.
constexpr double MSecsPerDay = 24.0 * 60 * 60 * 1000;

TTrendChart* chart()
{
    return frmTrend()->Chart();
}

QTableView* burstLog()
{
    return frmTrend()->findChild<QTableView*>(QStringLiteral("BurstLog"));
}

QDoubleSpinBox* minBursts()
{
    return frmTrend()->findChild<QDoubleSpinBox*>(QStringLiteral("MinBurstsEdit"));
}

QPushButton* button(const char* name)
{
    return frmTrend()->findChild<QPushButton*>(QString::fromLatin1(name));
}

// Centre of the visible period, in chart x units.
double middle()
{
    return (chart()->VisibleFrom() + chart()->VisibleTo()) / 2;
}

double length()
{
    return chart()->VisibleTo() - chart()->VisibleFrom();
}

// The viewport position of the plot at `share` of its width, halfway down.
QPoint plotPoint(double share)
{
    const QRectF area = chart()->chart()->plotArea();
    const QPointF inChart(area.left() + share * area.width(), area.center().y());
    // Plot-area coordinates are in chart item space; mapping them through the scene gives the
    // viewport position that mouse events on the view need.
    return chart()->mapFromScene(chart()->chart()->mapToScene(inChart));
}

// Where the chart puts a day of the stepped zone: whole days from the first date's midnight.
double xOfDay(int day)
{
    // For example, day 300 is the first date's midnight plus 300 × 86,400,000 ms.
    return double(QDateTime(SteppedZoneStart, QTime(0, 0)).toMSecsSinceEpoch()) + day * MSecsPerDay;
}

int logModelRows()
{
    return burstLog()->model()->rowCount();
}

void showTrend(int days, const std::vector<PlantedStep>& planted = Planted)
{
    // The zone is replaced and the main view refreshed before the form is shown, so the form opens
    // on the new data.
    ReplaceZone(SteppedZone(days, planted, 0.5, 99));
    frmMain()->RefreshView();
    ShowForm(frmTrend());
    QVERIFY(QTest::qWaitForWindowExposed(frmTrend()));
    // Waiting for a plot area wider than 100 px lets the chart finish its layout before any
    // pixel-based check runs.
    QTRY_VERIFY(chart()->chart()->plotArea().width() > 100);
}

void wheel(const QPoint& at, int notches)
{
    // An angle delta of 120 is one wheel notch in Qt, and positive notches zoom in: one notch
    // leaves 0.8 of the length. The event is sent straight to the viewport, so the real pointer
    // need not be there.
    QWheelEvent event(at, chart()->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(chart()->viewport(), &event);
}

void drag(const QPoint& from, const QPoint& to, Qt::MouseButton button,
          Qt::KeyboardModifiers modifiers = {})
{
    QWidget* viewport = chart()->viewport();
    // Moving through the midpoint before the end gives the chart more than one move event during
    // the drag.
    QTest::mousePress(viewport, button, modifiers, from);
    QTest::mouseMove(viewport, (from + to) / 2);
    QTest::mouseMove(viewport, to);
    QTest::mouseRelease(viewport, button, modifiers, to);
}

} // namespace

class TestTrend : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir folder;

private slots:
    void initTestCase()
    {
        // The socket path below is built inside the temporary folder, so the folder must exist
        // first.
        QVERIFY(folder.isValid());
        // No printer here: Print's dialog then opens on a PDF file.
        qputenv("CUPS_SERVER", QFile::encodeName(folder.filePath(QStringLiteral("none.sock"))));
    }

    void init()
    {
        // Clears queued dialog answers and recorded messages left by the previous test.
        Prompts::clear();
        ResetZoneState();
        TDateFm::OverrideDateSeparator(QStringLiteral("/"));
        // Forms are created for each test and destroyed in cleanup, so no window state carries
        // over between tests.
        CreateForms();
        frmMain()->show();
    }

    void cleanup()
    {
        DestroyForms();
        TDateFm::OverrideDateSeparator(QString());
    }

    void markersAndLogMatchTheCoresAnalysis()
    {
        showTrend(1500);
        // Expected values are computed from the zone now in place, through the core analysis.
        const TrendSeries series = BuildTrendSeries(TheZone());
        const TrendAnalysis analysis = AnalyseTrend(series, TheZone().Constants);
        const std::vector<Step>& steps = analysis.Steps;
        QCOMPARE(steps.size(), Planted.size());

        const QList<TrendData::Marker> markers = chart()->Plot().ShownMarkers();
        QCOMPARE(markers.size(), qsizetype(steps.size()));
        for (int i = 0; i < int(steps.size()); ++i) {
            const Step& step = steps[std::size_t(i)];
            // Each marker must sit exactly on its planted day, so the detection has to place every
            // step on its planted night.
            QCOMPARE(markers[i].X, xOfDay(Planted[std::size_t(i)].Day));
            QCOMPARE(markers[i].Label, StepMarkerLabel(step));
            QCOMPARE(markers[i].Up, Planted[std::size_t(i)].Change > 0);
        }
        // Seven characters: a space followed by "bursts".
        QCOMPARE(markers[0].Label.right(7), QStringLiteral(" bursts"));
        QVERIFY(markers[0].Label.startsWith(u'+'));
        QVERIFY(markers[1].Label.startsWith(u'-'));

        // +3.5 on day 300 repaired on day 420; +2.0 on day 700 still running, since the -1.2 on
        // day 1100 is too small to repair it and repairs one from before the data.
        QAbstractItemModel* log = burstLog()->model();
        QCOMPARE(log->columnCount(), int(TBurstLogModel::ColumnCount));
        QCOMPARE(log->rowCount(), int(analysis.Log.size()));
        // A zone data file keeps no pressures: each night's loss at the 24 hours of the setting.
        const LeakageSeries leakage = BuildLeakageSeries(TheZone(), {}, ZoneSettings());
        // Lost volume of one log entry, formatted in the system locale with no decimals.
        const auto lost = [&](std::size_t entry) {
            return QLocale::system().toString(
                BurstEntryVolume(analysis.Log[entry], series, leakage), 'f', 0);
        };
        // The fifth cell counts days. The first burst runs 420 − 300 = 120. The running burst
        // counts to the record's end, 1500 − 700 = 800. The repair without a start counts from day
        // 0, giving 1100.
        const QStringList expected[] = {
            {DayText(300), DayText(420), TStepListModel::SignedText(2, steps[0].Change),
             TStepListModel::SignedText(1, steps[0].Bursts), QStringLiteral("120"), lost(0),
             QStringLiteral("burst")},
            {DayText(700), QStringLiteral("running"),
             TStepListModel::SignedText(2, steps[2].Change),
             TStepListModel::SignedText(1, steps[2].Bursts), QStringLiteral("800"), lost(1),
             QStringLiteral("burst")},
            {QString(), DayText(1100), TStepListModel::SignedText(2, steps[3].Change),
             TStepListModel::SignedText(1, steps[3].Bursts), QStringLiteral("1100"), lost(2),
             QStringLiteral("repair")}};
        QCOMPARE(log->rowCount(), 3);
        for (int row = 0; row < 3; ++row) {
            QStringList texts;
            for (int column = 0; column < log->columnCount(); ++column)
                texts << log->index(row, column).data().toString();
            QCOMPARE(texts, expected[row]);
        }
        // A first opening shows the whole period.
        QVERIFY(chart()->ShowsWholePeriod());
        QVERIFY(frmTrend()
                    ->findChild<QLabel*>(QStringLiteral("SummaryLabel"))
                    ->text()
                    .startsWith(QStringLiteral("1500 dated records from 01/01/2015 to ")));
    }

    // A burst picked in the log is shaded on the chart from its start to its repair, in view.
    void pickingABurstShadesItOnTheChart()
    {
        showTrend(1500);
        QVERIFY(chart()->Plot().HighlightRect().isEmpty());
        QTest::mouseClick(burstLog()->viewport(), Qt::LeftButton, {},
                          burstLog()->visualRect(burstLog()->model()->index(0, 0)).center());
        // The first entry starts on day 300 and is repaired on day 420, so its span ends at the
        // start of day 421, and the view centres on the middle of the two.
        QCOMPARE(middle(), (xOfDay(300) + xOfDay(421)) / 2);
        QVERIFY(chart()->VisibleFrom() < xOfDay(300) && chart()->VisibleTo() > xOfDay(421));
        QRectF shaded = chart()->Plot().HighlightRect();
        const QRectF area = chart()->chart()->plotArea();
        // Maps a chart x value to a plot-area pixel by its share of the visible period.
        const auto xAt = [&](double x) {
            return area.left() + (x - chart()->VisibleFrom()) /
                                     (chart()->VisibleTo() - chart()->VisibleFrom()) * area.width();
        };
        QVERIFY(!shaded.isEmpty());
        // Both edges must fall within one pixel of the expected positions.
        QVERIFY(std::fabs(shaded.left() - xAt(xOfDay(300))) < 1);
        QVERIFY(std::fabs(shaded.right() - xAt(xOfDay(421))) < 1);

        // The next entry, by keyboard: the running burst, shaded to the last night.
        QTest::keyClick(burstLog(), Qt::Key_Down);
        // After Down moves to the running burst, its shading must end at the start of day 1500,
        // just after the record's last night, day 1499.
        shaded = chart()->Plot().HighlightRect();
        QVERIFY(std::fabs(shaded.left() - xAt(xOfDay(700))) < 1);
        QVERIFY(std::fabs(shaded.right() - xAt(xOfDay(1500))) < 1);
        QCOMPARE(chart()->VisibleTo(), chart()->WholeTo()); // not past the data's end
    }

    // The smallest change shown, in bursts: a change below it has no marker and no log entry,
    // and the period shown stays.
    void theMinimumBurstsControlFiltersTheChanges()
    {
        showTrend(1500);
        QCOMPARE(minBursts()->value(), DefaultMinimumBursts);
        // A narrowed period, to show that filtering leaves it alone.
        chart()->ShowPeriod(xOfDay(200), xOfDay(1200));
        const double from = chart()->VisibleFrom();
        // The steps found at the default minimum, kept for counting.
        const std::vector<Step> all = frmTrend()->Steps();
        minBursts()->setValue(2.0);
        int large = 0;
        // Each bool adds as 0 or 1, counting the steps a filter at 2.0 should keep.
        for (const Step& step : all)
            large += std::fabs(step.Bursts) >= 2.0;
        // Some steps fall below 2.0 and some reach it, so the filter must both remove and keep.
        QVERIFY(large > 0 && large < int(all.size()));
        QCOMPARE(int(frmTrend()->Steps().size()), large);
        QCOMPARE(chart()->Plot().ShownMarkers().size(), qsizetype(large));
        for (const Step& step : frmTrend()->Steps())
            QVERIFY(std::fabs(step.Bursts) >= 2.0);
        QCOMPARE(chart()->VisibleFrom(), from);

        // By keyboard, through its label's mnemonic.
        QTest::keyClick(frmTrend(), Qt::Key_M, Qt::AltModifier);
        // Alt+M, the mnemonic of the control's label, must focus the spin box.
        QCOMPARE(QApplication::focusWidget(), minBursts());
        minBursts()->selectAll();
        // Typing replaces the selected text, and Return commits it. The count then equals the one
        // found before filtering.
        QTest::keyClicks(minBursts(), QStringLiteral("0.5"));
        QTest::keyClick(minBursts(), Qt::Key_Return);
        QCOMPARE(frmTrend()->Steps().size(), all.size());
    }

    // However many steps crowd the period, no two labels drawn overlap; those without room show
    // on hover over their markers.
    void labelsNeverOverlap()
    {
        std::vector<PlantedStep> crowded;
        // Steps every 30 days from day 100 to 1390, 44 in all, with the sign alternating by the
        // parity of day / 30. Day 100 gives 3 (odd), so −3.0; day 130 gives 4, so +3.0.
        for (int day = 100; day < 1400; day += 30)
            crowded.push_back({day, (day / 30) % 2 == 0 ? 3.0 : -3.0});
        showTrend(1500, crowded);
        // With this many markers, some labels must go undrawn.
        QVERIFY(chart()->Plot().ShownMarkers().size() > 30);
        const QList<QRectF> drawn = chart()->Plot().DrawnLabels();
        QVERIFY(chart()->Plot().HiddenLabels() > 0);
        // Each shown marker's label is either drawn or counted as hidden.
        QCOMPARE(drawn.size() + chart()->Plot().HiddenLabels(),
                 chart()->Plot().ShownMarkers().size());
        for (int i = 0; i < drawn.size(); ++i) {
            // Every drawn label lies inside the plot area and meets no other drawn label.
            QVERIFY(chart()->chart()->plotArea().contains(drawn[i]));
            for (int j = i + 1; j < drawn.size(); ++j)
                QVERIFY2(!drawn[i].intersects(drawn[j]), qPrintable(QString::number(i)));
        }
        // Zoomed in, every label has room.
        chart()->ShowPeriod(xOfDay(450), xOfDay(600));
        // Days 450 to 600 hold only five of the steps, days 460 to 580, and each of those has room
        // for its label.
        QCOMPARE(chart()->Plot().HiddenLabels(), 0);
    }

    // At a window 1200 px wide every column of the log shows whole, without scrolling, and the
    // chart keeps most of the width.
    void theLogFitsAWindow1200PixelsWide()
    {
        std::vector<PlantedStep> planted;
        // 22 steps of ±13 every 60 days from day 100 to 1360, alternating by the parity of day /
        // 60 (day 100 gives 1, so −13). Together with the running one added next, they give the
        // log many rows.
        for (int day = 100; day < 1400; day += 60)
            planted.push_back({day, (day / 60) % 2 == 0 ? 13.0 : -13.0});
        planted.push_back({1450, 12.5}); // still running at the end
        showTrend(1500, planted);
        frmTrend()->resize(1200, 560);
        QVERIFY(logModelRows() >= 10);
        // Retried because the layout after the resize settles over later events. A maximum of 0
        // means there is no horizontal scrolling.
        QTRY_COMPARE(burstLog()->horizontalScrollBar()->maximum(), 0);
        QHeaderView* header = burstLog()->horizontalHeader();
        // No column may be narrower than its size hint, so no column is cut.
        for (int column = 0; column < header->count(); ++column)
            QVERIFY2(header->sectionSize(column) >= header->sectionSizeHint(column),
                     qPrintable(QString::number(column)));
        // The chart keeps at least half the form's width.
        QVERIFY(chart()->width() >= frmTrend()->width() / 2);
    }

    void theLogAndTheControlHaveAccessibleNames()
    {
        // A 400-day zone with no steps: the names must be set even when the log is empty.
        showTrend(400, {});
        for (QWidget* widget : {static_cast<QWidget*>(burstLog()),
                                static_cast<QWidget*>(minBursts()), static_cast<QWidget*>(chart())})
            QVERIFY(!widget->accessibleName().isEmpty());
        // Alt+L is the mnemonic of the log's label.
        QTest::keyClick(frmTrend(), Qt::Key_L, Qt::AltModifier);
        QCOMPARE(QApplication::focusWidget(), burstLog());
    }

    void wheelDragAndBandZoomThePeriod()
    {
        showTrend(1500);
        const double whole = length();
        // Recomputed at each use, since the time one pixel covers changes with every zoom.
        const auto pixel = [] { return length() / chart()->chart()->plotArea().width(); };
        const QPoint quarter = plotPoint(0.25);
        // The time under the pointer at a quarter of the width, which one notch must keep in place
        // to within a pixel.
        const double underPointer = chart()->VisibleFrom() + 0.25 * whole;
        wheel(quarter, 1);
        // One notch in scales the length by 0.8, and one notch out restores the whole length
        // exactly.
        QCOMPARE(length(), 0.8 * whole);
        QVERIFY(qAbs(chart()->VisibleFrom() + 0.25 * length() - underPointer) < pixel());
        wheel(quarter, -1);
        QCOMPARE(length(), whole);

        wheel(quarter, 3);
        const double before = chart()->VisibleFrom();
        // Dragging right by 100 px moves the view 100 pixels' worth earlier, so the data follows
        // the pointer.
        const double shift = 100 * pixel();
        drag(plotPoint(0.5), plotPoint(0.5) + QPoint(100, 0), Qt::LeftButton);
        QVERIFY(qAbs(chart()->VisibleFrom() - (before - shift)) < pixel());

        // A Shift-drag from 0.2 to 0.6 of the width must zoom to exactly that band. The tolerance
        // is taken before the zoom changes what a pixel covers.
        const double from = chart()->VisibleFrom() + 0.2 * length();
        const double to = chart()->VisibleFrom() + 0.6 * length();
        const double tolerance = pixel();
        drag(plotPoint(0.2), plotPoint(0.6), Qt::LeftButton, Qt::ShiftModifier);
        QVERIFY(qAbs(chart()->VisibleFrom() - from) < tolerance);
        QVERIFY(qAbs(chart()->VisibleTo() - to) < tolerance);
        const double band = length();
        // A right-button drag over a quarter of the width must leave a quarter of the band's
        // length.
        drag(plotPoint(0.5), plotPoint(0.75), Qt::RightButton);
        QVERIFY(qAbs(length() - band / 4) < tolerance);

        // WholePeriodBtn must restore the length seen before any zoom.
        QTest::mouseClick(button("WholePeriodBtn"), Qt::LeftButton);
        QVERIFY(chart()->ShowsWholePeriod());
        QCOMPARE(length(), whole);
    }

    void theValueAxisFollowsThePeriod()
    {
        showTrend(1500);
        // Shows the period, then finds the lowest and highest y of all line points inside it. The
        // flow axis must cover them with a span under 1.5 times theirs plus 1, and the +1 lets a
        // flat stretch pass.
        const auto fits = [](double from, double to) {
            chart()->ShowPeriod(from, to);
            // The search starts at 1e9 and -1e9, so the first point inside the period replaces
            // both.
            double low = 1e9, high = -1e9;
            for (QLineSeries* line : chart()->Plot().Lines())
                for (const QPointF& point : line->points())
                    if (point.x() >= chart()->VisibleFrom() && point.x() <= chart()->VisibleTo()) {
                        low = qMin(low, point.y());
                        high = qMax(high, point.y());
                    }
            const QValueAxis* axis = chart()->Plot().FlowAxis();
            return axis->min() <= low && axis->max() >= high &&
                   axis->max() - axis->min() < 1.5 * (high - low) + 1;
        };
        QVERIFY(fits(chart()->WholeFrom(), chart()->WholeTo()));
        const double wholeMin = chart()->Plot().FlowAxis()->min();
        // Days 320 to 400 lie within the first burst, which runs from day 300 to 420, so the axis
        // must rise with the data.
        QVERIFY(fits(xOfDay(320), xOfDay(400)));
        QVERIFY(chart()->Plot().FlowAxis()->min() > wholeMin); // the low excess is out of sight
        // A ten-day period, with a narrow span of values.
        QVERIFY(fits(xOfDay(1000), xOfDay(1010)));
    }

    void aLongRecordIsReducedToThePixelsShown()
    {
        // With two columns, the first column's last point (5,0) is also its lowest, and the
        // second's first point (6,8) is also its highest. Each is kept once, so six points remain.
        // For the period 3.5 to 5.5, the points at 4 and 5 are kept, with 3 and 6 as neighbours
        // outside it.
        const std::vector<double> x{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
        const std::vector<double> y{5, 1, 9, 3, 4, 0, 8, 2, 6, 7, 5, 5};
        // Two columns of 6: the first, lowest, highest and last of each.
        // One column: the first, highest, lowest and last points, in their order.
        QCOMPARE(ReducedToPixels(x, y, 0, 12, 1),
                 (QList<QPointF>{{0, 5}, {2, 9}, {5, 0}, {11, 5}}));
        // Two columns of six.
        QCOMPARE(ReducedToPixels(x, y, 0, 12, 2),
                 (QList<QPointF>{{0, 5}, {2, 9}, {5, 0}, {6, 8}, {7, 2}, {11, 5}}));
        // Few points are kept as they are, with one either side of the period.
        QCOMPARE(ReducedToPixels(x, y, 3.5, 5.5, 100),
                 (QList<QPointF>{{3, 3}, {4, 4}, {5, 0}, {6, 8}}));

        // Ten years of nights: every line must stay within four points per plot pixel plus eight,
        // and the four planted steps must still get their markers.
        showTrend(3650);
        for (QLineSeries* line : chart()->Plot().Lines())
            QVERIFY(line->count() <= 4 * int(chart()->chart()->plotArea().width()) + 8);
        QCOMPARE(chart()->Plot().ShownMarkers().size(), qsizetype(Planted.size()));
    }

    void refreshesWhenTheZoneChanges()
    {
        // A 600-day zone with no planted steps, so the log starts empty.
        showTrend(600, {});
        QCOMPARE(burstLog()->model()->rowCount(), 0);
        chart()->ShowPeriod(xOfDay(100), xOfDay(200));
        // Raising the flow by 4 from night 400 to the end plants one step. After AnnounceZone, the
        // log must show it starting on day 400.
        for (int i = 400; i < 600; ++i)
            ZoneAt(i)->MeasuredMinNF += 4;
        AnnounceZone();
        QCOMPARE(burstLog()->model()->rowCount(), 1);
        QCOMPARE(burstLog()->model()->index(0, 0).data().toString(), DayText(400));
        QCOMPARE(middle(), (xOfDay(100) + xOfDay(200)) / 2); // the period shown stays

        // A refresh that changes nothing keeps the step picked.
        burstLog()->selectRow(0);
        AnnounceZone();
        QCOMPARE(burstLog()->currentIndex().row(), 0);

        // A new zone replaces the trend.
        frmMain()->findChild<QAction*>(QStringLiteral("actNew"))->trigger();
        // After the main form's new-zone action, the log and every line are empty, and the label
        // reports the one undated record the new zone holds.
        QCOMPARE(burstLog()->model()->rowCount(), 0);
        for (QLineSeries* line : chart()->Plot().Lines())
            QVERIFY(line->points().isEmpty());
        QCOMPARE(frmTrend()->findChild<QLabel*>(QStringLiteral("SummaryLabel"))->text(),
                 QStringLiteral("No dated records to show. Left out: 1 without a date."));
    }

    void skippedRecordsAreCounted()
    {
        // Seed 3's noise runs low for a week and then high for two, which the detection rightly
        // reads as a small step; this one is flat.
        ReplaceZone(SteppedZone(100, {}, 0.5, 4));
        // Record 5 loses its date and record 6 gets a day that does not exist. That leaves 98 of
        // the 100 records dated, and the label counts each kind left out.
        ZoneAt(5)->MeasureDate.clear();
        ZoneAt(6)->MeasureDate = QStringLiteral("31/02/2015");
        frmMain()->RefreshView();
        ShowForm(frmTrend());
        QCOMPARE(frmTrend()->findChild<QLabel*>(QStringLiteral("SummaryLabel"))->text(),
                 QStringLiteral("98 dated records from 01/01/2015 to 10/04/2015; 0 steps found. "
                                "Left out: 1 without a date, 1 with a date that does not read."));
    }

    void printingAndSavingMakeLandscapePdfPages_data()
    {
        // One row per button; each run must write a PDF.
        QTest::addColumn<QString>("buttonName");
        QTest::newRow("Save as PDF") << "PdfBtn";
        QTest::newRow("Print, without a printer") << "PrintBtn";
    }
    void printingAndSavingMakeLandscapePdfPages()
    {
        QFETCH(QString, buttonName);
        if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
            QSKIP("pdfinfo is not installed (package poppler-utils)");
        showTrend(1500);
        // The name is changed after the form is shown, with no refresh, and the PDF's title must
        // still carry it.
        TheZone().Constants.ZoneName = QStringLiteral("North Hill");
        const QString file = folder.filePath(buttonName + QStringLiteral(".pdf"));
        // Print gets an answer holding the file, and Save as PDF gets the file name.
        if (buttonName == QLatin1String("PrintBtn"))
            Prompts::setNextPrintAnswer({true, file});
        else
            Prompts::setNextFileName(file);
        QTest::mouseClick(button(qPrintable(buttonName)), Qt::LeftButton);
        // On failure, the last message shown is printed.
        QVERIFY2(QFile::exists(file), qPrintable(Prompts::lastMessage()));

        QProcess info;
        info.start(QStringLiteral("pdfinfo"), {file});
        QVERIFY(info.waitForFinished());
        const QString text = QString::fromLocal8Bit(info.readAllStandardOutput());
        QVERIFY2(text.contains(QStringLiteral("Title:           North Hill")), qPrintable(text));
        const QRegularExpression size(QStringLiteral("Page size: +([\\d.]+) x ([\\d.]+)"));
        const QRegularExpressionMatch match = size.match(text);
        QVERIFY2(match.hasMatch(), qPrintable(text));
        // Page width greater than height means landscape.
        QVERIFY(match.captured(1).toDouble() > match.captured(2).toDouble());

        // The title gives the first and last dates of the data, not the axis' padding.
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext is not installed (package poppler-utils)");
        QProcess words;
        words.start(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
        QVERIFY(words.waitForFinished());
        // DayText(0) and DayText(1499) are the first and last of the 1500 nights. The newline
        // after the last day pins it as the end of the title's line.
        const QString pages = QString::fromUtf8(words.readAllStandardOutput());
        // (pdftotext may read "fl" as one ligature.)
        QVERIFY2(pages.contains(QStringLiteral("trend, %1 to %2\n").arg(DayText(0), DayText(1499))),
                 qPrintable(pages.left(300)));
        QVERIFY2(pages.contains(QStringLiteral("Kind")), qPrintable(pages));
    }
};

KORVANE_GUI_TEST_MAIN(TestTrend)
#include "tst_trend.moc"
