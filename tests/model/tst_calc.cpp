/*
 * Tests CalcResults, which fills a zone record's result fields from its inputs and a
 * ZoneConstants, against a worked example and its edge cases. example() gives fixed figures that
 * each test changes one at a time. calculated() varies the pressure and the exponents, and
 * compare4 checks results to four decimals. Other tests cover results without a real value, which
 * are stored as 0 and marked in Gaps with a NoValue reason. The reason texts, the Power helper,
 * and the fact that CalcResults leaves the zone itself alone are tested too.
 */
#include "model/uCalc.h"
#include "model/uGlobals.h"
#include "model/uValueText.h"

#include <QtTest>
#include <cmath>

namespace {

// The zone under test.
Zone& TheZone()
{
    // A function-local static made on first call; only calcTouchesNothingButTheResults uses it,
    // after NewZone resets it.
    static Zone zone;
    return zone;
}

} // namespace

class TestCalc : public QObject
{
    Q_OBJECT

    // The worked example: default constants, AZNP 45, 20 km of mains, 1500 connections,
    // 1600 properties, 6000 residents, 30 m³/hr measured, 10 units at 50 l/hr unmetered and
    // 1.2 m³/hr metered.
    static std::unique_ptr<ZoneRec> example()
    {
        auto record = NewBlankRecord();
        record->AZNP = 45;
        record->MainsLength = 20;
        record->NumConnections = 1500;
        record->NumProperties = 1600;
        record->Population = 6000;
        record->MeasuredMinNF = 30;
        // edit(0) reaches the first entry of each use list; 10 units at 50 l/hr make an unmetered
        // use of 0.5 m³/hr.
        record->UnMetered.edit(0).NumOff = 10;
        record->UnMetered.edit(0).Use = 50;
        record->Metered.edit(0).Use = 1.2;
        return record;
    }

    // The worked example at `aznp`, computed with the constants given and the defaults.
    static std::unique_ptr<ZoneRec> calculated(double aznp, double backgroundPcf, double burstPcf,
                                               double unitEspb = ZoneConstants().UnitESPB)
    {
        auto record = example();
        record->AZNP = aznp;
        ZoneConstants constants;
        constants.BackgroundPCF = backgroundPcf;
        constants.BurstPCF = burstPcf;
        // Exponents and unit ESPB are set on a default ZoneConstants, so every other constant
        // keeps its default.
        constants.UnitESPB = unitEspb;
        CalcResults(*record, constants);
        return record;
    }

    static void compare4(double actual, double expected)
    {
        // Passes when the two values agree within 0.00005, that is to four decimals; a failure
        // message shows the actual value to six.
        QVERIFY2(std::fabs(actual - expected) < 0.00005,
                 qPrintable(QStringLiteral("%1 != %2").arg(actual, 0, 'f', 6).arg(expected)));
    }

private slots:
    void newRecordGivesZeros()
    {
        auto record = NewBlankRecord();
        // With every input at zero, each result is expected to be 0.
        CalcResults(*record, ZoneConstants());
        for (double result : {record->CalcBackLoss, record->NormNightUse, record->ExpectNF,
                              record->ExcessNF, record->ESPB})
            QCOMPARE(result, 0.0);
    }

    void workedExample()
    {
        auto record = example();
        CalcResults(*record, ZoneConstants());
        // Expected figures: a background loss of 6.9 at AZNP 50, scaled by (45/50)^1.5 = 0.8538,
        // gives 5.8913. Night use is 3.6 + 0.5 + 1.2 = 5.3, so expected flow is 11.1913 and excess
        // is 30 - 11.1913 = 18.8087. Bursts are 18.8087 / (1.6 × (45/50)^0.5) = 12.3913.
        compare4(record->CalcBackLoss, 5.8913);
        compare4(record->NormNightUse, 5.3);
        compare4(record->ExpectNF, 11.1913);
        compare4(record->ExcessNF, 18.8087);
        compare4(record->ESPB, 12.3913);
        QCOMPARE(FixedText(2, record->CalcBackLoss), QStringLiteral("5.89"));
        QCOMPARE(FixedText(2, record->ExcessNF), QStringLiteral("18.81"));
        QCOMPARE(FixedText(1, record->ESPB), QStringLiteral("12.4"));
    }

