/*
 * Exercises the sensitivity run CalcValues, which draws each Min/Best/Max row of a variable table
 * through a triangular distribution for SensitivityTrials trials. From the draws it bins the burst
 * counts, reduces them to a mean, a standard deviation, nearest-rank percentiles and a falling
 * curve, and reports all of these to a host. Tables come either as NumericVariableTable rows set
 * by number or as TextVariableTable texts built from the worked example's default ranges. Random
 * sources are the seeded StandardRandom, ScriptedRandom (which answers as a function of the call
 * index) and CountingRandom. RecordingHost keeps every report and its order in events. The tests
 * separate faults that only drop a trial from errors thrown before anything is reported or part
 * way through.
 */
#include "tests/analysis/sensitivitytest.h"

#include "model/uErrors.h"

#include <QtTest>
#include <cmath>

// The sensitivity run: draws, trials, faults, binning and the reduction.
class TestSensitivity : public QObject
{
    Q_OBJECT

private:
    // Seeds a StandardRandom so each test's draws repeat run after run; seed 1 unless a test picks
    // another.
    static SensitivityResult run(const VariableTable& table, double espb, RecordingHost& host,
                                 std::uint64_t seed = 1)
    {
        StandardRandom random(seed);
        return CalcValues(table, espb, host, random);
    }

    // Ten reports in steps of 10 percent. Every run that ends normally gives these, even one with
    // no valid trial.
    static QList<int> allProgress() { return {10, 20, 30, 40, 50, 60, 70, 80, 90, 100}; }

private slots:
    // k runs from 0 to 9999. At 0 the draw sits on Min whatever the mode.
    void drawAtKZeroIsMin()
    {
        QCOMPARE(TriangularDraw(24, 30, 36, 0), 24.0L);
        QCOMPARE(TriangularDraw(-5, 0, 5, 0), -5.0L);
    }

    // Each row fits u = k / 10000 pushed through the inverse of the triangle's distribution. Take
    // 0/1/2 with k 1250: u 0.125 lies below the mode, giving 0 + sqrt(0.125 x 2 x 1) = 0.5. With
    // Best beyond Max (0/4/2) at k 2500, the lower-side formula gives sqrt(0.25 x 2 x 4) = sqrt 2.
    // Max at or below Min gives Best.
    void drawFollowsTheTriangle_data()
    {
        QTest::addColumn<double>("a");
        QTest::addColumn<double>("b");
        QTest::addColumn<double>("c");
        QTest::addColumn<int>("k");
        QTest::addColumn<double>("expected");
        QTest::newRow("symmetric, middle") << 24.0 << 30.0 << 36.0 << 5000 << 30.0;
        QTest::newRow("symmetric, lower side") << 0.0 << 1.0 << 2.0 << 1250 << 0.5;
        QTest::newRow("symmetric, upper side") << 0.0 << 1.0 << 2.0 << 8750 << 1.5;
        QTest::newRow("mode at Min") << 0.0 << 0.0 << 1.0 << 7500 << 0.5;
        QTest::newRow("Max below Min returns Best") << 36.0 << 30.0 << 24.0 << 1234 << 30.0;
        QTest::newRow("Max equal to Min returns Best") << 5.0 << 7.0 << 5.0 << 0 << 7.0;
        QTest::newRow("Best beyond Max") << 0.0 << 4.0 << 2.0 << 2500 << std::sqrt(2.0);
    }
    void drawFollowsTheTriangle()
    {
        QFETCH(double, a);
        QFETCH(double, b);
        QFETCH(double, c);
        QFETCH(int, k);
        QFETCH(double, expected);
        QCOMPARE(double(TriangularDraw(a, b, c, k)), expected);
    }

    // Z takes one number per call even for a fixed row (7, 7, 7), so every trial uses the same
    // count of draws. With k 0, row 11 gives its Min, 24.
    void zTakesOneNumberPerCall()
    {
        NumericVariableTable table;
        table.SetRow(3, 7, 7, 7);
        table.SetRow(11, 24, 30, 36);
        ScriptedRandom random([](long long) { return 0; });
        QCOMPARE(Z(table, 3, random), 7.0L);
        QCOMPARE(Z(table, 11, random), 24.0L);
        QCOMPARE(random.calls, 2);
    }

