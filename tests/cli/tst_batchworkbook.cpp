/*
 * Checks that korvane-batch takes a Korvane zone (.kvz workbook) wherever it takes a zone data
 * file (.zmd), converts between the two kinds and checks either. initTestCase converts the worked
 * fixture into a .kvz in a temporary folder, and most slots then read that file, so the conversion
 * there must succeed first. Runs of results, steps and sensitivity on the two kinds are compared,
 * with the file column removed where it names the file. Other slots cover byte-exact round trips,
 * a lossy conversion's message, the check command on whole and damaged files, and imports into a
 * workbook, including repeats, --replace and dry runs.
 */
#include "tests/cli/batchprocess.h"
#include "tests/workbook/workbooktest.h"

#include "workbook/uZoneFiles.h"
#include "zonefile/uZoneFile.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace workbooktest;

// korvane-batch reads a Korvane zone (.kvz) wherever it reads a zone data file, converts
// between the two and checks either.
class TestBatchWorkbook : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_worked;
    QString m_kvz;

    // Every file these tests write goes inside the temporary folder.
    QString path(const QString& name) const { return m_dir.filePath(name); }

    // The lines of a command's output without the file column, which names another file.
    static QStringList withoutFile(const QStringList& lines)
    {
        // Drops everything up to the first comma, which is the file name; this holds only for
        // paths without a comma.
        QStringList rest;
        for (const QString& line : lines)
            rest << line.section(u',', 1);
        return rest;
    }