    void referencePressureGivesPlainSums()
    {
        auto record = example();
        record->AZNP = 50;
        CalcResults(*record, ZoneConstants());
        // At AZNP 50 both pressure factors are 1, so the background loss is a plain sum and ESPB
        // is the excess over a unit ESPB of 1.6.
        QCOMPARE(record->CalcBackLoss, 0.8 + 4.5 + 1.6);
        QCOMPARE(record->ESPB, record->ExcessNF / 1.6);
    }

    void burstCountIsZeroWithoutPressureOrBurstFlow_data()
    {
        QTest::addColumn<double>("aznp");
        QTest::addColumn<double>("unitEspb");
        QTest::newRow("AZNP 0") << 0.0 << 1.6;
        QTest::newRow("unit ESPB 0") << 45.0 << 0.0;
        // A negative unit ESPB is treated like 0: the burst count is 0 while the excess stays
        // positive.
        QTest::newRow("negative unit ESPB") << 45.0 << -1.0;
    }
    void burstCountIsZeroWithoutPressureOrBurstFlow()
    {
        QFETCH(double, aznp);
        QFETCH(double, unitEspb);
        auto record = example();
        record->AZNP = aznp;
        ZoneConstants constants;
        constants.UnitESPB = unitEspb;
        CalcResults(*record, constants);
        QCOMPARE(record->ESPB, 0.0);
        QVERIFY(record->ExcessNF > 0);
        // At AZNP 0 the background loss is also 0, since the default exponent is positive.
        if (aznp == 0)
            QCOMPARE(record->CalcBackLoss, 0.0);
    }

    void negativeExcessIsNotClamped()
    {
        auto record = example();
        record->MeasuredMinNF = 5;
        CalcResults(*record, ZoneConstants());
        QVERIFY(record->ExcessNF < 0);
        QVERIFY(record->ESPB < 0);
        // A measured flow of 5 against the expected 11.1913 gives an excess of -6.1913, and the
        // burst count goes negative with it.
        compare4(record->ExcessNF, 5 - 11.1913);
    }

    void emptyUseListsLeaveTheDomesticTerm()
    {
        auto record = example();
        record->UnMetered.clear();
        record->Metered.clear();
        CalcResults(*record, ZoneConstants());
        // Without use entries, night use is the domestic term alone, 3.6.
        compare4(record->NormNightUse, 3.6);
    }

    // Pressures and exponents that have no finite real power count as a factor of 0, so the
    // grid never shows "nan" or "inf".
    void factorWithoutRealValueCountsAsZero_data()
    {
        QTest::addColumn<double>("aznp");
        QTest::addColumn<double>("backgroundPcf");
        QTest::addColumn<double>("burstPcf");
        QTest::newRow("negative AZNP, non-whole exponents") << -20.0 << 1.5 << 0.5;
        QTest::newRow("AZNP 0, negative whole exponent") << 0.0 << -2.0 << 0.5;
        // 1e300 cubed has no finite double value.
        QTest::newRow("overflowing factor") << 1e300 << 3.0 << 3.0;
    }
    void factorWithoutRealValueCountsAsZero()
    {
        QFETCH(double, aznp);
        QFETCH(double, backgroundPcf);
        QFETCH(double, burstPcf);
        const auto record = calculated(aznp, backgroundPcf, burstPcf);
        QCOMPARE(record->CalcBackLoss, 0.0);
        // With the background loss at 0, the expected flow is the night use of 5.3 alone.
        compare4(record->ExpectNF, 5.3);
        QVERIFY(std::isfinite(record->ESPB));
    }

