/*
 * Exercises frmStats, the sensitivity analysis over the current zone record. It covers the grid of
 * input ranges, the Start run that draws a curve and fills the summary labels and the ranking
 * chart, error and empty cases, keyboard handling and printing to PDF. Each test gets fresh forms
 * with the main window shown. The helpers find the window's widgets by object name, so renaming a
 * widget breaks them. Tests that press Start first load the worked example into the record and
 * call RefreshView before showing the window, because showing is what fills the grid from the
 * record.
 */
#include "tests/support/guitest.h"

#include "analysis/uSensitivity.h"
#include "model/uGlobals.h"
#include "ui/fmMain.h"
#include "ui/fmStats.h"
#include "ui/uRankingChart.h"

#include <QChartView>
#include <QLabel>
#include <QLineSeries>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

namespace {

// The record of the worked example: 12.4 bursts at 45 m.
void setWorkedExample(ZoneRec& record)
{
    record.NightFlowReference = QStringLiteral("MNF-07");
    record.MeasureDate = QStringLiteral("16/06/2013");
    record.AZNP = 45;
    record.MainsLength = 20;
    record.NumConnections = 1500;
    record.NumProperties = 1600;
    record.Population = 6000;
    record.MeasuredMinNF = 30;
    // edit(0) changes the first entry of each use list, giving the 0.50 unmetered and 1.20 metered
    // totals seen in useTotalsFillTheirRows.
    record.UnMetered.edit(0).NumOff = 10;
    record.UnMetered.edit(0).Use = 50;
    record.Metered.edit(0).Use = 1.2;
}

} // namespace

class TestStats : public QObject
{
    Q_OBJECT

    QTableWidget* grid() const { return frmStats()->findChild<QTableWidget*>("StatDataGrid"); }
    QString cell(int row, int column) const { return grid()->item(row, column)->text(); }
    // Takes the chart's first horizontal axis; qobject_cast gives null if it is not a QValueAxis.
    QValueAxis* bottomAxis() const
    {
        return qobject_cast<QValueAxis*>(frmStats()
                                             ->findChild<QChartView*>("Chart1")
                                             ->chart()
                                             ->axes(Qt::Horizontal)
                                             .constFirst());
    }
    QLineSeries* series() const
    {
        // The curve is the first QLineSeries found among the chart's children.
        return frmStats()->findChild<QChartView*>("Chart1")->chart()->findChild<QLineSeries*>();
    }
    QString label(const char* name) const { return frmStats()->findChild<QLabel*>(name)->text(); }
    QPushButton* button(const char* name) const
    {
        return frmStats()->findChild<QPushButton*>(name);
    }
    int progress() const { return frmStats()->findChild<QProgressBar*>("ProgressBar1")->value(); }
    // Dereferences CurrentZone, so it may only be used while a record is current.
    ZoneRec& record() const { return *TheZone().CurrentZone; }

    void showWindow()
    {
        ShowForm(frmStats());
        QVERIFY(frmStats()->isVisible());
    }
    void refresh() { frmMain()->RefreshView(); }

private slots:
    void initTestCase()
    {
        // No printer at all: the printout goes to the PDF file the prompts are given.
        qputenv("CUPS_SERVER", "/nonexistent/korvane-tests/cups.sock");
    }
    void init()
    {
        Prompts::clear();
        ResetZoneState();
        CreateForms();
        frmMain()->show();
    }
    void cleanup() { DestroyForms(); }

    void gridHasItsHeadingsAndLabels()
    {
        QCOMPARE(frmStats()->windowTitle(), QStringLiteral("Sensitivity Analysis"));
        // Row 0 holds the headings and rows 1 to 16 hold the sixteen inputs.
        QCOMPARE(grid()->rowCount(), 17);
        QCOMPARE(grid()->columnCount(), 4);
        const QStringList headings{"Variables", "Min", "Best Est.", "Max"};
        for (int column = 0; column < 4; ++column)
            QCOMPARE(cell(0, column), headings[column]);
        QCOMPARE(cell(1, 0), QStringLiteral("Mains Loss Coeff."));
        QCOMPARE(cell(16, 0), QStringLiteral("Metered Use"));
        // The label column fits its longest label in the grid's font; the others keep their
        // widths.
        const QFontMetricsF metrics(grid()->font());
        // Each label, row 0 included, must fit column 0 with at least 6 pixels to spare.
        for (int row = 0; row <= 16; ++row)
            QVERIFY2(metrics.horizontalAdvance(cell(row, 0)) + 6 <= grid()->columnWidth(0),
                     qPrintable(cell(row, 0)));
        QCOMPARE(grid()->columnWidth(1), 155);
        QCOMPARE(grid()->columnWidth(2), 77);
        QCOMPARE(grid()->columnWidth(3), 78);
        // Label cells are read-only, while range cells can be edited.
        QVERIFY(!(grid()->item(3, 0)->flags() & Qt::ItemIsEditable));
        QVERIFY(grid()->item(3, 2)->flags() & Qt::ItemIsEditable);
        // Before any run, the Mean label holds fifteen spaces.
        QCOMPARE(label("MeanLabel"), QString(15, u' '));
    }

