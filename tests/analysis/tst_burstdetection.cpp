// The burst detection's targets, measured on seeded series shaped like real zones: a seasonal
// swing of ±15 % of customers' night use, Friday and Saturday nights higher, noise, missing nights,
// and planted bursts, repairs and growing leaks (tests/support/zoneseries.h). σ is the noise the
// generator adds, the nightly residual once the seasonal and weekly parts are out.

#include "analysis/uStepDetection.h"
#include "model/uGlobals.h"
#include "tests/support/steppedzone.h"
#include "tests/support/zoneseries.h"

#include <QtTest>
#include <cmath>

namespace {

constexpr int SeriesPerCase = 100;
constexpr double Noise = 0.6; // m³/hr
// The share of growing leaks reported as one rising event starting within 3 nights (82 % of these
// series, 78 to 79 % of two other sets of 100 seeds). The misses: a leak that grows as slowly as
// the season (5 σ over 6 weeks), whose start least squares places only within 4 to 8 nights, and
// a leak that grows in the last weeks of the record and runs to its end, which a slow part bent
// at the end explains nearly as well.
constexpr double GrowingLeaksFound = 0.8;

enum class Case { Isolated, Close, Growing, Flat };

struct Tally
{
    int Planted = 0;
    int Found = 0;
    int FalseSteps = 0; // steps that match no planted change
    int Nights = 0;

    double foundShare() const { return Planted == 0 ? 1 : double(Found) / Planted; }
    double falsePer180Nights() const { return 180.0 * FalseSteps / Nights; }
    QString text() const
    {
        return QStringLiteral("%1 of %2 found (%3 %), %4 false in %5 nights (%6 per 180)")
            .arg(Found)
            .arg(Planted)
            .arg(100 * foundShare(), 0, 'f', 2)
            .arg(FalseSteps)
            .arg(Nights)
            .arg(falsePer180Nights(), 0, 'f', 3);
    }
};

SeriesShape shapeFor(Case kind)
{
    SeriesShape shape;
    shape.Noise = Noise;
    shape.MissingShare = 0.02;
    // The spacing of isolated and close changes is counted in nights; a run of missing nights
    // would bring two of them closer in records than the case says.
    if (kind == Case::Growing || kind == Case::Flat)
        shape.MissingRuns = 1;
    return shape;
}

std::vector<PlantedEvent> eventsFor(Case kind, SeriesRandom& random, int nights)
{
    switch (kind) {
    case Case::Isolated:
        return IsolatedChanges(random, nights, Noise);
    case Case::Close:
        return CloseEvents(random, nights, Noise);
    case Case::Growing:
        return GrowingLeaks(random, nights, Noise);
    case Case::Flat:
        return {};
    }
    return {};
}

TrendAnalysis analyse(const GeneratedSeries& series, const DetectionOptions& options = {})
{
    const Zone zone = ZoneOfSeries(series);
    return AnalyseTrend(BuildTrendSeries(zone), zone.Constants, options);
}

// Each planted change is found by the first unused step of its sign within `tolerance` records
// of its night (of a growing leak, the night its growth first exceeds σ); a growing leak only by a
// gradual step. Growing leaks are counted when `growing`, the abrupt changes otherwise.
void score(const GeneratedSeries& series, const std::vector<Step>& steps, bool growing,
           Tally& tally)
{
    std::vector<bool> used(steps.size(), false);
    for (const PlantedEvent& event : series.Events) {
        const int record = series.RecordOf(event.NightAbove(Noise));
        const int tolerance = event.Growing() ? 3 : 1;
        bool found = false;
        for (std::size_t k = 0; k < steps.size() && !found; ++k) {
            if (used[k] || (steps[k].Change > 0) != (event.Change > 0) ||
                steps[k].Gradual() != event.Growing() ||
                std::abs(steps[k].Index - record) > tolerance)
                continue;
            used[k] = true;
            found = true;
        }
        if (event.Growing() == growing) {
            ++tally.Planted;
            tally.Found += found ? 1 : 0;
        }
    }
    tally.FalseSteps += int(std::count(used.begin(), used.end(), false));
    tally.Nights += int(series.Night.size());
}

Tally run(Case kind, std::uint64_t firstSeed = 1)
{
    Tally tally;
    for (std::uint64_t seed = firstSeed; seed < firstSeed + SeriesPerCase; ++seed) {
        const SeriesShape shape = shapeFor(kind);
        SeriesRandom random(seed * 7919);
        const GeneratedSeries series =
            GenerateSeries(shape, eventsFor(kind, random, shape.Nights), seed);
        score(series, analyse(series).Steps, kind == Case::Growing, tally);
    }
    return tally;
}

} // namespace

