// The burst log: each rise paired with the fall that ends it, on planted steps and on a generated
// year shaped like a real zone.

#include "analysis/uBurstLog.h"
#include "analysis/uStepDetection.h"
#include "model/uGlobals.h"
#include "tests/support/zoneseries.h"

#include <QtTest>
#include <cmath>

namespace {

// A series of `nights` daily points whose records are numbered 100 on.
TrendSeries dailySeries(int nights)
{
    TrendSeries series;
    for (int i = 0; i < nights; ++i)
        series.Points.push_back({100 + i, QDate(2024, 1, 1).addDays(i), 0, 0, 0, 45});
    return series;
}

// An abrupt step at `index`, or a gradual one from `index` to `end`.
Step step(int index, double change, int end = -1)
{
    Step result;
    result.Index = index;
    result.EndIndex = end < 0 ? index : end;
    result.Change = change;
    result.Bursts = change / 1.5;
    return result;
}

// One log entry as "kind start-end repair nights", -1 for a night there is not.
QString text(const BurstEntry& entry)
{
    return QStringLiteral("%1 %2-%3 %4 %5")
        .arg(BurstKindName(entry.Kind))
        .arg(entry.StartPoint)
        .arg(entry.GrowthEnd)
        .arg(entry.RepairPoint)
        .arg(entry.Nights);
}

QStringList texts(const std::vector<BurstEntry>& log)
{
    QStringList lines;
    for (const BurstEntry& entry : log)
        lines << text(entry);
    return lines;
}

} // namespace

class TestBurstLog : public QObject
{
    Q_OBJECT

private slots:
    void pairing_data()
    {
        QTest::addColumn<std::vector<Step>>("steps");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("burst and its repair")
            << std::vector<Step>{step(10, 3), step(30, -3.5)} << QStringList{"burst 10--1 30 20"};
        QTest::newRow("running burst")
            << std::vector<Step>{step(90, 2)} << QStringList{"burst 90--1 -1 10"};
        QTest::newRow("a fall 31 % off matches nothing")
            << std::vector<Step>{step(10, 3), step(30, -1.9)}
            << QStringList{"burst 10--1 -1 90", "repair -1--1 30 30"};
        QTest::newRow("repair of a burst before the data")
            << std::vector<Step>{step(40, -2)} << QStringList{"repair -1--1 40 40"};
        QTest::newRow("the earliest match closes")
            << std::vector<Step>{step(10, 3), step(20, 3), step(30, -3)}
            << QStringList{"burst 10--1 30 20", "burst 20--1 -1 80"};
        QTest::newRow("a size match wins over an earlier burst")
            << std::vector<Step>{step(10, 1), step(20, 3), step(30, -3)}
            << QStringList{"burst 10--1 -1 90", "burst 20--1 30 10"};
        QTest::newRow("one fall closes two bursts")
            << std::vector<Step>{step(10, 3), step(12, 2), step(40, -5.2)}
            << QStringList{"burst 10--1 40 30", "burst 12--1 40 28"};
        QTest::newRow("a burst two nights after a repair")
            << std::vector<Step>{step(10, 3), step(20, -3), step(22, 3)}
            << QStringList{"burst 10--1 20 10", "burst 22--1 -1 78"};
        QTest::newRow("rising leak and its repair")
            << std::vector<Step>{step(10, 4, 40), step(60, -4)}
            << QStringList{"rising 10-40 60 50"};
        QTest::newRow("a rising leak's repair within 30 % of the larger")
            << std::vector<Step>{step(10, 3, 40), step(60, -4)}
            << QStringList{"rising 10-40 60 50"};
        QTest::newRow("a burst's repair within 30 % of its own size only")
            << std::vector<Step>{step(10, 3), step(60, -4)}
            << QStringList{"burst 10--1 -1 90", "repair -1--1 60 60"};
        QTest::newRow("a drop closes nothing")
            << std::vector<Step>{step(10, 3), step(50, -3, 70)}
            << QStringList{"burst 10--1 -1 90", "drop 50-70 -1 21"};
    }
    void pairing()
    {
        QFETCH(std::vector<Step>, steps);
        QFETCH(QStringList, expected);
        const TrendSeries series = dailySeries(100);
        const std::vector<BurstEntry> log = BuildBurstLog(series, steps);
        QCOMPARE(texts(log), expected);
        for (const BurstEntry& entry : log) {
            QCOMPARE(entry.StartRecord, entry.StartPoint < 0 ? -1 : 100 + entry.StartPoint);
            QCOMPARE(entry.RepairRecord, entry.RepairPoint < 0 ? -1 : 100 + entry.RepairPoint);
        }
    }