    // The rows fit twice the burst count rounded half to even, never below 5. For example, 3.25
    // gives 6.5, which rounds to 6; 3.75 gives 7.5, which rounds to 8; 12.3913 gives 24.78, which
    // rounds to 25; 2 gives 4, which is raised to 5.
    void binRange_data()
    {
        QTest::addColumn<double>("espb");
        QTest::addColumn<qint64>("range");
        QTest::newRow("2 gives the least, 5") << 2.0 << qint64(5);
        QTest::newRow("negative") << -12.0 << qint64(5);
        QTest::newRow("3.25: tie to even down") << 3.25 << qint64(6);
        QTest::newRow("tie to even up") << 3.75 << qint64(8);
        QTest::newRow("worked example") << 12.3913 << qint64(25);
    }
    void binRange()
    {
        QFETCH(double, espb);
        QFETCH(qint64, range);
        QCOMPARE(SensitivityBinRange(espb), range);
    }

    // A bin range that cannot be held in 64 bits throws AnalysisError before the first report, so
    // the host records nothing.
    void binRangeBeyond64BitsEndsTheRun()
    {
        RecordingHost host;
        try {
            run(FixedWorkedExampleTable(), 1e300, host);
            QFAIL("no error");
        } catch (const AnalysisError& error) {
            QCOMPARE(error.message(),
                     QStringLiteral("Invalid floating point operation: the record's burst count "
                                    "(1e+300) is too large for the bins of the curve"));
        }
        QVERIFY(host.events.isEmpty());
    }

    // A range whose Max minus Min does not fit in a double names its row.
    void rangeTooWideEndsTheRunAtItsRow()
    {
        NumericVariableTable table = FixedWorkedExampleTable();
        table.SetRow(12, -1.7e308, 0, 1.7e308);
        RecordingHost host;
        try {
            run(table, 12.3913, host);
            QFAIL("no error");
        } catch (const RangeOverflowError& error) {
            QCOMPARE(error.Row, 12);
            QCOMPARE(error.message(), QStringLiteral("Mains Length: Floating point overflow: Best "
                                                     "Est. or Max minus Min is too large"));
        }
    }

    // With every row fixed, each trial gives the same burst count and fills bin 50. The standard
    // deviation is 0, and all percentiles and limits equal the mean. Curve point q sits at X = 25
    // / 100 x q. Its Y is the percent of trials above it: 100 below bin 50, and 0 from bin 50 on.
    void everyRowFixedGivesOneBurstCount()
    {
        RecordingHost host;
        const SensitivityResult result = run(FixedWorkedExampleTable(), 12.3913, host);
        // (30 - (0.6 + 0.5 + 1.2 + 0.853815 * 6.9)) / (0.948683 * 1.6)
        const double burst =
            (30 - (1.2 + (3.6 + 0.5) + 6.9 * std::pow(0.9, 1.5))) / (1.6 * std::pow(0.9, 0.5));
        QCOMPARE(result.ValidTrials, SensitivityTrials);
        QCOMPARE(result.BinRange, 25);
        QCOMPARE(result.Bins[50], SensitivityTrials); // round(100 * 12.39 / 25) = 50
        QVERIFY(qFuzzyCompare(double(result.Mean), burst));
        QCOMPARE(host.mean, QStringLiteral("12.4"));
        QCOMPARE(host.stdDev, QStringLiteral("0.0"));
        QCOMPARE(host.percentiles, QStringList(3, QStringLiteral("12.4")));
        QCOMPARE(host.limits, QStringList(2, QStringLiteral("12.4")));
        QCOMPARE(host.progress, allProgress());
        QCOMPARE(host.points.size(), SensitivityCurvePoints);
        for (int q = 1; q <= SensitivityCurvePoints; ++q) {
            QCOMPARE(host.points[q - 1].X, 25.0 / 100 * q);
            QCOMPARE(host.points[q - 1].Y, q < 50 ? 100.0 : 0.0);
        }
    }

