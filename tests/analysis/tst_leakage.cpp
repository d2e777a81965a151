#include "tests/analysis/leakagetest.h"

#include "analysis/uBurstVolume.h"
#include "analysis/uStepDetection.h"
#include "model/uValueText.h"

#include <QTimeZone>
#include <QtTest>
#include <cmath>

// Leakage day by day: the night's split, the night-day factors from the day's pressures, the
// daily volume, estimated and filled days, and each burst's volume.
class TestLeakage : public QObject
{
    Q_OBJECT

    static Zone zoneOf(std::unique_ptr<ZoneRec> first, std::unique_ptr<ZoneRec> second = nullptr,
                       std::unique_ptr<ZoneRec> third = nullptr)
    {
        Zone zone;
        for (auto* record : {&first, &second, &third}) {
            if (*record)
                zone.Records.push_back(std::move(*record));
        }
        zone.CurrentZone = zone.FirstZone();
        return zone;
    }

    static QString dayText(const QDate& date) { return date.toString("dd/MM/yyyy"); }

    // The worked example's record on `date`, with `measured` m³/hr of night flow.
    static std::unique_ptr<ZoneRec> recordOn(const QDate& date, double measured = 45)
    {
        auto record = WorkedLeakageRecord(dayText(date));
        record->MeasuredMinNF = measured;
        CalcResults(*record, ZoneConstants{});
        return record;
    }

    static bool near(double value, double expected, double tolerance = 1e-12)
    {
        return std::fabs(value - expected) <= tolerance * std::max(1.0, std::fabs(expected));
    }

private slots:
    // The figures of the worked example, each worked out by hand (leakagetest.h), to the last
    // digit shown.
    void handCheckOfTheWorkedDay()
    {
        const QDate date(2024, 5, 14);
        const Zone zone = zoneOf(WorkedLeakageRecord(dayText(date)));
        const LeakageSeries series =
            BuildLeakageSeries(zone, {WorkedPressureDay(date)}, ZoneSettings{});
        QCOMPARE(series.Days.size(), std::size_t(1));
        QCOMPARE(series.RecordsLeftOut, 0);
        const LeakageDay& day = series.Days.front();
        QCOMPARE(day.Kind, LeakageDayKind::Measured);
        QVERIFY(near(day.Night.L, 37.8) && near(day.Night.Lb, 21.8) && near(day.Night.Lx, 16));
        QVERIFY2(near(day.NdfB, 18.904), qPrintable(QString::number(day.NdfB, 'g', 17)));
        QVERIFY2(near(day.NdfX, 22), qPrintable(QString::number(day.NdfX, 'g', 17)));
        QVERIFY(near(day.Volume, 764.1072));
        QVERIFY(near(day.RealLoss, 669.5872));
        QVERIFY(near(day.MeanPressure, 1016.0 / 24));
        QCOMPARE(FixedText(3, day.NdfB), QStringLiteral("18.904"));
        QCOMPARE(FixedText(3, day.NdfX), QStringLiteral("22.000"));
        QCOMPARE(FixedText(3, day.Volume), QStringLiteral("764.107"));
        QCOMPARE(FixedText(1, day.MeanPressure), QStringLiteral("42.3"));
    }

    void nightSplit_data()
    {
        QTest::addColumn<double>("measured");
        QTest::addColumn<double>("l");
        QTest::addColumn<double>("lb");
        QTest::addColumn<double>("lx");
        // Background 21.8 and night use 7.2 m³/hr.
        QTest::newRow("bursts above the background") << 45.0 << 37.8 << 21.8 << 16.0;
        QTest::newRow("less than the background: no bursts") << 20.0 << 12.8 << 12.8 << 0.0;
        QTest::newRow("exactly the background") << 29.0 << 21.8 << 21.8 << 0.0;
        QTest::newRow("below the night use: no leakage") << 5.0 << 0.0 << 0.0 << 0.0;
    }
    void nightSplit()
    {
        QFETCH(double, measured);
        QFETCH(double, l);
        QFETCH(double, lb);
        QFETCH(double, lx);
        const auto record = recordOn(QDate(2024, 1, 1), measured);
        const std::optional<NightLeakage> night = NightLeakageOf(*record);
        QVERIFY(night);
        QVERIFY(near(night->L, l) && near(night->Lb, lb) && near(night->Lx, lx));
    }

