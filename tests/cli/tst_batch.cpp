/*
 * Runs the korvane-batch executable as a child process through RunBatch and checks its standard
 * output, standard error and exit code for both of its commands. The results tests compare each
 * CSV line with a record computed in this process by CalcResults, written with ShortestText, so
 * the tool and the library must agree to the last digit. The sensitivity tests fix the seed so
 * that runs repeat, then check the range lines, summary lines, histogram points and ranking. Other
 * tests pass missing, malformed, special or generated files and bad command lines: file errors
 * expect exit code 1, with good files in the same run still giving their lines, and usage errors
 * expect exit code 2.
 */
#include "analysis/uSensitivity.h"
#include "model/uCalc.h"
#include "model/uGlobals.h"
#include "tests/cli/batchprocess.h"
#include "tests/support/zonegenerator.h"

#include <QTemporaryDir>
#include <QtTest>
#include <map>
#include <sys/stat.h>

// korvane-batch, run as a process.
class TestBatch : public QObject
{
    Q_OBJECT

private:
    // The name is appended after a slash to the KORVANE_FIXTURES string literal, so it must be a
    // relative name such as "worked.zmd".
    static QString fixture(const QString& name)
    {
        return QStringLiteral(KORVANE_FIXTURES "/") + name;
    }

    // Runs with the inherited locale and working directory; only tests that go through RunBatch
    // directly could change either.
    static BatchOutcome batch(const QStringList& arguments) { return RunBatch(arguments); }

    // Keeps the lines in their original order; an empty prefix returns every line.
    static QStringList linesStartingWith(const QStringList& lines, const QString& prefix)
    {
        QStringList found;
        for (const QString& line : lines) {
            if (line.startsWith(prefix))
                found << line;
        }
        return found;
    }

    // Writes worked.zmd with the line `from` changed to `to` as `fileName`.
    static void writeWorkedWith(const QString& fileName, const char* from, const char* to)
    {
        // replace changes every occurrence of `from`. A failed QVERIFY here returns only from this
        // helper, so the calling test carries on, and its later checks on the output show the
        // failure.
        QFile worked(fixture("worked.zmd"));
        QVERIFY(worked.open(QIODevice::ReadOnly));
        const QByteArray content = worked.readAll().replace(from, to);
        QFile changed(fileName);
        QVERIFY(changed.open(QIODevice::WriteOnly) && changed.write(content) == content.size());
    }

    // The first output line of the results command, with 18 comma-separated fields; each record
    // line is checked against the same count.
    static const QString header;

private slots:
    void resultsOfTheWorkedExample()
    {
        const QString file = fixture("worked.zmd");
        const BatchOutcome outcome = batch({"results", file});
        // Three lines: the header plus one line for each of the two records in worked.zmd.
        QCOMPARE(outcome.exitCode, 0);
        QCOMPARE(outcome.error, QString());
        QCOMPARE(outcome.lines.size(), 3);
        QCOMPARE(outcome.lines[0], header);

        // Rebuilds the file's first record in memory with default constants, so the comparison
        // below holds only while worked.zmd keeps default zone constants.
        ZoneRec record;
        record.AZNP = 45;
        record.MeasuredMinNF = 30;
        record.MainsLength = 20;
        record.NumConnections = 1500;
        record.NumProperties = 1600;
        record.Population = 6000;
        UnmeteredRec unmetered;
        unmetered.NumOff = 10;
        unmetered.Use = 50;
        record.UnMetered.push_back(std::move(unmetered));
        MeteredRec metered;
        metered.Use = 1.2;
        record.Metered.push_back(std::move(metered));
        CalcResults(record, ZoneConstants{});
        // Pins the burst count to a known value, independently of the tool.
        QVERIFY(std::fabs(record.ESPB - 12.3913) < 1e-4);

        // Fields follow the header order; the last is (30 − 5.3) × 24 = 592.8, with 30 the
        // measured minimum night flow and 24 the ndf hours.
        const QStringList expected = {file,
                                      "1",
                                      "Week 12",
                                      "21/03/2021",
                                      "45",
                                      "30",
                                      "20",
                                      "1500",
                                      "1600",
                                      "6000",
                                      ShortestText(record.CalcBackLoss),
                                      ShortestText(record.NormNightUse),
                                      ShortestText(record.ExpectNF),
                                      ShortestText(record.ExcessNF),
                                      ShortestText(record.ESPB),
                                      "24",
                                      "24",
                                      ShortestText((30 - 5.3) * 24)};
        // A plain join is enough only because no field of the first record holds a comma or a
        // quote.
        QCOMPARE(outcome.lines[1], expected.join(u','));
        // Counted from the end, field −4 of 18 is espb, the 15th field.
        QVERIFY(outcome.lines[1].section(u',', -4, -4).startsWith("12.391"));

        // The second record's reference holds a comma and quotes; its burst count is 0.
        QVERIFY2(outcome.lines[2].startsWith(file + ",2,\"Night \"\"B\"\", low\",02/03/2021,0,"),
                 qPrintable(outcome.lines[2]));
        // The last four fields are espb, ndf_b, ndf_x and daily_leakage_m3; only the first three
        // are compared as text.
        QVERIFY(outcome.lines[2].section(u',', -4, -2) == QStringLiteral("0,24,24"));
        // 284.16 is 11.84 × 24; it is parsed back from text, so it is compared with a tolerance.
        QVERIFY(std::fabs(outcome.lines[2].section(u',', -1).toDouble() - 284.16) < 1e-12);
    }

