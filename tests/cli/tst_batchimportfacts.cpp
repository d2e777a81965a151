/*
 * Tests korvane-batch import as a separate run through RunBatch. Each test writes or creates a
 * zone file in a temporary folder, imports the wide.csv logger fixture with the fact options
 * (mains length, connections, properties, population) or with --replace, then checks the exit
 * code, standard error and output lines. It then reads the saved zone back with LoadZone or
 * LoadWorkbook. The fixture yields two nights, 1 and 2 March 2024, so the counts and dates below
 * rest on it.
 */
#include "model/uGlobals.h"
#include "tests/cli/batchprocess.h"
#include "workbook/uWorkbook.h"
#include "zonefile/uZoneFile.h"

#include <QTemporaryDir>
#include <QtTest>

// korvane-batch import: the zone's facts for the new records, and nights that replace what an
// earlier import brought.
class TestBatchImportFacts : public QObject
{
    Q_OBJECT

private:
    static QString loggerFixture(const QString& name)
    {
        // KORVANE_SOURCE_DIR is pasted in at compile time, so the fixture is found in the source
        // tree whatever the working directory of the test.
        return QStringLiteral(KORVANE_SOURCE_DIR "/tests/logger/fixtures/") + name;
    }

    static QStringList importArguments(const QString& zone)
    {
        // Two inlet columns, one outlet and a pressure column; every test imports the same two
        // nights with these choices.
        return {"import",     zone,       loggerFixture("wide.csv"),
                "--inlet",    "Inlet A",  "--inlet",
                "inlet b",    "--outlet", "Outlet C",
                "--pressure", "Pressure"};
    }

    // Defined below the class, because a static QString member needs a definition outside it.
    static const QString NoMainsLength;

    // A dated record as a hand or an earlier import left it.
    static std::unique_ptr<ZoneRec> record(const QString& reference, const QString& date,
                                           double mnf)
    {
        std::unique_ptr<ZoneRec> made = NewBlankRecord();
        made->NightFlowReference = reference;
        made->MeasureDate = date;
        made->MeasuredMinNF = mnf;
        // These facts stand for the zone's last record: factsOverTheZonesLastRecord expects mains
        // length 30 and 700 connections to be copied from here into the new records.
        made->AZNP = 50;
        made->MainsLength = 30;
        made->NumConnections = 700;
        // Gives the record a use-list entry, whose count the replace test checks after the record
        // is replaced.
        made->Metered.push_back();
        return made;
    }

private slots:
    void factsGoIntoEveryNewRecord()
    {
        QTemporaryDir dir;
        // The zone file does not exist yet, so the import creates it with only the two new
        // records.
        const QString zone = dir.filePath("north.zmd");
        const BatchOutcome outcome = RunBatch(importArguments(zone) << "--mains-length"
                                                                    << "42.5"
                                                                    << "--connections"
                                                                    << "3100"
                                                                    << "--properties"
                                                                    << "3400"
                                                                    << "--population"
                                                                    << "8200",
                                              "C");
        // Empty standard error also shows that no zero-mains-length warning came, since 42.5 was
        // given.
        QCOMPARE(outcome.error, QString());
        QCOMPARE(outcome.exitCode, 0);
        const Zone read = LoadZone(zone);
        QCOMPARE(read.RecordCount(), 2);
        for (const auto& added : read.Records) {
            QCOMPARE(added->MainsLength, 42.5);
            QCOMPARE(added->NumConnections, 3100);
            QCOMPARE(added->NumProperties, 3400);
            QCOMPARE(added->Population, 8200);
        }
    }

    // The options win over the zone's last record; what they leave is copied from it.
    void factsOverTheZonesLastRecord()
    {
        QTemporaryDir dir;
        const QString zone = dir.filePath("south.zmd");
        Zone written;
        // 15 February is none of the fixture's nights, so both nights are added: 1 + 2 = 3
        // records.
        written.Records.push_back(record("typed", "15/02/2024", 12));
        WriteZoneFile(written, zone);
        const BatchOutcome outcome = RunBatch(importArguments(zone) << "--population"
                                                                    << "1500",
                                              "C");
        QCOMPARE(outcome.error, QString());
        const Zone read = LoadZone(zone);
        QCOMPARE(read.RecordCount(), 3);
        const ZoneRec& added = *read.Records.back();
        // 30 and 700 come from record(), the zone's last record; only Population was given as an
        // option.
        QCOMPARE(added.MainsLength, 30.0);
        QCOMPARE(added.NumConnections, 700);
        QCOMPARE(added.Population, 1500);
    }

