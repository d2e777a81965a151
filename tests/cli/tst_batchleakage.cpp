/*
 * Runs korvane-batch as a child process through RunBatch and checks its leakage and results output
 * against what the library computes in-process for the same file. initTestCase saves a generated
 * two-year zone into a temporary folder, and later slots read that file, so it must be written
 * first. expectedPeriods repeats the tool's pipeline: load the zone, calculate each record's
 * results, build the leakage series and total it by period. It then writes each total in the
 * tool's column order, so a change to the columns or to their formatting has to be made on both
 * sides. Other slots cover range warnings on standard error, a workbook's kept pressures and
 * settings, the results command's last columns, and usage errors.
 */
#include "analysis/uLeakageTotals.h"
#include "analysis/uMeasureDate.h"
#include "tests/analysis/leakagezone.h"
#include "tests/cli/batchprocess.h"
#include "workbook/uReadingChunks.h"
#include "workbook/uZoneFiles.h"
#include "zonefile/uZoneFile.h"

#include <QTemporaryDir>
#include <QtTest>

// korvane-batch leakage, and the leakage columns of results, run as a process.
class TestBatchLeakage : public QObject
{
    Q_OBJECT

private:
    // Holds the generated zone and the workbook files; the folder and its contents are removed
    // when the test object is destroyed.
    QTemporaryDir folder;
    QString twoYears; // a generated zone of daily records over 2023 and 2024, with gaps

    static BatchOutcome batch(const QStringList& arguments)
    {
        // Every run uses the en_GB.UTF-8 regional settings, so the compared text does not depend
        // on the machine's locale.
        return RunBatch(arguments, QStringLiteral("en_GB.UTF-8"));
    }

    static QString fixture(const QString& name)
    {
        return QStringLiteral(KORVANE_SOURCE_DIR "/tests/cli/fixtures/") + name;
    }

    static QString figure(double value)
    {
        // NaN and infinite figures become an empty field, because the tool's lines are compared
        // against these for equality.
        return std::isfinite(value) ? ShortestText(value) : QString();
    }

    // The zone of `fileName` as the tool reads it, with its results.
    static Zone loaded(const QString& fileName)
    {
        // LoadZoneFile reads both a zone data file and a workbook, which lets
        // workbookPressuresAndSettings use this helper for its .kvz file.
        Zone zone = LoadZoneFile(fileName).zone;
        // Each record's results are calculated with the zone's constants before the leakage series
        // is built from them.
        for (const auto& record : zone.Records)
            CalcResults(*record, zone.Constants);
        return zone;
    }

    // The lines the tool must write for `fileName` by month or year.
    static QStringList expectedPeriods(const QString& fileName, LeakagePeriod period,
                                       const ZoneSettings& settings,
                                       const std::vector<DayPressureProfile>& pressures = {})
    {
        // An empty pressures list is the zone data file case, where no day is measured and the
        // UARL is taken on the AZNP.
        const LeakageSeries series = BuildLeakageSeries(loaded(fileName), pressures, settings);
        QStringList lines;
        // Writes one line per total, in the order LeakageTotals returns them, which must match the
        // tool's own order.
        for (const LeakageTotal& total : LeakageTotals(series, period, settings)) {
            lines << QStringList{fileName,
                                 LeakagePeriodText(total),
                                 QString::number(total.DaysMeasured),
                                 QString::number(total.DaysEstimated),
                                 QString::number(total.DaysFilled),
                                 figure(total.VolumeM3),
                                 figure(total.M3PerDay),
                                 figure(total.LitresPerConnectionDay),
                                 figure(total.M3PerKmDay),
                                 total.Value ? figure(*total.Value) : QString(),
                                 total.Value ? settings.currency : QString(),
                                 figure(total.CarlLitresPerDay),
                                 figure(total.UarlLitresPerDay),
                                 figure(total.Ili),
                                 figure(total.Pressure),
                                 total.PressureFromAznp ? "aznp" : "measured"}
                         .join(u',');
        }
        return lines;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(folder.isValid());
        twoYears = folder.filePath(QStringLiteral("two years.zmd"));
        // 731 days from 2023-01-01 covers 2023 (365 days) and the leap year 2024 (366 days),
        // ending on 2024-12-31.
        SaveZone(GeneratedLeakageZone(QDate(2023, 1, 1), 731, 8).zone, twoYears);
    }