class TestBurstDetection : public QObject
{
    Q_OBJECT

private slots:
    // An abrupt change of at least 3 σ with at least 7 nights each side before the next event.
    // At exactly 3 σ even the least squares place is within 1 night in only 97.5 % of cases;
    // the generator draws 3 to 6 σ.
    void isolatedChangesAreFoundWithinOneNight()
    {
        const Tally tally = run(Case::Isolated);
        qInfo("isolated changes: %s", qPrintable(tally.text()));
        QVERIFY2(tally.foundShare() >= 0.98, qPrintable(tally.text()));
        QVERIFY2(tally.falsePer180Nights() <= 1, qPrintable(tally.text()));
    }

    // Changes of at least 5 σ, 2 to 6 nights from the neighbouring one: a short burst, a repair
    // and a new burst, two bursts.
    void closeEventsAreFoundWithinOneNight()
    {
        const Tally tally = run(Case::Close);
        qInfo("close events: %s", qPrintable(tally.text()));
        QVERIFY2(tally.foundShare() >= 0.90, qPrintable(tally.text()));
        QVERIFY2(tally.falsePer180Nights() <= 1, qPrintable(tally.text()));
    }

    void seasonalDriftAndTheWeekGiveFewFalseEvents()
    {
        const Tally tally = run(Case::Flat);
        qInfo("drift only: %s", qPrintable(tally.text()));
        QVERIFY2(tally.falsePer180Nights() <= 1, qPrintable(tally.text()));
    }

    // A leak growing over 2 to 6 weeks to 5 to 10 σ is one rising event, its start within 3
    // nights of where its flow first exceeds σ, and no ladder of steps.
    void growingLeaksAreOneRisingEvent()
    {
        const Tally tally = run(Case::Growing);
        qInfo("growing leaks: %s", qPrintable(tally.text()));
        QVERIFY2(tally.foundShare() >= GrowingLeaksFound, qPrintable(tally.text()));
        QVERIFY2(tally.falsePer180Nights() <= 1, qPrintable(tally.text()));
    }

    // Read from neighbouring nights with the weekly pattern out, the noise level also holds the
    // error of that pattern's estimate and a little of the season's slope: a few per cent high.
    void theNoiseLevelIsTheResidualsSigma()
    {
        std::vector<double> ratios;
        for (std::uint64_t seed = 1; seed <= 20; ++seed) {
            SeriesRandom random(seed);
            const SeriesShape shape = shapeFor(Case::Isolated);
            const GeneratedSeries series =
                GenerateSeries(shape, IsolatedChanges(random, shape.Nights, Noise), seed);
            const TrendAnalysis analysis = analyse(series);
            QVERIFY(analysis.Seasonal);
            ratios.push_back(analysis.Noise / Noise);
            QVERIFY2(std::fabs(ratios.back() - 1) < 0.2,
                     qPrintable(QString::number(analysis.Noise)));
        }
        std::nth_element(ratios.begin(), ratios.begin() + 10, ratios.end());
        QVERIFY2(std::fabs(ratios[10] - 1) < 0.1, qPrintable(QString::number(ratios[10])));
    }

    // --min-bursts wins over all else: no change smaller than it is ever reported, and the
    // changes well above it are still found.
    void theMinimumSizeWins_data()
    {
        QTest::addColumn<double>("minimum");
        QTest::newRow("0.5 bursts") << 0.5;
        QTest::newRow("1 burst") << 1.0;
        QTest::newRow("2 bursts") << 2.0;
        QTest::newRow("3 bursts") << 3.0;
    }
    void theMinimumSizeWins()
    {
        QFETCH(double, minimum);
        int large = 0;
        int largeFound = 0;
        for (std::uint64_t seed = 1; seed <= SeriesPerCase / 2; ++seed) {
            SeriesRandom random(seed * 31);
            const SeriesShape shape = shapeFor(Case::Isolated);
            // Changes of 1 to 8 σ: 0.4 to 3.2 bursts at 45 m.
            const GeneratedSeries series =
                GenerateSeries(shape, IsolatedChanges(random, shape.Nights, Noise, 1, 8, 14), seed);
            DetectionOptions options;
            options.MinimumBursts = minimum;
            const std::vector<Step> steps = analyse(series, options).Steps;
            for (const Step& step : steps)
                QVERIFY2(std::fabs(step.Bursts) >= minimum,
                         qPrintable(QString::number(step.Bursts)));
            for (const PlantedEvent& event : series.Events) {
                if (std::fabs(event.Change) < 1.5 * minimum * BurstFlowAt(45) ||
                    std::fabs(event.Change) < 4 * Noise)
                    continue;
                ++large;
                const int record = series.RecordOf(event.Night);
                largeFound += std::any_of(steps.begin(), steps.end(), [&](const Step& step) {
                    return std::abs(step.Index - record) <= 1;
                });
            }
        }
        QVERIFY2(largeFound >= 0.95 * large,
                 qPrintable(QStringLiteral("%1 of %2").arg(largeFound).arg(large)));
    }