    // Negative loss coefficients give negative background losses: nothing leaks there, and the
    // bursts are never more than the night's leakage.
    void negativeBackgroundCountsAsNone()
    {
        auto record = recordOn(QDate(2024, 1, 1));
        ZoneConstants constants;
        constants.MainsLosses = -400;
        CalcResults(*record, constants);
        QVERIFY(record->CalcBackLoss < 0);
        const std::optional<NightLeakage> night = NightLeakageOf(*record);
        QVERIFY(night);
        QCOMPARE(night->Lb, 0.0);
        QVERIFY(near(night->Lx, night->L));
    }

    void recordWithoutRealBackgroundIsLeftOut()
    {
        auto broken = recordOn(QDate(2024, 1, 2));
        broken->AZNP = -10; // a negative pressure to the power 1.5 has no real value
        CalcResults(*broken, ZoneConstants{});
        QVERIFY(!NightLeakageOf(*broken));
        auto undated = recordOn(QDate(2024, 1, 3));
        undated->MeasureDate = QStringLiteral("sometime");
        const Zone zone =
            zoneOf(recordOn(QDate(2024, 1, 1)), std::move(broken), std::move(undated));
        const LeakageSeries series = BuildLeakageSeries(zone, {}, ZoneSettings{});
        QCOMPARE(series.RecordsLeftOut, 2);
        QCOMPARE(series.Days.size(), std::size_t(1));
    }

