/*
 * Tests the leakage chart window, frmGraph. Records are added straight to the zone with chosen
 * results, the form is shown, and the chart's series, axes, label and buttons are read back by
 * object name. The series are running totals: Series2 is normal night use, Series1 adds background
 * losses, Series3 adds excess night flow, and Series4 is the burst estimate on a right-hand axis.
 * Further tests cover date reading, ten points a page, key paging, drag zoom with right-click
 * undo, and focus; init fixes the slash date separator and cleanup clears that override.
 */
#include "tests/support/guitest.h"

#include "model/uCalc.h"
#include "model/uErrors.h"
#include "model/uGlobals.h"
#include "ui/fmDate.h"
#include "ui/fmGraph.h"

#include <QAreaSeries>
#include <QChartView>
#include <QDateTimeAxis>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPushButton>
#include <QValueAxis>

namespace {

QChart* chart()
{
    return frmGraph()->findChild<QChartView*>(QStringLiteral("LeakageChart"))->chart();
}

QAbstractSeries* series(const QString& name)
{
    for (QAbstractSeries* s : chart()->series())
        if (s->objectName() == name)
            return s;
    return nullptr;
}

// An area series keeps its points in its upper line series; the burst line and its outline are
// plain XY series.
QList<QPointF> points(const QString& name)
{
    QAbstractSeries* s = series(name);
    if (auto* area = qobject_cast<QAreaSeries*>(s))
        return area->upperSeries()->points();
    return qobject_cast<QXYSeries*>(s)->points();
}

QList<double> yValues(const QString& name)
{
    QList<double> values;
    for (const QPointF& p : points(name))
        values << p.y();
    return values;
}

QPushButton* button(const char* name)
{
    return frmGraph()->findChild<QPushButton*>(QString::fromLatin1(name));
}

QDateTimeAxis* dateAxis()
{
    return qobject_cast<QDateTimeAxis*>(chart()->axes(Qt::Horizontal).constFirst());
}

// A date at local midnight in milliseconds since the epoch, the x unit of a date-time axis, so
// plotted x values compare exactly.
qreal x(const QDate& date)
{
    return qreal(QDateTime(date, QTime(0, 0)).toMSecsSinceEpoch());
}

// A record with this date whose results are all `value` (the burst count is value + 0.5).
ZoneRec& addRecord(const QString& date, double value = 1)
{
    AppendZoneRecord();
    ZoneRec& record = *ZoneAt(TheZone().RecordCount() - 1);
    record.MeasureDate = date;
    record.NormNightUse = value;
    record.CalcBackLoss = value;
    record.ExcessNF = value;
    record.ESPB = value + 0.5;
    return record;
}

// Records dated 1 to `count` January 2024, listed latest first.
void addJanuaryRecords(int count)
{
    // Latest first, so the chart has to sort; day d has value d, so page 1's Series2 reads 1 to
    // 10.
    for (int day = count; day >= 1; --day)
        addRecord(QStringLiteral("%1/01/2024").arg(day, 2, 10, QLatin1Char('0')), day);
}

// The flow axis is on the left and the burst axis on the right; null when no vertical axis has
// that alignment.
QValueAxis* valueAxis(Qt::Alignment alignment)
{
    for (QAbstractAxis* axis : chart()->axes(Qt::Vertical))
        if (axis->alignment() == alignment)
            return qobject_cast<QValueAxis*>(axis);
    return nullptr;
}

// Round ticks: the step between them is 1, 2 or 5 times a power of ten, and both ends lie on it.
bool hasRoundTicks(const QValueAxis* axis)
{
    // Example: 0 to 20 with 5 ticks gives step 5, power 1, mantissa 5, and 0/5 and 20/5 whole, so
    // it passes; 0 to 21 with 4 ticks gives step 7, which fails.
    const double step = (axis->max() - axis->min()) / (axis->tickCount() - 1);
    const double power = std::pow(10.0, std::floor(std::log10(step)));
    const double mantissa = step / power;
    // The tolerance absorbs floating-point error in the divisions.
    const auto whole = [](double value) { return std::fabs(value - std::round(value)) < 1e-9; };
    return (whole(mantissa) && (std::lround(mantissa) == 1 || std::lround(mantissa) == 2 ||
                                std::lround(mantissa) == 5)) &&
           whole(axis->min() / step) && whole(axis->max() / step);
}

// Date labels on whole days, evenly apart, so no two read alike.
bool hasDistinctDayLabels(const QDateTimeAxis* axis)
{
    // Example: 1 to 11 January is 10 days; 6 ticks leave gaps of 10/5 = 2 whole days, while 4
    // ticks fail since 10 % 3 is 1 and the ticks would fall between midnights.
    const QDateTime first = axis->min();
    const QDateTime last = axis->max();
    const qint64 days = first.date().daysTo(last.date());
    return first.time() == QTime(0, 0) && last.time() == QTime(0, 0) && days >= 1 &&
           axis->tickCount() >= 2 && days % (axis->tickCount() - 1) == 0;
}

// Drags a rectangle over the chart between two points given as fractions of the plot area.
void dragOverChart(QPointF from, QPointF to)
{
    auto* view = frmGraph()->findChild<QChartView*>(QStringLiteral("LeakageChart"));
    const QRectF plot = view->chart()->plotArea();
    // A fraction in viewport pixels: (0.5, 0.5) is the centre of the plot area.
    const auto at = [&plot](QPointF fraction) {
        return (plot.topLeft() + QPointF(plot.width() * fraction.x(), plot.height() * fraction.y()))
            .toPoint();
    };
    // Press, move and release on the viewport, the widget that takes the view's mouse events, make
    // one rubber-band drag.
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, at(from));
    QTest::mouseMove(view->viewport(), at(to));
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, at(to));
}

