/*
 * Tests the rule that picks each night's minimum night flow from logger CSV text. readNights and
 * ReadLoggerNights are fed exports built by wideExport or by hand. The resulting NightResult is
 * checked for its mean, window, completeness, AZNP, status and reason, often through nightText's
 * one-line form: date, status, MNF, AZNP, window and completeness, with any reason in brackets.
 * The cases cover gaps, completeness thresholds, flat lines, a negative net flow, ties, a chosen
 * night and averaging span, pressure gaps, unit conversion, unsorted and repeated rows, and an
 * interval found only after the first night. The last test also checks that planning and
 * collecting every reading gives the nights the streaming read gives.
 */
#include "logger/uLoggerImportParts.h"
#include "tests/logger/loggertest.h"

#include <QtTest>

using namespace loggertest;

namespace {

// Every export starts at midnight of 1 March 2024, so row i of a 15-minute export is at i × 15
// minutes: row 4 is 01:00 and row 12 is 03:00.
const QDateTime firstNight(QDate(2024, 3, 1), QTime(0, 0));
const LoggerUnit cubicMetresPerHour = *LoggerUnitNamed(u"m3/h");

// A value that changes from reading to reading, so that no flat line arises.
QString varying(double value, int i)
{
    // Adds 0.01 on odd rows: varying(10, 3) is 10.01 and varying(10, 4) is 10.
    return QString::number(value + 0.01 * (i % 2));
}

// One night of 15-minute readings, 00:00 to 05:45, of one inlet in m³/h.
QByteArray inletNight(const std::function<QString(int)>& inletValue)
{
    // 24 rows of 15 minutes each, from 00:00 to 05:45; the callback gives the single field of row
    // i.
    return wideExport({"Inlet (m3/h)"}, firstNight, 15, 24,
                      [&](int i) { return QStringList{inletValue(i)}; });
}

NightResult onlyNight(const LoggerImport& import)
{
    // qFatal stops the run, so no test goes on with the wrong count of nights.
    if (import.nights.size() != 1)
        qFatal("%d nights instead of one", int(import.nights.size()));
    return import.nights.front();
}

} // namespace

// The night rule on the edges where a spreadsheet and the program could part.
class TestNightRule : public QObject
{
    Q_OBJECT

private slots:
    void aWindowAcrossAMissingReadingDoesNotCount_data()
    {
        QTest::addColumn<bool>("rowLeftOut");
        QTest::newRow("empty field") << false;
        QTest::newRow("row left out") << true;
    }

    void aWindowAcrossAMissingReadingDoesNotCount()
    {
        QFETCH(bool, rowLeftOut);
        // The least readings, 1 at 02:30, 02:45, 03:15 and 03:30, lie around the gap at 03:00.
        const QByteArray csv = wideExport({"Inlet (m3/h)"}, firstNight, 15, 24, [&](int i) {
            // Row 12 is 03:00. An empty list drops the row, and a list with an empty string keeps
            // a blank field; both must read as the same missing reading.
            if (i == 12)
                return rowLeftOut ? QStringList() : QStringList{QString()};
            if (i == 10 || i == 11 || i == 13 || i == 14)
                return QStringList{"1"};
            return QStringList{varying(i < 12 ? 10 : 12, i)};
        });
        const NightResult night = onlyNight(readNights(csv, {inlet("Inlet")}, {}));
        // Every four-reading window that holds 03:00 is skipped, so the least is 02:00-02:45 with
        // 10, 10.01, 1 and 1, mean 5.5025. That is below 03:15-04:00, at (1 + 1 + 12.01 + 12) / 4
        // = 6.5025.
        QCOMPARE(*night.mnf, (((10.0 + 10.01) + 1) + 1) / 4);
        QCOMPARE(night.windowStart, QTime(2, 0));
        // The window's end is the time of its last reading, not the end of its span.
        QCOMPARE(night.windowEnd, QTime(2, 45));
        // One of the 24 readings is missing in both cases.
        QCOMPARE(*night.completeness, 23.0 / 24);
    }

    void completenessOfNinetyPercentIsEnough_data()
    {
        QTest::addColumn<int>("readings");
        QTest::addColumn<QString>("expected");
        // Six-minute readings: 60 in a night.
        QTest::newRow("54 of 60") << 54 << "2024-03-01 ok 5 - 00:00-00:54 0.90000000000000002";
        QTest::newRow("53 of 60") << 53
                                  << "2024-03-01 excluded 5 - 00:00-00:54 0.8833333333333333 "
                                     "(Inlet: completeness 0.883 is below 0.9)";
    }