    void hoursOfADay_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<int>("hours");
        QTest::newRow("clocks go forward") << QDate(2024, 3, 31) << 23;
        QTest::newRow("clocks go back") << QDate(2024, 10, 27) << 25;
        QTest::newRow("summer day") << QDate(2024, 7, 1) << 24;
        QTest::newRow("winter day") << QDate(2024, 1, 15) << 24;
    }
    void hoursOfADay()
    {
        QFETCH(QDate, date);
        QFETCH(int, hours);
        const QTimeZone london("Europe/London");
        QVERIFY2(london.isValid(), "the time zone data (tzdata) is missing");
        QCOMPARE(HoursInDay(date, london), hours);
        QCOMPARE(HoursInDay(date, QTimeZone::utc()), 24);
    }

    // On a day of 23 or 25 hours, every hour at the AZNP gives factors of 23 or 25 hours; with
    // too few hours read, the day is estimated at the setting, whatever its length.
    void coverageOfTheDay_data()
    {
        QTest::addColumn<int>("hours");
        QTest::addColumn<int>("missing");
        QTest::addColumn<bool>("measured");
        QTest::newRow("23 hours, all read") << 23 << 0 << true;
        QTest::newRow("23 hours, 21 read (91 %)") << 23 << 2 << true;
        QTest::newRow("23 hours, 20 read (87 %)") << 23 << 3 << false;
        QTest::newRow("24 hours, 22 read (92 %)") << 24 << 2 << true;
        QTest::newRow("24 hours, 21 read (87.5 %)") << 24 << 3 << false;
        QTest::newRow("25 hours, all read") << 25 << 0 << true;
        QTest::newRow("25 hours, 23 read (92 %)") << 25 << 2 << true;
        QTest::newRow("25 hours, 22 read (88 %)") << 25 << 3 << false;
        QTest::newRow("no hour read") << 24 << 24 << false;
    }
    void coverageOfTheDay()
    {
        QFETCH(int, hours);
        QFETCH(int, missing);
        QFETCH(bool, measured);
        const QDate date(2024, 3, 31);
        const Zone zone = zoneOf(recordOn(date));
        ZoneSettings settings;
        settings.nightDayFactor = 20;
        const LeakageSeries series =
            BuildLeakageSeries(zone, {FlatPressureDay(date, hours, 50, missing)}, settings);
        const LeakageDay& day = series.Days.front();
        QCOMPARE(day.Kind, measured ? LeakageDayKind::Measured : LeakageDayKind::Estimated);
        // Hours without readings count at the mean of the others: all at the AZNP here.
        const double factor = measured ? hours : 20;
        QVERIFY(near(day.NdfB, factor) && near(day.NdfX, factor));
        QVERIFY(near(day.Volume, 37.8 * factor));
        QCOMPARE(std::isnan(day.MeanPressure), !measured);
    }

    // A generated day of the clocks going back: its 25 hourly means, one of them repeated.
    void daylightSavingDayFromTheClock()
    {
        const QTimeZone london("Europe/London");
        const QDate autumn(2024, 10, 27);
        const QDate spring(2024, 3, 31);
        for (const QDate& date : {autumn, spring}) {
            DayPressureProfile day(date, HoursInDay(date, london));
            const QDateTime start = date.startOfDay(london);
            for (int i = 0; i < day.hours; ++i) { // 32 m from 10:00 to 15:59, else 50 m
                const int hour = start.addSecs(3600 * i).time().hour();
                day.means[std::size_t(i)] = hour >= 10 && hour < 16 ? 32.0 : 50.0;
            }
            const Zone zone = zoneOf(recordOn(date));
            const LeakageSeries series = BuildLeakageSeries(zone, {day}, ZoneSettings{});
            // 6 hours at a ratio of 0.64 (powers 0.512 and 0.8), the rest at 1.
            const double rest = day.hours - 6;
            QVERIFY(near(series.Days.front().NdfB, rest + 6 * 0.512));
            QVERIFY(near(series.Days.front().NdfX, rest + 6 * 0.8));
        }
    }

    void estimatedDaysUseTheSetting_data()
    {
        QTest::addColumn<double>("ndf");
        QTest::newRow("default 24 hours") << 24.0;
        QTest::newRow("zone setting 19.5 hours") << 19.5;
    }
    void estimatedDaysUseTheSetting()
    {
        QFETCH(double, ndf);
        ZoneSettings settings;
        settings.nightDayFactor = ndf;
        const QDate date(2024, 2, 1);
        auto lowAznp = recordOn(date.addDays(1));
        lowAznp->AZNP = 0; // no ratio to the AZNP: estimated despite the pressures
        CalcResults(*lowAznp, ZoneConstants{});
        const Zone zone = zoneOf(recordOn(date), std::move(lowAznp));
        const LeakageSeries series =
            BuildLeakageSeries(zone, {FlatPressureDay(date.addDays(1), 24, 50)}, settings);
        QCOMPARE(series.Days.size(), std::size_t(2));
        for (const LeakageDay& day : series.Days) {
            QCOMPARE(day.Kind, LeakageDayKind::Estimated);
            QCOMPARE(day.NdfB, ndf);
            QCOMPARE(day.NdfX, ndf);
            QVERIFY(near(day.Volume, day.Night.L * ndf));
        }
    }

    // Between two records 4 days apart the three days between are filled in a straight line;
    // nothing comes before the first record or after the last.
    void filledDaysBetweenRecords()
    {
        const QDate first(2024, 6, 10);
        const Zone zone = zoneOf(recordOn(first.addDays(4), 61), recordOn(first, 45));
        const LeakageSeries series = BuildLeakageSeries(zone, {}, ZoneSettings{});
        QCOMPARE(series.Days.size(), std::size_t(5));
        QCOMPARE(series.Days.front().Date, first);
        QCOMPARE(series.Days.back().Date, first.addDays(4));
        const double from = 37.8 * 24; // 907.2 m³
        const double to = 53.8 * 24;   // 1291.2 m³
        for (int i = 0; i < 5; ++i) {
            const LeakageDay& day = series.Days[std::size_t(i)];
            QCOMPARE(day.Date, first.addDays(i));
            const bool filled = i > 0 && i < 4;
            QCOMPARE(day.Kind, filled ? LeakageDayKind::Filled : LeakageDayKind::Estimated);
            QVERIFY(near(day.Volume, from + (to - from) * i / 4));
            QCOMPARE(std::isnan(day.Night.L), filled);
            QCOMPARE(day.Records, filled ? 0 : 1);
        }
        QVERIFY(near(series.Days[2].Volume, 1099.2));
    }

    // Two records of one date make one day, with the mean of their figures.
    void recordsOfOneDateAreAveraged()
    {
        const QDate date(2024, 6, 10);
        const Zone zone = zoneOf(recordOn(date, 45), recordOn(date, 55));
        const LeakageSeries series =
            BuildLeakageSeries(zone, {WorkedPressureDay(date)}, ZoneSettings{});
        QCOMPARE(series.Days.size(), std::size_t(1));
        const LeakageDay& day = series.Days.front();
        QCOMPARE(day.Records, 2);
        QCOMPARE(day.Kind, LeakageDayKind::Measured);
        QVERIFY(near(day.Night.Lx, 21));
        QVERIFY(near(day.Volume, 21.8 * 18.904 + 21 * 22));
    }

    // A burst of 2.5 m³/hr from the first night to the third: 2.5 x the three days' NDFx, a
    // measured day, a filled one and an estimated one; beyond the series, the setting.
    void burstVolume()
    {
        const QDate first(2024, 6, 10);
        ZoneSettings settings;
        settings.nightDayFactor = 21;
        const Zone zone = zoneOf(recordOn(first), recordOn(first.addDays(2)));
        const LeakageSeries series = BuildLeakageSeries(zone, {WorkedPressureDay(first)}, settings);
        QCOMPARE(series.Days[1].Kind, LeakageDayKind::Filled);
        QVERIFY(near(series.Days[1].NdfX, 21.5)); // halfway from 22 to 21
        QVERIFY(
            near(BurstLostVolume(series, first, first.addDays(2), 2.5), 2.5 * (22 + 21.5 + 21)));
        // Still running: up to the last day. Starting before the series: the setting.
        QVERIFY(near(BurstLostVolume(series, first.addDays(1), QDate(), 2), 2 * (21.5 + 21)));
        QVERIFY(near(BurstLostVolume(series, first.addDays(-2), first, 1), 21 + 21 + 22));
        QCOMPARE(BurstLostVolume(series, first.addDays(2), first, 1), 0.0);
    }

    // Each line of the burst log over nights of 24 hours: a burst to the night before its
    // repair, a rising leak at half its size while it grows, a repair from the first night, a
    // drop without a volume.
    void burstLogVolumes_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("grown");
        QTest::addColumn<int>("repair");
        QTest::addColumn<double>("expected");
        QTest::newRow("burst, repaired on night 5")
            << int(BurstKind::Burst) << 1 << 1 << 5 << 2.0 * 24 * 4;
        QTest::newRow("burst, running") << int(BurstKind::Burst) << 7 << 7 << -1 << 2.0 * 24 * 3;
        QTest::newRow("rising over 2 nights, repaired on night 6")
            << int(BurstKind::Rising) << 1 << 3 << 6 << 1.0 * 24 * 2 + 2.0 * 24 * 3;
        QTest::newRow("repair on night 4")
            << int(BurstKind::Repair) << -1 << -1 << 4 << 2.0 * 24 * 4;
        QTest::newRow("drop") << int(BurstKind::Drop) << 2 << 4 << -1 << NoFigure;
    }
    void burstLogVolumes()
    {
        QFETCH(int, kind);
        QFETCH(int, start);
        QFETCH(int, grown);
        QFETCH(int, repair);
        QFETCH(double, expected);
        const QDate first(2024, 1, 1);
        TrendSeries trend;
        for (int night = 0; night < 10; ++night)
            trend.Points.push_back({night, first.addDays(night)});
        LeakageSeries leakage; // no days: every night at the setting's 24 hours
        BurstEntry entry;
        entry.Kind = BurstKind(kind);
        entry.StartPoint = start;
        entry.GrowthEnd = grown;
        entry.RepairPoint = repair;
        entry.Size = kind == int(BurstKind::Burst) || kind == int(BurstKind::Rising) ? 2 : -2;
        const double volume = BurstEntryVolume(entry, trend, leakage);
        if (std::isnan(expected))
            QVERIFY(std::isnan(volume));
        else
            QCOMPARE(volume, expected);
    }
};

QTEST_GUILESS_MAIN(TestLeakage)
#include "tst_leakage.moc"
