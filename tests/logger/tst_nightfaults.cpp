/*
 * Exercises the night rule on faults seen in exports: clock drift, flow and pressure at different
 * intervals, overflowing readings, channels flat at zero or another value, no inflow, and a dead
 * inlet logger. It then checks that FindLeastWindow agrees with LeastWindowByWindow on generated
 * data. nights builds each CSV from a column list, a reading interval, a per-slot lateness in
 * seconds, and a per-slot value function that may leave a slot out.
 */
#include "logger/uNightWindow.h"
#include "tests/logger/loggertest.h"

#include <QtTest>

using namespace loggertest;

namespace {

const QDateTime firstNight(QDate(2024, 3, 1), QTime(0, 0));

// Rows of `minutes`-minute readings over `days` nights (00:00 to 06:00), with the seconds
// `late` gives each reading; `values` gives a row's fields by its minute of the night and day.
QByteArray nights(const QStringList& columns, int days, int minutes,
                  const std::function<int(int)>& late,
                  const std::function<QStringList(int day, int minute)>& values)
{
    QByteArray text = "Timestamp," + columns.join(u',').toUtf8() + "\n";
    // i counts every slot, including skipped ones, so late(i) stays tied to the slot and not to
    // the written row.
    int i = 0;
    for (int day = 0; day < days; ++day) {
        // Minutes run 0 to 355, so a 5-minute logger has 72 slots a night.
        for (int minute = 0; minute < 360; minute += minutes, ++i) {
            const QStringList fields = values(day, minute);
            // An empty field list leaves the slot out, making a gap.
            if (fields.isEmpty())
                continue;
            const QDateTime time = firstNight.addDays(day).addSecs(minute * 60 + late(i));
            text += time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8() + "," +
                    fields.join(u',').toUtf8() + "\n";
        }
    }
    return text;
}

int onTime(int)
{
    return 0;
}

// 12 m³/h, less (9) from 02:00 to 03:00, varying so that nothing is flat.
QString inletFlow(int minute)
{
    // From 02:00 to 02:55, the twelve 5-minute readings alternate between 9 and 9.01, averaging
    // 9.005. The rest cycle through 12, 12.1 and 12.2.
    if (minute >= 120 && minute < 180)
        return QString::number(9 + (minute / 5) % 2 * 0.01);
    return QString::number(12 + (minute / 5) % 3 * 0.1);
}

} // namespace

// The night rule on faults that real exports show.
class TestNightFaults : public QObject
{
    Q_OBJECT

private slots:
    // A 5-minute logger whose readings fall at :00, :01 or :02 seconds: every night counts,
    // from its true minimum.
    void aDriftingClockKeepsEveryNight()
    {
        // (i × 7) % 3 gives 0, 1, 2, 0, … seconds late, across 7 nights.
        const QByteArray csv = nights(
            {"Inlet (m3/h)"}, 7, 5, [](int i) { return (i * 7) % 3; },
            [](int, int minute) { return QStringList{inletFlow(minute)}; });
        NightOptions options;
        options.defaultAznp = 40;
        const LoggerImport import = readNights(csv, {inlet("Inlet")}, options);
        // The interval is still found as 5 minutes, despite the late seconds.
        QCOMPARE(import.interval, 5 * 60 * 1000);
        QCOMPARE(import.nights.size(), std::size_t(7));
        for (const NightResult& night : import.nights) {
            QVERIFY2(night.status == NightStatus::Ok, qPrintable(nightText(night)));
            QCOMPARE(night.windowStart, QTime(2, 0));
            QVERIFY(std::fabs(*night.mnf - 9.005) < 1e-12);
        }
        // A real gap still counts as missing.
        QByteArray gap = csv;
        // Slot 30 (02:30) has lateness (30 × 7) % 3 = 0. So its time starts "2024-03-01 02:30:0",
        // and it is marked here and then removed.
        gap.replace("2024-03-01 02:30:0", "2024-03-01 x");
        QList<QByteArray> lines = gap.split('\n');
        lines.removeIf([](const QByteArray& line) { return line.contains(" x"); });
        const LoggerImport gapped = readNights(lines.join('\n'), {inlet("Inlet")}, options);
        // 71 of the night's 72 slots remain.
        QCOMPARE(*gapped.nights.front().completeness, 71.0 / 72);
        // With 02:30 missing, the least window must no longer start at 02:00.
        QVERIFY(gapped.nights.front().windowStart != QTime(2, 0));
    }