    void completenessOfNinetyPercentIsEnough()
    {
        QFETCH(int, readings);
        QFETCH(QString, expected);
        const QByteArray csv = wideExport({"Inlet (m3/h)"}, firstNight, 6, readings, [](int i) {
            return QStringList{i < 10 ? QStringLiteral("5") : varying(7, i)};
        });
        NightOptions options;
        options.defaultAznp = 0; // no pressure here; not part of this test
        // defaultAznp 0 makes nightText print an AZNP of 0 where the rows write "-", so each row
        // is rewritten before the comparison.
        QCOMPARE(nightText(onlyNight(readNights(csv, {inlet("Inlet")}, options))),
                 expected.replace(" - ", " 0 "));
    }

    void aFlatLineOfTwoHoursExcludesTheNight_data()
    {
        QTest::addColumn<int>("equalReadings");
        QTest::addColumn<QString>("reason");
        QTest::newRow("just under two hours") << 7 << QString();
        // Eight equal 15-minute readings from 01:00 cover two hours, though their times run only
        // to 02:45; seven equal readings fall short.
        QTest::newRow("two hours") << 8 << "flat line on Inlet from 01:00 to 02:45";
    }

    void aFlatLineOfTwoHoursExcludesTheNight()
    {
        QFETCH(int, equalReadings);
        QFETCH(QString, reason);
        const QByteArray csv = inletNight([&](int i) {
            // Rows from 4 onward hold 20, above the 8 around them, so the flat stretch is never
            // the minimum and only the flat-line rule can exclude the night.
            return i >= 4 && i < 4 + equalReadings ? QStringLiteral("20") : varying(8, i);
        });
        NightOptions options;
        options.defaultAznp = 40;
        const NightResult night = onlyNight(readNights(csv, {inlet("Inlet")}, options));
        QCOMPARE(night.reason, reason);
        QCOMPARE(night.status, reason.isEmpty() ? NightStatus::Ok : NightStatus::Excluded);
    }

    void anOutletThatMakesTheNetFlowNegative()
    {
        const QByteArray csv =
            wideExport({"Inlet (m3/h)", "Outlet (m3/h)"}, firstNight, 15, 24, [](int i) {
                // The inlet gives 5 on even rows and 5.01 on odd ones; the outlet is shifted by
                // one row, giving 6.01 on even rows and 6 on odd ones, so every net reading is
                // about -1.
                return QStringList{varying(5, i), varying(6, i + 1)};
            });
        NightOptions options;
        options.defaultAznp = 40;
        const NightResult night =
            onlyNight(readNights(csv, {inlet("Inlet"), outlet("Outlet")}, options));
        QCOMPARE(night.status, NightStatus::Excluded);
        QCOMPARE(night.reason, QStringLiteral("MNF is 0 or negative"));
        const double net[] = {5 - 6.01, 5.01 - 6};
        // The excluded night still reports its negative MNF; the expected sum follows the window's
        // readings starting from an even row.
        QCOMPARE(*night.mnf, (((net[0] + net[1]) + net[0]) + net[1]) / 4);
    }

    void onATieTheEarliestWindowWins()
    {
        // The same dip is placed twice, at 01:00-01:45 and at 03:30-04:15, both with mean 2.5, and
        // the earlier one must win.
        const QList<QString> dip = {"3", "2", "2", "3"};
        const QByteArray csv = inletNight([&](int i) {
            if (i >= 4 && i < 8)
                return dip[i - 4];
            if (i >= 14 && i < 18)
                return dip[i - 14];
            return varying(9, i);
        });
        NightOptions options;
        options.defaultAznp = 40;
        const NightResult night = onlyNight(readNights(csv, {inlet("Inlet")}, options));
        QCOMPARE(*night.mnf, 2.5);
        QCOMPARE(night.windowStart, QTime(1, 0));
        QCOMPARE(night.windowEnd, QTime(1, 45));
    }

