/*
 * Saves zones together with their workbook data into temporary files and loads them back, checking
 * that everything returns as it was. Most tests start from richZone, which holds imports with
 * readings still in memory, call SaveWorkbook, and then compare what LoadWorkbook returns or query
 * the database file directly through sqlValue. The cases cover round trips of odd doubles,
 * readings moving from memory into the file, reading part of a channel, in-place saves that leave
 * reading rows alone, the save counter, copying on save-as, removing imports, saving over files
 * that are not workbooks, refusing data that does not fit, and loading from several threads at
 * once.
 */
#include "tests/workbook/workbooktest.h"

#include "workbook/uZoneFiles.h"
#include "zonefile/uZoneFile.h"

#include <QTemporaryDir>
#include <QtTest>

#include <limits>
#include <thread>

using namespace workbooktest;

// A zone saved in a workbook reads back whole, readings and all; saves change the file in place
// and write only what changed.
class TestWorkbook : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // All test functions share one temporary folder, so each test uses a file name of its own.
    QString path(const QString& name) const { return m_dir.filePath(name); }

private slots:
    void everythingReadsBackExactly()
    {
        RichZone rich = richZone();
        const QString file = path(QStringLiteral("rich.kvz"));
        WorkbookData saved = rich.data;
        SaveWorkbook(rich.zone, saved, file);
        // The first save of the data sets saveCount to 1, and the file carries it, since the load
        // below reads back 1.
        QCOMPARE(saved.saveCount, 1);

        const LoadedWorkbook loaded = LoadWorkbook(file);
        QCOMPARE(digest(loaded.zone), digest(rich.zone));
        // Loading makes the first record current.
        QCOMPARE(loaded.zone.CurrentZone, loaded.zone.FirstZone());
        QVERIFY(SameWorkbookData(loaded.data, rich.data));
        QCOMPARE(loaded.data.saveCount, 1);
        // The list of a million blank items came back as one run.
        QCOMPARE(loaded.zone.Records[0]->Metered.runCount(), std::size_t(3));

        const WorkbookImport& import = loaded.data.imports.front();
        // After the load the import's readings are no longer pending and are read from the loaded
        // file; channel 1 has no readings, so its count is 0.
        QVERIFY(!import.readings.pending);
        QCOMPARE(import.readings.file, file);
        QVERIFY(sameReadings(allReadings(import), rich.readings));
        QCOMPARE(ChannelReadingCounts(import), (std::vector<std::int64_t>{3000, 0, 3000}));
        QVERIFY(CheckWorkbook(file).isEmpty());
    }

    // SQLite keeps a whole-number double as an integer, so -0 reads back as 0, just as a zone
    // data file writes it as 0.000.
    void oddNumbers()
    {
        Zone zone;
        zone.Records.push_back(NewBlankRecord());
        zone.Records[0]->AZNP = -0.0;
        WorkbookData data;
        const QString file = path(QStringLiteral("zero.kvz"));
        SaveWorkbook(zone, data, file);
        // bit_cast compares all 64 bits, so only +0 passes; a -0, whose sign bit is set, would
        // fail even though -0.0 == 0.0.
        QCOMPARE(std::bit_cast<quint64>(LoadWorkbook(file).zone.Records[0]->AZNP), quint64(0));

        // Infinities are kept; a NaN, which SQLite cannot keep, is refused before writing.
        zone.Records[0]->AZNP = -std::numeric_limits<double>::infinity();
        SaveWorkbook(zone, data, file);
        QCOMPARE(LoadWorkbook(file).zone.Records[0]->AZNP, zone.Records[0]->AZNP);
        // A NaN in a metered item's Use makes the save refuse, naming the record counted from 1,
        // and the file still reads back 0 for that Use afterwards.
        zone.Records[0]->Metered.edit(0).Use = std::nan("");
        QCOMPARE(failure([&] { SaveWorkbook(zone, data, file); }),
                 QStringLiteral("Cannot write \"%1\": record 1 has a value that is not a number")
                     .arg(file));
        QCOMPARE(LoadWorkbook(file).zone.Records[0]->Metered[0].Use, 0.0);
    }

    // The readings that were in memory are in the file after the save, and read from there.
    void savingMovesReadingsIntoTheFile()
    {
        RichZone rich = richZone();
        const QString file = path(QStringLiteral("moved.kvz"));
        // Before the save allReadings yields the readings from memory; after it, the same readings
        // come from the file the import now names.
        QVERIFY(sameReadings(allReadings(rich.data.imports.front()), rich.readings));
        SaveWorkbook(rich.zone, rich.data, file);
        const WorkbookImport& import = rich.data.imports.front();
        QVERIFY(!import.readings.pending);
        QCOMPARE(import.readings.file, file);
        QVERIFY(sameReadings(allReadings(import), rich.readings));
    }

    void aStretchOfAChannelReadsOnlyItsTimes()
    {
        RichZone rich = richZone();
        const QString file = path(QStringLiteral("stretch.kvz"));
        // The range is half open, from the clock of reading 1000 up to but not including that of
        // reading 1100.
        const std::int64_t from = rich.readings[2][1000].clock;
        const std::int64_t to = rich.readings[2][1100].clock;
        std::vector<StoredReading> expected;
        for (const StoredReading& reading : rich.readings[2]) {
            if (reading.clock >= from && reading.clock < to)
                expected.push_back(reading);
        }
        // The same stretch must come back before the save, from memory, and after it, from the
        // file; channel 1 has no readings, so reading all of it gives none.
        QVERIFY(sameReadings({ReadChannelReadings(rich.data.imports.front(), 2, from, to)},
                             {expected}));
        SaveWorkbook(rich.zone, rich.data, file);
        QVERIFY(sameReadings({ReadChannelReadings(rich.data.imports.front(), 2, from, to)},
                             {expected}));
        QVERIFY(ReadChannelReadings(rich.data.imports.front(), 1).empty());
    }

    // An ordinary save leaves the readings' rows as they are, and counts the save.
    void aSaveInPlaceWritesOnlyWhatChanged()
    {
        RichZone rich = richZone();
        const QString file = path(QStringLiteral("inplace.kvz"));
        SaveWorkbook(rich.zone, rich.data, file);
        // group_concat of the rowids records which rows exist; equal strings after a later save
        // mean that no chunk or day-pressure row was deleted and written again.
        const QString chunkRows = QStringLiteral("SELECT group_concat(rowid) FROM reading_chunks");
        const QString dayRows = QStringLiteral("SELECT group_concat(rowid) FROM day_pressures");
        const QVariant chunksBefore = sqlValue(file, chunkRows);
        const QVariant daysBefore = sqlValue(file, dayRows);

        // A changed record, an added record, cleared burst notes and another entry in the import's
        // records all change, while the readings do not.
        rich.zone.Records[1]->AZNP = 51.25;
        rich.zone.Records.push_back(NewBlankRecord());
        rich.data.burstNotes.clear();
        rich.data.imports.front().records.push_back(4);
        SaveWorkbook(rich.zone, rich.data, file);
        QCOMPARE(rich.data.saveCount, 2);
        QCOMPARE(sqlValue(file, chunkRows), chunksBefore);
        QCOMPARE(sqlValue(file, dayRows), daysBefore);

        const LoadedWorkbook loaded = LoadWorkbook(file);
        QCOMPARE(digest(loaded.zone), digest(rich.zone));
        QVERIFY(SameWorkbookData(loaded.data, rich.data));
        QCOMPARE(loaded.data.saveCount, 2);

        // An import's own rows are written again when they change; its readings still not.
        rich.data.imports.front().options.emplace_back(QStringLiteral("time zone"),
                                                       QStringLiteral("Europe/Paris"));
        SaveWorkbook(rich.zone, rich.data, file);
        QCOMPARE(sqlValue(file, chunkRows), chunksBefore);
        QVERIFY(SameWorkbookData(LoadWorkbook(file).data, rich.data));
    }

    void theSaveCounterTellsAnotherSave()
    {
        RichZone rich = richZone();
        const QString file = path(QStringLiteral("counter.kvz"));
        SaveWorkbook(rich.zone, rich.data, file);
        // WorkbookChangedSince compares the file's counter with the one a caller last saw, so
        // equal values mean no other save came in between.
        const std::int64_t mine = rich.data.saveCount;
        QVERIFY(!WorkbookChangedSince(file, mine));
        QCOMPARE(WorkbookSaveCount(file), mine);

        // A second copy loaded from the file and saved raises the counter past mine, and a missing
        // file always counts as changed.
        LoadedWorkbook other = LoadWorkbook(file);
        SaveWorkbook(other.zone, other.data, file);
        QVERIFY(WorkbookChangedSince(file, mine));
        QVERIFY(!WorkbookChangedSince(file, other.data.saveCount));
        QVERIFY(WorkbookChangedSince(path(QStringLiteral("gone.kvz")), mine));
    }

    // Saved as another workbook, the readings are copied from the first; the second then stands
    // on its own.
    void saveAsCopiesTheReadings()
    {
        RichZone rich = richZone();
        const QString first = path(QStringLiteral("first.kvz"));
        const QString second = path(QStringLiteral("second.kvz"));
        SaveWorkbook(rich.zone, rich.data, first);
        LoadedWorkbook loaded = LoadWorkbook(first);
        // After save-as the import names the second file; deleting the first proves that nothing
        // is still read from it.
        SaveWorkbook(loaded.zone, loaded.data, second);
        QCOMPARE(loaded.data.imports.front().readings.file, second);
        QVERIFY(QFile::remove(first));
        QVERIFY(
            sameReadings(allReadings(LoadWorkbook(second).data.imports.front()), rich.readings));
        QVERIFY(CheckWorkbook(second).isEmpty());
    }

    // An import taken out goes with all its rows, and the file gives the room back.
    void aRemovedImportLeavesNoTrace()
    {
        RichZone rich = richZone();
        const QString file = path(QStringLiteral("removed.kvz"));
        // Twenty copies with ids 100 to 119 fill the file with extra readings before they are
        // taken out again.
        for (int i = 0; i < 20; ++i) {
            WorkbookImport copy = rich.data.imports.front();
            copy.id = 100 + i;
            rich.data.imports.push_back(std::move(copy));
        }
        SaveWorkbook(rich.zone, rich.data, file);
        rich.data.imports.resize(1);
        const QString fresh = path(QStringLiteral("fresh.kvz"));
        WorkbookData freshData = rich.data;
        SaveWorkbook(rich.zone, freshData, fresh);
        SaveWorkbook(rich.zone, rich.data, file);
        // After the removal and another save, the file may be at most four 4096-byte pages larger
        // than a fresh save of the same data, and no table keeps rows for any import id but 7.
        QVERIFY2(QFileInfo(file).size() <= QFileInfo(fresh).size() + 4 * 4096,
                 qPrintable(QStringLiteral("%1 bytes, %2 fresh")
                                .arg(QFileInfo(file).size())
                                .arg(QFileInfo(fresh).size())));
        for (const QString& table :
             {QStringLiteral("reading_chunks"), QStringLiteral("day_pressures"),
              QStringLiteral("import_channels"), QStringLiteral("imports")})
            QCOMPARE(
                sqlValue(file,
                         QStringLiteral("SELECT count(*) FROM %1 WHERE import_id <> 7").arg(table))
                    .toInt(),
                0);
        QVERIFY(sameReadings(allReadings(LoadWorkbook(file).data.imports.front()), rich.readings));
        QVERIFY(CheckWorkbook(file).isEmpty());
    }

    // A file that is not a workbook is replaced whole; a workbook of a newer Korvane, or
    // another program's database that is in use, is left alone.
    void savingOverOtherFiles()
    {
        RichZone rich = richZone();
        const QString text = path(QStringLiteral("text.kvz"));
        // Plain text, and a database without workbook tables, are overwritten whole.
        writeBytes(text, "not a workbook\n");
        SaveWorkbook(rich.zone, rich.data, text);
        QCOMPARE(digest(LoadWorkbook(text).zone), digest(rich.zone));

        const QString foreign = path(QStringLiteral("foreign.kvz"));
        runSql(foreign, {QStringLiteral("CREATE TABLE t (x)")});
        SaveWorkbook(rich.zone, rich.data, foreign);
        QCOMPARE(digest(LoadWorkbook(foreign).zone), digest(rich.zone));

        // Another program in the middle of changing its database: the journal beside the
        // file is its own.
        const QString busy = path(QStringLiteral("busy.kvz"));
        runSql(busy, {QStringLiteral("CREATE TABLE t (x)")});
        const QByteArray before = fileBytes(busy);
        {
            // A second connection keeps a write transaction open, so a -journal file sits beside
            // the database; the save must refuse it and leave the file's bytes unchanged.
            QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"),
                                                           QStringLiteral("other program"));
            other.setDatabaseName(busy);
            QVERIFY(other.open());
            QSqlQuery change(other);
            QVERIFY(change.exec(QStringLiteral("BEGIN IMMEDIATE")));
            QVERIFY(change.exec(QStringLiteral("INSERT INTO t VALUES (1)")));
            QVERIFY(QFileInfo::exists(busy + QStringLiteral("-journal")));
            const QString refused = failure([&] { SaveWorkbook(rich.zone, rich.data, busy); });
            QVERIFY2(refused.contains(QStringLiteral("is a database of another program")),
                     qPrintable(refused));
            // Rolling back, finishing the query and closing inside the block lets removeDatabase
            // run after the QSqlDatabase object has gone out of scope, which Qt needs in order to
            // release the connection without a warning.
            QVERIFY(change.exec(QStringLiteral("ROLLBACK")));
            change.finish();
            other.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("other program"));
        QCOMPARE(fileBytes(busy), before);

        const QString newer = path(QStringLiteral("newer.kvz"));
        SaveWorkbook(rich.zone, rich.data, newer);
        // Raising user_version to 2 makes the file look like a later schema; the save refuses and
        // the bytes stay as they were.
        runSql(newer, {QStringLiteral("PRAGMA user_version = 2")});
        const QByteArray newerBytes = fileBytes(newer);
        QCOMPARE(failure([&] { SaveWorkbook(rich.zone, rich.data, newer); }),
                 QStringLiteral("\"%1\" was made by a newer Korvane (schema 2)").arg(newer));
        QCOMPARE(fileBytes(newer), newerBytes);

        // Both a folder and a path in a folder that does not exist fail.
        QVERIFY(failure([&] {
                    SaveWorkbook(rich.zone, rich.data, m_dir.path());
                }).contains(QStringLiteral("is a folder")));
        const QString nowhere = path(QStringLiteral("no/such/folder.kvz"));
        QVERIFY(failure([&] {
                    SaveWorkbook(rich.zone, rich.data, nowhere);
                }).startsWith(QStringLiteral("Cannot write \"%1\"").arg(nowhere)));
        // No hidden file matching .*kvz-new* is left behind by any of the failed saves above.
        QCOMPARE(
            QDir(m_dir.path())
                .entryList(QStringList(QStringLiteral(".*kvz-new*")), QDir::Hidden | QDir::Files),
            QStringList());
    }

    // Data that does not fit the zone is refused before the file is touched.
    void dataThatDoesNotFitTheZoneIsRefused()
    {
        RichZone rich = richZone();
        const QString file = path(QStringLiteral("unfit.kvz"));
        // Data for a fifth record that the zone lacks; the check runs before any file is created,
        // so the file does not exist afterwards.
        rich.data.ranges[4] = someRanges(0);
        QVERIFY(failure([&] {
                    SaveWorkbook(rich.zone, rich.data, file);
                }).contains(QStringLiteral("record 5, which the zone does not have")));
        QVERIFY(!QFileInfo::exists(file));
    }

    // Connections belong to their threads: workbooks read on several at once.
    void threadsReadAtOnce()
    {
        RichZone rich = richZone();
        const QString file = path(QStringLiteral("threads.kvz"));
        SaveWorkbook(rich.zone, rich.data, file);
        // Four threads each load the file five times; whole counts the loads whose readings all
        // came back, so it must reach 20, and being atomic it can be raised from every thread at
        // once.
        std::atomic<int> whole{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < 4; ++i) {
            threads.emplace_back([&] {
                for (int n = 0; n < 5; ++n) {
                    const LoadedWorkbook loaded = LoadWorkbook(file);
                    if (sameReadings(allReadings(loaded.data.imports.front()), rich.readings))
                        ++whole;
                }
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        QCOMPARE(whole.load(), 20);
    }
};

QTEST_GUILESS_MAIN(TestWorkbook)
#include "tst_workbook.moc"
