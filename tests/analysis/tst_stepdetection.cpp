#include "tests/support/steppedzone.h"

#include "analysis/uMeasureDate.h"
#include "analysis/uStepDetection.h"
#include "model/uCalc.h"
#include "model/uGlobals.h"
#include "zonefile/uZoneFile.h"

#include <QtTest>
#include <cmath>

Q_DECLARE_METATYPE(std::vector<PlantedStep>)

namespace {

std::vector<Step> stepsOf(const Zone& zone)
{
    return DetectSteps(BuildTrendSeries(zone), zone.Constants);
}

// A clean series: the given excess for each record, in list order, one day apart.
Zone zoneOfExcess(const std::vector<double>& excess, const std::vector<double>& aznp)
{
    Zone zone;
    for (std::size_t day = 0; day < excess.size(); ++day) {
        auto record = NewBlankRecord();
        record->MeasureDate = DayText(int(day));
        record->AZNP = aznp[day];
        record->MeasuredMinNF = excess[day];
        CalcResults(*record, zone.Constants); // nothing expected: the excess is the measurement
        zone.Records.push_back(std::move(record));
    }
    return zone;
}

} // namespace

class TestStepDetection : public QObject
{
    Q_OBJECT

private slots:
    void plantedStepsAreFoundAtTheirDatesWithTheirSizes_data()
    {
        QTest::addColumn<int>("days");
        QTest::addColumn<std::vector<PlantedStep>>("planted");
        QTest::addColumn<double>("noise");
        QTest::newRow("a burst and its repair")
            << 400 << std::vector<PlantedStep>{{150, 3.2}, {290, -3.2}} << 0.5;
        QTest::newRow("a month-long burst in ten years")
            << 3650 << std::vector<PlantedStep>{{1200, 4.0}, {1230, -4.0}} << 0.8;
        QTest::newRow("up and down, one after the other")
            << 1000 << std::vector<PlantedStep>{{100, 2.5}, {300, 4.0}, {520, -5.0}, {800, 1.6}}
            << 0.4;
    }
    void plantedStepsAreFoundAtTheirDatesWithTheirSizes()
    {
        QFETCH(int, days);
        QFETCH(std::vector<PlantedStep>, planted);
        QFETCH(double, noise);
        const Zone zone = SteppedZone(days, planted, noise, 20150101);
        const TrendSeries series = BuildTrendSeries(zone);
        const std::vector<Step> steps = DetectSteps(series, zone.Constants);

        QCOMPARE(steps.size(), planted.size());
        double level = 2.0;
        for (std::size_t i = 0; i < steps.size(); ++i) {
            QCOMPARE(zone.Records[series.Points[steps[i].Index].Record]->MeasureDate,
                     DayText(planted[i].Day));
            // The means of segments of at least 30 records: within 4 standard errors.
            QVERIFY2(std::fabs(steps[i].Before - level) < 0.6 * noise,
                     qPrintable(QString::number(steps[i].Before)));
            level += planted[i].Change;
            QVERIFY2(std::fabs(steps[i].After - level) < 0.6 * noise,
                     qPrintable(QString::number(steps[i].After)));
            QCOMPARE(steps[i].Change, steps[i].After - steps[i].Before);
        }
    }

    // 40 daily records, 4 of them left out, with a burst from the 16th to the 30th of January:
    // 13 records, 13 and 10. The step down is the strongest split of the second layer's last
    // interval; the interval before it cannot reach the 16th and once offered the 14th, where
    // the minimum segment then held it, with a third step inside the burst.
    void aBurstInAShortRecordIsFoundWhole()
    {
        Zone zone = LoadZone(QStringLiteral(KORVANE_FIXTURES "/short-burst.zmd"));
        for (const auto& record : zone.Records)
            CalcResults(*record, zone.Constants);
        const TrendSeries series = BuildTrendSeries(zone);
        QCOMPARE(series.Points.size(), std::size_t(36));
        const std::vector<Step> steps = DetectSteps(series, zone.Constants);
        QStringList dates;
        for (const Step& step : steps)
            dates << zone.Records[series.Points[step.Index].Record]->MeasureDate;
        QCOMPARE(dates, (QStringList{"16/01/2020", "31/01/2020"}));
        QVERIFY(std::fabs(steps[0].Change - 4.0) < 0.5);
        QVERIFY(std::fabs(steps[1].Change + 4.0) < 0.5);
    }