    // Reports come as all ten progress steps first, then the curve points, then mean, sd,
    // percentiles and limits.
    void outputsComeInOrder()
    {
        RecordingHost host;
        run(TextVariableTable(DefaultRangeTexts(*WorkedExample(), ZoneConstants{})), 12.3913, host);
        QStringList expected;
        for (int i = 0; i < 10; ++i)
            expected << "progress";
        for (int i = 0; i < SensitivityCurvePoints; ++i)
            expected << "point";
        expected << "mean"
                 << "sd"
                 << "percentiles"
                 << "limits";
        QCOMPARE(host.events, expected);
    }

    // The rows fit rank = ceil(p / 100 x n) in the sorted values, and the input need not be
    // sorted. P10 of 11 values takes rank ceil(1.1) = 2, which is the value 2. Ties return the
    // tied value.
    void nearestRankPercentile_data()
    {
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<int>("percent");
        QTest::addColumn<double>("expected");
        const QList<double> tenValues{7, 3, 9, 1, 5, 10, 2, 8, 4, 6};
        QTest::newRow("P10 of 1 to 10: 90 % exceed it") << tenValues << 10 << 1.0;
        QTest::newRow("P50 of 1 to 10") << tenValues << 50 << 5.0;
        QTest::newRow("P90 of 1 to 10: 10 % exceed it") << tenValues << 90 << 9.0;
        QTest::newRow("P10 of 11 values rounds its rank up")
            << (QList<double>(tenValues) << 11) << 10 << 2.0;
        QTest::newRow("one value") << QList<double>{-3.5} << 90 << -3.5;
        QTest::newRow("ties") << QList<double>{2, 2, 2, 5} << 50 << 2.0;
    }
    void nearestRankPercentile()
    {
        QFETCH(QList<double>, values);
        QFETCH(int, percent);
        QFETCH(double, expected);
        std::vector<long double> sample(values.begin(), values.end());
        QCOMPARE(double(NearestRankPercentile(sample, percent)), expected);
    }

    // Mean 7.4 equals 30,000 x 12.39 / 50,000: trials beyond the bins count in the divisor but add
    // nothing. P90 still reaches 664.6, so the percentiles read every trial, binned or not.
    void percentilesCountTrialsOutsideTheBins()
    {
        // Only the measured night flow varies: 30 (12.39 bursts) in the first 30,000 trials and
        // 1020 (664.6 bursts, far beyond the bins) in the other 20,000.
        NumericVariableTable table = FixedWorkedExampleTable();
        // Min 30, Best 30, Max 1030: k 0 gives 30, and k 9999 gives 1030 - sqrt(0.0001 x 1000 x
        // 1000) = 1020.
        table.SetRow(11, 30, 30, 1030);
        constexpr long long measuredFlowDraw = 13; // its place in a trial's 17 draws
        // Answers 9999 only for draw 13 of each trial from trial 30,000 on, and 0 otherwise.
        ScriptedRandom random(
            [](long long i) { return i % 17 == measuredFlowDraw && i / 17 >= 30000 ? 9999 : 0; });
        RecordingHost host;
        const SensitivityResult result = CalcValues(table, 12.3913, host, random);
        QCOMPARE(result.ValidTrials, SensitivityTrials);
        QCOMPARE(host.mean, QStringLiteral("7.4")); // only the binned trials are summed
        QCOMPARE(host.percentiles, (QStringList{"12.4", "12.4", "664.6"}));
        QVERIFY(result.P10 == result.P50 && result.P50 < result.P90);
    }

