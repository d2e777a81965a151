/*
 * Checks the night chart in the logger import window against the NightResult computed for the same
 * night. A generated CSV of two nights is added through the Add Files button. A night is then
 * picked in the nights table by a click or an arrow key. The chart's shown span, minimum night
 * flow window, least rolling mean, gaps and caption are compared with that night's figures. The
 * table is a filtered view over NightModel, so shownNight maps a view row back to a model row
 * before reading its result.
 */
#include "tests/support/mainwindowtest.h"

#include "ui/fmLoggerImport.h"
#include "ui/uLoggerNightFilter.h"
#include "ui/uLoggerNightModel.h"
#include "ui/uNightChart.h"

#include <QChart>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimeEdit>

#include <cmath>

// The chart of the night picked in the import window's nights list, against the night's figures.

namespace {

TfrmLoggerImport* window()
{
    return frmLoggerImport();
}

template <class Widget>
Widget* control(const char* name)
{
    return window()->findChild<Widget*>(QLatin1String(name));
}

const NightResult& shownNight(int row)
{
    // Once the filter hides nights, view rows and model rows differ, so the row goes through
    // mapToSource before it indexes Nights().
    const QModelIndex source =
        window()->NightView()->mapToSource(window()->NightView()->index(row, 0));
    return window()->NightModel()->Nights()[std::size_t(source.row())];
}

} // namespace

class TestNightChart : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Two nights of readings a minute from 1 March 2024; the second has none from 01:00 to
    // 02:00, which excludes it.
    QString twoNights()
    {
        QByteArray text = "Timestamp,Inlet (m3/h),Pressure (m)\n";
        const QDateTime first(QDate(2024, 3, 1), QTime(0, 0));
        for (int minute = 0; minute < 2 * 24 * 60; ++minute) {
            const int ofDay = minute % (24 * 60);
            if (minute >= 24 * 60 && ofDay >= 60 && ofDay < 120)
                continue;
            // Flow is lowest at minute 200 of each day, which is 03:20, and rises by 1 for each
            // hour away from it. A minute % 7 ripple of up to 0.06 keeps the curve from being
            // flat.
            const double flow = 8 + std::abs(ofDay - 200) / 60.0 + (minute % 7) * 0.01;
            // Each line holds a timestamp to the minute, the flow to three decimals, and a
            // pressure cycling from 45.0 to 46.2 by minute % 13.
            text += first.addSecs(qint64(minute) * 60).toString("yyyy-MM-dd HH:mm").toLatin1() +
                    ',' + QByteArray::number(flow, 'f', 3) + ',' +
                    QByteArray::number(45 + (minute % 13) * 0.1, 'f', 1) + '\n';
        }
        return writeTestFile(m_dir, QStringLiteral("nights.csv"), text);
    }

    void readFile(const QString& file)
    {
        Prompts::setNextFileName(file);
        QTest::mouseClick(control<QPushButton>("AddFilesBtn"), Qt::LeftButton);
        // Reading is asynchronous, so this waits up to 20 seconds for the preview to be current.
        QVERIFY(QTest::qWaitFor([] { return window()->PreviewCurrent(); }, 20000));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        KeepSettingsIn(m_dir);
    }

    void init() { QVERIFY(startWithImportWindow()); }
    void cleanup() { DestroyForms(); }

    void thePickedNightShowsItsWindowAndMinimum()
    {
        auto* chart = control<TNightChart>("NightChart");
        QVERIFY(chart);
        // Before any file is read, the chart shows nothing.
        QVERIFY(!chart->Shown());
        // Ending the night at 05:00 makes the chart span midnight to 05:00.
        control<QTimeEdit>("NightToEdit")->setTime(QTime(5, 0));
        readFile(twoNights());
        auto* table = control<QTableView>("NightTable");
        QCOMPARE(table->model()->rowCount(), 2);
        // Clicking the centre of the first row's first cell picks that night.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          table->visualRect(table->model()->index(0, 0)).center());

        const NightResult& night = shownNight(0);
        QCOMPARE(night.status, NightStatus::Ok);
        QCOMPARE(chart->Shown(), TNightChart::Span(QTime(0, 0), QTime(5, 0)));
        QCOMPARE(chart->MnfWindow(), TNightChart::Span(night.windowStart, night.windowEnd));
        // The least rolling mean must agree with the MNF to within 1e-5 of the MNF itself, not
        // exactly.
        QVERIFY(std::abs(*chart->LeastRollingMean() - *night.mnf) < 1e-5 * *night.mnf);
        QVERIFY(chart->Missing().isEmpty());
        QVERIFY(!chart->Flat());
        // The caption gives the MNF to three decimals.
        QVERIFY2(chart->Caption().contains(QString::number(*night.mnf, 'f', 3)),
                 qPrintable(chart->Caption()));
    }

    void theArrowKeysPickTheNextNightAndItsGapShows()
    {
        readFile(twoNights());
        auto* table = control<QTableView>("NightTable");
        table->setFocus();
        table->setCurrentIndex(table->model()->index(0, 0));
        // Down moves from row 0 to row 1, and moving the current row alone is enough to show that
        // night.
        QTest::keyClick(table, Qt::Key_Down);
        QCOMPARE(table->currentIndex().row(), 1);

        auto* chart = control<TNightChart>("NightChart");
        const NightResult& night = shownNight(1);
        QCOMPARE(night.status, NightStatus::Excluded);
        QCOMPARE(chart->Missing(), (QList<TNightChart::Span>{{QTime(1, 0), QTime(2, 0)}}));
        QVERIFY2(chart->Caption().contains("excluded"), qPrintable(chart->Caption()));
        QVERIFY(chart->Caption().contains("missing 01:00 to 02:00"));

        // Filtering the list away from the picked night leaves nothing pretending to be it.
        window()->NightView()->SetShown(TLoggerNightFilter::Show::ToImport);
        // Showing only nights to import hides the excluded night, leaving one row.
        QCOMPARE(table->model()->rowCount(), 1);
        // Retries until the caption no longer names the excluded night.
        QTRY_VERIFY(!chart->Caption().contains("excluded"));
    }
};

KORVANE_GUI_TEST_MAIN(TestNightChart)
#include "tst_nightchart.moc"
