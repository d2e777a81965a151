/*
 * Runs the batch tool's import as a process on logger fixtures and on logger files written by the
 * tests. It checks the per-night lines, the warnings on standard error and the exit codes. It also
 * checks the zone file: after an import it is read back with LoadZone or through the results
 * command, and after a repeated or refused import its bytes must stay unchanged. nights holds the
 * lines expected for wide.csv with the columns of importArguments.
 */
#include "model/uGlobals.h"
#include "tests/cli/batchprocess.h"
#include "zonefile/uZoneFile.h"

#include <QTemporaryDir>
#include <QTimeZone>
#include <QtTest>

#include <sys/stat.h>

// korvane-batch import, run as a process on the logger fixtures.
class TestBatchImport : public QObject
{
    Q_OBJECT

private:
    static QString loggerFixture(const QString& name)
    {
        // KORVANE_SOURCE_DIR is a string literal joined to the fixture path at compile time.
        return QStringLiteral(KORVANE_SOURCE_DIR "/tests/logger/fixtures/") + name;
    }

    // The default locale is C; folder, when given, is the working folder of the process, so
    // relative paths resolve there.
    static BatchOutcome batch(const QStringList& arguments, const QString& locale = "C",
                              const QString& folder = QString())
    {
        return RunBatch(arguments, locale, folder);
    }

    static QStringList importArguments(const QString& zone, const QString& logger)
    {
        // Two inlets, one outlet and one pressure. The file heads the second inlet "Inlet B", so
        // "inlet b" only matches because names are compared without case, which the "one column
        // twice" case also relies on.
        return {"import",  zone,       logger,     "--inlet",    "Inlet A", "--inlet",
                "inlet b", "--outlet", "Outlet C", "--pressure", "Pressure"};
    }