    void unreadableFileAmongGoodOnes()
    {
        const QString good = fixture("worked.zmd");
        const QString missing = fixture("missing.zmd");
        const QString bad = fixture("badinteger.zmd");
        const BatchOutcome outcome = batch({"results", good, missing, bad, good});
        // One failed file is enough for exit code 1, but both copies of the good file are still
        // written out.
        QCOMPARE(outcome.exitCode, 1);
        QCOMPARE(outcome.lines.size(), 5);
        QCOMPARE(outcome.lines[0], header);
        for (int i = 1; i < 5; ++i)
            QVERIFY(outcome.lines[i].startsWith(good + QStringLiteral(",%1,").arg(2 - i % 2)));
        // Each error line starts with the file's path and ": ", in the order the files were given.
        const QStringList errors = outcome.error.trimmed().split(u'\n');
        QCOMPARE(errors.size(), 2);
        QVERIFY2(errors[0].startsWith(missing + ": "), qPrintable(errors[0]));
        // The message quotes the bad integer text taken from the fixture.
        QVERIFY2(errors[1].startsWith(bad + ": ") &&
                     errors[1].endsWith("''15x0'' is not a valid integer value"),
                 qPrintable(errors[1]));
    }

    // A device would be read for ever and a FIFO without a writer would block; neither, nor a
    // file that does not start as a zone file, may pass for an empty zone.
    void whatIsNoZoneFileIsReported()
    {
        // The directory and everything in it are removed when the test returns.
        QTemporaryDir dir;
        const QString fifo = dir.filePath(QStringLiteral("fifo.zmd"));
        // mkfifo is POSIX, and 0600 gives read and write access to the owner only; this test needs
        // a POSIX system.
        QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const QString empty = dir.filePath(QStringLiteral("empty.zmd"));
        const QString csv = dir.filePath(QStringLiteral("lines.csv"));
        // The temporary QFile creates a zero-length file and closes it at the end of the
        // statement.
        QFile(empty).open(QIODevice::WriteOnly);
        QFile lines(csv);
        // Non-empty text that does not begin with the zone-constants section, so it fails the
        // header check rather than the empty check.
        QVERIFY(lines.open(QIODevice::WriteOnly) && lines.write("file,record\nnorth.zmd,1\n") > 0);
        lines.close();
        const QString good = fixture("worked.zmd");

        const BatchOutcome outcome = batch({"results", good, "/dev/zero", fifo, empty, csv, good});
        QCOMPARE(outcome.exitCode, 1);
        QCOMPARE(outcome.lines.size(), 5);
        QVERIFY(outcome.lines[4].startsWith(good + ",2,"));
        // The four rejections appear in argument order; the device and the FIFO are refused as
        // non-regular files, the empty file and the CSV for their content.
        QCOMPARE(outcome.error.trimmed().split(u'\n'),
                 QStringList({"/dev/zero: \"/dev/zero\" is not a regular file",
                              fifo + ": \"" + fifo + "\" is not a regular file",
                              empty + ": \"" + empty + "\" is empty: not a zone data file",
                              csv + ": \"" + csv +
                                  "\" is not a zone data file (it does not start with [Zone "
                                  "Constants])"}));
    }