    // The levels either side of a long leak can read its rise far from its repair (the slow
    // seasonal part takes a share of its plateau); the excess itself either side of each still
    // pairs them.
    void aRisingLeakPairsByTheExcessAroundIt()
    {
        TrendSeries series = dailySeries(100);
        for (int i = 10; i < 60; ++i)
            series.Points[std::size_t(i)].Excess = 5.0 * std::min(1.0, (i - 9) / 31.0);
        QCOMPARE(texts(BuildBurstLog(series, {step(10, 2, 40), step(60, -5)})),
                 QStringList{"rising 10-40 60 50"});
        // Not so a fall the excess does not show.
        for (int i = 60; i < 100; ++i)
            series.Points[std::size_t(i)].Excess = 2.5;
        QCOMPARE(texts(BuildBurstLog(series, {step(10, 2, 40), step(60, -5)})),
                 QStringList({"rising 10-40 -1 90", "repair -1--1 60 60"}));
    }

    // Nights are counted by date, across missing nights.
    void nightsAreCountedByDate()
    {
        TrendSeries series = dailySeries(20);
        for (std::size_t i = 10; i < series.Points.size(); ++i)
            series.Points[i].Date = series.Points[i].Date.addDays(5);
        const std::vector<BurstEntry> log = BuildBurstLog(series, {step(5, 3), step(15, -3)});
        QCOMPARE(texts(log), QStringList{"burst 5--1 15 15"});
    }

    // A generated year with seasonal drift, a weekly pattern, close events and a growing leak:
    // each planted burst should be logged with its start and its repair, and nothing else.
    // A leak that grows over 4 weeks near the season's peak and runs for 80 nights is the hard
    // part: the slow part takes a share of its plateau, so that its rise reads smaller and its
    // repair larger than they are, often by more than the 30 % that pairs them.
    void aGeneratedYearLogsWhatWasPlanted()
    {
        constexpr double noise = 0.6;
        constexpr int seriesCount = 50;
        int abruptRight = 0;    // the four abrupt bursts, each with its repair or running
        int risingFound = 0;    // the growing leak as one rising event from its start
        int risingRepaired = 0; // ... closed by its repair
        int logsExact = 0;      // nothing else in the log
        QStringList misses;
        for (std::uint64_t seed = 1; seed <= seriesCount; ++seed) {
            SeriesShape shape;
            shape.Noise = noise;
            shape.MissingShare = 0.02;
            // A burst, and a new one 2 nights after its repair; a burst repaired 4 nights on; a
            // leak growing over 4 weeks, repaired; a burst still running at the end.
            const std::vector<PlantedEvent> events{
                {40, 6 * noise},      {100, -6 * noise}, {102, 7 * noise},
                {150, -7 * noise},    {175, 6 * noise},  {179, -6 * noise},
                {210, 9 * noise, 28}, {290, -9 * noise}, {330, 6 * noise}};
            const GeneratedSeries generated = GenerateSeries(shape, events, seed);
            const Zone zone = ZoneOfSeries(generated);
            const TrendSeries series = BuildTrendSeries(zone);
            const std::vector<BurstEntry> log = AnalyseTrend(series, zone.Constants).Log;
            const auto near = [&](int point, int night, int tolerance) {
                return point >= 0 && std::abs(point - generated.RecordOf(night)) <= tolerance;
            };
            const auto logged = [&](BurstKind kind, int start, int tolerance) {
                return std::find_if(log.begin(), log.end(), [&](const BurstEntry& entry) {
                    return entry.Kind == kind && near(entry.StartPoint, start, tolerance);
                });
            };
            const auto burst = [&](int start, int repair) {
                const auto entry = logged(BurstKind::Burst, start, 1);
                return entry != log.end() &&
                       (repair < 0 ? entry->Running() : near(entry->RepairPoint, repair, 1));
            };
            const bool abrupt =
                burst(40, 100) && burst(102, 150) && burst(175, 179) && burst(330, -1);
            const auto rising = logged(BurstKind::Rising, events[6].NightAbove(noise), 3);
            const bool repaired = rising != log.end() && near(rising->RepairPoint, 290, 1);
            abruptRight += abrupt;
            risingFound += rising != log.end();
            risingRepaired += repaired;
            logsExact += abrupt && repaired && log.size() == 5;
            if (!(abrupt && repaired && log.size() == 5))
                misses << QStringLiteral("seed %1: %2").arg(seed).arg(texts(log).join(u"; "));
        }
        qInfo("of %d generated years: abrupt bursts all right in %d, growing leak found in %d and "
              "paired with its repair in %d, log exact in %d",
              seriesCount, abruptRight, risingFound, risingRepaired, logsExact);
        for (const QString& miss : misses)
            qInfo("%s", qPrintable(miss));
        // Floors below the figures measured (41, 46, 42 and 33 of 50 once a rising leak's
        // repair was also read in the excess around it), which fall short of a log exact in
        // every year: a fault that loses more fails here.
        QVERIFY(abruptRight >= 0.75 * seriesCount);
        QVERIFY(risingFound >= 0.85 * seriesCount);
        QVERIFY(risingRepaired >= 0.75 * seriesCount);
        QVERIFY(logsExact >= 0.6 * seriesCount);
    }
};

QTEST_GUILESS_MAIN(TestBurstLog)
#include "tst_burstlog.moc"
