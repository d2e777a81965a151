// A growth found in the wrong place, or seen only as a small step in its middle, is put back
// where it began and ended; an abrupt change stays where and what it is.

#include "analysis/uRampRefit.h"
#include "tests/support/zoneseries.h"

#include <QtTest>
#include <cmath>
#include <numbers>

namespace {

constexpr int Nights = 240;
constexpr int Seeds = 20;

// In noise levels: a season of ±2 over the year, noise of 1, and a change of `size` from
// `first` on, growing to `last`.
std::vector<double> seriesWith(int first, int last, double size, std::uint64_t seed)
{
    SeriesRandom random(seed);
    std::vector<double> values;
    for (int t = 0; t < Nights; ++t) {
        const double share = t < first   ? 0
                             : t >= last ? 1
                                         : double(t - first + 1) / (last - first + 1);
        values.push_back(2 * std::sin(2 * std::numbers::pi * t / 365.25) + size * share +
                         random.normal());
    }
    return values;
}

std::vector<qint64> nights()
{
    std::vector<qint64> days;
    for (int t = 0; t < Nights; ++t)
        days.push_back(2460000 + t);
    return days;
}

} // namespace

class TestRampRefit : public QObject
{
    Q_OBJECT

private slots:
    void aGrowthIsPutWhereItBeganAndEnded_data()
    {
        QTest::addColumn<int>("foundStart");
        QTest::addColumn<int>("foundEnd");
        QTest::newRow("found late") << 108 << 139;
        QTest::newRow("found early") << 92 << 124;
        QTest::newRow("found too long") << 95 << 145;
        QTest::newRow("seen as a step in its middle") << 116 << 116;
    }
    void aGrowthIsPutWhereItBeganAndEnded()
    {
        QFETCH(int, foundStart);
        QFETCH(int, foundEnd);
        // 7 σ grown over nights 100 to 129, repaired on night 200. Noise moves the best fit's
        // ends a few nights; over many series they sit where the growth was.
        std::vector<int> starts;
        for (std::uint64_t seed = 1; seed <= Seeds; ++seed) {
            std::vector<LevelChange> changes{{foundStart, foundEnd}, {200, 200}};
            std::vector<double> values = seriesWith(100, 129, 7, seed);
            for (int t = 200; t < Nights; ++t)
                values[std::size_t(t)] -= 7;
            RefitRamps(values, nights(), changes);
            const QByteArray seen = QStringLiteral("seed %1: %2 to %3")
                                        .arg(seed)
                                        .arg(changes[0].Start)
                                        .arg(changes[0].End)
                                        .toLatin1();
            QCOMPARE(changes.size(), std::size_t(2));
            QVERIFY2(changes[0].Gradual(), seen.constData());
            QVERIFY2(std::abs(changes[0].Start - 100) <= 5, seen.constData());
            QVERIFY2(std::abs(changes[0].End - 129) <= 6, seen.constData());
            QCOMPARE(changes[1].Start, 200);
            QCOMPARE(changes[1].End, 200);
            starts.push_back(changes[0].Start);
        }
        std::nth_element(starts.begin(), starts.begin() + Seeds / 2, starts.end());
        QVERIFY2(std::abs(starts[Seeds / 2] - 100) <= 1,
                 qPrintable(QString::number(starts[Seeds / 2])));
    }

    void anAbruptChangeStaysAbrupt_data()
    {
        QTest::addColumn<double>("size");
        QTest::newRow("a burst of 3 σ") << 3.0;
        QTest::newRow("a burst of 8 σ") << 8.0;
        QTest::newRow("a repair of 5 σ") << -5.0;
    }
    void anAbruptChangeStaysAbrupt()
    {
        QFETCH(double, size);
        for (std::uint64_t seed = 1; seed <= Seeds; ++seed) {
            std::vector<LevelChange> changes{{120, 120}};
            RefitRamps(seriesWith(120, 120, size, seed), nights(), changes);
            QCOMPARE(changes.size(), std::size_t(1));
            QCOMPARE(changes[0].Start, 120);
            QCOMPARE(changes[0].End, 120);
        }
    }
};

QTEST_GUILESS_MAIN(TestRampRefit)
#include "tst_ramprefit.moc"