    // A result without a real value is stored as 0 but written as an empty field.
    void resultWithoutRealValueIsAnEmptyField()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("negative.zmd"));
        writeWorkedWith(file, "MeasuredAZNP = 45.000", "MeasuredAZNP = -20.000");

        const BatchOutcome outcome = batch({"results", file});
        QCOMPARE(outcome.exitCode, 0);
        const QStringList fields = outcome.lines[1].split(u',');
        // Every line keeps all 18 fields, empty ones included.
        QCOMPARE(fields.size(), 18);
        // From the 11th field on, only normal night use (5.3) and espb (0) have text; the other
        // derived fields are empty.
        QCOMPARE(fields.mid(10), (QStringList{"", "5.3", "", "", "0", "", "", ""}));
    }

    void jobsKeepTheOrderOfTheFiles()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QStringList arguments = {"results"};
        // Twelve copies of the same file, with a missing file slipped in after the sixth.
        for (int i = 0; i < 12; ++i) {
            const QString copy = dir.filePath(QStringLiteral("zone%1.zmd").arg(i));
            QVERIFY(QFile::copy(fixture("worked.zmd"), copy));
            arguments << copy;
            if (i == 5)
                arguments << dir.filePath("absent.zmd");
        }
        // The two runs also cover both option forms, "--jobs 1" as two arguments and "--jobs=4" as
        // one.
        const BatchOutcome serial = batch(QStringList(arguments) << "--jobs"
                                                                 << "1");
        const BatchOutcome parallel = batch(QStringList(arguments) << "--jobs=4");
        QCOMPARE(parallel.exitCode, 1);
        // The missing file adds no lines, so parallel output must equal serial output line for
        // line: 1 + 12 × 2 = 25.
        QCOMPARE(parallel.lines, serial.lines);
        QCOMPARE(parallel.lines.size(), 1 + 12 * 2);
        for (int i = 0; i < 12; ++i)
            QVERIFY(parallel.lines[1 + 2 * i].startsWith(
                dir.filePath(QStringLiteral("zone%1.zmd,1,").arg(i))));
    }

    // A large zone is read in parts at once; the records must still be numbered 1, 2, 3...
    // across the parts, with the lines of one thread.
    void largeZoneReadInParts()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath("large.zmd");
        // At about 11 MB, 20000 records split into two parts.
        const int records = 20000; // about 11 MB: two parts
        WriteGeneratedZone(file, records);
        const BatchOutcome serial = batch({"results", "--jobs", "1", file});
        const BatchOutcome parallel = batch({"results", "--jobs", "2", file});
        QCOMPARE(parallel.exitCode, 0);
        QCOMPARE(parallel.lines.size(), 1 + records);
        // Checks the first record, the pair on each side of the middle (10000 and 10001) and the
        // last; each reference starts with NF-.
        for (const int record : {1, records / 2, records / 2 + 1, records})
            QVERIFY(
                parallel.lines[record].startsWith(file + QStringLiteral(",%1,NF-").arg(record)));
        QVERIFY(parallel.lines == serial.lines);
    }

    void sensitivityOnFixedRanges()
    {
        const BatchOutcome outcome = batch({"sensitivity", fixture("worked.zmd"), "--ranges",
                                            fixture("fixed_ranges.csv"), "--seed", "3"});
        QCOMPARE(outcome.exitCode, 0);
        // 16 range lines, 9 summary lines and 100 histogram points.
        QCOMPARE(outcome.lines.size(), 16 + 9 + 100);
        QCOMPARE(outcome.lines[0], QStringLiteral("range,1,Mains Loss Coeff.,40,40,40"));
        QCOMPARE(outcome.lines[15], QStringLiteral("range,16,Metered Use,1.2,1.2,1.2"));
        // Every range has min = mode = max, so all 50000 trials give 12.4 and the spread is 0.0.
        QCOMPARE(outcome.lines.mid(16, 9),
                 (QStringList{"mean,12.4", "sd,0.0", "p10,12.4", "p50,12.4", "p90,12.4",
                              "p2.5,12.4", "p97.5,12.4", "valid,50000", "bin_range,25"}));
        const QStringList points = linesStartingWith(outcome.lines, "point,");
        QCOMPARE(points.size(), 100);
        for (int q = 1; q <= 100; ++q) {
            const QStringList fields = points[q - 1].split(u',');
            // Point q sits at 0.25 × q: q = 1 gives 0.25 and q = 100 gives 25, the bin_range.
            QCOMPARE(fields[1].toDouble(), 25.0 / 100 * q);
            // The second value is 100 up to q = 49 (12.25) and 0 from q = 50 (12.5), the two
            // points on either side of 12.4.
            QCOMPARE(fields[2], QString(q < 50 ? "100" : "0"));
        }
    }

    void sameSeedSameOutput()
    {
        const QStringList arguments = {"sensitivity", fixture("worked.zmd"), "--seed"};
        const BatchOutcome first = batch(QStringList(arguments) << "12345");
        const BatchOutcome second = batch(QStringList(arguments) << "12345");
        const BatchOutcome other = batch(QStringList(arguments) << "12346");
        QCOMPARE(first.exitCode, 0);
        // 125 = 16 ranges + 9 summary lines + 100 points, as in the fixed-range run.
        QCOMPARE(first.lines.size(), 125);
        QCOMPARE(second.lines, first.lines);
        QVERIFY(other.lines != first.lines);
    }

    void windowRangesForTheRecord()
    {
        const BatchOutcome outcome = batch({"sensitivity", fixture("worked.zmd"), "--seed", "1"});
        QCOMPARE(outcome.exitCode, 0);
        // Default ranges are 0.8, 1 and 1.2 times the record's value, e.g. mains loss 40 → 32.0
        // and 48.0, with each row written to its own number of decimals.
        const QStringList expected = {
            "range,1,Mains Loss Coeff.,32.0,40.0,48.0", "range,2,Conn. Loss Coeff.,2.4,3.0,3.6",
            "range,3,Prop. Loss Coeff.,0.8,1.0,1.2",    "range,4,Background PCF,1.2,1.5,1.8",
            "range,5,Burst PCF,0.40,0.50,0.60",         "range,6,Population,4800,6000,7200",
            "range,7,% Pop. Active,4.8,6.0,7.2",        "range,8,Unit Night Use,8.0,10.0,12.0",
            "range,9,Unit ESPB,1.28,1.60,1.92",         "range,10,AZNP,36.0,45.0,54.0",
            "range,11,Measured Min NF,24.0,30.0,36.0",  "range,12,Mains Length,16.00,20.00,24.00",
            "range,13,No. Connections,1200,1500,1800",  "range,14,No. Properties,1280,1600,1920",
            "range,15,Unmetered Use,0.40,0.50,0.60",    "range,16,Metered Use,0.96,1.20,1.44"};
        QCOMPARE(outcome.lines.mid(0, 16), expected);
        QVERIFY(outcome.lines[16].startsWith(QStringLiteral("mean,")));
        QVERIFY(outcome.lines[17].startsWith(QStringLiteral("sd,")));
        // The percentiles follow the standard deviation, then the 95 % limits; in increasing
        // order they lie around the mean.
        const QStringList keys = {"p10", "p50", "p90", "p2.5", "p97.5"};
        // Keying by value merges equal values, so a size of 5 also shows that the five percentiles
        // differ.
        std::map<double, QString> byValue;
        for (int i = 0; i < keys.size(); ++i) {
            const QStringList fields = outcome.lines[18 + i].split(u',');
            QCOMPARE(fields[0], keys[i]);
            const double value = fields[1].toDouble();
            QVERIFY2(value > 5 && value < 20, qPrintable(fields[1]));
            byValue[value] = fields[0];
        }
        QCOMPARE(byValue.size(), std::size_t(5));
        QStringList increasing;
        for (const auto& entry : byValue)
            increasing << entry.second;
        QCOMPARE(increasing, (QStringList{"p2.5", "p10", "p50", "p90", "p97.5"}));
        QCOMPARE(outcome.lines[23], QStringLiteral("valid,50000"));
        QCOMPARE(outcome.lines[24], QStringLiteral("bin_range,25"));
    }

    // The measured night flow moves the burst count most in the window's ranges; every input
    // has a line, the shares in decreasing order adding up to 100 %.
    void rankingOfTheInputs()
    {
        const BatchOutcome outcome =
            batch({"sensitivity", fixture("worked.zmd"), "--seed", "4", "--ranking"});
        QCOMPARE(outcome.exitCode, 0);
        // The header plus one line for each of the 16 inputs.
        QCOMPARE(outcome.lines.size(), 1 + 16);
        QCOMPARE(outcome.lines[0], QStringLiteral("input,share"));
        QVERIFY2(outcome.lines[1].startsWith("Measured Min NF,"), qPrintable(outcome.lines[1]));
        double total = 0;
        double previous = 100;
        QStringList inputs;
        for (const QString& line : outcome.lines.mid(1)) {
            const double share = line.section(u',', -1).toDouble();
            QVERIFY(share <= previous);
            // The text after the first point must be exactly one digit.
            QCOMPARE(line.section(u',', -1).section(u'.', 1).size(), 1); // one decimal
            previous = share;
            total += share;
            inputs << line.section(u',', 0, -2);
        }
        // Each of the 16 shares is rounded to one decimal, so the sum may drift from 100 by a
        // little.
        QVERIFY(std::fabs(total - 100) < 0.1 * 16);
        inputs.sort();
        QStringList labels;
        // Sorting both lists shows that every row label appears once and nothing else does.
        for (int row = 1; row <= 16; ++row)
            labels << SensitivityRowLabel(row);
        labels.sort();
        QCOMPARE(inputs, labels);
    }

    void noRankingWithoutSpread()
    {
        const BatchOutcome outcome = batch({"sensitivity", fixture("worked.zmd"), "--ranges",
                                            fixture("fixed_ranges.csv"), "--ranking"});
        QCOMPARE(outcome.exitCode, 0);
        // Fixed ranges leave no spread to rank: only the header, a message on standard error, and
        // still exit code 0.
        QCOMPARE(outcome.lines, QStringList{"input,share"});
        QVERIFY(outcome.error.contains("No ranking"));
    }

    void noValidTrial()
    {
        const BatchOutcome outcome =
            batch({"sensitivity", fixture("worked.zmd"), "--record", "2", "--seed", "1"});
        QCOMPARE(outcome.exitCode, 0);
        QCOMPARE(outcome.lines.size(), 18);
        // Record 2 has AZNP 0, so its window range is 0.8 × 0 = 0 at every point.
        QCOMPARE(outcome.lines[9], QStringLiteral("range,10,AZNP,0.0,0.0,0.0"));
        // With no valid trial, no mean, sd or percentile lines are written: 16 ranges + valid +
        // bin_range = 18 lines, and bin_range falls to 5.
        QCOMPARE(outcome.lines.mid(16), (QStringList{"valid,0", "bin_range,5"}));
    }

    void unreadableRange()
    {
        const BatchOutcome outcome = batch({"sensitivity", fixture("worked.zmd"), "--ranges",
                                            fixture("bad_ranges.csv"), "--seed", "1"});
        QCOMPARE(outcome.exitCode, 1);
        QVERIFY(outcome.lines.isEmpty());
        // The message names the file, the line, the row label and the column of the bad value.
        QCOMPARE(outcome.error, fixture("bad_ranges.csv") +
                                    ", line 4 (Background PCF, Max): 'abc' is not a valid "
                                    "floating point value\n");
    }

    // 1.2 times the unit ESPB does not fit in a double: the default range of its row cannot be
    // written, and the message says which constant is to blame.
    void defaultRangeThatOverflows()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("huge.zmd"));
        // 1.2 × 1.7e308 ≈ 2.04e308, which is above the largest double, about 1.8e308.
        writeWorkedWith(file, "UnitESPB = 1.600", "UnitESPB = 1.7e308");

        const BatchOutcome outcome = batch({"sensitivity", file, "--seed", "1"});
        QCOMPARE(outcome.exitCode, 1);
        QVERIFY(outcome.lines.isEmpty());
        QCOMPARE(outcome.error, file + ", record 1: The default range of Unit ESPB overflows: the "
                                       "zone constant UnitESPB (1.7e+308) is too large\n");
    }

    void recordBeyondTheFile()
    {
        // worked.zmd holds two records, so record 3 is beyond it; this is a file error (1), not a
        // usage error.
        const BatchOutcome outcome = batch({"sensitivity", fixture("worked.zmd"), "--record", "3"});
        QCOMPARE(outcome.exitCode, 1);
        QVERIFY(outcome.lines.isEmpty());
        QVERIFY(outcome.error.startsWith(fixture("worked.zmd") + ": "));
    }

    void usageErrors_data()
    {
        // Each row is rejected while the arguments are parsed, with exit code 2, so a.zmd and
        // b.zmd never have to exist.
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("unknown option") << QStringList{"results", "--fast", "a.zmd"};
        QTest::newRow("no command") << QStringList{};
        QTest::newRow("unknown command") << QStringList{"report", "a.zmd"};
        QTest::newRow("results without a file") << QStringList{"results", "--jobs", "2"};
        QTest::newRow("sensitivity without a file") << QStringList{"sensitivity", "--seed", "1"};
        QTest::newRow("two files for sensitivity") << QStringList{"sensitivity", "a.zmd", "b.zmd"};
        QTest::newRow("jobs not a number") << QStringList{"results", "--jobs", "many", "a.zmd"};
        QTest::newRow("record 0") << QStringList{"sensitivity", "a.zmd", "--record", "0"};
        QTest::newRow("negative seed") << QStringList{"sensitivity", "a.zmd", "--seed", "-1"};
        QTest::newRow("option of the other command")
            << QStringList{"results", "--seed", "1", "a.zmd"};
        QTest::newRow("missing option value") << QStringList{"sensitivity", "a.zmd", "--ranges"};
        QTest::newRow("ranking for results") << QStringList{"results", "--ranking", "a.zmd"};
    }
    void usageErrors()
    {
        QFETCH(QStringList, arguments);
        const BatchOutcome outcome = batch(arguments);
        QCOMPARE(outcome.exitCode, 2);
        QVERIFY(outcome.lines.isEmpty());
        QVERIFY(outcome.error.contains("Usage: korvane-batch results"));
    }

    void helpDescribesBothCommands()
    {
        // Help goes to standard output with exit code 0, unlike the usage text for errors, which
        // goes to standard error.
        const BatchOutcome outcome = batch({"--help"});
        QCOMPARE(outcome.exitCode, 0);
        const QString text = outcome.lines.join(u'\n');
        QVERIFY(text.contains("korvane-batch results [--jobs N] [--ndf HOURS] FILE.zmd..."));
        QVERIFY(text.contains(
            "korvane-batch sensitivity FILE.zmd [--record N] [--seed S] [--ranges RANGES.csv]"));
        QVERIFY(text.contains("sd,TEXT, p10,TEXT,"));
        QVERIFY(text.contains("p90,TEXT, p2.5,TEXT, p97.5,TEXT,"));
    }
};

const QString TestBatch::header =
    QStringLiteral("file,record,reference,date,aznp,measured_min_nf,mains_length,connections,"
                   "properties,population,background_losses,normal_night_use,expected_nf,"
                   "excess_nf,espb,ndf_b,ndf_x,daily_leakage_m3");

// Runs the tests without a GUI application object; the moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestBatch)
#include "tst_batch.moc"