    // Flow every 5 minutes, pressure every 15: the AZNP is the mean of the pressure readings
    // inside the window, at the pressure's own interval.
    void pressureAtItsOwnInterval()
    {
        const QByteArray csv =
            nights({"Inlet (m3/h)", "Pressure (m)"}, 3, 5, onTime, [](int, int minute) {
                // Only every third row, on the quarter hour, carries a pressure: 46 or 46.2. The
                // others leave the field empty.
                const QString pressure =
                    minute % 15 == 0 ? QString::number(46 + minute / 15 % 2 * 0.2) : QString();
                return QStringList{inletFlow(minute), pressure};
            });
        NightOptions options;
        // The default 30 differs from every reading, so an AZNP taken from the default would fail
        // the comparison.
        options.defaultAznp = 30;
        const LoggerImport import =
            readNights(csv, {inlet("Inlet"), pressure("Pressure")}, options);
        QCOMPARE(import.pressureInterval, 15 * 60 * 1000);
        QCOMPARE(import.warnings, QStringList());
        for (const NightResult& night : import.nights) {
            QVERIFY2(night.status == NightStatus::Ok, qPrintable(nightText(night)));
            // 02:00 46, 02:15 46.2, 02:30 46, 02:45 46.2
            QCOMPARE(*night.aznp, (((46 + 46.2) + 46) + 46.2) / 4);
        }
    }

    // Readings that overflow never give an MNF or AZNP: the night is excluded, saying why.
    void readingsThatOverflow_data()
    {
        QTest::addColumn<QStringList>("flows"); // taken in turn
        QTest::addColumn<QString>("pressure");
        QTest::addColumn<QString>("reason");
        // 1e308 + 1.1e308 exceeds the largest double. Likewise, any two of 1.7e308 added together
        // overflow.
        QTest::newRow("flow") << QStringList{"1e308", "1.1e308"} << "46"
                              << "the MNF overflows: the flow readings are too large";
        QTest::newRow("pressure") << QStringList{"5", "6"} << "1.7e308"
                                  << "the AZNP overflows: the pressure readings are too large";
    }

    void readingsThatOverflow()
    {
        QFETCH(QStringList, flows);
        QFETCH(QString, pressure);
        QFETCH(QString, reason);
        const QByteArray csv =
            nights({"Inlet (m3/h)", "Pressure (m)"}, 1, 15, onTime, [&](int, int minute) {
                // Flows alternate by 15-minute slot, so both values fall in every window.
                return QStringList{flows[minute / 15 % 2], pressure};
            });
        const NightResult night =
            readNights(csv, {inlet("Inlet"), loggertest::pressure("Pressure")}).nights.front();
        QCOMPARE(night.status, NightStatus::Excluded);
        QCOMPARE(night.reason, reason);
        // When a value is present at all, it must be finite.
        QVERIFY(!night.mnf || std::isfinite(*night.mnf));
        QVERIFY(!night.aznp || std::isfinite(*night.aznp));
    }

    // A channel at exactly 0 all night is a closed valve, a stopped pump or an inlet shut at
    // night, not a stuck logger; a channel flat at any other value still is.
    void aFlowChannelAtZeroIsNotAStuckLogger_data()
    {
        QTest::addColumn<bool>("isInlet"); // the second channel: another inlet, or an outlet
        QTest::addColumn<QString>("reading");
        QTest::addColumn<QString>("expected");
        // The expected texts carry status, MNF, AZNP, window and completeness. An outlet at 0
        // leaves the inlet's 9.005, at 1 it gives 8.005, and a second inlet at 1 gives 10.005.
        QTest::newRow("an outlet at 0") << false << "0"
                                        << "2024-03-01 ok 9.0050000000000008 40 02:00-02:55 1";
        QTest::newRow("an outlet at 0.000") << false << "0.000"
                                            << "2024-03-01 ok 9.0050000000000008 40 02:00-02:55 1";
        QTest::newRow("an outlet stuck at 1")
            << false << "1"
            << "2024-03-01 excluded 8.0050000000000008 40 02:00-02:55 1 (flat line on Second "
               "from 00:00 to 05:55)";
        QTest::newRow("a second inlet shut at night")
            << true << "0"
            << "2024-03-01 ok 9.0050000000000008 40 02:00-02:55 1";
        QTest::newRow("a second inlet stuck at 1")
            << true << "1"
            << "2024-03-01 excluded 10.005000000000001 40 02:00-02:55 1 (flat line on Second "
               "from 00:00 to 05:55)";
    }