    void aMainsLengthOfZeroIsWarnedOf_data()
    {
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<bool>("warned");
        // A new zone with no --mains-length gets length 0 and warns, on a dry run too; an explicit
        // 0 warns; 3 does not.
        QTest::newRow("a new zone") << QStringList() << true;
        QTest::newRow("a dry run") << QStringList{"--dry-run"} << true;
        QTest::newRow("--mains-length 0") << QStringList{"--mains-length", "0"} << true;
        QTest::newRow("--mains-length 3") << QStringList{"--mains-length", "3"} << false;
    }
    void aMainsLengthOfZeroIsWarnedOf()
    {
        QFETCH(QStringList, extra);
        QFETCH(bool, warned);
        QTemporaryDir dir;
        const BatchOutcome outcome = RunBatch(importArguments(dir.filePath("z.zmd")) + extra, "C");
        QCOMPARE(outcome.exitCode, 0);
        // Trimmed so that whitespace around the warning, such as its closing newline, does not
        // count.
        QCOMPARE(outcome.error.trimmed(), warned ? NoMainsLength : QString());
    }

    void factUsageErrors_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("a negative length") << QStringList{"--mains-length", "-1"}
                                           << "--mains-length needs a length in km, 0 or more.";
        QTest::newRow("a length that is no number")
            << QStringList{"--mains-length", "long"}
            << "--mains-length needs a length in km, 0 or more.";
        QTest::newRow("part of a connection") << QStringList{"--connections", "2.5"}
                                              << "--connections needs a whole number, 0 or more.";
        QTest::newRow("a negative population")
            << QStringList{"--population", "-3"} << "--population needs a whole number, 0 or more.";
    }
    void factUsageErrors()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        // The zone path is never created, and each row is expected to end with exit code 2; only
        // the first line of standard error is compared.
        const BatchOutcome outcome = RunBatch(importArguments("z.zmd") + arguments, "C");
        QCOMPARE(outcome.exitCode, 2);
        QCOMPARE(outcome.error.section(u'\n', 0, 0), "korvane-batch: " + message);
        // --replace given to another command is refused as well, checked in every row.
        const BatchOutcome elsewhere = RunBatch({"results", "z.zmd", "--replace"}, "C");
        QCOMPARE(elsewhere.error.section(u'\n', 0, 0),
                 QStringLiteral("korvane-batch: --replace applies to import only."));
    }

    // An imported record of a night's date is replaced in its place, keeping its use lists; a
    // typed one never is. Without --replace both stay.
    void replaceTakesTheImportedRecordsOnly()
    {
        QTemporaryDir dir;
        const QString zone = dir.filePath("east.zmd");
        Zone written;
        written.Records.push_back(record("typed before", "15/02/2024", 12));
        // Dated on the fixture's first night, with a logger-style reference, so it counts as an
        // earlier import's record; the 2 March record below has a typed reference.
        written.Records.push_back(record("logger 01:00-02:00", "01/03/2024", 99));
        written.Records.push_back(record("typed", "02/03/2024", 77));
        WriteZoneFile(written, zone);

        const BatchOutcome kept = RunBatch(importArguments(zone), "C");
        QCOMPARE(kept.exitCode, 0);
        // lines[1] is the 1 March night: without --replace it is reported as existing, and the
        // record keeps 99.
        QVERIFY(kept.lines[1].startsWith("2024-03-01,exists,"));
        QCOMPARE(LoadZone(zone).Records[1]->MeasuredMinNF, 99.0);

        const BatchOutcome replaced = RunBatch(importArguments(zone) << "--replace"
                                                                     << "--population"
                                                                     << "640",
                                               "C");
        QCOMPARE(replaced.error, QString());
        QCOMPARE(replaced.exitCode, 0);
        QCOMPARE(replaced.lines.size(), 4);
        // The line carries the night's new values and the reason; the old record held 99 and AZNP
        // 50.
        QCOMPARE(replaced.lines[1], "2024-03-01,replaced,18.6192,40.150000000000006,01:45,02:30,1,"
                                    "replaces the imported record of this date");
        QVERIFY2(replaced.lines[2].startsWith("2024-03-02,exists,"), qPrintable(replaced.lines[2]));
        QVERIFY(replaced.lines[2].endsWith(
            "a typed record of this date is in the zone: it is never replaced"));

        const Zone read = LoadZone(zone);
        QCOMPARE(read.RecordCount(), 3);
        // Still at index 1: the replaced record keeps its place among the others.
        const ZoneRec& first = *read.Records[1];
        QCOMPARE(first.NightFlowReference, QStringLiteral("logger 01:45-02:30"));
        QCOMPARE(first.MeasuredMinNF, 18.619);
        // QCOMPARE on doubles is fuzzy, so 40.15 matches the 40.150000000000006 printed on the
        // line.
        QCOMPARE(first.AZNP, 40.15);
        QCOMPARE(first.MainsLength, 30.0);
        // 640 comes from --population; the mains length of 30 is what the zone's records already
        // held.
        QCOMPARE(first.Population, 640);
        QCOMPARE(first.Metered.size(), std::size_t(2));
        // The typed 2 March record is left as it was, value and reference.
        QCOMPARE(read.Records[2]->MeasuredMinNF, 77.0);
        QCOMPARE(read.Records[2]->NightFlowReference, QStringLiteral("typed"));
    }

    // A Korvane zone keeps which import made each record: that decides, not the reference.
    void replaceInAKorvaneZoneAsksWhichImportMadeTheRecord()
    {
        QTemporaryDir dir;
        const QString zone = dir.filePath("east.kvz");
        // A .kvz zone created by the import; the mains length is given so no warning appears.
        QCOMPARE(RunBatch(importArguments(zone) << "--mains-length"
                                                << "30",
                          "C")
                     .exitCode,
                 0);
        {
            // The first night's reference rewritten by hand, still the import's record; the
            // second record no import's (as one typed "logger ..." would be).
            LoadedWorkbook loaded = LoadWorkbook(zone);
            QCOMPARE(loaded.zone.RecordCount(), 2);
            QCOMPARE(loaded.data.imports.size(), std::size_t(1));
            // Only the reference text changes; the record stays the import's own.
            loaded.zone.Records[0]->NightFlowReference = QStringLiteral("checked on site");
            // Record 0 alone belongs to the import, so record 1 keeps its "logger" reference but
            // is no import's.
            loaded.data.imports[0].records = {0};
            SaveWorkbook(loaded.zone, loaded.data, zone);
        }

        // Record 0 is replaced although its reference no longer looks like a logger's; record 1 is
        // reported as typed.
        const BatchOutcome replaced = RunBatch(importArguments(zone) << "--replace", "C");
        QCOMPARE(replaced.error, QString());
        QCOMPARE(replaced.exitCode, 0);
        QCOMPARE(replaced.lines.size(), 4);
        QVERIFY2(replaced.lines[1].startsWith("2024-03-01,replaced,"),
                 qPrintable(replaced.lines[1]));
        QVERIFY2(replaced.lines[2].startsWith("2024-03-02,exists,"), qPrintable(replaced.lines[2]));
        QVERIFY(replaced.lines[2].endsWith(
            "a typed record of this date is in the zone: it is never replaced"));

        const LoadedWorkbook read = LoadWorkbook(zone);
        QCOMPARE(read.zone.RecordCount(), 2);
        QCOMPARE(read.zone.Records[0]->NightFlowReference, QStringLiteral("logger 01:45-02:30"));
        // Record 1 kept its logger reference, showing it was skipped, not rewritten.
        QVERIFY(read.zone.Records[1]->NightFlowReference.startsWith("logger"));
        QCOMPARE(read.data.imports.size(), std::size_t(2));
        // The new import's entry lists record 0, the record it replaced.
        QCOMPARE(read.data.imports[1].records, std::vector<int>{0});
    }
};

const QString TestBatchImportFacts::NoMainsLength = QStringLiteral(
    "warning: the new records have a mains length of 0: their background losses are 0 and their "
    "burst counts too high (give --mains-length KM)");

// Runs the tests with a QCoreApplication; the .moc include is needed because the Q_OBJECT class is
// declared in this .cpp file.
QTEST_GUILESS_MAIN(TestBatchImportFacts)
#include "tst_batchimportfacts.moc"