void rightClickChart()
{
    auto* view = frmGraph()->findChild<QChartView*>(QStringLiteral("LeakageChart"));
    // One right click at the viewport centre, which the zoom test expects to undo one zoom step.
    QTest::mouseClick(view->viewport(), Qt::RightButton, {}, view->viewport()->rect().center());
}

// The ranges of all three axes; the defaulted == compares every field, so a zoom or its undo is
// checked in one comparison.
struct AxisState
{
    QDateTime first, last;
    double flowMin, flowMax, burstMin, burstMax;
    bool operator==(const AxisState&) const = default;
};

AxisState axisState()
{
    return {dateAxis()->min(),
            dateAxis()->max(),
            valueAxis(Qt::AlignLeft)->min(),
            valueAxis(Qt::AlignLeft)->max(),
            valueAxis(Qt::AlignRight)->min(),
            valueAxis(Qt::AlignRight)->max()};
}

// Records a week apart from 5 March 2024, with flows and bursts that rise and fall.
void addWeeklyRecords(int count)
{
    // Flows 5 ± 4 and bursts 7 ± 5 stay above zero yet vary, so both value axes get real ranges to
    // zoom into.
    for (int i = 0; i < count; ++i) {
        const QString date =
            QDate(2024, 3, 5).addDays(7 * i).toString(QStringLiteral("dd/MM/yyyy"));
        ZoneRec& record = addRecord(date, 5 + 4 * std::sin(i * 0.7));
        record.ESPB = 7 + 5 * std::cos(i * 0.5);
    }
}

} // namespace