    void aFlowChannelAtZeroIsNotAStuckLogger()
    {
        QFETCH(bool, isInlet);
        QFETCH(QString, reading);
        QFETCH(QString, expected);
        const QByteArray csv =
            nights({"Inlet (m3/h)", "Second (m3/h)"}, 1, 5, onTime, [&](int, int minute) {
                return QStringList{inletFlow(minute), reading};
            });
        NightOptions options;
        options.defaultAznp = 40;
        const ChannelChoice second = isInlet ? inlet("Second") : loggertest::outlet("Second");
        QCOMPARE(nightTexts(readNights(csv, {inlet("Inlet"), second}, options)),
                 QStringList{expected});
    }

    void aNightWithoutFlowIntoTheZone()
    {
        const QByteArray csv =
            nights({"Inlet A (m3/h)", "Inlet B (m3/h)"}, 1, 5, onTime, [](int, int) {
                // Both inlets read 0 in every slot. The night is excluded, with the first window,
                // 00:00 to 00:55.
                return QStringList{"0", "0"};
            });
        NightOptions options;
        options.defaultAznp = 40;
        QCOMPARE(nightTexts(readNights(csv, {inlet("Inlet A"), inlet("Inlet B")}, options)),
                 QStringList{"2024-03-01 excluded 0 40 00:00-00:55 1 (no flow into the zone)"});
    }

    // When one inlet's logger is dead, the reason says which.
    void aReasonNamesTheChannel()
    {
        const QByteArray csv = nights({"Inlet 1 Flow (m3/h)", "Inlet 2 Flow (m3/h)"}, 1, 5, onTime,
                                      [](int, int minute) {
                                          // The second inlet's field is empty in every row.
                                          return QStringList{inletFlow(minute), QString()};
                                      });
        NightOptions options;
        options.defaultAznp = 40;
        const NightResult night =
            readNights(csv, {inlet("Inlet 1 Flow"), inlet("Inlet 2 Flow")}, options).nights.front();
        // 0.000 is that channel's completeness, checked against 0.9.
        QCOMPARE(night.reason, QStringLiteral("Inlet 2 Flow: completeness 0.000 is below 0.9"));
    }

    // The least window found from running sums is the one that adding every window gives, to
    // the last bit, ties and all.
    void theLeastWindowIsFoundExactly_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("noisy") << 0;
        QTest::newRow("ties of decimals") << 1;
        QTest::newRow("flat with a gap") << 2;
        QTest::newRow("large and small") << 3;
    }

    void theLeastWindowIsFoundExactly()
    {
        QFETCH(int, kind);
        // Each kind gets its own fixed seed, so every row generates the same data on every run.
        std::uint64_t state = 99 + std::uint64_t(kind);
        const auto uniform = [&] {
            // Unsigned arithmetic wraps, so this is a linear congruential step modulo 2^64.
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            // The top 53 bits, divided by 2^53, give a value in [0, 1).
            return double(state >> 11) / double(1ULL << 53);
        };
        for (int round = 0; round < 8; ++round) {
            // Window lengths are 60, 300, 540, … up to 1740 over the eight rounds.
            const int k = 60 * (1 + round * 4);
            const std::size_t n = 7200;
            std::vector<double> values(n);
            std::vector<int> runs(n);
            for (std::size_t i = 0; i < n; ++i) {
                switch (kind) {
                case 0:
                    values[i] = 30 + 10 * uniform();
                    break;
                case 1:
                    // Only 0.1 to 0.5 in steps of 0.1, giving many ties among sums that binary
                    // cannot hold exactly.
                    values[i] = std::round(uniform() * 4) / 10 + 0.1;
                    break;
                case 2:
                    values[i] = 12.345;
                    break;
                default:
                    // Values near 1e12 mixed with values below 1e-3: running sums of these lose
                    // the small ones.
                    values[i] = uniform() < 0.5 ? 1e12 * uniform() : 1e-3 * uniform();
                }
            }
            int run = 0;
            // Working backward, runs[i] counts the entries from i up to the next reset, and is n −
            // i when there is none. For kind 2, the indices 17, 3017 and 6017 reset it to 0.
            for (std::size_t i = n; i-- > 0;) {
                run = kind == 2 && i % 3000 == 17 ? 0 : run + 1;
                runs[i] = run;
            }
            const LeastWindow fast = FindLeastWindow(values, runs, k);
            const LeastWindow full = LeastWindowByWindow(values, runs, k);
            // The fast search must agree with LeastWindowByWindow on whether a window exists,
            // where it starts and its mean.
            QCOMPARE(fast.found, full.found);
            QCOMPARE(fast.first, full.first);
            QCOMPARE(fast.mean, full.mean);
        }
    }
};

QTEST_GUILESS_MAIN(TestNightFaults)
#include "tst_nightfaults.moc"
