/*
 * Runs the batch tool as a separate process on zones built by SteppedZone and checks its CSV
 * lines, standard error and exit code for the bursts, steps and alarm commands. Each test saves
 * its zones through saved() into the one temporary folder and runs a command through batch(). It
 * then compares outcome.lines, which start with a header line, and outcome.error. The exit codes
 * checked are 0 for a normal run, 3 when alarm lists a burst, 1 when a file cannot be read and 2
 * for a usage error.
 */
#include "tests/cli/batchprocess.h"
#include "tests/support/steppedzone.h"
#include "zonefile/uZoneFile.h"

#include <QTemporaryDir>
#include <QtTest>

// korvane-batch bursts and alarm, and what steps, bursts and alarm say of the records they leave
// out, run as a process.
class TestBatchBursts : public QObject
{
    Q_OBJECT

private:
    // One folder serves the whole test case, so a name saved twice (repaired.zmd) is overwritten
    // by the later test.
    QTemporaryDir folder;

    // Returns the full path, so the same text goes on the command line and into the expected file
    // field of each CSV row.
    QString saved(const QString& name, const Zone& zone)
    {
        const QString fileName = folder.filePath(name);
        SaveZone(zone, fileName);
        return fileName;
    }

    static BatchOutcome batch(const QStringList& arguments)
    {
        // Every run gets the same locale, so any output that depends on it stays the same from run
        // to run.
        return RunBatch(arguments, QStringLiteral("en_GB.UTF-8"));
    }

    // The fields of a CSV line other than the numbers: file, start, end, nights, kind.
    static QString plainFields(const QString& line)
    {
        // Keeps fields 0, 1, 2, 5 and 6; the measured fields 3, 4 and 7 are checked with
        // tolerances instead. QStringList::value gives an empty string past the end, so a short
        // line compares unequal rather than failing on an index.
        const QStringList fields = line.split(u',');
        return QStringList{fields.value(0), fields.value(1), fields.value(2), fields.value(5),
                           fields.value(6)}
            .join(u',');
    }

private slots:
    void initTestCase() { QVERIFY(folder.isValid()); }

    // (Seed 11 of this zone holds a false step of 0.55 bursts in its burst's last weeks: on a
    // zone without a season the slow part bends a little to a 100-night plateau.)
    void burstsOfEachFile()
    {
        // Three zones give the three kinds of row: a rise at 100 with a fall at 200 (both ends,
        // 100 nights), a rise at 250 still running at record 300 (no end, 50 nights), and a fall
        // at 120 with no rise before it (no start, 120 nights, kind repair).
        const QString repaired =
            saved("repaired.zmd", SteppedZone(300, {{100, 4.5}, {200, -4.5}}, 0.4, 14));
        const QString running = saved("running.zmd", SteppedZone(300, {{250, 4.5}}, 0.4, 12));
        const QString before = saved("before.zmd", SteppedZone(300, {{120, -4.5}}, 0.4, 13, 8.0));

        const BatchOutcome outcome = batch({"bursts", repaired, running, before});
        QCOMPARE(outcome.exitCode, 0);
        QCOMPARE(outcome.error, QString());
        // The header plus one row per file.
        QCOMPARE(outcome.lines.size(), 4);
        QCOMPARE(outcome.lines[0],
                 QStringLiteral("file,start,end,size_m3h,bursts,nights,kind,volume_m3"));
        QCOMPARE(plainFields(outcome.lines[1]),
                 QStringList({repaired, DayText(100), DayText(200), "100", "burst"}).join(u','));
        QCOMPARE(plainFields(outcome.lines[2]),
                 QStringList({running, DayText(250), "", "50", "burst"}).join(u','));
        QCOMPARE(plainFields(outcome.lines[3]),
                 QStringList({before, "", DayText(120), "120", "repair"}).join(u','));
        // The burst's size must be within 0.3 of the 4.5 step and its burst count above 2; a
        // repair's size is negative.
        const QStringList size = outcome.lines[1].split(u',');
        QVERIFY2(std::fabs(size[3].toDouble() - 4.5) < 0.3, qPrintable(outcome.lines[1]));
        QVERIFY2(size[4].toDouble() > 2, qPrintable(outcome.lines[1]));
        QVERIFY2(outcome.lines[3].split(u',')[3].toDouble() < -4, qPrintable(outcome.lines[3]));
        // A zone data file keeps no pressures: each night counts at the 24 hours of the setting.
        for (int line = 1; line <= 3; ++line) {
            const QStringList fields = outcome.lines[line].split(u',');
            // The volume is |size| × 24 × nights, so a size of 4.5 over 100 nights gives 4.5 ×
            // 2400 = 10800.
            QCOMPARE(fields[7],
                     ShortestText(std::fabs(fields[3].toDouble()) * (24.0 * fields[5].toInt())));
        }
    }

