/*
 * Tests the graph window's paging choices against a fixed set of 50 zone records. Each test starts
 * from freshly created forms that hold only those records, with the graph window shown and active.
 * The helpers read what the chart draws: the point count of the area series named Series2 and the
 * date range of the first horizontal axis. The tests change the paging through the combo box,
 * SetPaging and key presses, then compare the page, the page count, the points shown and the axis
 * dates.
 */
#include "tests/support/guitest.h"

#include "model/uGlobals.h"
#include "ui/fmDate.h"
#include "ui/fmGraph.h"

#include <QAreaSeries>
#include <QChartView>
#include <QComboBox>
#include <QDateTimeAxis>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>

// The night flow chart a month or a year a page, besides ten records a page.

namespace {

QChart* chart()
{
    return frmGraph()->findChild<QChartView*>(QStringLiteral("LeakageChart"))->chart();
}

// Counts the points on the upper line of the Series2 area series, and returns -1 when no series
// has that name.
int pointsShown()
{
    for (QAbstractSeries* series : chart()->series()) {
        if (series->objectName() == QLatin1String("Series2"))
            return int(qobject_cast<QAreaSeries*>(series)->upperSeries()->count());
    }
    return -1;
}

QDate axisFrom()
{
    return qobject_cast<QDateTimeAxis*>(chart()->axes(Qt::Horizontal).constFirst())->min().date();
}

QDate axisTo()
{
    return qobject_cast<QDateTimeAxis*>(chart()->axes(Qt::Horizontal).constFirst())->max().date();
}

QComboBox* pagingBox()
{
    return frmGraph()->findChild<QComboBox*>(QStringLiteral("PagingBox"));
}

// 50 records three days apart from 1 December 2023 to 27 April 2024, listed in date order.
void addRecords()
{
    for (int i = 0; i < 50; ++i) {
        AppendZoneRecord();
        // The record just appended is the last one, at index RecordCount() - 1. Dates step 3 days,
        // so i = 10 is day 30 (31 December): December holds 11 records, and January holds 10 (3 to
        // 30 January).
        ZoneRec& record = *ZoneAt(TheZone().RecordCount() - 1);
        record.MeasureDate =
            QDate(2023, 12, 1).addDays(3 * i).toString(QStringLiteral("dd/MM/yyyy"));
        record.NormNightUse = record.CalcBackLoss = record.ExcessNF = 1;
        record.ESPB = 2;
    }
}

} // namespace

class TestGraphPages : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        Prompts::clear();
        ResetZoneState();
        // The separator is set before the forms and records exist, and it matches the slashes in
        // the dates that addRecords writes. cleanup clears it again.
        TDateFm::OverrideDateSeparator(QStringLiteral("/"));
        CreateForms();
        // Records left in the zone are released first, so only the 50 added records are paged.
        ReleaseAllRecords();
        addRecords();
        ShowForm(frmGraph());
        QVERIFY(waitActive(frmGraph()));
    }
    void cleanup()
    {
        DestroyForms();
        TDateFm::OverrideDateSeparator(QString());
    }

    void tenRecordsAPageStaysTheDefault()
    {
        QCOMPARE(pagingBox()->currentText(), QStringLiteral("10 records a page"));
        QCOMPARE(pagingBox()->accessibleName(), QStringLiteral("Records a page"));
        // 50 records at ten a page make 5 pages, and the first page shows 10 points.
        QCOMPARE(frmGraph()->PageCount(), 5);
        QCOMPARE(pointsShown(), 10);
    }

    void aMonthAPageShowsTheWholeMonthAndTheKeysPageByMonth()
    {
        pagingBox()->setFocus();
        // Down on the focused box selects the entry after the default, which must be month paging.
        QTest::keyClick(pagingBox(), Qt::Key_Down);
        QCOMPARE(frmGraph()->Paging(), GraphPaging::Month);
        // December to April.
        QCOMPARE(frmGraph()->PageCount(), 5);
        QCOMPARE(frmGraph()->Page(), 1);
        QCOMPARE(pointsShown(), 11); // 1 to 31 December
        QCOMPARE(axisFrom(), QDate(2023, 12, 1));
        QCOMPARE(axisTo(), QDate(2023, 12, 31));
        QVERIFY(!frmGraph()->findChild<QPushButton*>("PrevBtn")->isEnabled());

        // Each key goes to the window and must land on the given page. Right and PageDown move
        // forward, Left and PageUp move back, and the second PageUp on page 1 stays on page 1.
        const struct
        {
            Qt::Key key;
            int page;
            QDate from;
        } presses[] = {{Qt::Key_Right, 2, QDate(2024, 1, 1)},
                       {Qt::Key_PageDown, 3, QDate(2024, 2, 1)},
                       {Qt::Key_Left, 2, QDate(2024, 1, 1)},
                       {Qt::Key_PageUp, 1, QDate(2023, 12, 1)},
                       {Qt::Key_PageUp, 1, QDate(2023, 12, 1)}};
        for (const auto& press : presses) {
            QTest::keyClick(frmGraph(), press.key);
            QCOMPARE(frmGraph()->Page(), press.page);
            QCOMPARE(axisFrom(), press.from);
        }
        QTest::keyClick(frmGraph(), Qt::Key_Right);
        QCOMPARE(pointsShown(), 10); // 3 to 30 January
        QVERIFY(frmGraph()->findChild<QLabel*>("PageLabel")->text().startsWith("Page 2 of 5"));
    }

    void aYearAPageKeepsTheRecordsInView()
    {
        pagingBox()->setCurrentIndex(1);
        frmGraph()->SetPaging(GraphPaging::Month);
        QTest::keyClick(frmGraph(), Qt::Key_Right); // January 2024
        // Switching from January 2024 to year paging lands on page 2, the year of the month in
        // view.
        frmGraph()->SetPaging(GraphPaging::Year);
        QCOMPARE(pagingBox()->currentText(), QStringLiteral("A year a page"));
        QCOMPARE(frmGraph()->PageCount(), 2);
        QCOMPARE(frmGraph()->Page(), 2);
        // Records i = 11 to 49 fall in 2024, which gives 39 points, and the 11 December records
        // make up all of 2023.
        QCOMPARE(pointsShown(), 39);
        QCOMPARE(axisFrom(), QDate(2024, 1, 1));
        QCOMPARE(axisTo(), QDate(2024, 12, 31));
        QVERIFY(!frmGraph()->findChild<QPushButton*>("NextBtn")->isEnabled());
        QTest::keyClick(frmGraph(), Qt::Key_PageUp);
        QCOMPARE(pointsShown(), 11);
        QCOMPARE(axisFrom(), QDate(2023, 1, 1));

        // Going back to ten records a page resets the view to page 1.
        frmGraph()->SetPaging(GraphPaging::TenRecords);
        QCOMPARE(frmGraph()->Page(), 1);
        QCOMPARE(pointsShown(), 10);
    }
};

KORVANE_GUI_TEST_MAIN(TestGraphPages)
#include "tst_graphpages.moc"