    // With the default ranges and seed 7, each curve point is no higher than the one before. The
    // curve starts above 90 and ends below 10, and nearly every trial is valid.
    void curveNeverRises()
    {
        RecordingHost host;
        const SensitivityResult result =
            run(TextVariableTable(DefaultRangeTexts(*WorkedExample(), ZoneConstants{})), 12.3913,
                host, 7);
        QCOMPARE(host.points.size(), SensitivityCurvePoints);
        for (int q = 1; q < SensitivityCurvePoints; ++q)
            QVERIFY2(host.points[q].Y <= host.points[q - 1].Y, qPrintable(QString::number(q)));
        QVERIFY(host.points.first().Y > 90);
        QVERIFY(host.points.last().Y < 10);
        QVERIFY(result.ValidTrials > 49000);
        QVERIFY(result.StdDev > 1);
    }

    void meanOfLinearRowMatchesTheory()
    {
        // Only the measured night flow varies, so B is linear in it and its mean is that of
        // the triangle 24/30/36 pushed through the chain: (30 - E) / D.
        NumericVariableTable table = FixedWorkedExampleTable();
        table.SetRow(11, 24, 30, 36);
        RecordingHost host;
        // A fixed seed keeps the statistical bounds below from failing at random.
        const SensitivityResult result = run(table, 12.3913, host, 20240601);
        const double expected = 1.2 + (3.6 + 0.5) + 6.9 * std::pow(0.9, 1.5);
        const double divisor = 1.6 * std::pow(0.9, 0.5);
        const double mean = (30 - expected) / divisor;
        const double sd = std::sqrt(6.0) / divisor; // variance of the triangle: 108 / 18
        QCOMPARE(result.ValidTrials, SensitivityTrials);
        const double standardError = sd / std::sqrt(double(SensitivityTrials));
        QVERIFY2(std::fabs(double(result.Mean) - mean) < 5 * standardError,
                 qPrintable(QStringLiteral("%1 vs %2").arg(double(result.Mean)).arg(mean)));
        // The standard deviation must lie within 2 percent of the theoretical sqrt(6) / divisor.
        QVERIFY(std::fabs(double(result.StdDev) - sd) < 0.02 * sd);
    }

    // The same seed repeats the bins and the mean exactly; seed 100 gives different bins.
    void sameSeedSameRun()
    {
        const TextVariableTable table(DefaultRangeTexts(*WorkedExample(), ZoneConstants{}));
        RecordingHost first;
        RecordingHost second;
        RecordingHost other;
        const SensitivityResult a = run(table, 12.3913, first, 99);
        const SensitivityResult b = run(table, 12.3913, second, 99);
        const SensitivityResult c = run(table, 12.3913, other, 100);
        QCOMPARE(a.Bins, b.Bins);
        QCOMPARE(a.Mean, b.Mean);
        QVERIFY(a.Bins != c.Bins);
    }

    // When no trial is dropped, each trial takes all 17 numbers. A dropped trial stops drawing
    // early, as unreadableCellIsReportedWhenFirstDrawn counts.
    void aValidRunDrawsSeventeenTimesPerTrial()
    {
        CountingRandom random(5);
        RecordingHost host;
        CalcValues(TextVariableTable(DefaultRangeTexts(*WorkedExample(), ZoneConstants{})), 12.3913,
                   host, random);
        QCOMPARE(random.calls, 17LL * SensitivityTrials);
    }

    // CalcResults turns AZNP 0 into ESPB 0. Every trial is dropped, yet all ten progress reports
    // come. No curve or statistics follow, so the host saw exactly ten events.
    void zeroAznpDropsEveryTrial()
    {
        auto record = WorkedExample();
        record->AZNP = 0;
        CalcResults(*record, ZoneConstants{});
        QCOMPARE(record->ESPB, 0.0);
        RecordingHost host;
        const SensitivityResult result =
            run(TextVariableTable(DefaultRangeTexts(*record, ZoneConstants{})), record->ESPB, host);
        QCOMPARE(result.ValidTrials, 0);
        QCOMPARE(host.progress, allProgress());
        QVERIFY(host.points.isEmpty());
        QVERIFY(host.mean.isEmpty() && host.stdDev.isEmpty() && host.percentiles.isEmpty() &&
                host.limits.isEmpty());
        QCOMPARE(host.events.size(), 10);
    }