    void theMinimumSizeLeavesSmallerChangesOut_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("steps") << "steps";
        QTest::newRow("bursts") << "bursts";
    }
    void theMinimumSizeLeavesSmallerChangesOut()
    {
        QFETCH(QString, command);
        const QString file =
            saved("minimum.zmd", SteppedZone(300, {{100, 4.5}, {200, -4.5}}, 0.4, 14));
        // steps lists the rise and the fall as two rows, while bursts pairs them into one. A
        // minimum of 0.5 keeps them, and a minimum of 10 leaves only the header.
        QCOMPARE(batch({command, file}).lines.size(), command == "steps" ? 3 : 2);
        QCOMPARE(batch({command, file, "--min-bursts", "0.5"}).lines.size(),
                 command == "steps" ? 3 : 2);
        const BatchOutcome large = batch({command, file, "--min-bursts", "10"});
        QCOMPARE(large.exitCode, 0);
        QCOMPARE(large.lines.size(), 1);
    }

    // A burst is listed when it started within the last N records, still runs and has at least
    // 2 records after its start.
    void alarm_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<bool>("listed");
        // Without --last, a start 4 records before the end is listed and one 8 before is not.
        // --last 10 brings 292 in, and --last 3 leaves 296 out. A start at 298 has only one record
        // after it, so it fails the two-record rule.
        QTest::newRow("4 records before the end") << 296 << QStringList{} << true;
        QTest::newRow("2 records after its start") << 297 << QStringList{} << true;
        QTest::newRow("1 record after its start") << 298 << QStringList{} << false;
        QTest::newRow("8 records before the end") << 292 << QStringList{} << false;
        QTest::newRow("--last 10") << 292 << QStringList{"--last", "10"} << true;
        QTest::newRow("--last 3") << 296 << QStringList{"--last", "3"} << false;
    }
    void alarm()
    {
        QFETCH(int, start);
        QFETCH(QStringList, options);
        QFETCH(bool, listed);
        const QString file = saved("alarm.zmd", SteppedZone(300, {{start, 6.0}}, 0.4, 21));
        const BatchOutcome outcome = batch(QStringList{"alarm", file} + options);
        // alarm exits 3 when it lists a burst and 0 when it lists none; the header is written
        // either way.
        QCOMPARE(outcome.exitCode, listed ? 3 : 0);
        QCOMPARE(outcome.lines.value(0), QStringLiteral("file,start,size_m3h,bursts"));
        QCOMPARE(outcome.lines.size(), listed ? 2 : 1);
        if (listed) {
            // The listed row begins with the file and the start date of the burst.
            QVERIFY2(outcome.lines[1].startsWith(file + u',' + DayText(start) + u','),
                     qPrintable(outcome.lines[1]));
        }
    }

    void aRepairedBurstRaisesNoAlarm()
    {
        // The rise at 294 is undone by the fall at 297, so the burst no longer runs at the end and
        // nothing is listed.
        const QString file =
            saved("repaired.zmd", SteppedZone(300, {{294, 6.0}, {297, -6.0}}, 0.4, 22));
        const BatchOutcome outcome = batch({"alarm", file});
        QCOMPARE(outcome.exitCode, 0);
        QCOMPARE(outcome.lines.size(), 1);
    }

    void anUnreadableFileWinsOverAnAlarm()
    {
        const QString file = saved("raised.zmd", SteppedZone(300, {{295, 6.0}}, 0.4, 23));
        const QString missing = folder.filePath(QStringLiteral("missing.zmd"));
        // The missing file comes first. Its read failure sets exit code 1 over the alarm's 3, its
        // error line is prefixed by its path, and the other file's row is still written.
        const BatchOutcome outcome = batch({"alarm", missing, file});
        QCOMPARE(outcome.exitCode, 1);
        QVERIFY(outcome.error.startsWith(missing + QStringLiteral(": ")));
        QCOMPARE(outcome.lines.size(), 2);
        QVERIFY(outcome.lines[1].startsWith(file + u','));
    }

    // Each command says, per file, how many records it left out and why.
    void leftOutRecordsAreReported_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("steps") << "steps";
        QTest::newRow("bursts") << "bursts";
        QTest::newRow("alarm") << "alarm";
    }
    void leftOutRecordsAreReported()
    {
        QFETCH(QString, command);
        // Record 10 loses its date, and records 20 and 30 get dates the tool cannot read. The
        // message counts both kinds and quotes only the first unreadable one. The clean file adds
        // nothing to standard error, and the left-out records do not change the exit code.
        Zone zone = SteppedZone(120, {{60, 4.0}}, 0.4, 31);
        zone.Records[10]->MeasureDate.clear();
        zone.Records[20]->MeasureDate = QStringLiteral("21 Jan 2015");
        zone.Records[30]->MeasureDate = QStringLiteral("31 Jan 2015");
        const QString file = saved("leftout.zmd", zone);
        const QString clean = saved("clean.zmd", SteppedZone(120, {{60, 4.0}}, 0.4, 32));

        const BatchOutcome outcome = batch({command, file, clean});
        QCOMPARE(outcome.exitCode, 0);
        QCOMPARE(outcome.error,
                 file + QStringLiteral(": 3 records left out: 1 without a date, 2 with a date that "
                                       "does not read (the first: \"21 Jan 2015\").\n"));
    }

    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("no file") << QStringList{"bursts"} << "bursts needs at least one FILE.zmd.";
        QTest::newRow("negative minimum")
            << QStringList{"bursts", "a.zmd", "--min-bursts", "-1"} << "--min-bursts needs";
        QTest::newRow("minimum not a number")
            << QStringList{"steps", "a.zmd", "--min-bursts", "x"} << "--min-bursts needs";
        QTest::newRow("no nights") << QStringList{"alarm", "a.zmd", "--last", "0"}
                                   << "--last needs a whole number of at least 1.";
        QTest::newRow("--last for bursts")
            << QStringList{"bursts", "a.zmd", "--last", "3"} << "--last applies to alarm only.";
        QTest::newRow("--min-bursts for results")
            << QStringList{"results", "a.zmd", "--min-bursts", "1"} << "--min-bursts";
        QTest::newRow("--jobs for alarm")
            << QStringList{"alarm", "a.zmd", "--jobs", "2"} << "--jobs does not apply to alarm.";
    }
    void usageErrors()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        const BatchOutcome outcome = batch(arguments);
        // a.zmd does not exist, so the expected exit code 2 rather than 1 means the argument error
        // is the one reported, with no CSV lines at all.
        QCOMPARE(outcome.exitCode, 2);
        QVERIFY(outcome.lines.isEmpty());
        QVERIFY2(outcome.error.contains(message), qPrintable(outcome.error));
    }
};

QTEST_GUILESS_MAIN(TestBatchBursts)
#include "tst_batchbursts.moc"
