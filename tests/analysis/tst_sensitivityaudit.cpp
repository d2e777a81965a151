/*
 * Re-derives a sensitivity run's reported figures from the exact random numbers it used.
 * KeepingRandom wraps StandardRandom and records every number CalcValues takes. trialsOf cuts that
 * record into trials, turns each number into a triangular draw and rebuilds the burst count. The
 * tests then compare percentiles, limit texts, rank correlations and ranking shares with the
 * rebuilt values. These checks hold only if CalcValues takes its numbers trial by trial in
 * SensitivityDrawOrder and every trial is valid; the remaining tests fix all rows but one or two
 * to check the ranking's order, the AZNP double draw and the case with no spread.
 */
#include "tests/analysis/sensitivitytest.h"

#include "model/uValueText.h"

#include <QtTest>
#include <algorithm>
#include <cmath>
#include <numeric>

// The figures an audit asks of the sensitivity run: the 95 % limits beside the percentiles, and
// the inputs ranked by their share of the burst count's spread, each checked against the run's
// own trials worked out again here.
class TestSensitivityAudit : public QObject
{
    Q_OBJECT

private:
    // A standard generator that keeps every number it gives.
    class KeepingRandom final : public RandomSource
    {
    public:
        explicit KeepingRandom(std::uint64_t seed) : m_random(seed) {}
        int NextK() override
        {
            // Recording before returning keeps the vector in the exact order the run took its
            // numbers, which trialsOf's indexing needs.
            numbers.push_back(m_random.NextK());
            return numbers.back();
        }
        std::vector<int> numbers;

    private:
        StandardRandom m_random;
    };

    // Draws are indexed by position in SensitivityDrawOrder, not by table row, so one row can fill
    // two slots.
    struct Trial
    {
        std::array<long double, SensitivityDrawOrder.size()> draws{};
        long double burst = 0;
    };

    // Every trial of a run whose trials are all valid, from the numbers it drew: each draw by
    // the triangle and the burst count by the night-flow chain, written out afresh.
    static std::vector<Trial> trialsOf(const VariableTable& table, const std::vector<int>& numbers)
    {
        // Integer division drops any trailing numbers that do not make up a whole trial; number
        // t*size+d belongs to trial t, draw d.
        std::vector<Trial> trials(numbers.size() / SensitivityDrawOrder.size());
        for (std::size_t t = 0; t < trials.size(); ++t) {
            Trial& trial = trials[t];
            for (std::size_t d = 0; d < SensitivityDrawOrder.size(); ++d) {
                // A row may appear twice in the order: row 10 feeds both draw 0 and draw 14.
                const int row = SensitivityDrawOrder[d];
                trial.draws[d] = TriangularDraw(
                    table.Cell(row, ColumnMin), table.Cell(row, ColumnBest),
                    table.Cell(row, ColumnMax), numbers[t * SensitivityDrawOrder.size() + d]);
            }
            const auto& z = trial.draws;
            // Additions and products are grouped as written because reordering long double
            // arithmetic can change the last bits, and the percentile check allows only 1e-12.
            const long double background =
                (z[2] * z[3] / 1000 + z[4] * z[5] / 1000 + z[6] * z[7] / 1000) *
                std::pow(z[0] / 50, z[1]);
            const long double nightUse = z[8] * z[9] / 100 * z[10] / 1000 + z[11];
            const long double excess = z[13] - ((z[12] + nightUse) + background);
            // The divisor takes the second AZNP draw, z[14], so both AZNP draws lower the burst
            // count.
            trial.burst = excess / (z[16] * std::pow(z[14] / 50, z[15]));
        }
        return trials;
    }

    // Ranks counted from 1, equal values sharing the mean of their ranks.
    static std::vector<double> ranksOf(const std::vector<long double>& values)
    {
        // Indices are sorted by value so that ties sit next to each other and share a rank.
        std::vector<std::size_t> order(values.size());
        std::iota(order.begin(), order.end(), 0);
        std::sort(order.begin(), order.end(),
                  [&](std::size_t a, std::size_t b) { return values[a] < values[b]; });
        std::vector<double> ranks(values.size());
        for (std::size_t first = 0; first < order.size();) {
            std::size_t end = first;
            while (end < order.size() && values[order[end]] == values[order[first]])
                ++end;
            for (std::size_t i = first; i < end; ++i)
                ranks[order[i]] = (double(first) + double(end) + 1) / 2;
            first = end;
        }
        return ranks;
    }

    static double pearson(const std::vector<double>& x, const std::vector<double>& y)
    {
        const double n = double(x.size());
        const double meanX = std::accumulate(x.begin(), x.end(), 0.0) / n;
        const double meanY = std::accumulate(y.begin(), y.end(), 0.0) / n;
        double xy = 0, xx = 0, yy = 0;
        for (std::size_t i = 0; i < x.size(); ++i) {
            xy += (x[i] - meanX) * (y[i] - meanY);
            xx += (x[i] - meanX) * (x[i] - meanX);
            yy += (y[i] - meanY) * (y[i] - meanY);
        }
        // A constant side, such as a fixed row's draws, gives 0 instead of dividing by zero; empty
        // input also reaches this branch because the loop never runs.
        return xx == 0 || yy == 0 ? 0 : xy / std::sqrt(xx * yy);
    }