    void yearsOfAZoneFile_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("period");
        QTest::addColumn<double>("ndf");
        QTest::addColumn<double>("privatePipe");
        QTest::addColumn<double>("unitCost");
        // This row gives the settings the tool is expected to use with no options: a factor of 24,
        // no private pipe, and -1 to mark that no unit cost is set.
        QTest::newRow("by year, the default")
            << QStringList{} << int(LeakagePeriod::Year) << 24.0 << 0.0 << -1.0;
        QTest::newRow("by month, 20 hours, 12 km of private pipe, 1.35 GBP a m3")
            << QStringList{"--by", "month",       "--ndf", "20",         "--private-pipe-km",
                           "12",   "--unit-cost", "1.35",  "--currency", "GBP"}
            << int(LeakagePeriod::Month) << 20.0 << 12.0 << 1.35;
    }
    void yearsOfAZoneFile()
    {
        QFETCH(QStringList, options);
        QFETCH(int, period);
        QFETCH(double, ndf);
        QFETCH(double, privatePipe);
        QFETCH(double, unitCost);
        ZoneSettings settings;
        settings.nightDayFactor = ndf;
        settings.privatePipeKm = privatePipe;
        // A negative unitCost leaves the cost and currency unset, so the expected value and
        // currency fields stay empty.
        if (unitCost >= 0) {
            settings.unitCost = unitCost;
            settings.currency = QStringLiteral("GBP");
        }
        const BatchOutcome outcome = batch(QStringList{"leakage", twoYears} + options);
        QCOMPARE(outcome.exitCode, 0);
        QCOMPARE(outcome.lines.value(0),
                 QStringLiteral("file,period,days_measured,days_estimated,days_filled,volume_m3,"
                                "m3_per_day,l_per_connection_day,m3_per_km_day,value,currency,"
                                "carl_l_per_day,uarl_l_per_day,ili,pressure_m,pressure_from"));
        const QStringList expected = expectedPeriods(twoYears, LeakagePeriod(period), settings);
        // This guards the expectation itself: two year totals for 2023 and 2024, or 24 month
        // totals over the same days.
        QCOMPARE(expected.size(), period == int(LeakagePeriod::Year) ? 2 : 24);
        QCOMPARE(outcome.lines.mid(1), expected);
        // A zone data file keeps no pressures: no measured day, and the UARL on the AZNP.
        QVERIFY(outcome.lines[1].contains(",0,") && outcome.lines[1].endsWith(",aznp"));
        // Exactly one warning containing "overstated" is written for the whole run, not one per
        // period line.
        QCOMPARE(outcome.error.count(QStringLiteral("overstated")), 1);
    }

    // Day by day: every date from the first record to the last, the filled ones without night
    // figures or factors; with --ndf 18 an estimated day's leakage is L x 18.
    void daysOfAZoneFile()
    {
        // The --ndf value comes after --by day and before the file, so the options and the file
        // name may be given in any order.
        const BatchOutcome outcome = batch({"leakage", "--by", "day", "--ndf", "18", twoYears});
        QCOMPARE(outcome.exitCode, 0);
        QCOMPARE(outcome.lines.value(0), QStringLiteral("file,date,kind,aznp,l,lb,lx,ndf_b,ndf_x,"
                                                        "daily_leakage_m3,mean_pressure_m"));
        // One header line plus a line for each of the 731 dates; filled days get a line too, so no
        // gap shortens the table.
        QCOMPARE(outcome.lines.size(), 1 + 731);
        QVERIFY(outcome.lines[1].startsWith(twoYears + ",2023-01-01,estimated,"));
        QVERIFY(outcome.lines[731].startsWith(twoYears + ",2024-12-31,estimated,"));
        int filled = 0;
        for (const QString& line : outcome.lines.mid(1)) {
            const QStringList fields = line.split(u',');
            QCOMPARE(fields.size(), 11);
            QCOMPARE(fields[10], QString()); // no mean pressure without readings
            if (fields[2] == QLatin1String("filled")) {
                ++filled;
                // Fields 3 to 8 (aznp, l, lb, lx, ndf_b, ndf_x) are all empty on a filled day.
                QCOMPARE(fields.mid(3, 6), QStringList(6, QString()));
            } else {
                QCOMPARE(fields[2], QStringLiteral("estimated"));
                // Fields 7 and 8 are ndf_b and ndf_x, and both take the --ndf value.
                QCOMPARE(fields.mid(7, 2), (QStringList{"18", "18"}));
                const double l = fields[4].toDouble();
                // A relative tolerance stands in for exact equality, so rounding in the tool's
                // arithmetic and in the text of l does not fail the check; for example, l = 2.5
                // allows 45 ± 4.5e-11.
                QVERIFY(std::fabs(fields[9].toDouble() - 18 * l) <= 1e-12 * 18 * l);
            }
        }
        // More than ten filled days shows that the generated gaps were actually filled.
        QVERIFY(filled > 10);
    }

    // The worked zone of 1,500 connections at an AZNP of 45 m (and 0): each warning once, for
    // the table, on standard error.
    void rangeWarningsOncePerTable()
    {
        // The same file is given twice: each file gets its own table, with one period line after
        // the shared header, and its own set of warnings.
        const BatchOutcome outcome =
            batch({"leakage", "--by", "month", fixture("worked.zmd"), fixture("worked.zmd")});
        QCOMPARE(outcome.exitCode, 0);
        QCOMPARE(outcome.lines.size(), 3);
        // trimmed drops the final newline, so the split gives no empty last entry.
        const QStringList errors = outcome.error.trimmed().split(u'\n');
        QCOMPARE(errors.size(), 6); // three for each file's table
        // Each warning starts with the file's path and ": ", so a warning can be traced back to
        // its table.
        QCOMPARE(errors[0], fixture("worked.zmd") +
                                ": The ILI lies outside the range of the UARL formula: fewer "
                                "than 3,000 connections.");
        QVERIFY(errors[1].endsWith("an average pressure below 25 m."));
        QVERIFY(errors[2].endsWith("the ILI understated."));
    }

    void unreadableFileAmongGoodOnes()
    {
        const QString missing = folder.filePath(QStringLiteral("missing.zmd"));
        // The missing file comes first, yet the good file still writes its two year lines; exit
        // code 1 marks a file that failed, unlike the 2 of a usage error.
        const BatchOutcome outcome = batch({"leakage", missing, twoYears});
        QCOMPARE(outcome.exitCode, 1);
        QCOMPARE(outcome.lines.size(), 3);
        QVERIFY(outcome.error.startsWith(missing + ": "));
    }

    // A zone workbook's kept pressures make its days measured, and its own settings count
    // unless the command line gives others.
    void workbookPressuresAndSettings()
    {
        // The workbook's own settings (factor 20, cost 2 EUR, 5 km of private pipe) differ from
        // the tool's defaults, so the test can see that they are used.
        LeakageZoneData generated = GeneratedLeakageZone(QDate(2024, 1, 1), 120, 11);
        WorkbookData data;
        data.settings.nightDayFactor = 20;
        data.settings.unitCost = 2;
        data.settings.currency = QStringLiteral("EUR");
        data.settings.privatePipeKm = 5;
        WorkbookImport import;
        import.id = 1;
        import.madeAt = QDateTime(QDate(2024, 5, 1), QTime(6, 0), Qt::UTC);
        // The import names every record and carries the generated day pressures, which is what
        // makes those days count as measured.
        for (int i = 0; i < generated.zone.RecordCount(); ++i)
            import.records.push_back(i);
        import.pressureDays = generated.pressures;
        import.readings = PendingReadings(ReadingChunker(1).finish());
        data.imports.push_back(std::move(import));
        const QString file = folder.filePath(QStringLiteral("kept pressures.kvz"));
        // Saved as a workbook, since only that kind keeps the pressures and settings.
        SaveZoneFile(generated.zone, data, file, ZoneFileKind::Workbook);

        BatchOutcome outcome = batch({"leakage", "--by", "month", file});
        QCOMPARE(outcome.exitCode, 0);
        QCOMPARE(outcome.lines.mid(1),
                 expectedPeriods(file, LeakagePeriod::Month, data.settings, generated.pressures));
        // Field 2 is days_measured; more than 20 in the first month shows the kept pressures were
        // used.
        QVERIFY(outcome.lines.value(1).split(u',').value(2).toInt() > 20); // days measured

        // Only --unit-cost is given: the factor, currency and pipe length still come from the
        // workbook, and the period falls back to years.
        outcome = batch({"leakage", "--unit-cost", "3", file});
        ZoneSettings given = data.settings;
        given.unitCost = 3;
        QCOMPARE(outcome.lines.mid(1),
                 expectedPeriods(file, LeakagePeriod::Year, given, generated.pressures));

        // results: each night's factors from its day's pressures, or the zone's 20 hours.
        outcome = batch({"results", file});
        QCOMPARE(outcome.exitCode, 0);
        const Zone zone = loaded(file);
        int measured = 0;
        for (int i = 0; i < zone.RecordCount(); ++i) {
            const ZoneRec& record = *zone.Records[std::size_t(i)];
            // Looks up the pressure profile of the record's date; with no match, nullptr makes the
            // factors fall back to the zone's 20 hours.
            const auto day = std::find_if(generated.pressures.begin(), generated.pressures.end(),
                                          [&](const DayPressureProfile& d) {
                                              return d.date == *ReadMeasureDate(record.MeasureDate);
                                          });
            const NightDayFactors factors =
                NightDayFactorsOf(day == generated.pressures.end() ? nullptr : &*day, record.AZNP,
                                  zone.Constants, 20);
            measured += factors.Measured ? 1 : 0;
            const QStringList fields = outcome.lines.value(i + 1).split(u',');
            // The last three fields of a results line are ndf_b, ndf_x and daily_leakage_m3.
            QCOMPARE(fields.mid(fields.size() - 3),
                     (QStringList{ShortestText(factors.Background), ShortestText(factors.Burst),
                                  ShortestText(DailyLeakage(*NightLeakageOf(record), factors))}));
        }
        // More than 80 records with measured factors shows that most nights took their day's
        // pressures.
        QVERIFY(measured > 80);
    }

    // results ends each line with the factors and the day's leakage: L x --ndf from a zone
    // data file, empty where the night's leakage has no real value.
    void resultsEndWithTheDaysLeakage()
    {
        const BatchOutcome outcome = batch({"results", "--ndf", "20", fixture("worked.zmd")});
        QCOMPARE(outcome.exitCode, 0);
        QVERIFY(outcome.lines[0].endsWith(",espb,ndf_b,ndf_x,daily_leakage_m3"));
        const Zone zone = loaded(fixture("worked.zmd"));
        for (int i = 0; i < 2; ++i) {
            const NightLeakage night = *NightLeakageOf(*zone.Records[std::size_t(i)]);
            QVERIFY(outcome.lines[i + 1].endsWith(
                ",20,20," + ShortestText(double(static_cast<long double>(night.Lb) * 20 +
                                                static_cast<long double>(night.Lx) * 20))));
        }
        // A fixed figure for the first record guards against the tool and the library changing in
        // the same way.
        QVERIFY(outcome.lines[1].endsWith(",20,20,494"));
    }

    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("arguments");
        // Each row must be refused before any file is read: a missing file, an unknown period, an
        // invalid or infinite factor (1e999 overflows), a negative length, a currency with no
        // cost, or an option that the command does not take.
        QTest::newRow("no file") << QStringList{"leakage", "--by", "day"};
        QTest::newRow("by week") << QStringList{"leakage", "--by", "week", "a.zmd"};
        QTest::newRow("ndf 0") << QStringList{"leakage", "--ndf", "0", "a.zmd"};
        QTest::newRow("ndf not a number") << QStringList{"leakage", "--ndf", "day", "a.zmd"};
        QTest::newRow("ndf infinite") << QStringList{"results", "--ndf", "1e999", "a.zmd"};
        QTest::newRow("negative private pipe")
            << QStringList{"leakage", "--private-pipe-km", "-1", "a.zmd"};
        QTest::newRow("currency without a cost")
            << QStringList{"leakage", "--currency", "EUR", "a.zmd"};
        QTest::newRow("by for results") << QStringList{"results", "--by", "day", "a.zmd"};
        QTest::newRow("ndf for sensitivity") << QStringList{"sensitivity", "--ndf", "20", "a.zmd"};
        QTest::newRow("ndf for steps") << QStringList{"steps", "--ndf", "20", "a.zmd"};
        QTest::newRow("jobs for leakage") << QStringList{"leakage", "--jobs", "2", "a.zmd"};
        QTest::newRow("ranking for leakage") << QStringList{"leakage", "--ranking", "a.zmd"};
    }
    void usageErrors()
    {
        QFETCH(QStringList, arguments);
        const BatchOutcome outcome = batch(arguments);
        // A usage error exits with 2, writes nothing to standard output, and prints the leakage
        // usage line on standard error.
        QCOMPARE(outcome.exitCode, 2);
        QVERIFY(outcome.lines.isEmpty());
        QVERIFY(outcome.error.contains("korvane-batch leakage FILE.zmd..."));
    }
};

QTEST_GUILESS_MAIN(TestBatchLeakage)
#include "tst_batchleakage.moc"