    // NoValidTrialText reads the table alone. AZNP counts as 0 when all three cells are 0, and as
    // negative when its Max is at most 0. An unreadable AZNP names nothing, leaving only Unit
    // ESPB. A range that spans 0 falls to the general text.
    void noValidTrialSaysWhy_data()
    {
        QTest::addColumn<QStringList>("cells"); // "row:min,best,max" set on the worked example
        QTest::addColumn<QString>("text");
        QTest::newRow("AZNP 0") << QStringList{"10:0,0,0"} << "No valid trial: AZNP is 0";
        QTest::newRow("AZNP below 0")
            << QStringList{"10:-50,-45,-40"} << "No valid trial: AZNP is negative";
        QTest::newRow("AZNP up to 0")
            << QStringList{"10:-5,-1,0"} << "No valid trial: AZNP is negative";
        QTest::newRow("Unit ESPB 0") << QStringList{"9:0,0,0"} << "No valid trial: Unit ESPB is 0";
        QTest::newRow("both") << QStringList{"10:0,0,0", "9:0,0,0"}
                              << "No valid trial: AZNP is 0 and Unit ESPB is 0";
        QTest::newRow("unreadable AZNP")
            << QStringList{"10:x,0,0", "9:0,0,0"} << "No valid trial: Unit ESPB is 0";
        QTest::newRow("none of those")
            << QStringList{"10:-10,45,50"}
            << "No valid trial: every trial divided by zero or had no real result";
    }
    void noValidTrialSaysWhy()
    {
        QFETCH(QStringList, cells);
        QFETCH(QString, text);
        TextVariableTable table(DefaultRangeTexts(*WorkedExample(), ZoneConstants{}));
        // The row comes before the colon, and the three texts after it go to Min, Best and Max in
        // that order.
        for (const QString& cell : cells) {
            const int row = cell.section(u':', 0, 0).toInt();
            const QStringList values = cell.section(u':', 1).split(u',');
            for (int column = ColumnMin; column <= ColumnMax; ++column)
                table.SetText(row, column, values[column - ColumnMin]);
        }
        QCOMPARE(NoValidTrialText(table), text);
    }