    void theNightAndTheAverageCanBeChosen_data()
    {
        QTest::addColumn<int>("nightStart");
        QTest::addColumn<int>("nightEnd");
        QTest::addColumn<int>("average");
        QTest::addColumn<QString>("expected");
        // Whole night with four-reading windows: 01:15-02:00 holds 1, 1, 11 and 10, mean 5.75.
        // That is below 01:00-01:45 at 6.25 and 03:00-03:45 at 6.2525.
        QTest::newRow("00:00-06:00, 60 minutes")
            << 0 << 360 << 60 << "2024-03-01 ok 5.75 40 01:15-02:00 1";
        // A night from 120 to 240 minutes after midnight leaves out the first dip. Two-reading
        // windows then make 03:00-03:15, with 3 and 2, the least at 2.5, and every reading of the
        // span is present, so completeness is 1.
        QTest::newRow("02:00-04:00, 30 minutes")
            << 120 << 240 << 30 << "2024-03-01 ok 2.5 40 03:00-03:15 1";
    }

    void theNightAndTheAverageCanBeChosen()
    {
        QFETCH(int, nightStart);
        QFETCH(int, nightEnd);
        QFETCH(int, average);
        QFETCH(QString, expected);
        // Least at 01:15-01:30; a second, narrower dip at 03:00-03:15.
        const QMap<int, QString> dips = {{4, "12"}, {5, "1"},  {6, "1"},
                                         {7, "11"}, {12, "3"}, {13, "2"}};
        const QByteArray csv = inletNight([&](int i) { return dips.value(i, varying(10, i)); });
        NightOptions options;
        options.nightStart = nightStart;
        options.nightEnd = nightEnd;
        options.averageMinutes = average;
        options.defaultAznp = 40;
        QCOMPARE(nightText(onlyNight(readNights(csv, {inlet("Inlet")}, options))), expected);
    }

    // The default AZNP stands in only where the window has no pressure reading at all; a window
    // with too few of them has no AZNP.
    void aPressureGapAtTheMinimum_data()
    {
        QTest::addColumn<int>("missing"); // pressure readings missing from the window's four
        QTest::addColumn<std::optional<double>>("defaultAznp");
        QTest::addColumn<QString>("expected");
        const QString tooFew = "2024-03-01 excluded 2.5 - 01:00-01:45 1 (Pressure: completeness "
                               "0.750 in the window is below 0.9)";
        QTest::newRow("one missing, no default") << 1 << std::optional<double>() << tooFew;
        // With three of the four pressure readings the window is below the threshold, and a
        // default does not stand in for the missing one.
        QTest::newRow("one missing, a default of 35") << 1 << std::optional<double>(35) << tooFew;
        QTest::newRow("all missing, no default")
            << 4 << std::optional<double>()
            << "2024-03-01 excluded 2.5 - 01:00-01:45 1 (no pressure at the minimum)";
        QTest::newRow("all missing, a default of 35")
            << 4 << std::optional<double>(35) << "2024-03-01 ok 2.5 35 01:00-01:45 1";
    }

    void aPressureGapAtTheMinimum()
    {
        QFETCH(int, missing);
        QFETCH(std::optional<double>, defaultAznp);
        QFETCH(QString, expected);
        const QByteArray csv =
            wideExport({"Inlet (m3/h)", "Pressure (m)"}, firstNight, 15, 24, [&](int i) {
                const QString flow = i >= 4 && i < 8 ? QStringLiteral("2.5") : varying(9, i);
                // Centres the gap on the minimum window, rows 4 to 7: one missing blanks row 6
                // only, and four missing blank rows 4 to 7.
                const bool gap = i >= 4 + 2 - missing / 2 && i < 4 + 2 + (missing + 1) / 2;
                // A pressure field of NaN counts as a missing reading.
                return QStringList{flow, gap ? QStringLiteral("NaN") : QStringLiteral("41")};
            });
        NightOptions options;
        options.defaultAznp = defaultAznp;
        QCOMPARE(
            nightText(onlyNight(readNights(csv, {inlet("Inlet"), pressure("Pressure")}, options))),
            expected);
    }

    void theAznpIsTheMeanPressureOfTheWindow()
    {
        const QByteArray csv =
            wideExport({"Inlet (l/s)", "Pressure (bar)"}, firstNight, 15, 24, [](int i) {
                const QString flow = i >= 4 && i < 8 ? QStringLiteral("0.5") : varying(3, i);
                return QStringList{flow, QString::number(4 + 0.1 * (i % 3))};
            });
        const NightResult night =
            onlyNight(readNights(csv, {inlet("Inlet"), pressure("Pressure")}));
        // Flow in l/s is turned into m³/h: 0.5 l/s is 1.8 m³/h.
        QCOMPARE(*night.mnf, 0.5 * 3.6);
        const double bar = 10.19716;
        // The window 01:00-01:45 holds pressures of 4.1, 4.2, 4.0 and 4.1 bar, each taken as
        // 10.19716 m per bar, and the AZNP is their mean in that order.
        QCOMPARE(*night.aznp, (((4.1 * bar + 4.2 * bar) + 4 * bar) + 4.1 * bar) / 4);
    }