    // A result without a real value is stored as 0 and marked with its reason; so is every
    // result computed from it, which keeps the value that 0 gives. The burst count of a
    // pressure of 0 or less is 0 by definition.
    void resultsWithoutRealValueAreMarked_data()
    {
        QTest::addColumn<double>("aznp");
        QTest::addColumn<double>("backgroundPcf");
        QTest::addColumn<double>("burstPcf");
        QTest::addColumn<double>("unitEspb");
        QTest::addColumn<int>("background"); // the reason of background losses, expected and excess
        QTest::addColumn<int>("bursts");     // the reason of the burst count
        const int none = int(NoValue::None);
        const int overflow = int(NoValue::Overflow);
        QTest::newRow("worked example") << 45.0 << 1.5 << 0.5 << 1.6 << none << none;
        QTest::newRow("negative AZNP, non-whole exponent")
            << -20.0 << 1.5 << 0.5 << 1.6 << int(NoValue::NegativeAznp) << none;
        QTest::newRow("AZNP 0, negative exponent")
            << 0.0 << -2.0 << 0.5 << 1.6 << int(NoValue::ZeroAznp) << none;
        // At AZNP 100 the factor is 2 raised to the millionth power, which overflows. The burst
        // count is marked too, because the excess it divides comes from that background loss.
        QTest::newRow("huge background exponent")
            << 100.0 << 1e6 << 0.5 << 1.6 << overflow << overflow;
        // Only the burst factor overflows here; the background results keep their values.
        QTest::newRow("huge burst exponent") << 45.0 << 1.5 << 1e6 << 1.6 << none << overflow;
        // 1e-320 is below the smallest normal double, and the burst count is expected to be marked
        // Overflow.
        QTest::newRow("tiny unit ESPB") << 45.0 << 1.5 << 0.5 << 1e-320 << none << overflow;
    }
    void resultsWithoutRealValueAreMarked()
    {
        QFETCH(double, aznp);
        QFETCH(double, backgroundPcf);
        QFETCH(double, burstPcf);
        QFETCH(double, unitEspb);
        QFETCH(int, background);
        QFETCH(int, bursts);
        const auto record = calculated(aznp, backgroundPcf, burstPcf, unitEspb);
        const ResultGaps& gaps = record->Gaps;
        QCOMPARE(int(gaps.NormNightUse), int(NoValue::None));
        QCOMPARE(int(gaps.CalcBackLoss), background);
        QCOMPARE(int(gaps.ExpectNF), background);
        QCOMPARE(int(gaps.ExcessNF), background);
        QCOMPARE(int(gaps.ESPB), bursts);
        if (background != int(NoValue::None))
            QCOMPARE(record->CalcBackLoss, 0.0);
        // When the background is marked, the excess is computed with a background of 0, so the
        // burst count need not be 0; it is checked only when the background holds.
        if (bursts != int(NoValue::None) && background == int(NoValue::None))
            QCOMPARE(record->ESPB, 0.0);
        // ResultText prints n/a for a marked result and the fixed text otherwise.
        QCOMPARE(ResultText(record->ESPB, gaps.ESPB, 1),
                 bursts == int(NoValue::None) ? FixedText(1, record->ESPB) : QStringLiteral("n/a"));
    }

    void reasonsForNoValue()
    {
        QCOMPARE(NoValueText(NoValue::NegativeAznp),
                 QStringLiteral("no real value: negative AZNP with a non-whole exponent"));
        QCOMPARE(NoValueText(NoValue::None), QString());
    }

    void negativeAznpWithWholeExponentsIsComputed()
    {
        auto record = example();
        record->AZNP = -50;
        ZoneConstants constants;
        constants.BackgroundPCF = 2;
        CalcResults(*record, constants);
        // An exponent of 2 at AZNP -50 gives a factor of 1, so a negative pressure alone is no
        // reason to mark the result.
        QCOMPARE(record->CalcBackLoss, 0.8 + 4.5 + 1.6);
    }

    void power_data()
    {
        QTest::addColumn<double>("base");
        QTest::addColumn<double>("exponent");
        QTest::addColumn<double>("expected");
        // Any base raised to the power 0 gives 1, a negative base included.
        QTest::newRow("zero exponent") << -3.0 << 0.0 << 1.0;
        QTest::newRow("negative base, whole") << -2.0 << 3.0 << -8.0;
        QTest::newRow("negative whole exponent") << 2.0 << -2.0 << 0.25;
        QTest::newRow("zero base, positive") << 0.0 << 1.5 << 0.0;
        QTest::newRow("square root") << 0.81 << 0.5 << 0.9;
    }
    void power()
    {
        QFETCH(double, base);
        QFETCH(double, exponent);
        QFETCH(double, expected);
        // Power's result is converted to double and must match within 1e-15.
        QVERIFY(std::fabs(double(Power(base, exponent)) - expected) < 1e-15);
    }

    void calcTouchesNothingButTheResults()
    {
        // NewZone resets the shared zone, and setting ZoneSaved to false gives a state that
        // CalcResults must not change.
        NewZone(TheZone());
        TheZone().ZoneSaved = false;
        ZoneRec* current = TheZone().CurrentZone;
        auto record = example();
        CalcResults(*record, TheZone().Constants);
        QCOMPARE(TheZone().CurrentZone, current);
        QVERIFY(!TheZone().ZoneSaved);
        // The input AZNP is only read, never written.
        QCOMPARE(record->AZNP, 45.0);
    }
};

QTEST_GUILESS_MAIN(TestCalc)
#include "tst_calc.moc"