    static QByteArray contentOf(const QString& file)
    {
        QFile f(file);
        // A file that cannot be opened reads as empty, so comparing it with earlier content fails
        // instead of throwing.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Defined after the class; the header and the three nights import prints for wide.csv.
    static const QStringList nights;

private slots:
    void importIntoANewZoneThenReadItsResults()
    {
        QTemporaryDir dir;
        const QString zone = dir.filePath("north.zmd");
        // The warning goes to standard error, while the exit code stays 0 and the lines are the
        // usual ones.
        const BatchOutcome imported = batch(importArguments(zone, loggerFixture("wide.csv")));
        // A new zone has no mains length: said, not silently counted as bursts.
        QCOMPARE(imported.error.trimmed(),
                 QStringLiteral("warning: the new records have a mains length of 0: their "
                                "background losses are 0 and their burst counts too high (give "
                                "--mains-length KM)"));
        QCOMPARE(imported.exitCode, 0);
        QCOMPARE(imported.lines, nights);

        const BatchOutcome results = batch({"results", zone});
        QCOMPARE(results.exitCode, 0);
        QCOMPARE(results.lines.size(), 3);
        // The excluded third night is not added, so results has the header and two records.
        // results shows 18.619 and 40.15 where import printed 18.6192 and 40.150000000000006.
        QVERIFY2(results.lines[1].startsWith(zone + ",1,logger 01:45-02:30,01/03/2024,40.15,18.619,"
                                                    "0,0,0,0,"),
                 qPrintable(results.lines[1]));
        QVERIFY2(results.lines[2].startsWith(zone + ",2,logger 02:30-03:15,02/03/2024,41.15,"
                                                    "19.519,"),
                 qPrintable(results.lines[2]));

        // The same file again adds nothing, and the zone file stays as it was.
        const QByteArray saved = contentOf(zone);
        const BatchOutcome again = batch(importArguments(zone, loggerFixture("wide.csv")));
        QCOMPARE(again.exitCode, 0);
        // The header and three nights. Both added nights report exists, with no new record, and
        // the excluded night is still reported as excluded.
        QCOMPARE(again.lines.size(), 4);
        QVERIFY(again.lines[1].startsWith("2024-03-01,exists,18.6192,"));
        QVERIFY(again.lines[2].startsWith("2024-03-02,exists,"));
        QVERIFY(again.lines[3].startsWith("2024-03-03,excluded,"));
        QCOMPARE(contentOf(zone), saved);
    }

    void recordsFollowTheZonesLastRecord()
    {
        QTemporaryDir dir;
        const QString zone = dir.filePath("worked.zmd");
        // The zone is copied first so the fixture itself is never changed. With the German locale,
        // new records get dates such as 02.03.2024.
        QVERIFY(QFile::copy(QStringLiteral(KORVANE_FIXTURES "/worked.zmd"), zone));
        const Zone before = LoadZone(zone);
        const BatchOutcome imported =
            batch(importArguments(zone, loggerFixture("long.csv")), "de_DE.UTF-8");
        QCOMPARE(imported.exitCode, 0);

        const Zone after = LoadZone(zone);
        // Two records are added after the existing ones, in date order. The last one copies the
        // mains length, connections, properties, population and the sizes of the metered and
        // unmetered lists from the record that was last before the import.
        QCOMPARE(after.RecordCount(), before.RecordCount() + 2);
        const ZoneRec& model = *before.Records.back();
        const ZoneRec& added = *after.Records.back();
        QCOMPARE(added.MeasureDate, QStringLiteral("02.03.2024"));
        QCOMPARE(added.NightFlowReference, QStringLiteral("logger 02:30-03:15"));
        // QCOMPARE of doubles is a fuzzy compare, not an exact one.
        QCOMPARE(added.MeasuredMinNF, 19.519);
        QCOMPARE(added.AZNP, 41.15);
        QCOMPARE(added.MainsLength, model.MainsLength);
        QCOMPARE(added.NumConnections, model.NumConnections);
        QCOMPARE(added.NumProperties, model.NumProperties);
        QCOMPARE(added.Population, model.Population);
        QCOMPARE(added.UnMetered.size(), model.UnMetered.size());
        QCOMPARE(added.Metered.size(), model.Metered.size());
        QCOMPARE(after.Records[std::size_t(before.RecordCount())]->MeasureDate,
                 QStringLiteral("01.03.2024"));
    }

    void aDryRunWritesNothing()
    {
        QTemporaryDir dir;
        const QString zone = dir.filePath("new.zmd");
        QStringList arguments = importArguments(zone, loggerFixture("tab-bom.tsv"));
        // A dry run prints the same night lines as a real import but creates no zone file.
        arguments << "--dry-run";
        const BatchOutcome outcome = batch(arguments);
        QCOMPARE(outcome.exitCode, 0);
        QCOMPARE(outcome.lines, nights);
        QVERIFY(!QFile::exists(zone));
    }

    void unusableDataLeavesTheZoneAsItWas_data()
    {
        QTest::addColumn<QByteArray>("logger");
        QTest::addColumn<QString>("message");
        QTest::newRow("a bad time")
            << QByteArray("Timestamp,Inlet A (l/s),Inlet B (l/s),Outlet C (l/s),Pressure (m)\n"
                          "2024-03-01 00:00,1,1,1,40\n2024-03-01 0:15 am,1,1,1,40\n")
            << "logger.csv: line 3: '2024-03-01 0:15 am' is not a time";
        QTest::newRow("a missing unit")
            << QByteArray("Timestamp,Inlet A,Inlet B (l/s),Outlet C (l/s),Pressure (m)\n"
                          "2024-03-01 00:00,1,1,1,40\n")
            << "logger.csv: the unit of column 'Inlet A' is given neither in the file nor by "
               "an option (flow units: l/s, l/min, l/h, m3/h, m3/d, Ml/d, gpm, MGD, igpm, MIGD, "
               "ft3/s)";
        QTest::newRow("a column not found")
            << QByteArray("Timestamp,Inlet A (l/s),Inlet B (l/s),Pressure (m)\n"
                          "2024-03-01 00:00,1,1,40\n")
            << "logger.csv: no column 'Outlet C'";
    }

    void unusableDataLeavesTheZoneAsItWas()
    {
        QFETCH(QByteArray, logger);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString zone = dir.filePath("worked.zmd");
        QVERIFY(QFile::copy(QStringLiteral(KORVANE_FIXTURES "/worked.zmd"), zone));
        const QByteArray before = contentOf(zone);
        QFile file(dir.filePath("logger.csv"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(logger);
        file.close();

        // Named as the user typed it, relative to the working folder.
        const BatchOutcome outcome = batch(importArguments(zone, "logger.csv"), "C", dir.path());
        QCOMPARE(outcome.exitCode, 1);
        QCOMPARE(outcome.lines, QStringList());
        QCOMPARE(outcome.error.trimmed(), message);
        // Exit code 1 and no night lines, and the zone's bytes are unchanged, so nothing is
        // written when the logger data fails.
        QCOMPARE(contentOf(zone), before);
    }

    void theUnitOfAColumnCanBeGiven()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath("logger.csv"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The header has no units, so --flow-unit and --pressure-unit apply to every column. There
        // are six hours at 15-minute steps: flow is 3 on the hour and half hour, 4 at :15 and :45,
        // and 2 only at 01:00; pressure is 4.1 on the hour and half hour and 4 otherwise.
        file.write("Timestamp,Inlet,Pressure\n");
        for (int minute = 0; minute < 360; minute += 15)
            file.write(QStringLiteral("2024-03-01 %1:%2,%3,%4\n")
                           .arg(minute / 60, 2, 10, QLatin1Char('0'))
                           .arg(minute % 60, 2, 10, QLatin1Char('0'))
                           .arg(minute == 60 ? 2 : 3 + minute % 2)
                           .arg(minute % 30 ? "4" : "4.1")
                           .toUtf8());
        file.close();
        const BatchOutcome outcome =
            batch({"import", dir.filePath("z.zmd"), file.fileName(), "--inlet", "inlet",
                   "--pressure", "pressure", "--flow-unit", "Ml/d", "--pressure-unit", "bar",
                   "--average", "15", "--dry-run"});
        QCOMPARE(outcome.exitCode, 0);
        // 2 Ml/d at 01:00, with 4.1 bar.
        QCOMPARE(outcome.lines.value(1),
                 QStringLiteral("2024-03-01,ok,%1,%2,01:00,01:00,1,")
                     .arg(ShortestText(2 * (1000.0 / 24)), ShortestText(4.1 * 10.19716)));
    }

    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        const QString logger = loggerFixture("wide.csv");
        // Each usage error exits 2, and only the first line of standard error, prefixed
        // "korvane-batch: ", is compared.
        QTest::newRow("no inlet") << QStringList{"import", "z.zmd", logger}
                                  << "import needs at least one --inlet column.";
        QTest::newRow("no logger file") << QStringList{"import", "z.zmd", "--inlet", "A"}
                                        << "import needs ZONE.zmd and at least one LOGGER file.";
        QTest::newRow("a night that ends before it starts")
            << QStringList{"import", "z.zmd", logger, "--inlet", "A", "--night", "06:00-00:00"}
            << "--night needs HH:MM-HH:MM, the start before the end within the day.";
        QTest::newRow("an average of 0")
            << QStringList{"import", "z.zmd", logger, "--inlet", "A", "--average", "0"}
            << "--average needs a whole number of minutes from 1 to 1440.";
        QTest::newRow("a pressure unit for flows")
            << QStringList{"import", "z.zmd", logger, "--inlet", "A", "--flow-unit", "bar"}
            << "--flow-unit needs a flow unit: l/s, l/min, l/h, m3/h, m3/d, Ml/d, gpm, MGD, igpm, "
               "MIGD, ft3/s.";
        QTest::newRow("an AZNP that is no number")
            << QStringList{"import", "z.zmd", logger, "--inlet", "A", "--aznp", "high"}
            << "--aznp needs a pressure in metres, 0 or more.";
        QTest::newRow("two pressures")
            << QStringList{"import",     "z.zmd", logger,       "--inlet", "A",
                           "--pressure", "P1",    "--pressure", "P2"}
            << "--pressure can be given once only.";
        // A and a name the same column, because names are compared without case.
        QTest::newRow("one column twice")
            << QStringList{"import", "z.zmd", logger, "--inlet", "A", "--outlet", "a"}
            << "the column 'a' is given twice.";
        QTest::newRow("--jobs with import")
            << QStringList{"import", "z.zmd", logger, "--inlet", "A", "--jobs", "2"}
            << "--jobs applies to results or sensitivity only.";
        QTest::newRow("--inlet with results")
            << QStringList{"results", "z.zmd", "--inlet", "A"} << "--inlet applies to import only.";
        QTest::newRow("both date orders")
            << QStringList{"import", "z.zmd",       logger,         "--inlet",
                           "A",      "--day-first", "--month-first"}
            << "--day-first and --month-first cannot both be given.";
        QTest::newRow("a time zone that is not known")
            << QStringList{"import", "z.zmd",       logger,           "--inlet",
                           "A",      "--time-zone", "Europe/Atlantis"}
            << "--time-zone needs a time zone such as Europe/London; 'Europe/Atlantis' is not "
               "known.";
        QTest::newRow("--unit without a unit")
            << QStringList{"import", "z.zmd", logger, "--inlet", "A", "--unit", "A"}
            << "--unit needs COLUMN=UNIT.";
        QTest::newRow("--unit of a column not chosen")
            << QStringList{"import", "z.zmd", logger, "--inlet", "A", "--unit", "B=l/s"}
            << "--unit names 'B', which is not an --inlet, --outlet or --pressure column.";
        QTest::newRow("--unit of a pressure for a flow")
            << QStringList{"import", "z.zmd", logger, "--inlet", "A", "--unit", "a=bar"}
            << "--unit a=bar: 'bar', which is not a known flow unit (known units: l/s, l/min, "
               "l/h, m3/h, m3/d, Ml/d, gpm, MGD, igpm, MIGD, ft3/s)";
        QTest::newRow("--time-zone with results")
            << QStringList{"results", "z.zmd", "--time-zone", "Europe/London"}
            << "--time-zone applies to import only.";
    }

    void usageErrors()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        const BatchOutcome outcome = batch(arguments);
        QCOMPARE(outcome.exitCode, 2);
        QCOMPARE(outcome.error.section(u'\n', 0, 0), "korvane-batch: " + message);
    }

    // A local-time logger with daylight saving: the repeated hour says what to do, and with
    // --time-zone the nights are read, a window in that hour with its offsets.
    void aLoggerOnLocalTime()
    {
        // On 27 October 2024 the London clocks go back from 02:00 summer time to 01:00 winter
        // time. Local stamps from 01:00 to 01:45 therefore appear twice, and 36 samples cover nine
        // real hours.
        QTemporaryDir dir;
        QFile file(dir.filePath("logger.csv"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("Timestamp,Inlet (l/s)\n");
        const QTimeZone london("Europe/London");
        const QDateTime first(QDate(2024, 10, 26), QTime(23, 0), london);
        for (int i = 0; i < 9 * 4; ++i) {
            const QDateTime time = first.addSecs(i * 900);
            // Least for an hour from 01:30 summer time, across the change of the clocks.
            const bool dip = i >= 10 && i < 14;
            // QDateTime::toString writes London local time with no offset, as a logger on local
            // time would.
            file.write(time.toString("yyyy-MM-dd HH:mm").toUtf8() + "," +
                       (dip ? "1" : QByteArray::number(3 + i % 2)) + "\n");
        }
        file.close();
        QStringList arguments = {"import",
                                 dir.filePath("z.zmd"),
                                 file.fileName(),
                                 "--inlet",
                                 "Inlet",
                                 "--aznp",
                                 "40",
                                 "--mains-length",
                                 "10",
                                 "--dry-run"};
        // Without --time-zone the repeated hour cannot be placed, so the import is refused with
        // exit 1.
        const BatchOutcome refused = batch(arguments);
        QCOMPARE(refused.exitCode, 1);
        QVERIFY2(refused.error.trimmed().endsWith(
                     "if the logger keeps local time with daylight saving, give --time-zone "
                     "(for example --time-zone Europe/London)"),
                 qPrintable(refused.error));
        arguments << "--time-zone"
                  << "Europe/London";
        const BatchOutcome read = batch(arguments);
        QCOMPARE(read.error, QString());
        QCOMPARE(read.exitCode, 0);
        QCOMPARE(read.lines.size(), 2);
        // With the zone known, the one night is 2024-10-27 and its window carries both offsets. 1
        // l/s is 3.6 m3/h.
        QCOMPARE(read.lines.value(1),
                 QStringLiteral("2024-10-27,ok,3.6,40,01:30+01:00,01:15+00:00,1,"));
    }

    void theDateOrderAndAColumnsUnit()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath("logger.csv"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("Timestamp,Inlet (gpm)\n");
        // 03/04/2024 is a valid date read either way, so without an order the import is refused
        // with exit 1.
        for (int minute = 0; minute < 360; minute += 15)
            file.write(QStringLiteral("03/04/2024 %1:%2,%3\n")
                           .arg(minute / 60, 2, 10, QLatin1Char('0'))
                           .arg(minute % 60, 2, 10, QLatin1Char('0'))
                           .arg(minute == 60 ? 2 : 3 + minute % 2)
                           .toUtf8());
        file.close();
        const QStringList arguments = {"import",
                                       dir.filePath("z.zmd"),
                                       file.fileName(),
                                       "--inlet",
                                       "inlet",
                                       "--aznp",
                                       "40",
                                       "--average",
                                       "15",
                                       "--dry-run"};
        const BatchOutcome open = batch(arguments);
        QCOMPARE(open.exitCode, 1);
        QCOMPARE(open.error.trimmed(), file.fileName() +
                                           ": the dates can be read day first or month first: give "
                                           "--day-first or --month-first");
        const BatchOutcome dayFirst = batch(arguments + QStringList{"--day-first"});
        QCOMPARE(dayFirst.exitCode, 0);
        // Read day first, the date is 3 April. 2 gpm is 2 × 3.785411784e-3 m3 a minute, times 60
        // for m3/h.
        QCOMPARE(dayFirst.lines.value(1),
                 "2024-04-03,ok," + ShortestText(2 * 3.785411784e-3 * 60) + ",40,01:00,01:00,1,");
        const BatchOutcome chosen =
            batch(arguments + QStringList{"--month-first", "--unit", "INLET=l/s"});
        QCOMPARE(chosen.exitCode, 0);
        // Read month first, the date is 4 March. --unit INLET=l/s overrides the file's gpm, so 2
        // l/s gives 7.2 m3/h, and standard error says the override was used.
        QCOMPARE(chosen.lines.value(1), QStringLiteral("2024-03-04,ok,7.2,40,01:00,01:00,1,"));
        QVERIFY2(chosen.error.contains("the column 'Inlet' is in gpm by the file; l/s is used, "
                                       "as chosen"),
                 qPrintable(chosen.error));
    }

    // A FIFO is refused at once, truly, and never waited on.
    void aFifoIsNotALoggerFile()
    {
        QTemporaryDir dir;
        const QString fifo = dir.filePath("logger.csv");
        // mkfifo makes a named pipe. If the tool opened it for reading, it would block with no
        // writer and the test would hang.
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const BatchOutcome outcome = batch({"import", dir.filePath("z.zmd"), fifo, "--inlet", "A"});
        QCOMPARE(outcome.exitCode, 1);
        QCOMPARE(outcome.error.trimmed(),
                 fifo + ": cannot be read: it is not a regular file (a pipe or a device); save it "
                        "to a file first");
        // The refusal comes before any zone file is created.
        QVERIFY(!QFile::exists(dir.filePath("z.zmd")));
    }

    void warningsGoToStandardError()
    {
        QStringList arguments = importArguments("z.zmd", loggerFixture("wide.csv"));
        // Drops the last two arguments, --pressure and its column. --mains-length 12 leaves the
        // missing AZNP as the only warning.
        arguments = arguments.mid(0, arguments.size() - 2);
        arguments << "--dry-run"
                  << "--mains-length"
                  << "12";
        const BatchOutcome outcome = batch(arguments);
        QCOMPARE(outcome.exitCode, 0);
        QCOMPARE(outcome.error.trimmed(),
                 QStringLiteral("warning: no --pressure column and no --aznp: no night has an "
                                "AZNP"));
        // Without pressure the first night is excluded, and its aznp field is empty.
        QVERIFY(outcome.lines[1].startsWith("2024-03-01,excluded,18.6192,,01:45,02:30,1,"
                                            "no pressure at the minimum"));
    }
};

// Numbers keep every digit their double needs, so 40.150000000000006 is not cut to 40.15. The
// third night is excluded because Inlet B has completeness 0.875, below 0.9.
const QStringList TestBatchImport::nights = {
    "date,status,mnf,aznp,window_start,window_end,completeness,message",
    "2024-03-01,ok,18.6192,40.150000000000006,01:45,02:30,1,",
    "2024-03-02,ok,19.519199999999998,41.15,02:30,03:15,1,",
    "2024-03-03,excluded,20.4192,42.150000000000006,03:15,04:00,0.875,Inlet B: completeness 0.875 "
    "is below 0.9"};

QTEST_GUILESS_MAIN(TestBatchImport)
#include "tst_batchimport.moc"
