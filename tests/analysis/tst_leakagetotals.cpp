#include "tests/analysis/leakagetest.h"
#include "tests/analysis/leakagezone.h"

#include "analysis/uLeakageTotals.h"
#include "model/uValueText.h"

#include <QFile>
#include <QLocale>
#include <QtTest>
#include <cmath>

// Leakage per month and year: the days' kinds counted, the volume and its rates, its value, and
// the Infrastructure Leakage Index with the warnings on its range.
class TestLeakageTotals : public QObject
{
    Q_OBJECT

    static bool near(double value, double expected, double tolerance = 1e-12)
    {
        return std::fabs(value - expected) <= tolerance * std::max(1.0, std::fabs(expected));
    }

    static QString dayText(const QDate& date) { return date.toString("dd/MM/yyyy"); }

    static LeakageSeries seriesOf(const Zone& zone,
                                  const std::vector<DayPressureProfile>& pressures,
                                  const ZoneSettings& settings)
    {
        return BuildLeakageSeries(zone, pressures, settings);
    }

private slots:
    // The worked day (leakagetest.h) as a month of its own, with 4 km of private pipe and water
    // at 1.20 a m³.
    void workedExampleOfTheIli()
    {
        const QDate date(2024, 5, 14);
        Zone zone;
        zone.Records.push_back(WorkedLeakageRecord(dayText(date)));
        ZoneSettings settings;
        settings.privatePipeKm = 4;
        settings.unitCost = 1.2;
        settings.currency = QStringLiteral("EUR");
        const LeakageSeries series = seriesOf(zone, {WorkedPressureDay(date)}, settings);
        const std::vector<LeakageTotal> totals =
            LeakageTotals(series, LeakagePeriod::Month, settings);
        QCOMPARE(totals.size(), std::size_t(1));
        const LeakageTotal& month = totals.front();
        QCOMPARE(LeakagePeriodText(month), QStringLiteral("2024-05"));
        QCOMPARE(month.DaysMeasured, 1);
        QCOMPARE(month.Days(), 1);
        QVERIFY(near(month.VolumeM3, 764.1072));
        QVERIFY(near(month.LitresPerConnectionDay, 159.189));
        QVERIFY(near(month.M3PerKmDay, 12.73512));
        QVERIFY(month.Value && near(*month.Value, 916.92864));
        QVERIFY(near(month.CarlLitresPerDay, 669587.2));
        QVERIFY(near(month.Pressure, 1016.0 / 24));
        QVERIFY(!month.PressureFromAznp);
        QVERIFY(near(month.UarlLitresPerDay, 5020 * 1016.0 / 24));
        QVERIFY2(near(month.Ili, 669587.2 / (5020 * 1016.0 / 24)),
                 qPrintable(QString::number(month.Ili, 'g', 17)));
        QCOMPARE(FixedText(4, month.Ili), QStringLiteral("3.1508"));
        QCOMPARE(FixedText(2, *month.Value), QStringLiteral("916.93"));
        QCOMPARE(FixedText(0, month.UarlLitresPerDay), QStringLiteral("212513"));
        QVERIFY(CheckIliRange(totals).Warnings().isEmpty());

        // The guide's leakage page works the same example through: its figures are these.
        QFile guide(QStringLiteral(KORVANE_SOURCE_DIR "/ui/help/leakage.html"));
        QVERIFY(guide.open(QIODevice::ReadOnly));
        const QString page = QString::fromUtf8(guide.readAll());
        const LeakageDay& day = series.Days.front();
        const QLocale english(QLocale::English);
        for (const QString& figure :
             {FixedText(3, day.NdfB) + " h", FixedText(3, day.NdfX) + " h",
              FixedText(3, day.Volume) + " m&sup3;", FixedText(1, month.LitresPerConnectionDay),
              FixedText(2, month.M3PerKmDay), FixedText(2, *month.Value),
              english.toString(month.CarlLitresPerDay, 'f', 0) + " l/day",
              FixedText(2, month.Pressure) + " m",
              english.toString(month.UarlLitresPerDay, 'f', 0) + " l/day",
              ">" + FixedText(2, month.Ili) + "<"})
            QVERIFY2(page.contains(figure), qPrintable(figure));
    }

