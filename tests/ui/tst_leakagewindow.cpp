/*
 * Checks the leakage window against the analysis core. A generated zone of 730 days from 1 January
 * 2023 is shown, and every cell of the totals table is compared with LeakageTotals computed
 * directly from the same zone. init clears the prompts and the zone state, forces "/" as the date
 * separator so that the compared text does not depend on the system, creates the forms and shows
 * the window. cleanup destroys the forms and removes the separator override.
 */
#include "tests/support/guitest.h"

#include "analysis/uLeakageTotals.h"
#include "model/uZoneDocument.h"
#include "tests/analysis/leakagezone.h"
#include "ui/fmDate.h"
#include "ui/fmLeakage.h"
#include "ui/fmMain.h"
#include "ui/uLeakageTableModel.h"

#include <QComboBox>
#include <QPrinter>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>

namespace {

const QDate FirstDay(2023, 1, 1);
// Worked example: 2023 has 365 days and 2024 has 366, so 730 days from 1 January 2023 end on 30
// December 2024. That gives two year rows and 24 month rows.
constexpr int Days = 730;

TfrmLeakage* window()
{
    return frmMain()->frmLeakage();
}

QComboBox* periodCombo()
{
    return window()->findChild<QComboBox*>(QStringLiteral("PeriodCombo"));
}

QTableView* totalsTable()
{
    return window()->findChild<QTableView*>(QStringLiteral("TotalsTable"));
}

void showLeakage(int days)
{
    // Only the zone of the generated data is kept. The window is shown and must be exposed before
    // any test reads its table.
    ReplaceZone(std::move(GeneratedLeakageZone(FirstDay, days, 7).zone));
    ShowForm(window());
    QVERIFY(QTest::qWaitForWindowExposed(window()));
}

// What the core gives for the zone shown, without the pressures a zone data file cannot keep.
std::vector<LeakageTotal> expectedTotals(LeakagePeriod period)
{
    const ZoneSettings settings;
    // Uses default ZoneSettings and an empty pressure list, matching what the window has for a
    // zone that was only replaced.
    return LeakageTotals(BuildLeakageSeries(Document().TheZone(), {}, settings), period, settings);
}

} // namespace

class TestLeakageWindow : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        Prompts::clear();
        ResetZoneState();
        TDateFm::OverrideDateSeparator(QStringLiteral("/"));
        CreateForms();
        frmMain()->show();
        showLeakage(Days);
    }

    void cleanup()
    {
        DestroyForms();
        TDateFm::OverrideDateSeparator(QString());
    }

    void showsTheCoresTotalsByYearAndByMonth()
    {
        QCOMPARE(periodCombo()->currentText(), QStringLiteral("Year"));
        // Compares every cell with CellText of the matching expected total, so the window's
        // formatting and the core's numbers are checked together.
        const auto check = [](LeakagePeriod period) {
            const std::vector<LeakageTotal> expected = expectedTotals(period);
            const TLeakageTableModel& table = window()->Table();
            QCOMPARE(table.rowCount(), int(expected.size()));
            for (int row = 0; row < table.rowCount(); ++row) {
                for (int column = 0; column < TLeakageTableModel::ColumnCount; ++column)
                    QCOMPARE(table.index(row, column).data().toString(),
                             TLeakageTableModel::CellText(expected[std::size_t(row)], column));
            }
        };
        check(LeakagePeriod::Year);
        QCOMPARE(window()->Table().rowCount(), 2);
        // Index 0 of the period combo is Month, while the window opens on Year.
        periodCombo()->setCurrentIndex(0);
        check(LeakagePeriod::Month);
        QCOMPARE(window()->Table().rowCount(), 24);
    }

    // A zone data file has no unit cost: no value column, and every day is estimated.
    void withoutReadingsEveryRecordedDayIsEstimated()
    {
        QVERIFY(totalsTable()->isColumnHidden(TLeakageTableModel::ValueColumn));
        const LeakageTotal& year = window()->Table().Totals().front();
        // The first total is the year 2023: 365 days, none of them measured, and most of them
        // estimated.
        QCOMPARE(year.DaysMeasured, 0);
        QVERIFY(year.DaysEstimated > 300);
        QCOMPARE(year.Days(), 365);
        QVERIFY(window()->Summary().startsWith(QStringLiteral("730 days from")));
        QVERIFY(window()->Summary().contains(QStringLiteral("0 measured")));
    }

    void refillsWhenTheZoneChanges()
    {
        // Replacing the zone refills the open window: 40 days from 1 January fit into one year
        // row.
        ReplaceZone(std::move(GeneratedLeakageZone(FirstDay, 40, 7).zone));
        QCOMPARE(window()->Table().rowCount(), 1);
        QCOMPARE(window()->Table().Totals().front().Days(), 40);
    }

    // The UARL formula holds for large zones only; a small one is warned of once.
    void warnsOfASmallZone()
    {
        Zone zone = std::move(GeneratedLeakageZone(FirstDay, 60, 7).zone);
        for (auto& record : zone.Records) {
            // Results are recalculated after the connection count changes, so the stored figures
            // match the 500 connections. The warning may write the threshold with or without a
            // digit group separator, so both forms are accepted.
            record->NumConnections = 500;
            CalcResults(*record, zone.Constants);
        }
        ReplaceZone(std::move(zone));
        QVERIFY(window()->Warnings().contains(QStringLiteral("3,000")) ||
                window()->Warnings().contains(QStringLiteral("3000")));
    }

    void printsTheTableAndTheChartToPdf()
    {
        QTemporaryDir folder;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        const QString file = folder.filePath(QStringLiteral("leakage.pdf"));
        printer.setOutputFileName(file);
        // The month period is printed. The file must start with the PDF signature and be larger
        // than 10,000 bytes.
        periodCombo()->setCurrentIndex(0);
        window()->PrintPages(printer);
        QFile pdf(file);
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        QVERIFY(pdf.read(5) == "%PDF-");
        QVERIFY(pdf.size() > 10'000);
    }

    void f1OpensTheGuideAtTheWindowsPage()
    {
        QTest::keyClick(totalsTable(), Qt::Key_F1);
        auto* guide = frmMain()->findChild<QWidget*>(QStringLiteral("frmHelp"));
        QVERIFY(guide);
        // QTRY_VERIFY waits, because the guide's title may be set only after events are processed.
        QTRY_VERIFY(guide->windowTitle().contains(QStringLiteral("Leakage")));
    }
};

KORVANE_GUI_TEST_MAIN(TestLeakageWindow)
#include "tst_leakagewindow.moc"