    // Noise alone clusters now and then into a week or two that look like a step; what counts is
    // how rarely: at most 1 false step per 180 nights.
    void aFlatNoisySeriesGivesFewFalseSteps_data()
    {
        QTest::addColumn<int>("days");
        QTest::addColumn<quint64>("seed");
        for (const int days : {365, 1000, 3650})
            for (const quint64 seed : {1u, 2u, 3u})
                QTest::addRow("%d days, seed %llu", days, seed) << days << seed;
    }
    void aFlatNoisySeriesGivesFewFalseSteps()
    {
        QFETCH(int, days);
        QFETCH(quint64, seed);
        const std::size_t found = stepsOf(SteppedZone(days, {}, 1.0, seed)).size();
        QVERIFY2(found <= std::size_t(days / 180), qPrintable(QString::number(found)));
    }

    // A record too short for the seasonal part is detected in the excess itself: noise alone
    // gives no step there.
    void aShortFlatRecordGivesNone()
    {
        for (const quint64 seed : {1u, 2u, 3u, 4u, 5u})
            QVERIFY(stepsOf(SteppedZone(50, {}, 1.0, seed)).empty());
    }

    void noiseLevelIsNotInflatedBySteps()
    {
        const Zone flat = SteppedZone(2000, {}, 0.5, 7);
        const Zone stepped = SteppedZone(2000, {{500, 6}, {900, -9}, {1500, 5}}, 0.5, 7);
        std::vector<double> flatExcess, steppedExcess;
        for (const TrendPoint& point : BuildTrendSeries(flat).Points)
            flatExcess.push_back(point.Excess);
        for (const TrendPoint& point : BuildTrendSeries(stepped).Points)
            steppedExcess.push_back(point.Excess);
        const double level = NoiseLevel(flatExcess);
        QVERIFY(std::fabs(level - 0.5) < 0.05);
        QVERIFY(std::fabs(NoiseLevel(steppedExcess) - level) < 0.01);
    }

    void aCleanStepWithoutNoiseIsFound()
    {
        std::vector<double> excess(40, 1.0);
        std::fill(excess.begin() + 25, excess.end(), 3.5);
        QCOMPARE(FindChangePoints(excess), std::vector<int>{25});
        QVERIFY(FindChangePoints(std::vector<double>(40, 1.0)).empty());
    }

    void burstsFollowTheChainsPressureFactor_data()
    {
        QTest::addColumn<double>("burstPcf");
        QTest::addColumn<double>("unitEspb");
        QTest::newRow("default exponent") << 0.5 << 1.6;
        QTest::newRow("steeper exponent") << 1.15 << 1.6;
        QTest::newRow("larger burst") << 0.5 << 2.4;
    }
    void burstsFollowTheChainsPressureFactor()
    {
        QFETCH(double, burstPcf);
        QFETCH(double, unitEspb);
        // Pressure falls from 60 m to 30 m over the days around the step; only the first 7
        // records of the new level count: 7 at 36 m.
        std::vector<double> excess(60, 2.0), aznp(60, 60.0);
        std::fill(excess.begin() + 30, excess.end(), 6.0);
        std::fill(aznp.begin() + 23, aznp.begin() + 30, 40.0);
        std::fill(aznp.begin() + 30, aznp.begin() + 37, 36.0);
        std::fill(aznp.begin() + 37, aznp.end(), 30.0);
        Zone zone = zoneOfExcess(excess, aznp);
        zone.Constants.BurstPCF = burstPcf;
        zone.Constants.UnitESPB = unitEspb;

        const std::vector<Step> steps = stepsOf(zone);
        QCOMPARE(steps.size(), std::size_t(1));
        QCOMPARE(steps[0].Change, 4.0);
        QCOMPARE(steps[0].MeanAZNP, 36.0);
        // A record at that pressure with that excess has the chain's burst count.
        ZoneRec record;
        record.AZNP = 36;
        record.MeasuredMinNF = 4;
        CalcResults(record, zone.Constants);
        QCOMPARE(steps[0].Bursts, record.ESPB);
        QVERIFY(
            qFuzzyCompare(steps[0].Bursts, 4 / (unitEspb * double(PressureFactor(36, burstPcf)))));
    }