private slots:
    void initTestCase()
    {
        m_worked = QStringLiteral(KORVANE_FIXTURES "/worked.zmd");
        m_kvz = path(QStringLiteral("worked.kvz"));
        // A successful convert writes nothing to standard output or standard error.
        const BatchOutcome converted = RunBatch({"convert", m_worked, m_kvz});
        QCOMPARE(converted.exitCode, 0);
        QCOMPARE(converted.error, QString());
        QCOMPARE(converted.lines, QStringList());
    }

    void commandsGiveTheSameForBothKinds_data()
    {
        QTest::addColumn<QStringList>("arguments"); // FILE stands for the zone file
        QTest::addColumn<QString>("zmd");           // empty for the worked example
        QTest::newRow("results") << QStringList{"results", "FILE"} << QString();
        QTest::newRow("results on one core")
            << QStringList{"results", "--jobs", "1", "FILE"} << QString();
        QTest::newRow("steps") << QStringList{"steps", "FILE"}
                               << QStringLiteral(KORVANE_SOURCE_DIR
                                                 "/tests/analysis/fixtures/short-burst.zmd");
        QTest::newRow("sensitivity")
            << QStringList{"sensitivity", "FILE", "--record", "2", "--seed", "42"} << QString();
    }
    void commandsGiveTheSameForBothKinds()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, zmd);
        QString kvzFile = m_kvz;
        // An empty zmd column means the worked fixture and the .kvz from initTestCase; any other
        // zmd is converted into other.kvz first.
        if (zmd.isEmpty()) {
            zmd = m_worked;
        } else {
            kvzFile = path(QStringLiteral("other.kvz"));
            QCOMPARE(RunBatch({"convert", zmd, kvzFile}).exitCode, 0);
        }
        QStringList onZmd = arguments;
        // replaceInStrings substitutes the path for every "FILE" within each argument.
        onZmd.replaceInStrings(QStringLiteral("FILE"), zmd);
        QStringList onKvz = arguments;
        onKvz.replaceInStrings(QStringLiteral("FILE"), kvzFile);
        const BatchOutcome fromZmd = RunBatch(onZmd);
        const BatchOutcome fromKvz = RunBatch(onKvz);
        QCOMPARE(fromKvz.exitCode, 0);
        // What each kind's run says on standard error differs only in the file's name.
        QCOMPARE(QString(fromKvz.error).replace(kvzFile, zmd), fromZmd.error);
        QVERIFY(fromKvz.lines.size() > 1);
        // Sensitivity lines start with a line kind, not the file name, so they are compared whole.
        if (arguments.first() == QLatin1String("sensitivity"))
            QCOMPARE(fromKvz.lines, fromZmd.lines);
        else
            QCOMPARE(withoutFile(fromKvz.lines), withoutFile(fromZmd.lines));
    }

    // A Korvane zone keeps a record's sensitivity ranges, and the run takes them.
    void sensitivityTakesTheKeptRanges()
    {
        LoadedWorkbook loaded = LoadWorkbook(m_kvz);
        RecordRanges ranges;
        // Row r gets "r.5", "(r+1).75" and "r+3": row 0 gives 0.5, 1.75 and 3, and row 15 gives
        // 15.5, 16.75 and 18, as checked below.
        for (int row = 0; row < SensitivityRowCount; ++row)
            ranges[std::size_t(row)] = {QStringLiteral("%1.5").arg(row),
                                        QStringLiteral("%1.75").arg(row + 1),
                                        QStringLiteral("%1").arg(row + 3)};
        // Key 1 holds the ranges of the record that --record 2 selects.
        loaded.data.ranges[1] = ranges;
        const QString file = path(QStringLiteral("ranges.kvz"));
        SaveWorkbook(loaded.zone, loaded.data, file);
        const BatchOutcome kept = RunBatch({"sensitivity", file, "--record", "2", "--seed", "1"});
        QCOMPARE(kept.exitCode, 0);
        // The kept ranges are written in the order of their fields.
        QCOMPARE(kept.lines.value(0), QStringLiteral("range,1,Mains Loss Coeff.,0.5,1.75,3"));
        QCOMPARE(kept.lines.value(15), QStringLiteral("range,16,Metered Use,15.5,16.75,18"));
        // Record 1 keeps none: the window's ranges.
        const BatchOutcome first = RunBatch({"sensitivity", file, "--seed", "1"});
        QCOMPARE(first.lines.value(0), QStringLiteral("range,1,Mains Loss Coeff.,32.0,40.0,48.0"));
    }

    void convertingThereAndBackGivesTheSameBytes()
    {
        const QString back = path(QStringLiteral("back.zmd"));
        const BatchOutcome outcome = RunBatch({"convert", m_kvz, back});
        QCOMPARE(outcome.exitCode, 0);
        QCOMPARE(outcome.error, QString());
        // A .zmd converted to .kvz and back must be byte-identical to the original.
        QCOMPARE(fileBytes(back), fileBytes(m_worked));
    }

    // Converted to a zone data file, a workbook loses what the file cannot keep, and says so;
    // converted to another workbook, it keeps its readings.
    void convertingAWorkbook()
    {
        RichZone rich = richZone();
        const QString rich1 = path(QStringLiteral("rich.kvz"));
        SaveWorkbook(rich.zone, rich.data, rich1);
        const QString zmd = path(QStringLiteral("rich.zmd"));
        const BatchOutcome lossy = RunBatch({"convert", rich1, zmd});
        QCOMPARE(lossy.exitCode, 0);
        // The message starts with the output file's name and lists each thing dropped, with counts
        // taken from richZone's contents.
        QCOMPARE(lossy.error,
                 zmd +
                     QStringLiteral(": a zone data file keeps the zone only; left out: the logger "
                                    "readings and settings of 1 import, the pressure profiles of "
                                    "3 days, the sensitivity ranges of 2 records, notes on 2 "
                                    "bursts, the night-day factor, the unit cost of water, the "
                                    "length of private service pipe, 1 setting of a later "
                                    "Korvane\n"));
        // The .zmd written holds exactly what ZoneFileContent gives for the zone alone.
        QCOMPARE(fileBytes(zmd), ZoneFileContent(rich.zone));

        const QString copy = path(QStringLiteral("copy.kvz"));
        QCOMPARE(RunBatch({"convert", rich1, copy}).exitCode, 0);
        // With the source removed, the copy's data and readings can come only from the copy file
        // itself.
        QVERIFY(QFile::remove(rich1));
        const LoadedWorkbook copied = LoadWorkbook(copy);
        QVERIFY(SameWorkbookData(copied.data, rich.data));
        QVERIFY(sameReadings(allReadings(copied.data.imports.front()), rich.readings));
    }

    void convertFailures_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("error"); // the start of standard error
        QTest::newRow("OUT of another kind")
            << QStringList{"convert", "IN", "out.txt"} << 2
            << "korvane-batch: convert needs OUT ending in .kvz or .zmd.";
        QTest::newRow("one file") << QStringList{"convert", "IN"} << 2
                                  << "korvane-batch: convert needs IN and OUT.";
        QTest::newRow("an option") << QStringList{"convert", "--jobs", "2", "IN", "o.kvz"} << 2
                                   << "korvane-batch: --jobs does not apply to convert.";
        QTest::newRow("IN missing") << QStringList{"convert", "missing.zmd", "o.kvz"} << 1
                                    << "missing.zmd: Cannot read \"missing.zmd\"";
        QTest::newRow("OUT in no folder") << QStringList{"convert", "IN", "no/such/o.kvz"} << 1
                                          << "no/such/o.kvz: Cannot write \"no/such/o.kvz\"";
    }
    void convertFailures()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, error);
        // "IN" is replaced by the worked fixture's path before the run.
        arguments.replaceInStrings(QStringLiteral("IN"), m_worked);
        // The tool runs in the temporary folder, so relative paths such as out.txt and missing.zmd
        // resolve there.
        const BatchOutcome outcome = RunBatch(arguments, QString(), m_dir.path());
        QCOMPARE(outcome.exitCode, exitCode);
        QVERIFY2(outcome.error.startsWith(error), qPrintable(outcome.error));
    }

    void checkTellsWholeFilesFromDamagedOnes()
    {
        const QString damaged = path(QStringLiteral("damaged.kvz"));
        RichZone rich = richZone();
        SaveWorkbook(rich.zone, rich.data, damaged);
        // Raising the checksum of each chunk with sequence 0 damages the file; the tool reports
        // that chunk as "chunk 1".
        runSql(damaged, {QStringLiteral("UPDATE reading_chunks SET crc32 = crc32 + 1 WHERE "
                                        "sequence = 0")});
        const QString text = path(QStringLiteral("text.kvz"));
        // A text file with a .kvz name, which is not an SQLite database.
        writeBytes(text, "hello\n");

        const BatchOutcome whole = RunBatch({"check", m_kvz, m_worked});
        QCOMPARE(whole.exitCode, 0);
        QCOMPARE(whole.lines,
                 QStringList({m_kvz + QStringLiteral(": ok"), m_worked + QStringLiteral(": ok")}));
        QCOMPARE(whole.error, QString());

        const BatchOutcome bad = RunBatch({"check", damaged, m_kvz, text});
        QCOMPARE(bad.exitCode, 1);
        // Exit code 1 if any file fails; a whole file still gets its "ok" line on standard output,
        // while damage goes to standard error.
        QCOMPARE(bad.lines, QStringList(m_kvz + QStringLiteral(": ok")));
        const QStringList errors = bad.error.split(u'\n', Qt::SkipEmptyParts);
        // Two errors for the damaged file (channels 1 and 3) and one for the text file.
        QCOMPARE(errors.size(), 3);
        QCOMPARE(errors[0], damaged + QStringLiteral(": \"") + damaged +
                                QStringLiteral("\" is damaged: the logger readings of channel 1, "
                                               "chunk 1 do not match their checksum"));
        QVERIFY2(errors[1].contains(QStringLiteral("channel 3, chunk 1")), qPrintable(errors[1]));
        QCOMPARE(errors[2], text + QStringLiteral(": \"") + text +
                                QStringLiteral("\" is not a Korvane zone: it is not an SQLite "
                                               "database"));
    }

    // An import into a workbook keeps the readings it read, the records it made and each
    // day's pressures; the nights and results are those of the same import into a zone data
    // file.
    void importIntoAWorkbookKeepsTheReadings()
    {
        const QString logger = QStringLiteral(KORVANE_SOURCE_DIR "/tests/logger/fixtures/wide.csv");
        const QStringList choices{"--inlet",        "Inlet A",  "--inlet",    "inlet b",
                                  "--outlet",       "Outlet C", "--pressure", "Pressure",
                                  "--mains-length", "12.5"};
        const QString zmd = path(QStringLiteral("import.zmd"));
        const QString kvz = path(QStringLiteral("import.kvz"));
        const BatchOutcome intoZmd = RunBatch(QStringList{"import", zmd, logger} + choices);
        const BatchOutcome intoKvz = RunBatch(QStringList{"import", kvz, logger} + choices);
        QCOMPARE(intoKvz.error, QString());
        QCOMPARE(intoKvz.exitCode, 0);
        // The import's output lines are the same whichever kind is written.
        QCOMPARE(intoKvz.lines, intoZmd.lines);
        QCOMPARE(ZoneFileKindOf(kvz), ZoneFileKind::Workbook);
        QCOMPARE(withoutFile(RunBatch({"results", kvz}).lines),
                 withoutFile(RunBatch({"results", zmd}).lines));

        LoadedWorkbook read = LoadWorkbook(kvz);
        QCOMPARE(read.data.imports.size(), std::size_t(1));
        const WorkbookImport& import = read.data.imports.front();
        // The single import made records 0 and 1.
        QCOMPARE(import.records, std::vector<int>({0, 1}));
        QCOMPARE(import.files.size(), std::size_t(1));
        QCOMPARE(import.files.front().name, logger);
        QCOMPARE(import.files.front().size, QFileInfo(logger).size());
        // Four channels: the two inlets, the outlet, and the pressure channel, which comes last.
        QCOMPARE(import.channels.size(), std::size_t(4));
        QCOMPARE(import.channels.back().role, ChannelRole::Pressure);
        QVERIFY(!import.pressureDays.empty());
        const auto readings = allReadings(import);
        QCOMPARE(readings.size(), std::size_t(4));
        // Rows are the logger file's newlines minus the header line, and each channel keeps one
        // reading per row.
        const qsizetype rows = QByteArray(contentOf(logger)).count('\n') - 1;
        for (const auto& channel : readings)
            QCOMPARE(qsizetype(channel.size()), rows);
        QVERIFY(CheckWorkbook(kvz).isEmpty());

        // Again: nothing new, nothing written.
        const std::int64_t saves = WorkbookSaveCount(kvz);
        QCOMPARE(RunBatch(QStringList{"import", kvz, logger} + choices).exitCode, 0);
        QCOMPARE(WorkbookSaveCount(kvz), saves);

        // --replace: the new import makes the records in place of the first one's, which keeps
        // its readings but names no record now; ranges of a replaced record go with it.
        read.data.ranges[1] = RecordRanges{};
        SaveWorkbook(read.zone, read.data, kvz);
        const BatchOutcome replaced =
            RunBatch(QStringList{"import", kvz, logger, "--replace"} + choices);
        QCOMPARE(replaced.exitCode, 0);
        QVERIFY(replaced.lines.value(1).contains(QStringLiteral(",replaced,")));
        read = LoadWorkbook(kvz);
        QCOMPARE(read.zone.RecordCount(), 2);
        QCOMPARE(read.data.imports.size(), std::size_t(2));
        // The first import is kept, with its readings, but names no record after the replace.
        QCOMPARE(read.data.imports[0].records, std::vector<int>());
        QCOMPARE(read.data.imports[1].records, std::vector<int>({0, 1}));
        QVERIFY(read.data.ranges.empty());
        QVERIFY(CheckWorkbook(kvz).isEmpty());
    }

    // A dry run reads a workbook and keeps nothing.
    void aDryRunIntoAWorkbookWritesNothing()
    {
        const QString kvz = path(QStringLiteral("dry.kvz"));
        // Works on a copy, so the shared m_kvz stays unchanged for other slots.
        QFile::copy(m_kvz, kvz);
        const std::int64_t saves = WorkbookSaveCount(kvz);
        const BatchOutcome outcome = RunBatch(
            {"import", kvz, QStringLiteral(KORVANE_SOURCE_DIR "/tests/logger/fixtures/wide.csv"),
             "--inlet", "Inlet A", "--dry-run"});
        QCOMPARE(outcome.exitCode, 0);
        QCOMPARE(WorkbookSaveCount(kvz), saves);
        QVERIFY(LoadWorkbook(kvz).data.imports.empty());
    }

    static QByteArray contentOf(const QString& file)
    {
        QFile f(file);
        // Gives an empty array when the file cannot be opened.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

QTEST_GUILESS_MAIN(TestBatchWorkbook)
#include "tst_batchworkbook.moc"