    // One absurd record neither hides a real step nor invents small ones.
    void oneAbsurdRecordChangesNothing_data()
    {
        QTest::addColumn<double>("absurd");
        QTest::newRow("1e15") << 1e15;
        QTest::newRow("1e100") << 1e100;
        QTest::newRow("1e300") << 1e300;
        QTest::newRow("-1e300") << -1e300;
    }
    void oneAbsurdRecordChangesNothing()
    {
        QFETCH(double, absurd);
        for (std::uint64_t seed = 1; seed <= 10; ++seed) {
            const SeriesShape shape = shapeFor(Case::Flat);
            GeneratedSeries series =
                GenerateSeries(shape, {{150, 5 * Noise}, {260, -5 * Noise}}, seed);
            // Any one night moves the levels' sizes a little; the absurd night must move them no
            // more than an ordinary value there (its neighbour's) does.
            const std::size_t odd = std::size_t(series.RecordOf(200));
            series.Excess[odd] = series.Excess[odd - 1];
            const std::vector<Step> clean = analyse(series).Steps;
            series.Excess[odd] = absurd;
            const TrendAnalysis analysis = analyse(series);
            QCOMPARE(analysis.OddNights, 1);
            QCOMPARE(analysis.Steps.size(), clean.size());
            for (std::size_t i = 0; i < clean.size(); ++i) {
                QCOMPARE(analysis.Steps[i].Index, clean[i].Index);
                QVERIFY2(std::fabs(analysis.Steps[i].Change - clean[i].Change) < 0.2 * Noise,
                         qPrintable(QStringLiteral("%1 %2")
                                        .arg(analysis.Steps[i].Change)
                                        .arg(clean[i].Change)));
            }
            QVERIFY(std::any_of(clean.begin(), clean.end(), [&](const Step& step) {
                return std::abs(step.Index - series.RecordOf(150)) <= 1 && step.Change > 0;
            }));
        }
    }

    // Under 8 weeks of near-daily records, or monthly ones, the steps are found in the excess
    // itself, as the detection of short records does.
    void shortRecordsAreDetectedAsBefore_data()
    {
        QTest::addColumn<int>("nights");
        QTest::addColumn<int>("spacing");
        QTest::newRow("7 weeks of nights") << 49 << 1;
        QTest::newRow("4 years of months") << 48 << 30;
        QTest::newRow("10 years of fortnights") << 260 << 14;
    }
    void shortRecordsAreDetectedAsBefore()
    {
        QFETCH(int, nights);
        QFETCH(int, spacing);
        Zone zone;
        NoiseSource random(5);
        for (int i = 0; i < nights; ++i) {
            auto record = NewBlankRecord();
            record->MeasureDate =
                QDate(2015, 1, 1).addDays(i * spacing).toString(QStringLiteral("dd/MM/yyyy"));
            record->AZNP = 45;
            record->MeasuredMinNF = 3 + (i >= nights / 2 ? 4 : 0) + 0.5 * random();
            CalcResults(*record, zone.Constants);
            zone.Records.push_back(std::move(record));
        }
        const TrendSeries series = BuildTrendSeries(zone);
        const TrendAnalysis analysis = AnalyseTrend(series, zone.Constants);
        QVERIFY(!analysis.Seasonal);
        std::vector<double> excess;
        for (const TrendPoint& point : series.Points)
            excess.push_back(point.Excess);
        std::vector<int> indices;
        for (const Step& step : analysis.Steps)
            indices.push_back(step.Index);
        QCOMPARE(indices, FindChangePoints(excess));
        QCOMPARE(indices, std::vector<int>{nights / 2});
    }
};

QTEST_GUILESS_MAIN(TestBurstDetection)
#include "tst_burstdetection.moc"