    static double shareOf(const SensitivityResult& result, int row)
    {
        for (const InputShare& share : result.Ranking) {
            if (share.Row == row)
                return share.Share;
        }
        // -1 marks a row missing from the ranking, so any share comparison against it fails.
        return -1;
    }

    static double shareSum(const SensitivityResult& result)
    {
        double sum = 0;
        for (const InputShare& share : result.Ranking)
            sum += share.Share;
        return sum;
    }

private slots:
    void nearestRankPerMille_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("perMille");
        QTest::addColumn<double>("expected");
        // The expected value is the value at rank ceil(perMille*count/1000): 25*40/1000 = 1 gives
        // 1, 25*41/1000 = 1.025 rounds up to 2, and 975*41/1000 = 39.975 rounds up to 40.
        QTest::newRow("P2.5 of 1 to 1000") << 1000 << 25 << 25.0;
        QTest::newRow("P97.5 of 1 to 1000") << 1000 << 975 << 975.0;
        QTest::newRow("P2.5 of 1 to 40 is the lowest") << 40 << 25 << 1.0;
        QTest::newRow("P97.5 of 1 to 40: rank 39") << 40 << 975 << 39.0;
        QTest::newRow("P2.5 of 1 to 41 rounds its rank up") << 41 << 25 << 2.0;
        QTest::newRow("P97.5 of 1 to 41 rounds its rank up") << 41 << 975 << 40.0;
        QTest::newRow("P100 is the highest") << 7 << 1000 << 7.0;
    }
    void nearestRankPerMille()
    {
        QFETCH(int, count);
        QFETCH(int, perMille);
        QFETCH(double, expected);
        std::vector<long double> values(std::size_t(count), 0.0L);
        for (int i = 0; i < count; ++i)
            values[std::size_t(i)] = (i * 37 % count) + 1; // 1 to count, shuffled
        QCOMPARE(double(NearestRankPerMille(values, perMille)), expected);
    }

    // The five burst counts the run reports are the nearest-rank percentiles of its own trials.
    void limitsAndPercentilesMatchTheTrials()
    {
        const TextVariableTable table(DefaultRangeTexts(*WorkedExample(), ZoneConstants{}));
        KeepingRandom random(20240917);
        RecordingHost host;
        const SensitivityResult result = CalcValues(table, 12.3913, host, random);
        // trialsOf assumes every trial was valid, so the rebuild would be misaligned without this.
        QCOMPARE(result.ValidTrials, SensitivityTrials);

        std::vector<long double> bursts;
        for (const Trial& trial : trialsOf(table, random.numbers))
            bursts.push_back(trial.burst);
        QCOMPARE(bursts.size(), std::size_t(SensitivityTrials));
        std::sort(bursts.begin(), bursts.end());
        const auto expected = [&](int perMille) {
            // Integer ceiling of perMille*n/1000; with 1000 trials P2.5 would be rank 25, the 25th
            // smallest.
            const auto rank = (perMille * bursts.size() + 999) / 1000; // ceil, counted from 1
            return double(bursts[rank - 1]);
        };
        const std::pair<long double, int> figures[] = {{result.P2_5, 25},
                                                       {result.P10, 100},
                                                       {result.P50, 500},
                                                       {result.P90, 900},
                                                       {result.P97_5, 975}};
        for (const auto& [figure, perMille] : figures)
            QVERIFY2(std::fabs(double(figure) - expected(perMille)) < 1e-12,
                     qPrintable(QStringLiteral("P%1: %2 vs %3")
                                    .arg(perMille / 10.0)
                                    .arg(double(figure), 0, 'g', 17)
                                    .arg(expected(perMille), 0, 'g', 17)));
        // The host must receive exactly the 2.5 % and 97.5 % limits, lower first, each as
        // FixedText with one decimal.
        QCOMPARE(host.limits,
                 (QStringList{FixedText(1, expected(25)), FixedText(1, expected(975))}));
        QCOMPARE(host.limits, (QStringList{result.P2_5Text, result.P97_5Text}));
        // Strict inequalities hold only because the default ranges give the burst count a real
        // spread.
        QVERIFY(result.P2_5 < result.P10 && result.P90 < result.P97_5);
    }

    // Each draw's rank correlation is the Pearson correlation of the ranks of its values and of
    // the burst counts over the trials; the ranking adds AZNP's two squared correlations.
    void rankCorrelationsMatchTheTrials()
    {
        const TextVariableTable table(DefaultRangeTexts(*WorkedExample(), ZoneConstants{}));
        KeepingRandom random(77);
        RecordingHost host;
        const SensitivityResult result = CalcValues(table, 12.3913, host, random);
        const std::vector<Trial> trials = trialsOf(table, random.numbers);

        std::vector<long double> bursts;
        for (const Trial& trial : trials)
            bursts.push_back(trial.burst);
        const std::vector<double> burstRanks = ranksOf(bursts);
        // Indexed by table row, counted from 1, so slot 0 stays unused.
        std::array<double, SensitivityRowCount + 1> squares{};
        double total = 0;
        for (std::size_t d = 0; d < SensitivityDrawOrder.size(); ++d) {
            std::vector<long double> draws;
            for (const Trial& trial : trials)
                draws.push_back(trial.draws[d]);
            const double rho = pearson(ranksOf(draws), burstRanks);
            QVERIFY2(std::fabs(result.DrawRankCorrelations[d] - rho) < 1e-9,
                     qPrintable(QStringLiteral("draw %1: %2 vs %3")
                                    .arg(d)
                                    .arg(result.DrawRankCorrelations[d])
                                    .arg(rho)));
            // Adding at the row index sums both AZNP correlations into row 10, while total counts
            // every draw once.
            squares[std::size_t(SensitivityDrawOrder[d])] += rho * rho;
            total += rho * rho;
        }
        QCOMPARE(result.Ranking.size(), std::size_t(SensitivityRowCount));
        for (int row = 1; row <= SensitivityRowCount; ++row)
            QVERIFY(std::fabs(shareOf(result, row) - squares[std::size_t(row)] / total * 100) <
                    1e-7);
        for (std::size_t i = 1; i < result.Ranking.size(); ++i)
            QVERIFY(result.Ranking[i - 1].Share >= result.Ranking[i].Share);
        QVERIFY(std::fabs(shareSum(result) - 100) < 1e-9);
        // The measured night flow moves the excess most, 20 % of 30 m³/hr against a few m³/hr.
        QCOMPARE(result.Ranking.front().Row, 11);
    }

    // The measured night flow spans ±20 %, the mains loss coefficient ±1 %, the rest is fixed.
    void oneInputDominates()
    {
        NumericVariableTable table = FixedWorkedExampleTable();
        // Only rows 11 and 1 are given ranges; every other row keeps min = best = max.
        table.SetRow(11, 24, 30, 36);
        table.SetRow(1, 39.6, 40, 40.4);
        RecordingHost host;
        StandardRandom random(5);
        const SensitivityResult result = CalcValues(table, 12.3913, host, random);
        QCOMPARE(result.Ranking.size(), std::size_t(SensitivityRowCount));
        QCOMPARE(result.Ranking[0].Row, 11);
        QVERIFY2(result.Ranking[0].Share > 99.9,
                 qPrintable(QString::number(result.Ranking[0].Share)));
        QCOMPARE(result.Ranking[1].Row, 1);
        QVERIFY(result.Ranking[1].Share > 0 && result.Ranking[1].Share < 0.1);
        for (std::size_t i = 2; i < result.Ranking.size(); ++i) {
            QCOMPARE(result.Ranking[i].Share, 0.0); // fixed rows have no spread
            // Rows with zero share follow in ascending row order; index 2 is exempt because the
            // row before it has a nonzero share.
            QCOMPARE(result.Ranking[i].Row > result.Ranking[i - 1].Row || i == 2, true);
        }
        QVERIFY(std::fabs(shareSum(result) - 100) < 1e-9);
        // Draw 13 is row 11's draw.
        QVERIFY(result.DrawRankCorrelations[13] > 0.999); // more flow, more bursts
    }

    // AZNP is drawn twice a trial, for the background losses and for the burst divisor: both
    // draws lower the burst count, and its share is the two together.
    void aznpSharesAreAdded()
    {
        NumericVariableTable table = FixedWorkedExampleTable();
        // With row 10 the only spread, its two draws 0 and 14 carry all correlation, so its share
        // is exactly 100.
        table.SetRow(10, 36, 45, 54);
        RecordingHost host;
        StandardRandom random(6);
        const SensitivityResult result = CalcValues(table, 12.3913, host, random);
        QCOMPARE(result.Ranking.front().Row, 10);
        QCOMPARE(result.Ranking.front().Share, 100.0);
        const double first = result.DrawRankCorrelations[0];
        const double second = result.DrawRankCorrelations[14];
        QVERIFY(first < -0.1 && second < -0.1);
        // Index 0 is skipped because it is row 10's first draw.
        for (std::size_t d = 1; d < SensitivityDrawOrder.size(); ++d) {
            if (d != 14)
                QCOMPARE(result.DrawRankCorrelations[d], 0.0);
        }
    }

    void noSpreadNoRanking()
    {
        RecordingHost host;
        StandardRandom random(1);
        const SensitivityResult result =
            CalcValues(FixedWorkedExampleTable(), 12.3913, host, random);
        QCOMPARE(result.ValidTrials, SensitivityTrials);
        // Every draw is constant, so every correlation is 0 and no shares can be formed; the
        // ranking is left empty.
        QVERIFY(result.Ranking.empty());
        QCOMPARE(result.P2_5Text, QStringLiteral("12.4"));
        // Every trial gives the same burst count, so both limits read the same text.
        QCOMPARE(result.P97_5Text, QStringLiteral("12.4"));
    }
};

QTEST_GUILESS_MAIN(TestSensitivityAudit)
#include "tst_sensitivityaudit.moc"