    void fillOnShowing_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("min");
        QTest::addColumn<QString>("best");
        QTest::addColumn<QString>("max");
        // Each range runs from 0.8 to 1.2 times the best estimate: 1234 gives 987.2 and 1480.8,
        // shown as 987 and 1481, and the places after the point differ by row.
        QTest::newRow("population 1234") << 6 << "987"
                                         << "1234"
                                         << "1481";
        QTest::newRow("burst PCF 0.5") << 5 << "0.40"
                                       << "0.50"
                                       << "0.60";
        QTest::newRow("unit ESPB 1.6") << 9 << "1.28"
                                       << "1.60"
                                       << "1.92";
        QTest::newRow("AZNP 45.67") << 10 << "36.5"
                                    << "45.7"
                                    << "54.8";
        // An empty use list fills its row with zeros rather than leaving it blank.
        QTest::newRow("empty unmetered list") << 15 << "0.00"
                                              << "0.00"
                                              << "0.00";
        QTest::newRow("empty metered list") << 16 << "0.00"
                                            << "0.00"
                                            << "0.00";
        // With an MNF of -30, 0.8 and 1.2 times give -24 and -36, so Min shows the larger number
        // and Max the smaller.
        QTest::newRow("negative MNF samples its best") << 11 << "-24.0"
                                                       << "-30.0"
                                                       << "-36.0";
    }
    void fillOnShowing()
    {
        QFETCH(int, row);
        QFETCH(QString, min);
        QFETCH(QString, best);
        QFETCH(QString, max);
        // The record is set before the window is shown, because showing fills the grid.
        record().Population = 1234;
        record().AZNP = 45.67;
        record().MeasuredMinNF = -30;
        record().UnMetered.clear();
        record().Metered.clear();
        showWindow();
        QCOMPARE(cell(row, 1), min);
        QCOMPARE(cell(row, 2), best);
        QCOMPARE(cell(row, 3), max);
    }

    void useTotalsFillTheirRows()
    {
        setWorkedExample(record());
        AppendMetered();
        TheZone().CurrentMetered->Use = 0.3;
        showWindow();
        // The metered total is 1.2 + 0.3 = 1.50, so its Min is 0.8 x 1.50 = 1.20.
        QCOMPARE(cell(15, 2), QStringLiteral("0.50"));
        QCOMPARE(cell(16, 2), QStringLiteral("1.50"));
        QCOMPARE(cell(16, 1), QStringLiteral("1.20"));
    }

    void captionNamesTheRecordAndShowingAgainRefillsIt()
    {
        setWorkedExample(record());
        TheZone().Constants.ZoneName = QStringLiteral("N07 Millbrook");
        showWindow();
        QCOMPARE(frmStats()->windowTitle(),
                 QStringLiteral("Sensitivity Analysis - Zone: N07 Millbrook, record MNF-07"));
        // An edit is not kept: after Close and a fresh show the cell comes back from the record's
        // AZNP of 45 as 45.0.
        grid()->item(10, 2)->setText(QStringLiteral("99"));
        QTest::mouseClick(button("CloseBtn"), Qt::LeftButton);
        QVERIFY(!frmStats()->isVisible());
        showWindow();
        QCOMPARE(cell(10, 2), QStringLiteral("45.0"));
    }

    void startDrawsTheCurveAndTheResultsStay()
    {
        setWorkedExample(record());
        refresh();
        showWindow();
        QTest::mouseClick(button("StartBtn"), Qt::LeftButton);
        QVERIFY2(Prompts::shownMessages().isEmpty(), qPrintable(Prompts::lastMessage()));
        // A finished run leaves the progress bar at 100.
        QCOMPARE(progress(), 100);
        const QList<QPointF> points = series()->points();
        QCOMPARE(points.size(), 100);
        // R = round(2 x 12.39) = 25: the curve runs from 0.25 to 25 bursts.
        QCOMPARE(points.first().x(), 0.25);
        QCOMPARE(points.last().x(), 25.0);
        // y never rises as the bursts grow.
        for (int i = 1; i < points.size(); ++i)
            QVERIFY(points[i].y() <= points[i - 1].y());
        const double mean = label("MeanLabel").toDouble();
        // The mean must lie near the worked example's 12.4 bursts.
        QVERIFY2(mean > 10 && mean < 15, qPrintable(label("MeanLabel")));
        QVERIFY(!label("StdDevLabel").isEmpty());

        // Another record made current while the window is shown refills nothing, and the results
        // stay until the next Start, even when the window is shown again for another record.
        AppendZoneRecord();
        record().NightFlowReference = QStringLiteral("MNF-08");
        ShowForm(frmStats());
        // With no zone name set, the caption leaves out the Zone part.
        QCOMPARE(frmStats()->windowTitle(), QStringLiteral("Sensitivity Analysis - record MNF-07"));
        frmStats()->hide();
        showWindow();
        QCOMPARE(frmStats()->windowTitle(), QStringLiteral("Sensitivity Analysis - record MNF-08"));
        // Hiding and showing the window kept the last run's curve and progress.
        QCOMPARE(series()->count(), 100);
        QCOMPARE(progress(), 100);
    }

    // The 95 % limits stand beside P10, P50 and P90, in order, and the inputs are ranked by
    // their share of the spread, adding up to 100 %.
    void startShowsTheLimitsAndTheRanking()
    {
        setWorkedExample(record());
        refresh();
        showWindow();
        QTest::mouseClick(button("StartBtn"), Qt::LeftButton);
        QVERIFY2(Prompts::shownMessages().isEmpty(), qPrintable(Prompts::lastMessage()));
        QList<double> figures;
        for (const char* name : {"P2_5Label", "P10Label", "P50Label", "P90Label", "P97_5Label"}) {
            bool ok = false;
            figures << label(name).toDouble(&ok);
            QVERIFY2(ok, name);
        }
        // P2.5 to P97.5 must not decrease, and the two ends must differ.
        QVERIFY(std::is_sorted(figures.begin(), figures.end()));
        QVERIFY(figures.first() < figures.last());

        const auto* ranking = frmStats()->findChild<TRankingChart*>(QStringLiteral("RankingChart"));
        QVERIFY(ranking);
        const QList<double> shares = ranking->Shares();
        QVERIFY(!shares.isEmpty());
        QCOMPARE(ranking->Inputs().size(), shares.size());
        // Reverse iterators make this check that the shares fall from first to last.
        QVERIFY(std::is_sorted(shares.rbegin(), shares.rend()));
        double total = 0;
        for (const double share : shares)
            total += share;
        // The sum may miss 100 by 0.05 per share, for example 0.8 with 16 shares.
        QVERIFY2(std::abs(total - 100) < 0.05 * shares.size(), qPrintable(QString::number(total)));
        QStringList rowLabels;
        for (int row = 1; row <= 16; ++row)
            rowLabels << SensitivityRowLabel(row);
        // Each ranked input must carry one of the grid's row labels from SensitivityRowLabel.
        for (const QString& input : ranking->Inputs())
            QVERIFY2(rowLabels.contains(input), qPrintable(input));
    }

    void theBoxBesideStartIsExplained()
    {
        showWindow();
        const auto* caption = frmStats()->findChild<QLabel*>(QStringLiteral("ProgressCaption"));
        QVERIFY(caption);
        // The caption's buddy is the progress bar, and the two share one tooltip.
        QCOMPARE(caption->buddy(), frmStats()->findChild<QProgressBar*>("ProgressBar1"));
        QVERIFY(!caption->toolTip().isEmpty());
        QCOMPARE(caption->buddy()->toolTip(), caption->toolTip());
    }

    void unreadableCellGivesItsMessageAndLeavesTheChartEmpty()
    {
        setWorkedExample(record());
        refresh();
        showWindow();
        QTest::mouseClick(button("StartBtn"), Qt::LeftButton);
        QCOMPARE(series()->count(), 100);
        // Row 4 is drawn before row 1, so its cell is the one reported.
        grid()->item(1, 3)->setText(QStringLiteral("4x"));
        grid()->item(4, 2)->setText(QStringLiteral("1,5"));
        QTest::mouseClick(button("StartBtn"), Qt::LeftButton);
        // Only the first bad cell is reported, so exactly one message appears.
        QCOMPARE(Prompts::shownMessages(),
                 QStringList{QStringLiteral(
                     "Background PCF, Best Est.: '1,5' is not a valid floating point value.")});
        // A failed run clears the previous curve, figures and progress.
        QCOMPARE(series()->count(), 0);
        QCOMPARE(label("MeanLabel"), QString());
        QCOMPARE(label("StdDevLabel"), QString());
        QCOMPARE(progress(), 0);
    }

    void noValidTrialClearsTheChartAndSaysWhy()
    {
        setWorkedExample(record());
        refresh();
        showWindow();
        QTest::mouseClick(button("StartBtn"), Qt::LeftButton);
        // The first run stretches the axis past 25, so the reset checked later is real.
        QVERIFY(bottomAxis()->max() >= 25); // the curve runs to 25 bursts

        frmStats()->hide();
        // With AZNP at 0 there is no valid trial, and the Mean label explains this instead of a
        // prompt.
        record().AZNP = 0;
        refresh();
        showWindow();
        QTest::mouseClick(button("StartBtn"), Qt::LeftButton);
        QVERIFY(Prompts::shownMessages().isEmpty());
        // The run still completes, even though it draws nothing.
        QCOMPARE(progress(), 100);
        QCOMPARE(series()->count(), 0);
        QCOMPARE(bottomAxis()->min(), 0.0); // as in a new window, not the last curve's axis
        QCOMPARE(bottomAxis()->max(), 10.0);
        QCOMPARE(bottomAxis()->tickCount(), 5);
        QCOMPARE(label("MeanLabel"), QStringLiteral("No valid trial: AZNP is 0"));
        const auto* mean = frmStats()->findChild<QLabel*>("MeanLabel");
        // The Mean label is at least as wide as its size hint, so the message is not cut off.
        QVERIFY(mean->width() >= mean->sizeHint().width());
        // Label2 is hidden while the message fills the Mean label.
        QVERIFY(!frmStats()->findChild<QLabel*>("Label2")->isVisible());
        for (const char* name : {"StdDevLabel", "P10Label", "P50Label", "P90Label"})
            QCOMPARE(label(name), QString());

        // The next run that finds valid trials shows its figures in their places again.
        grid()->item(10, 1)->setText(QStringLiteral("36.0"));
        grid()->item(10, 2)->setText(QStringLiteral("45.0"));
        grid()->item(10, 3)->setText(QStringLiteral("54.0"));
        QTest::mouseClick(button("StartBtn"), Qt::LeftButton);
        QVERIFY(frmStats()->findChild<QLabel*>("Label2")->isVisible());
        QVERIFY(!label("MeanLabel").startsWith(QStringLiteral("No valid trial")));
    }

    void percentilesShowUnderTheMean()
    {
        setWorkedExample(record());
        refresh();
        showWindow();
        QTest::mouseClick(button("StartBtn"), Qt::LeftButton);
        // Each flag records whether its label read as a number.
        bool ok[3] = {};
        const double p10 = label("P10Label").toDouble(&ok[0]);
        const double p50 = label("P50Label").toDouble(&ok[1]);
        const double p90 = label("P90Label").toDouble(&ok[2]);
        QVERIFY(ok[0] && ok[1] && ok[2]);
        // About 9.8, 12.4 and 15.3 for the worked example.
        QVERIFY2(p10 > 8.5 && p10 < p50 && p50 < p90 && p90 < 17,
                 qPrintable(QStringLiteral("%1 %2 %3").arg(p10).arg(p50).arg(p90)));
        const auto* mean = frmStats()->findChild<QLabel*>("MeanLabel");
        const auto* p10Label = frmStats()->findChild<QLabel*>("P10Label");
        // A larger y places P10 below the Mean label on screen.
        QVERIFY(p10Label->y() > mean->y());
        QCOMPARE(p10Label->accessibleName(), QStringLiteral("P10"));
    }

    // 1.2 times the unit ESPB does not fit in a double: its Max shows "INF", and the window says
    // which constant is too large as soon as it is up.
    void defaultRangeThatOverflowsIsNamed()
    {
        setWorkedExample(record());
        // 1.2 x 1.7e308 is above the largest double, about 1.8e308, so Max becomes infinite.
        TheZone().Constants.UnitESPB = 1.7e308;
        refresh();
        showWindow();
        QCOMPARE(cell(9, 3), QStringLiteral("INF"));
        // QTRY waits because the message comes only after the window is up.
        QTRY_COMPARE(Prompts::shownMessages(),
                     QStringList{QStringLiteral("The default range of Unit ESPB overflows: the "
                                                "zone constant UnitESPB (1.7e+308) is too large")});
    }

    void withoutACurrentRecordStartAndPrintSaySo()
    {
        showWindow();
        // After this, record() would dereference null, so the test no longer calls it.
        ReleaseAllRecords();
        QVERIFY(!TheZone().CurrentZone);
        QTest::mouseClick(button("StartBtn"), Qt::LeftButton);
        QTest::mouseClick(button("PrintBtn"), Qt::LeftButton);
        // Start and Print each give this message once.
        QCOMPARE(Prompts::shownMessages(),
                 QStringList(2, QStringLiteral("The zone has no measurement records.")));
        QCOMPARE(progress(), 0);
        QCOMPARE(series()->count(), 0);
    }

    void tabMovesBetweenTheRangeCells()
    {
        showWindow();
        grid()->setFocus();
        grid()->setCurrentCell(1, 2);
        // Tab moves across columns 1 to 3 only: from column 3 it wraps to column 1 of the next
        // row, skipping the label column, and Backtab goes back.
        QTest::keyClick(grid(), Qt::Key_Tab);
        QCOMPARE(grid()->currentRow(), 1);
        QCOMPARE(grid()->currentColumn(), 3);
        QTest::keyClick(grid(), Qt::Key_Tab);
        QCOMPARE(grid()->currentRow(), 2);
        QCOMPARE(grid()->currentColumn(), 1);
        QTest::keyClick(grid(), Qt::Key_Backtab);
        QCOMPARE(grid()->currentRow(), 1);
        QCOMPARE(grid()->currentColumn(), 3);
    }

    void escapeCloses()
    {
        showWindow();
        grid()->setFocus();
        // Escape pressed in the grid closes the window.
        QTest::keyClick(grid(), Qt::Key_Escape);
        QVERIFY(!frmStats()->isVisible());
    }

    void printsThePageToPdfWithoutAPrinter()
    {
        const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        // The test reads the PDF through pdftotext and is skipped without it.
        if (pdftotext.isEmpty())
            QSKIP("pdftotext (poppler-utils) is not installed");
        TheZone().Constants.ZoneName = QStringLiteral("North Hill 7");
        setWorkedExample(record());
        refresh();
        showWindow();
        QTest::mouseClick(button("StartBtn"), Qt::LeftButton);
        QTemporaryDir folder;
        const QString pdf = folder.filePath(QStringLiteral("stats.pdf"));
        // The next print prompt is answered with this PDF path, and no printer can be reached
        // through CUPS_SERVER.
        Prompts::setNextPrintAnswer({true, pdf});
        QTest::mouseClick(button("PrintBtn"), Qt::LeftButton);
        QVERIFY2(QFileInfo::exists(pdf), qPrintable(Prompts::shownMessages().join('\n')));

        QProcess process;
        // The "-" argument makes pdftotext write the text to standard output.
        process.start(pdftotext, {pdf, QStringLiteral("-")});
        QVERIFY(process.waitForFinished());
        const QString text = QString::fromUtf8(process.readAllStandardOutput());
        QVERIFY2(
            text.contains(QStringLiteral("BURST SENSITIVITY ANALYSIS FOR ZONE : North Hill 7")),
            qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Reference Number : MNF-07")));
        QVERIFY(text.contains(QStringLiteral("Measurement Date : 16/06/2013")));
        // The printed figures must match the labels exactly as they are shown.
        QVERIFY(text.contains(QStringLiteral("MEAN : ") + label("MeanLabel")));
        QVERIFY(text.contains(QStringLiteral("STD DEV : ") + label("StdDevLabel")));
        for (const char* name : {"P10", "P50", "P90"})
            QVERIFY2(text.contains(QStringLiteral("%1 : %2").arg(
                         QLatin1String(name), label(qPrintable(QLatin1String(name) + "Label")))),
                     name);
        QVERIFY(text.contains(QStringLiteral("P2.5 : ") + label("P2_5Label")));
        QVERIFY(text.contains(QStringLiteral("P97.5 : ") + label("P97_5Label")));
        QVERIFY(text.contains(QStringLiteral("SENSITIVITY PARAMETERS")));
        QVERIFY(text.contains(QStringLiteral("FREQUENCY DISTRIBUTION CHART")));
        // Every grid label, row 0 included, must appear on the page.
        for (int row = 0; row <= 16; ++row)
            QVERIFY2(text.contains(cell(row, 0)), qPrintable(cell(row, 0)));
        // 7200 is the population Max of 1.2 x 6000 for the worked example, and 1481 is 1.2 x 1234
        // rounded.
        QVERIFY(text.contains(QStringLiteral("1481")) || text.contains(QStringLiteral("7200")));
    }
};

KORVANE_GUI_TEST_MAIN(TestStats)
#include "tst_stats.moc"