    void timesOutOfOrderAreSorted()
    {
        const auto values = [](int i) {
            return QStringList{i >= 4 && i < 8 ? QStringLiteral("2.5") : varying(9, i)};
        };
        const QByteArray ordered = wideExport({"Inlet (m3/h)"}, firstNight, 15, 24, values);
        QList<QByteArray> lines = ordered.split('\n');
        std::swap(lines[3], lines[9]);
        NightOptions options;
        options.defaultAznp = 40;
        const LoggerImport sorted = readNights(lines.join('\n'), {inlet("Inlet")}, options);
        // Once sorted, the nights must read exactly as those of the ordered file.
        QCOMPARE(nightTexts(sorted), nightTexts(readNights(ordered, {inlet("Inlet")}, options)));
        QCOMPARE(sorted.warnings,
                 QStringList{"export.csv: the times of 'Inlet' are out of order (the first at "
                             "line 5); they were sorted"});
    }

    void aRepeatedRowIsReadOnce()
    {
        const QByteArray csv = "Timestamp,Inlet (m3/h)\n2024-03-01 00:00,5\n2024-03-01 00:15,6\n"
                               "2024-03-01 00:15,6.0\n2024-03-01 00:30,7\n";
        NightOptions options;
        options.averageMinutes = 15;
        options.defaultAznp = 40;
        const LoggerImport import = readNights(csv, {inlet("Inlet")}, options);
        QCOMPARE(import.warnings, QStringList{"export.csv: 1 repeated rows with the same values "
                                              "were read once (the first at line 4)"});
        // Three distinct readings of the 24 a 15-minute night expects; the repeat adds none.
        QCOMPARE(*import.nights.front().completeness, 3.0 / 24);
    }

    void anIntervalFoundLateIsAppliedToTheFirstNights()
    {
        // Five-minute readings in the first night, fifteen-minute ones in the four after: the
        // interval is 15 minutes, so the first night has no window of four readings 15
        // minutes apart. Its 71 steps of 5 minutes and the 18:05 to the next night are no
        // whole multiple of it.
        QByteArray csv = "Timestamp,Inlet (m3/h)\n";
        // Night one has 72 five-minute readings, and nights two to five have 24 fifteen-minute
        // readings each.
        for (int day = 0; day < 5; ++day) {
            const int step = day == 0 ? 5 : 15;
            for (int minute = 0; minute < 360; minute += step) {
                // The index minute / step alternates in parity, so varying keeps neighbouring
                // readings apart and no flat line arises.
                csv += firstNight.addDays(day)
                           .addSecs(minute * 60)
                           .toString(QStringLiteral("yyyy-MM-dd HH:mm"))
                           .toUtf8() +
                       "," + varying(4 + minute / 100.0, minute / step).toUtf8() + "\n";
            }
        }
        LoggerImportRequest request;
        request.sources.push_back(LoggerSource::bytes(QStringLiteral("export.csv"), csv));
        request.channels = {inlet("Inlet")};
        request.options.defaultAznp = 40;
        const LoggerImport streamed = ReadLoggerNights(request);
        // The interval is in milliseconds: 15 × 60 × 1000.
        QCOMPARE(streamed.interval, 15 * 60 * 1000);
        QCOMPARE(streamed.nights.size(), std::size_t(5));
        QCOMPARE(streamed.nights.front().reason, QStringLiteral("no complete 60-minute window"));
        QCOMPARE(streamed.nights.back().status, NightStatus::Ok);
        // The 72 steps are the 71 five-minute steps within night one plus the 18:05 from 05:55 to
        // the next midnight.
        QCOMPARE(streamed.warnings,
                 QStringList{"export.csv: the interval changes: 72 steps between readings are "
                             "not a whole multiple of 15 min (the first before 2024-03-01 "
                             "00:05)"});

        // Holding every reading gives the same.
        ImportPlan plan = PlanLoggerImport(request);
        // Collecting every reading under a plan must give the same night texts as the streaming
        // read.
        QCOMPARE(nightTexts(CollectLoggerReadings(request, plan, {})), nightTexts(streamed));
    }
};

QTEST_GUILESS_MAIN(TestNightRule)
#include "tst_nightrule.moc"