class TestGraph : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        Prompts::clear();
        ResetZoneState();
        // A fixed separator keeps the day/month/year texts the tests write, and the labels they
        // check, apart from the machine's locale.
        TDateFm::OverrideDateSeparator(QStringLiteral("/"));
        CreateForms();
        // Emptied so each test holds exactly the records it adds.
        ReleaseAllRecords();
    }
    void cleanup()
    {
        DestroyForms();
        // Clears the override so later tests are not affected.
        TDateFm::OverrideDateSeparator(QString());
    }

    // One record through CalcResults: the measured minimum 30 is the top of the stack, Series2 is
    // the normal night use 5.3, Series1 adds background losses to 11.19, and Series4 is the burst
    // estimate 12.39; all at 5 March 2024.
    void plotsTheExampleRecord()
    {
        TheZone().Constants.ZoneName = QStringLiteral("North Hill");
        ZoneRec& record = addRecord(QStringLiteral("05/03/2024"));
        record.AZNP = 45;
        record.MainsLength = 20;
        record.NumConnections = 1500;
        record.NumProperties = 1600;
        record.Population = 6000;
        record.MeasuredMinNF = 30;
        record.UnMetered.edit(0).NumOff = 10;
        record.UnMetered.edit(0).Use = 50;
        record.Metered.edit(0).Use = 1.2;
        CalcResults(record, TheZone().Constants);
        ShowForm(frmGraph());

        QCOMPARE(chart()->title(), QStringLiteral("North Hill"));
        const qreal date = x(QDate(2024, 3, 5));
        QCOMPARE(points("Series3").size(), 1);
        QCOMPARE(points("Series3").front().x(), date);
        QCOMPARE(points("Series4").front().x(), date);
        QVERIFY(qAbs(yValues("Series3").front() - 30) < 1e-9);
        QVERIFY(qAbs(yValues("Series1").front() - 11.1913) < 1e-3);
        QVERIFY(qAbs(yValues("Series2").front() - 5.3) < 1e-9);
        QVERIFY(qAbs(yValues("Series4").front() - 12.3913) < 1e-3);
    }

    // Even with no records the chart holds five series in drawing order; Series4Outline is an
    // untitled white line under Series4 with the same points and axes and a hidden legend marker.
    void seriesAreDrawnInOrderWithTheirTitlesAndAxes()
    {
        ShowForm(frmGraph());
        const QList<QAbstractSeries*> all = chart()->series();
        QStringList names, titles;
        for (QAbstractSeries* s : all) {
            names << s->objectName();
            titles << s->name();
        }
        QCOMPARE(names,
                 (QStringList{"Series3", "Series1", "Series2", "Series4Outline", "Series4"}));
        QCOMPARE(titles, (QStringList{"Excess Night Flow", "Background Losses", "Normal Night Use",
                                      "", "Estimated Service Pipe Bursts"}));
        QCOMPARE(qobject_cast<QAreaSeries*>(all[0])->brush().color(), QColor(Qt::yellow));
        QCOMPARE(qobject_cast<QAreaSeries*>(all[1])->brush().color(), QColor(Qt::red));
        QCOMPARE(qobject_cast<QAreaSeries*>(all[2])->brush().color(), QColor(0, 128, 0));
        // No lower series, so each area fills from zero up; drawn largest total first, the smaller
        // totals painted over it show as bands.
        QVERIFY(!qobject_cast<QAreaSeries*>(all[0])->lowerSeries());
        // Dark red in a white outline: it crosses the red band, on screen and in grey on paper.
        auto* outline = qobject_cast<QLineSeries*>(all[3]);
        auto* bursts = qobject_cast<QLineSeries*>(all[4]);
        QCOMPARE(bursts->pen().width(), 2);
        QCOMPARE(bursts->color(), QColor(139, 0, 0));
        QCOMPARE(outline->pen().width(), 4);
        QCOMPARE(outline->color(), QColor(Qt::white));
        QCOMPARE(outline->points(), bursts->points());
        QCOMPARE(outline->attachedAxes(), bursts->attachedAxes());
        QVERIFY(!chart()->legend()->markers(outline).constFirst()->isVisible());
        QCOMPARE(bursts->attachedAxes().constLast()->alignment(), Qt::AlignRight);
        QCOMPARE(chart()->legend()->alignment(), Qt::AlignBottom);

        // The vertical axis attached to the excess area, which is the flow axis.
        auto* flowAxis = qobject_cast<QValueAxis*>(chart()->axes(Qt::Vertical, all[0]).front());
        QCOMPARE(flowAxis->alignment(), Qt::AlignLeft);
        QCOMPARE(flowAxis->titleText(), QStringLiteral("Flow (m³/hr)"));
        QCOMPARE(flowAxis->min(), 0.0);
        QCOMPARE(dateAxis()->titleText(), QStringLiteral("Date of Measurement"));
        QCOMPARE(bursts->attachedAxes().constLast()->titleText(),
                 QStringLiteral("Estimated Service Pipe Bursts"));
    }

    // With a dot separator the record's date and the axis format both use it; the axis starts a
    // day before the only point, at 06.08.2023.
    void dateLabelsUseTheRegionalSeparator()
    {
        TDateFm::OverrideDateSeparator(QStringLiteral("."));
        addRecord(QStringLiteral("07.08.2023"));
        ShowForm(frmGraph());
        QCOMPARE(points("Series4").size(), 1);
        QCOMPARE(points("Series4").front().x(), x(QDate(2023, 8, 7)));
        QCOMPARE(dateAxis()->min().toString(dateAxis()->format()), QStringLiteral("06.08.2023"));
        // The separators are quoted so the format takes them literally.
        QCOMPARE(dateAxis()->format(), QStringLiteral("dd'.'MM'.'yyyy"));
    }

    void undatedRecordsAreSkippedAndDatesSorted()
    {
        // Sorted by date with the entry order of equal dates kept: of the two 3 January records,
        // value 1 stays before value 4; the undated one is dropped.
        addRecord(QStringLiteral("03/01/2024"), 1);
        addRecord(QString(), 2);
        addRecord(QStringLiteral("01/01/2024"), 3);
        addRecord(QStringLiteral("03/01/2024"), 4);
        ShowForm(frmGraph());

        QCOMPARE(yValues("Series2"), (QList<double>{3, 1, 4}));
        QCOMPARE(yValues("Series4"), (QList<double>{3.5, 1.5, 4.5}));
        const QList<QPointF> plotted = points("Series3");
        QCOMPARE(plotted[0].x(), x(QDate(2024, 1, 1)));
        QCOMPARE(plotted[1].x(), x(QDate(2024, 1, 3)));
        QCOMPARE(plotted[2].x(), x(QDate(2024, 1, 3)));
    }

    // A value made of a result without a real value is skipped, not plotted as 0.
    void resultsWithoutRealValueAreSkipped()
    {
        // The second record's burst figure overflowed, so only Series4 loses its point. The third
        // record has no losses or excess, so Series1 and Series3, which include them, drop it
        // while Series2 keeps 3.
        addRecord(QStringLiteral("01/01/2024"), 1);
        addRecord(QStringLiteral("02/01/2024"), 2).Gaps.ESPB = NoValue::Overflow;
        ZoneRec& noLosses = addRecord(QStringLiteral("03/01/2024"), 3);
        // The gaps are reset first, so only the three results marked next are missing.
        noLosses.Gaps = ResultGaps{};
        noLosses.Gaps.CalcBackLoss = noLosses.Gaps.ExpectNF = noLosses.Gaps.ExcessNF =
            NoValue::NegativeAznp;
        ShowForm(frmGraph());

        QCOMPARE(yValues("Series2"), (QList<double>{1, 2, 3}));
        QCOMPARE(yValues("Series1"), (QList<double>{2, 4}));
        QCOMPARE(yValues("Series3"), (QList<double>{3, 6}));
        QCOMPARE(yValues("Series4"), (QList<double>{1.5, 3.5}));
    }

    // A zone whose only record has no date plots nothing but still counts one page.
    void undatedZoneShowsAnEmptyChartOnOnePage()
    {
        addRecord(QString());
        ShowForm(frmGraph());
        for (const char* name : {"Series1", "Series2", "Series3", "Series4"})
            QVERIFY(points(name).isEmpty());
        QCOMPARE(frmGraph()->PageCount(), 1);
    }

    // Records are read in list order and reading stops at the impossible 31 February: only the
    // first record, value 1, is plotted (Series3 = 3 × 1), and the later but valid 01/01/2024
    // record is left out.
    void badDateIsReportedAndEarlierRecordsStayPlotted()
    {
        addRecord(QStringLiteral("02/01/2024"), 1);
        addRecord(QStringLiteral("31/02/2024"), 2);
        addRecord(QStringLiteral("01/01/2024"), 3);
        ShowForm(frmGraph());

        QCOMPARE(Prompts::lastMessage(), QStringLiteral("''31/02/2024'' is not a valid date."));
        QVERIFY(frmGraph()->isVisible());
        QCOMPARE(yValues("Series3"), QList<double>{3});
        QCOMPARE(yValues("Series1"), QList<double>{2});
        QCOMPARE(yValues("Series2"), QList<double>{1});
        QCOMPARE(yValues("Series4"), QList<double>{1.5});
    }

    // The chart reads a date as the trend, the steps and the import do (ReadMeasureDate, whose
    // own test has the whole table); what it cannot read fails with the chart's message.
    void readsDayMonthYear_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("date");
        QTest::newRow("picker form") << "05/03/2024" << QDate(2024, 3, 5);
        QTest::newRow("day first whatever the locale") << "12/11/2024" << QDate(2024, 11, 12);
        QTest::newRow("one-digit day and month") << "5/3/2024" << QDate(2024, 3, 5);
        QTest::newRow("dot separator") << "29.02.2024" << QDate(2024, 2, 29);
        QTest::newRow("blanks around") << " 05-03-2024 " << QDate(2024, 3, 5);
        QTest::newRow("year first") << "2024-03-05" << QDate(2024, 3, 5);
        // A two-digit year is refused, not guessed.
        QTest::newRow("two-digit year") << "05/03/24" << QDate();
        QTest::newRow("two parts") << "05/03" << QDate();
        // Both separators must be the same character.
        QTest::newRow("two separators") << "05/03.2024" << QDate();
        QTest::newRow("not a leap year") << "29/02/2023" << QDate();
        QTest::newRow("month 13") << "01/13/2024" << QDate();
        QTest::newRow("letters") << "5th/03/2024" << QDate();
        QTest::newRow("year zero") << "01/01/0000" << QDate();
    }
    // Valid rows compare the date read; invalid rows must throw ConversionError quoting the text
    // as given, blanks included.
    void readsDayMonthYear()
    {
        QFETCH(QString, text);
        QFETCH(QDate, date);
        if (date.isValid()) {
            QCOMPARE(TfrmGraph::ReadMeasureDate(text), date);
            return;
        }
        try {
            TfrmGraph::ReadMeasureDate(text);
            QFAIL("the date was accepted");
        } catch (const ConversionError& error) {
            QCOMPARE(error.message(), QStringLiteral("''%1'' is not a valid date").arg(text));
        }
    }

    // Ten points a page: page 1 holds 1 to 10 January and its axis runs exactly from the first to
    // the last date, while page 2's single point lies strictly inside its axis range.
    void elevenDatedRecordsGiveTwoPages()
    {
        addJanuaryRecords(11);
        ShowForm(frmGraph());
        QCOMPARE(frmGraph()->PageCount(), 2);
        QCOMPARE(frmGraph()->Page(), 1);
        QCOMPARE(yValues("Series2"), (QList<double>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
        QCOMPARE(dateAxis()->min(), QDateTime(QDate(2024, 1, 1), QTime(0, 0)));
        QCOMPARE(dateAxis()->max(), QDateTime(QDate(2024, 1, 10), QTime(0, 0)));

        QTest::mouseClick(button("NextBtn"), Qt::LeftButton);
        QCOMPARE(frmGraph()->Page(), 2);
        // On the last page Next is disabled and Prev enabled; back on page 1 it is the reverse.
        QVERIFY(!button("NextBtn")->isEnabled());
        QVERIFY(button("PrevBtn")->isEnabled());
        for (const char* name : {"Series1", "Series2", "Series3", "Series4"})
            QCOMPARE(points(name).size(), 1);
        QCOMPARE(points("Series4").front(), QPointF(x(QDate(2024, 1, 11)), 11.5));
        const QDateTime eleventh(QDate(2024, 1, 11), QTime(0, 0));
        QVERIFY(dateAxis()->min() < eleventh && eleventh < dateAxis()->max());

        QTest::mouseClick(button("PrevBtn"), Qt::LeftButton);
        QCOMPARE(frmGraph()->Page(), 1);
        QVERIFY(!button("PrevBtn")->isEnabled());
        QVERIFY(button("NextBtn")->isEnabled());
    }

    // 25 points make three pages of ten, ten and five. Right and PageDown page forward, Left and
    // PageUp back, and a key past the first or last page leaves the page as it is.
    void theKeysPageTheChart()
    {
        addJanuaryRecords(25);
        ShowForm(frmGraph());
        // Key clicks go to the active window, so it must be active first.
        QVERIFY(waitActive(frmGraph()));
        QCOMPARE(frmGraph()->PageCount(), 3);
        const std::pair<Qt::Key, int> presses[] = {{Qt::Key_Right, 2},  {Qt::Key_PageDown, 3},
                                                   {Qt::Key_Right, 3},  {Qt::Key_Left, 2},
                                                   {Qt::Key_PageUp, 1}, {Qt::Key_PageUp, 1}};
        for (const auto& [key, page] : presses) {
            QTest::keyClick(frmGraph(), key);
            QCOMPARE(frmGraph()->Page(), page);
        }
    }

    // From 0, or from the lowest count where one is negative.
    void theBurstAxisStartsAtZero_data()
    {
        // A cluster near 7 still gets an axis from 0; a negative count moves the minimum to at
        // most that count and less than 2 below it.
        QTest::addColumn<QList<double>>("bursts");
        QTest::addColumn<double>("lowest");
        QTest::newRow("a small wobble high up") << QList<double>{7.04, 7.1, 7.14} << 0.0;
        QTest::newRow("one value") << QList<double>{3.0} << 0.0;
        QTest::newRow("a negative count") << QList<double>{-1.3, 2.0, 4.0} << -1.3;
    }
    void theBurstAxisStartsAtZero()
    {
        QFETCH(QList<double>, bursts);
        QFETCH(double, lowest);
        for (int i = 0; i < bursts.size(); ++i)
            addRecord(QDate(2024, 1, 1 + i).toString(QStringLiteral("dd/MM/yyyy"))).ESPB =
                bursts[i];
        ShowForm(frmGraph());
        const QValueAxis* axis = valueAxis(Qt::AlignRight);
        // An exact comparison, since lowest is a literal in the data rows.
        if (lowest == 0)
            QCOMPARE(axis->min(), 0.0);
        else
            QVERIFY2(axis->min() <= lowest && axis->min() > lowest - 2,
                     qPrintable(QString::number(axis->min())));
        double highest = 0;
        for (const double count : bursts)
            highest = std::max(highest, count);
        QVERIFY(axis->max() >= highest);
    }

    // Ten points fit one page, yet both buttons start enabled; pressing either leaves page 1 and
    // then disables that button.
    void tenOrFewerPointsStayOnPageOne()
    {
        addJanuaryRecords(10);
        ShowForm(frmGraph());
        QVERIFY(button("NextBtn")->isEnabled());
        QVERIFY(button("PrevBtn")->isEnabled());
        QTest::mouseClick(button("NextBtn"), Qt::LeftButton);
        QCOMPARE(frmGraph()->Page(), 1);
        QVERIFY(!button("NextBtn")->isEnabled());
        QTest::mouseClick(button("PrevBtn"), Qt::LeftButton);
        QCOMPARE(frmGraph()->Page(), 1);
        QVERIFY(!button("PrevBtn")->isEnabled());
    }

    // Closing and showing again rereads the records, putting the new twelfth on page 2, but keeps
    // the page number.
    void showingAgainRefillsButKeepsThePage()
    {
        addJanuaryRecords(11);
        ShowForm(frmGraph());
        QTest::mouseClick(button("NextBtn"), Qt::LeftButton);
        QTest::mouseClick(button("CloseBtn"), Qt::LeftButton);
        QVERIFY(!frmGraph()->isVisible());

        addRecord(QStringLiteral("12/01/2024"));
        ShowForm(frmGraph());
        QCOMPARE(points("Series4").size(), 2);
        QCOMPARE(frmGraph()->Page(), 2);
        QVERIFY(!button("NextBtn")->isEnabled());

        // Fewer pages than the one it was left on: it shows the last page.
        QTest::mouseClick(button("CloseBtn"), Qt::LeftButton);
        // Removes two of the twelve records, leaving ten: one page, so the page is brought back to
        // 1.
        RemoveZoneRecord(0);
        RemoveZoneRecord(0);
        ShowForm(frmGraph());
        QCOMPARE(frmGraph()->PageCount(), 1);
        QCOMPARE(frmGraph()->Page(), 1);
    }

    // ShowForm while the window is open does not reread, so the record added meanwhile is not
    // plotted.
    void notRefilledWhileOpen()
    {
        addRecord(QStringLiteral("01/01/2024"));
        ShowForm(frmGraph());
        addRecord(QStringLiteral("02/01/2024"));
        ShowForm(frmGraph()); // the Graphs command again, while the chart is open
        QCOMPARE(points("Series4").size(), 1);
    }

    void zoomKeepsTheFlowAxisFromZeroWithRoundTicks_data()
    {
        // The sliver tests a very narrow drag; the corner one tests a drag against the plot's
        // edge.
        QTest::addColumn<QPointF>("from");
        QTest::addColumn<QPointF>("to");
        QTest::newRow("middle of the chart") << QPointF(0.2, 0.3) << QPointF(0.55, 0.8);
        QTest::newRow("a sliver of one day") << QPointF(0.40, 0.1) << QPointF(0.41, 0.2);
        QTest::newRow("top right corner") << QPointF(0.7, 0.02) << QPointF(0.98, 0.4);
    }
    // Ten weekly records make one full page. A zoom must keep the flow axis from 0, round ticks on
    // both value axes and date ticks on whole days; each right click undoes one zoom, and one more
    // on the unzoomed page changes nothing.
    void zoomKeepsTheFlowAxisFromZeroWithRoundTicks()
    {
        QFETCH(QPointF, from);
        QFETCH(QPointF, to);
        addWeeklyRecords(10);
        ShowForm(frmGraph());
        const AxisState page = axisState();
        QVERIFY(hasDistinctDayLabels(dateAxis()));

        // Right-clicking an unzoomed chart changes nothing; the flow axis never falls below 0.
        rightClickChart();
        QCOMPARE(axisState(), page);

        dragOverChart(from, to);
        QVERIFY(frmGraph()->Zoomed());
        QVERIFY(axisState() != page);
        QCOMPARE(valueAxis(Qt::AlignLeft)->min(), 0.0);
        QVERIFY(hasRoundTicks(valueAxis(Qt::AlignLeft)));
        QVERIFY(hasRoundTicks(valueAxis(Qt::AlignRight)));
        QVERIFY2(hasDistinctDayLabels(dateAxis()),
                 qPrintable(dateAxis()->min().toString() + " - " + dateAxis()->max().toString() +
                            QStringLiteral(", %1 ticks").arg(dateAxis()->tickCount())));
        const AxisState zoomed = axisState();

        // A second zoom, and back out one at a time to the whole page.
        dragOverChart(QPointF(0.1, 0.1), QPointF(0.9, 0.9));
        rightClickChart();
        QCOMPARE(axisState(), zoomed);
        rightClickChart();
        QCOMPARE(axisState(), page);
        QVERIFY(!frmGraph()->Zoomed());
        rightClickChart();
        QCOMPARE(axisState(), page);
    }

    // Fifteen weekly points: page 2 starts at the eleventh, 5 March plus 10 × 7 = 70 days, and
    // turning the page drops the zoom.
    void pagingShowsTheWholePageAgain()
    {
        addWeeklyRecords(15);
        ShowForm(frmGraph());
        dragOverChart(QPointF(0.2, 0.2), QPointF(0.6, 0.6));
        QVERIFY(frmGraph()->Zoomed());
        QTest::mouseClick(button("NextBtn"), Qt::LeftButton);
        QVERIFY(!frmGraph()->Zoomed());
        QCOMPARE(dateAxis()->min(), QDateTime(QDate(2024, 3, 5).addDays(70), QTime(0, 0)));
    }

    // The label gives the page, the page count and the first and last date on that page.
    void pageLabelGivesThePageAndItsDates()
    {
        addJanuaryRecords(11);
        ShowForm(frmGraph());
        auto* label = frmGraph()->findChild<QLabel*>(QStringLiteral("PageLabel"));
        QCOMPARE(label->text(), QStringLiteral("Page 1 of 2, 01/01/2024 to 10/01/2024"));
        QTest::mouseClick(button("NextBtn"), Qt::LeftButton);
        QCOMPARE(label->text(), QStringLiteral("Page 2 of 2, 11/01/2024 to 11/01/2024"));

        // Closed first, because a ShowForm on an open window does not reread the records; with
        // none left, only the page part remains.
        frmGraph()->close();
        ReleaseAllRecords();
        ShowForm(frmGraph());
        QCOMPARE(label->text(), QStringLiteral("Page 1 of 1"));
    }

    // The space bar pages on; when the button disables itself at the end, the focus goes to the
    // other paging button, so the next press pages back instead of printing.
    void spaceBarPagingNeverReachesPrint()
    {
        // 21 points make three pages.
        addJanuaryRecords(21);
        ShowForm(frmGraph());
        QVERIFY(QTest::qWaitForWindowActive(frmGraph()));
        button("NextBtn")->setFocus();
        QTest::keyClick(button("NextBtn"), Qt::Key_Space);
        QCOMPARE(frmGraph()->Page(), 2);
        // The focused widget is looked up each time, since focus moves when a button disables
        // itself.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(frmGraph()->Page(), 3);
        QVERIFY(!button("NextBtn")->isEnabled());
        QCOMPARE(QApplication::focusWidget(), button("PrevBtn"));

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(frmGraph()->Page(), 1);
        QVERIFY(!button("PrevBtn")->isEnabled());
        QCOMPARE(QApplication::focusWidget(), button("NextBtn"));
        QVERIFY(Prompts::shownMessages().isEmpty()); // nothing was printed
    }

    // Close has the focus when the window opens, and Escape sent to the form hides it.
    void escapeClosesAndCloseHasTheFocus()
    {
        ShowForm(frmGraph());
        QVERIFY(QTest::qWaitForWindowActive(frmGraph()));
        QCOMPARE(QApplication::focusWidget(), button("CloseBtn"));
        QTest::keyClick(frmGraph(), Qt::Key_Escape);
        QVERIFY(!frmGraph()->isVisible());
    }
};

KORVANE_GUI_TEST_MAIN(TestGraph)
#include "tst_graph.moc"