    // Three days: the worked day (measured), a filled day, and a day without pressures
    // (estimated at 24 hours) whose zone has grown to 5,000 connections and 5,200 properties.
    // Lm and Nc are the means over all three days, P over the measured day alone:
    // CARL = (669.5872 + 725.9936 + 782.4) / 3 m³ = 725,993.6 l/day,
    // UARL = (18 x 60 + 0.8 x 4900) x 42.333 = 211,666.67 l/day, ILI = 3.4299.
    void iliOverMeasuredEstimatedAndFilledDays()
    {
        const QDate first(2024, 5, 1);
        Zone zone;
        zone.Records.push_back(WorkedLeakageRecord(dayText(first)));
        auto grown = WorkedLeakageRecord(dayText(first.addDays(2)));
        grown->NumConnections = 5000;
        grown->NumProperties = 5200;
        CalcResults(*grown, ZoneConstants{});
        zone.Records.push_back(std::move(grown));
        const ZoneSettings settings;
        const LeakageSeries series = seriesOf(zone, {WorkedPressureDay(first)}, settings);
        QVERIFY(near(series.Days[2].RealLoss, 907.2 - 5.2 * 24));
        const LeakageTotal month = LeakageTotals(series, LeakagePeriod::Month, settings).front();
        QCOMPARE(month.DaysMeasured, 1);
        QCOMPARE(month.DaysEstimated, 1);
        QCOMPARE(month.DaysFilled, 1);
        QVERIFY(near(month.VolumeM3, 2506.9608));
        QVERIFY(near(month.M3PerDay, 835.6536));
        QVERIFY(near(month.MeanConnections, 4900));
        QVERIFY(near(month.CarlLitresPerDay, 725993.6));
        QVERIFY(near(month.UarlLitresPerDay, 5000 * 1016.0 / 24));
        QCOMPARE(FixedText(4, month.Ili), QStringLiteral("3.4299"));
        QVERIFY(!month.Value);
    }

    // Without a measured day the UARL rests on the mean AZNP, and the table says so once.
    void uarlFromTheAznpWithoutPressures()
    {
        const QDate first(2024, 5, 30);
        Zone zone;
        zone.Records.push_back(WorkedLeakageRecord(dayText(first)));
        auto higher = WorkedLeakageRecord(dayText(first.addDays(4)));
        higher->AZNP = 54;
        CalcResults(*higher, ZoneConstants{});
        zone.Records.push_back(std::move(higher));
        const ZoneSettings settings;
        const std::vector<LeakageTotal> months =
            LeakageTotals(seriesOf(zone, {}, settings), LeakagePeriod::Month, settings);
        QCOMPARE(months.size(), std::size_t(2)); // 30 and 31 May, 1 to 3 June
        QVERIFY(months[0].PressureFromAznp && months[1].PressureFromAznp);
        QVERIFY(near(months[0].Pressure, 50.5));                 // 50 and 51 (filled)
        QVERIFY(near(months[1].Pressure, (52 + 53 + 54) / 3.0)); // filled, filled, 54
        const QStringList warnings = CheckIliRange(months).Warnings();
        QCOMPARE(warnings.size(), 1);
        QVERIFY(warnings.front().contains("overstated"));
    }