    void burstsWithoutARealValue_data()
    {
        QTest::addColumn<double>("aznp");
        QTest::addColumn<double>("unitEspb");
        QTest::newRow("no pressure") << 0.0 << 1.6;
        QTest::newRow("no unit burst") << 45.0 << 0.0;
        QTest::newRow("negative unit burst") << 45.0 << -1.6;
    }
    void burstsWithoutARealValue()
    {
        QFETCH(double, aznp);
        QFETCH(double, unitEspb);
        std::vector<double> excess(30, 1.0);
        std::fill(excess.begin() + 15, excess.end(), 5.0);
        Zone zone = zoneOfExcess(excess, std::vector<double>(30, aznp));
        zone.Constants.UnitESPB = unitEspb;
        const std::vector<Step> steps = stepsOf(zone);
        QCOMPARE(steps.size(), std::size_t(1));
        QCOMPARE(steps[0].Change, 4.0);
        QVERIFY(std::isnan(steps[0].Bursts));
    }

    void undatedAndBadDatedRecordsAreSkipped()
    {
        Zone zone = SteppedZone(200, {{120, 4.0}}, 0.3, 11);
        // Out of list order: the series follows the dates, records of one date in list order.
        std::swap(zone.Records[10], zone.Records[20]);
        zone.Records[31]->MeasureDate = zone.Records[30]->MeasureDate;
        const auto insertAt = [&zone](int position, const QString& date, double aznp = 45) {
            auto record = NewBlankRecord();
            record->MeasureDate = date;
            record->AZNP = aznp;
            record->MeasuredMinNF = 500; // a step of its own, were it read
            CalcResults(*record, zone.Constants);
            zone.Records.insert(zone.Records.begin() + position, std::move(record));
        };
        insertAt(125, QString());
        insertAt(126, QStringLiteral("31/02/2015"));
        insertAt(127, QStringLiteral("2015-02-29"));
        insertAt(128, QStringLiteral("06/05/15"));
        insertAt(129, DayText(122), -45); // a negative pressure has no real background factor

        const TrendSeries series = BuildTrendSeries(zone);
        QCOMPARE(series.Undated, 1);
        QCOMPARE(series.BadDates, 3);
        QCOMPARE(series.NoRealExcess, 1);
        QCOMPARE(series.Points.size(), std::size_t(200));
        for (std::size_t i = 1; i < series.Points.size(); ++i) {
            const TrendPoint& earlier = series.Points[i - 1];
            const TrendPoint& later = series.Points[i];
            QVERIFY(earlier.Date < later.Date ||
                    (earlier.Date == later.Date && earlier.Record < later.Record));
        }
        QCOMPARE(series.Points[10].Record, 20);
        QCOMPARE(series.Points[31].Date, series.Points[30].Date);

        const std::vector<Step> steps = DetectSteps(series, zone.Constants);
        QCOMPARE(steps.size(), std::size_t(1));
        QCOMPARE(zone.Records[series.Points[steps[0].Index].Record]->MeasureDate, DayText(120));
    }

    // Whatever the separator: a zone written under other regional settings reads the same.
    void anySeparatorReadsTheDates()
    {
        Zone zone = SteppedZone(60, {{30, 4.0}}, 0.2, 5);
        const std::vector<Step> slashed = DetectSteps(BuildTrendSeries(zone), zone.Constants);
        for (auto& record : zone.Records)
            record->MeasureDate.replace(u'/', u'.');
        const TrendSeries series = BuildTrendSeries(zone);
        QCOMPARE(series.BadDates, 0);
        QCOMPARE(series.Points.size(), std::size_t(60));
        const std::vector<Step> dotted = DetectSteps(series, zone.Constants);
        QCOMPARE(dotted.size(), std::size_t(1));
        QCOMPARE(dotted[0].Index, slashed[0].Index);
    }

    void tooShortASeriesHasNoStep()
    {
        std::vector<double> excess(13, 1.0);
        std::fill(excess.begin() + 6, excess.end(), 9.0);
        QVERIFY(FindChangePoints(excess).empty());
        QVERIFY(FindChangePoints({}).empty());
    }
};

QTEST_GUILESS_MAIN(TestStepDetection)
#include "tst_stepdetection.moc"