    void faultyTrials_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("best");
        QTest::addColumn<double>("max");
        QTest::addColumn<int>("validAtLeast");
        QTest::addColumn<int>("validAtMost");
        QTest::addColumn<bool>("binned");
        // Both AZNP draws fall below 0 with probability 100 / 3300 each; a negative base with a
        // non-whole exponent is an invalid operation. 50000 * (1 - 1/33)^2 = 47016.
        QTest::newRow("negative AZNP") << 10 << -10.0 << 45.0 << 50.0 << 46700 << 47300 << true;
        // Unit ESPB fixed at 0 drops every trial.
        QTest::newRow("zero Unit ESPB") << 9 << 0.0 << 0.0 << 0.0 << 0 << 0 << true;
        // A measured night flow of 1e10 gives valid trials that all fall beyond the bins.
        QTest::newRow("outside the bins counts in N")
            << 11 << 1e10 << 1e10 << 1e10 << 50000 << 50000 << false;
        // At 1e30 the bin index no longer fits in 64 bits, and each trial is dropped instead.
        QTest::newRow("bin index beyond 64 bits") << 11 << 1e30 << 1e30 << 1e30 << 0 << 0 << false;
    }
    void faultyTrials()
    {
        QFETCH(int, row);
        QFETCH(double, min);
        QFETCH(double, best);
        QFETCH(double, max);
        QFETCH(int, validAtLeast);
        QFETCH(int, validAtMost);
        QFETCH(bool, binned);
        NumericVariableTable table = FixedWorkedExampleTable();
        table.SetRow(row, min, best, max);
        RecordingHost host;
        const SensitivityResult result = run(table, 12.3913, host);
        QVERIFY2(result.ValidTrials >= validAtLeast && result.ValidTrials <= validAtMost,
                 qPrintable(QString::number(result.ValidTrials)));
        QCOMPARE(host.progress, allProgress());
        // A run with no valid trial reports no curve or mean, so nothing more can be compared.
        if (result.ValidTrials == 0)
            return;
        if (binned) {
            QVERIFY(result.Bins[50] > 0);
        } else {
            // Only trials outside the bins: they exceed at every point and the mean is 0.
            QCOMPARE(result.Mean, 0.0L);
            for (const CurvePoint& point : host.points)
                QCOMPARE(point.Y, 100.0);
        }
    }

    // AZNP -45 makes the base of each pressure factor -0.9. Row 4 is set to 2 and row 5 takes the
    // exponent under test. Whole exponents work by repeated multiplication. A non-whole exponent
    // is an invalid operation. (-0.9)^1e6 underflows to 0, and dividing by it drops every trial.
    void negativeAznpNeedsWholeExponents_data()
    {
        QTest::addColumn<double>("burstPcf");
        QTest::addColumn<int>("valid");
        QTest::newRow("whole exponents: repeated multiplication") << 1.0 << SensitivityTrials;
        QTest::newRow("non-whole exponent: invalid operation") << 0.5 << 0;
        QTest::newRow("odd whole exponent") << 3.0 << SensitivityTrials;
        QTest::newRow("whole exponent underflowing to 0: division by zero") << 1e6 << 0;
    }
    void negativeAznpNeedsWholeExponents()
    {
        QFETCH(double, burstPcf);
        QFETCH(int, valid);
        NumericVariableTable table = FixedWorkedExampleTable();
        table.SetRow(10, -45, -45, -45);
        table.SetRow(4, 2, 2, 2);
        table.SetRow(5, burstPcf, burstPcf, burstPcf);
        RecordingHost host;
        QCOMPARE(run(table, 12.3913, host).ValidTrials, valid);
    }

    // 900^5000 overflows the first trial's background factor, and AnalysisError ends the run
    // before any report.
    void overflowEndsTheRun()
    {
        NumericVariableTable table = FixedWorkedExampleTable();
        table.SetRow(4, 5000, 5000, 5000); // 0.9^5000 is fine, 900^5000 is not
        table.SetRow(10, 45000, 45000, 45000);
        RecordingHost host;
        try {
            run(table, 12.3913, host);
            QFAIL("no error");
        } catch (const AnalysisError& error) {
            QCOMPARE(error.message(), QStringLiteral("Floating point overflow: AZNP / 50 raised to "
                                                     "Background PCF is too large"));
        }
        QVERIFY(host.events.isEmpty());
    }

    // Two cells become unreadable text of the form "row:column". The error names the cell drawn
    // first, whichever was set first. Rows go 4 before 1, 5 before 9, 3 before 6 and 16 before 11.
    // Within a row, Min (column 1) and Best (column 2) come before Max (column 3).
    void unreadableCellInDrawOrder_data()
    {
        QTest::addColumn<int>("firstRow");
        QTest::addColumn<int>("firstColumn");
        QTest::addColumn<int>("secondRow");
        QTest::addColumn<int>("secondColumn");
        QTest::addColumn<QString>("reported");
        QTest::newRow("row 4 before row 1") << 1 << 1 << 4 << 3 << "4:3";
        QTest::newRow("row 5 before row 9") << 9 << 1 << 5 << 2 << "5:2";
        QTest::newRow("row 3 before row 6") << 6 << 1 << 3 << 3 << "3:3";
        QTest::newRow("row 16 before row 11") << 11 << 1 << 16 << 1 << "16:1";
        QTest::newRow("Min before Max") << 7 << 3 << 7 << 1 << "7:1";
        QTest::newRow("Best Est. before Max") << 12 << 3 << 12 << 2 << "12:2";
    }
    void unreadableCellInDrawOrder()
    {
        QFETCH(int, firstRow);
        QFETCH(int, firstColumn);
        QFETCH(int, secondRow);
        QFETCH(int, secondColumn);
        QFETCH(QString, reported);
        TextVariableTable table(DefaultRangeTexts(*WorkedExample(), ZoneConstants{}));
        table.SetText(firstRow, firstColumn,
                      QStringLiteral("%1:%2").arg(firstRow).arg(firstColumn));
        table.SetText(secondRow, secondColumn,
                      QStringLiteral("%1:%2").arg(secondRow).arg(secondColumn));
        RecordingHost host;
        try {
            run(table, 12.3913, host);
            QFAIL("no error");
        } catch (const CellConversionError& error) {
            const int row = reported.section(u':', 0, 0).toInt();
            const int column = reported.section(u':', 1).toInt();
            QCOMPARE(error.Row, row);
            QCOMPARE(error.Column, column);
            QCOMPARE(error.Fault, "'" + reported + "' is not a valid floating point value");
            // The message puts the cell's place text before the fault.
            QCOMPARE(error.message(), RangePlaceText(row, column) + ": " + error.Fault);
        }
        QVERIFY(host.events.isEmpty());
    }

    void unreadableCellIsReportedWhenFirstDrawn()
    {
        // AZNP -50 at k = 0 makes the background factor an invalid operation, which drops the
        // trial after its first two draws. Only trial 5,001 draws positive and reaches row 1.
        TextVariableTable table(DefaultRangeTexts(*WorkedExample(), ZoneConstants{}));
        table.SetText(10, ColumnMin, QStringLiteral("-50"));
        table.SetText(10, ColumnBest, QStringLiteral("0"));
        table.SetText(10, ColumnMax, QStringLiteral("50"));
        table.SetText(1, ColumnMin, QString());
        // The first 10,000 numbers are 0 and every later one is 9999, so the first 5,000 trials
        // draw Min on both rows.
        ScriptedRandom random([](long long i) { return i < 2 * 5000 ? 0 : 9999; });
        RecordingHost host;
        try {
            CalcValues(table, 12.3913, host, random);
            QFAIL("no error");
        } catch (const ConversionError& error) {
            QCOMPARE(
                error.message(),
                QStringLiteral("Mains Loss Coeff., Min: '' is not a valid floating point value"));
        }
        // Only the report after the first 5,000 trials came before trial 5,001 met the empty cell.
        QCOMPARE(host.progress, QList<int>{10});
        QCOMPARE(random.calls, 2 * 5000 + 3); // rows 10, 4 and 12 of trial 5,001
    }

    // AZNP from -50 to -30 is negative at every draw, so each trial ends before row 1 is read. The
    // 'x' is never converted, and the run completes with no valid trial.
    void unreadableCellNeverDrawnDoesNotEndTheRun()
    {
        TextVariableTable table(DefaultRangeTexts(*WorkedExample(), ZoneConstants{}));
        table.SetText(10, ColumnMin, QStringLiteral("-50"));
        table.SetText(10, ColumnBest, QStringLiteral("-40"));
        table.SetText(10, ColumnMax, QStringLiteral("-30"));
        table.SetText(1, ColumnMax, QStringLiteral("x"));
        RecordingHost host;
        const SensitivityResult result = run(table, 12.3913, host);
        QCOMPARE(result.ValidTrials, 0);
        QCOMPARE(host.progress, allProgress());
    }

    // NextK stays within 0 to 9999. Over 100,000 draws each tenth of the range holds within 5
    // percent of 10,000. Two generators with the same seed agree, and Seed restarts a generator's
    // sequence.
    void standardRandomIsUniformAndSeeded()
    {
        StandardRandom a(42);
        StandardRandom b(42);
        std::array<int, 10> deciles{};
        for (int i = 0; i < 100000; ++i) {
            const int k = a.NextK();
            QCOMPARE(b.NextK(), k);
            QVERIFY(k >= 0 && k <= 9999);
            ++deciles[std::size_t(k / 1000)];
        }
        for (const int count : deciles)
            QVERIFY(count > 9500 && count < 10500);
        a.Seed(42);
        StandardRandom c(42);
        QCOMPARE(a.NextK(), c.NextK());
    }
};

QTEST_GUILESS_MAIN(TestSensitivity)
#include "tst_sensitivity.moc"