    // Two years of a small zone at low pressure: each warning once for the whole table.
    void rangeWarningsOncePerTable()
    {
        Zone zone;
        for (const QDate& date : {QDate(2023, 6, 1), QDate(2024, 6, 1)}) {
            auto record = WorkedLeakageRecord(dayText(date));
            record->NumConnections = 1500; // 15 per km of 100 km
            record->MainsLength = 100;
            CalcResults(*record, ZoneConstants{});
            zone.Records.push_back(std::move(record));
        }
        const ZoneSettings settings;
        std::vector<DayPressureProfile> pressures = {FlatPressureDay(QDate(2023, 6, 1), 24, 20),
                                                     FlatPressureDay(QDate(2024, 6, 1), 24, 22)};
        const std::vector<LeakageTotal> years =
            LeakageTotals(seriesOf(zone, pressures, settings), LeakagePeriod::Year, settings);
        QCOMPARE(years.size(), std::size_t(2));
        QCOMPARE(years[0].Days(), 214); // 1 June to 31 December
        QCOMPARE(years[1].Days(), 153);
        QCOMPARE(LeakagePeriodText(years[1]), QStringLiteral("2024"));
        const IliRangeCheck check = CheckIliRange(years);
        QVERIFY(check.FewConnections && check.FewConnectionsPerKm && check.LowPressure);
        QVERIFY(!check.UarlFromAznp);
        const QStringList warnings = check.Warnings();
        QCOMPARE(warnings.size(), 3);
        QVERIFY(warnings[0].endsWith("fewer than 3,000 connections."));
        QVERIFY(warnings[1].endsWith("fewer than 20 connections per km of mains."));
        QVERIFY(warnings[2].endsWith("an average pressure below 25 m."));
    }

    // A generated year with its clock changes, gaps and estimated days: the months add up to the
    // year and the year to its days.
    void yearTotalsAreTheSumOfTheDays()
    {
        const LeakageZoneData data = GeneratedLeakageZone(QDate(2023, 1, 1), 365, 31);
        ZoneSettings settings;
        settings.unitCost = 0.85;
        const LeakageSeries series = seriesOf(data.zone, data.pressures, settings);
        QCOMPARE(series.Days.size(), std::size_t(365));
        QCOMPARE(series.RecordsLeftOut, 0);

        double volume = 0;
        double realLoss = 0;
        int kinds[3] = {0, 0, 0};
        for (const LeakageDay& day : series.Days) {
            volume += day.Volume;
            realLoss += day.RealLoss;
            ++kinds[int(day.Kind)];
        }
        QVERIFY(kinds[0] > 250 && kinds[1] > 10 && kinds[2] > 10);

        const std::vector<LeakageTotal> years =
            LeakageTotals(series, LeakagePeriod::Year, settings);
        QCOMPARE(years.size(), std::size_t(1));
        const LeakageTotal& year = years.front();
        QCOMPARE(year.DaysMeasured, kinds[0]);
        QCOMPARE(year.DaysEstimated, kinds[1]);
        QCOMPARE(year.DaysFilled, kinds[2]);
        QVERIFY(near(year.VolumeM3, volume, 1e-13));
        QVERIFY(near(year.CarlLitresPerDay, realLoss / 365 * 1000, 1e-13));
        QVERIFY(near(*year.Value, volume * 0.85, 1e-13));

        const std::vector<LeakageTotal> months =
            LeakageTotals(series, LeakagePeriod::Month, settings);
        QCOMPARE(months.size(), std::size_t(12));
        double monthVolumes = 0;
        int monthDays = 0;
        for (int m = 0; m < 12; ++m) {
            QCOMPARE(months[std::size_t(m)].Month, m + 1);
            QCOMPARE(months[std::size_t(m)].Days(), QDate(2023, m + 1, 1).daysInMonth());
            monthVolumes += months[std::size_t(m)].VolumeM3;
            monthDays += months[std::size_t(m)].Days();
        }
        QCOMPARE(monthDays, 365);
        QVERIFY(near(monthVolumes, year.VolumeM3, 1e-13));
        // A real-shaped zone: night-day factors a few hours below the day's length, an ILI
        // within reason, and the formula in its range.
        QVERIFY(year.M3PerDay > 0);
        QVERIFY(year.Ili > 1 && year.Ili < 20);
        QVERIFY(CheckIliRange(years).Warnings().isEmpty());
        for (const LeakageDay& day : series.Days) {
            if (day.Kind == LeakageDayKind::Measured)
                QVERIFY(day.NdfB > 14 && day.NdfB < day.NdfX && day.NdfX < 25);
        }
    }
};

QTEST_GUILESS_MAIN(TestLeakageTotals)
#include "tst_leakagetotals.moc"
