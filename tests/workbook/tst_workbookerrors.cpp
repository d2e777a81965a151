/*
 * Damages copies of one good workbook in many ways and expects both LoadWorkbook and CheckWorkbook
 * to report a message that names the file. initTestCase saves the good workbook once and keeps its
 * size. Each row then gets a fresh writable copy and its Damage function, and its expected message
 * has the file's path put in. Damage to a chunk of readings stays hidden until those readings are
 * read, so the zone still loads and reading it fails. Readings are also refused once another load
 * has saved over the file.
 */
#include "tests/workbook/workbooktest.h"

#include <QTemporaryDir>
#include <QtTest>

#include <functional>

using namespace workbooktest;

using Damage = std::function<void(const QString& fileName)>;
// Registering Damage as a metatype lets a std::function be a column of test data, through
// QTest::addColumn and QFETCH.
Q_DECLARE_METATYPE(Damage)

namespace {

// Opening with ReadWrite does not truncate, so only the bytes from `at` on are replaced and the
// file keeps its length.
void overwrite(const QString& fileName, qint64 at, const QByteArray& bytes)
{
    QFile file(fileName);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.seek(at));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

// A file that is not a whole workbook of this Korvane is refused with a message that names it
// and says why; the reader never crashes on it. Readings are checked when they are read.
class TestWorkbookErrors : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // The path of the undamaged workbook, which every row copies before damaging.
    QString m_good;
    // The size of the good workbook in bytes, used to cut a copy in half and to fill in the
    // expected "cut short" message.
    qint64 m_size = 0;

private slots:
    void initTestCase()
    {
        m_good = m_dir.filePath(QStringLiteral("good.kvz"));
        RichZone rich = richZone();
        SaveWorkbook(rich.zone, rich.data, m_good);
        m_size = QFileInfo(m_good).size();
    }

    void refusedFiles_data()
    {
        QTest::addColumn<Damage>("damage");
        QTest::addColumn<QString>("message"); // %1 is the file's name
        // Both helpers capture their argument by value, so each row's Damage keeps its own
        // statements or bytes after the data function returns.
        const auto sql = [](QStringList statements) {
            return Damage([statements](const QString& file) { runSql(file, statements); });
        };
        const auto bytes = [](QByteArray content) {
            return Damage([content](const QString& file) { writeBytes(file, content); });
        };
        QTest::newRow("missing") << Damage([](const QString& file) { QFile::remove(file); })
                                 << "Cannot read \"%1\": File not found";
        QTest::newRow("empty") << bytes(QByteArray()) << "\"%1\" is empty: not a Korvane zone";
        QTest::newRow("text") << bytes("[Zone Constants]\r\nZone Name = x\r\n")
                              << "\"%1\" is not a Korvane zone: it is not an SQLite database";
        // 16 bytes are the fifteen letters of the SQLite header string and its terminating NUL,
        // with nothing after them, so the magic matches and the rest of the file is absent.
        QTest::newRow("only the SQLite magic")
            << bytes(QByteArray("SQLite format 3", 16)) << "\"%1\" is damaged";
        // The file stays a valid SQLite database, but its application id becomes 0.
        QTest::newRow("another program's database")
            << sql({QStringLiteral("PRAGMA application_id = 0")})
            << "\"%1\" is not a Korvane zone: it is an SQLite database of another program";
        // user_version carries the schema number. 7 is read as newer than this reader, and 0 as no
        // version at all.
        QTest::newRow("a newer schema") << sql({QStringLiteral("PRAGMA user_version = 7")})
                                        << "\"%1\" was made by a newer Korvane (schema 7)";
        QTest::newRow("no schema version") << sql({QStringLiteral("PRAGMA user_version = 0")})
                                           << "\"%1\" is damaged: it has no schema version";
        QTest::newRow("a table missing") << sql({QStringLiteral("DROP TABLE day_pressures")})
                                         << "\"%1\" is damaged: the table day_pressures is missing";
        QTest::newRow("a table changed")
            << sql({QStringLiteral("ALTER TABLE records ADD COLUMN colour TEXT")})
            << "\"%1\" is damaged: the table records is not as Korvane made it";
        QTest::newRow("a trigger")
            << sql({QStringLiteral("CREATE TRIGGER t AFTER INSERT ON records BEGIN DELETE FROM "
                                   "records; END")})
            << "\"%1\" is damaged: it holds a trigger, t, which a workbook never has";
        // SQLite lets any column hold a value of any type, so the reader checks the type of each
        // value and names the column and table.
        QTest::newRow("text for a number")
            << sql({QStringLiteral("UPDATE records SET aznp = 'high' WHERE record_index = 2")})
            << "\"%1\" is damaged: aznp in the table records is not a number";
        QTest::newRow("bytes for a number")
            << sql({QStringLiteral("UPDATE zone SET burst_pcf = x'0102'")})
            << "\"%1\" is damaged: burst_pcf in the table zone is not a number";
        // 4294967296 is 2^32, one past the largest unsigned 32-bit value.
        QTest::newRow("a count beyond 32 bits")
            << sql({QStringLiteral("UPDATE records SET connections = 4294967296")})
            << "\"%1\" is damaged: connections in the table records is out of range (4294967296)";
        // With record 1 deleted, the next index read is 2, and that is the number reported.
        QTest::newRow("a record skipped")
            << sql({QStringLiteral("DELETE FROM records WHERE record_index = 1")})
            << "\"%1\" is damaged: record_index in the table records skips a record (2)";
        QTest::newRow("an item of no record")
            << sql({QStringLiteral("UPDATE metered_uses SET record_index = 9")})
            << "\"%1\" is damaged: record_index in the table metered_uses is out of range (9)";
        // Each metered_uses row is a run of repeated items, so a count of 0 is a run of nothing,
        // and huge counts summed over the rows give a list too long to build.
        QTest::newRow("a run of no items")
            << sql({QStringLiteral("UPDATE metered_uses SET repeat_count = 0")})
            << "\"%1\" is damaged: repeat_count in the table metered_uses is out of range (0)";
        QTest::newRow("runs too long for a list")
            << sql({QStringLiteral("UPDATE metered_uses SET repeat_count = 2000000000")})
            << "\"%1\" is damaged: repeat_count in the table metered_uses makes a list too long";
        // A record's ranges need a row for every variable. Deleting variable 16 of record 1 leaves
        // that record short.
        QTest::newRow("a range row missing")
            << sql({QStringLiteral("DELETE FROM record_ranges WHERE variable = 16 AND "
                                   "record_index = 1")})
            << "\"%1\" is damaged: variable in the table record_ranges misses rows of record 1";
        QTest::newRow("no zone row") << sql({QStringLiteral("DELETE FROM zone")})
                                     << "\"%1\" is damaged: the zone's constants are missing";
        QTest::newRow("no save counter") << sql({QStringLiteral("DELETE FROM workbook_file")})
                                         << "\"%1\" is damaged: its save counter is missing";
        QTest::newRow("a setting that is no number")
            << sql({QStringLiteral("UPDATE zone_settings SET value = 'many' WHERE name = "
                                   "'night_day_factor_hours'")})
            << "\"%1\" is damaged: the zone setting night_day_factor_hours is not a number";
        // Hour indices within a day must run without a gap. Index 25 would be a 26th hour, one
        // more than the 25 a day has when the clocks go back.
        QTest::newRow("an hour of no day")
            << sql({QStringLiteral("DELETE FROM day_pressures WHERE hour_index = 3")})
            << "\"%1\" is damaged: hour_index in the table day_pressures skips an hour";
        QTest::newRow("a day of 26 hours")
            << sql({QStringLiteral("INSERT INTO day_pressures VALUES (7, '2024-10-27', 25, 1)")})
            << "\"%1\" is damaged: hour_index in the table day_pressures gives a day of more than "
               "25 hours";
        // 30 February is not a valid date, so the day column fails to parse.
        QTest::newRow("a day that is no date")
            << sql({QStringLiteral("UPDATE day_pressures SET day = '2024-02-30' WHERE day = "
                                   "'2024-11-01'")})
            << "\"%1\" is damaged: day in the table day_pressures is not a date";
        QTest::newRow("an import's record of no record")
            << sql({QStringLiteral("INSERT INTO import_records VALUES (7, 4)")})
            << "\"%1\" is damaged: record_index in the table import_records is out of range (4)";
        // No import has id 8, so the channels point at nothing. File index 2 goes past the files
        // listed for import 7.
        QTest::newRow("a channel of no import")
            << sql({QStringLiteral("UPDATE import_channels SET import_id = 8")})
            << "\"%1\" is damaged: import_id in the table import_channels names no import (8)";
        QTest::newRow("a role unknown")
            << sql({QStringLiteral("UPDATE import_channels SET role = 'sideways'")})
            << "\"%1\" is damaged: role in the table import_channels is not a channel's role";
        QTest::newRow("a channel of no file")
            << sql({QStringLiteral("UPDATE import_channels SET file_index = 2")})
            << "\"%1\" is damaged: a channel of import 7 names no file";
        // Only this row's message has %2 and %3, filled in by refusedFiles with half the size and
        // the whole size.
        QTest::newRow("cut in half")
            << Damage([this](const QString& file) { QVERIFY(QFile::resize(file, m_size / 2)); })
            << "\"%1\" is damaged: it is cut short (%2 bytes of %3)";
        // The SQLite header keeps the page size at offset 16. Filling bytes 16 to 99 with 0xA5
        // gives a page size that is not a power of two.
        QTest::newRow("its header overwritten")
            << Damage([](const QString& file) { overwrite(file, 16, QByteArray(84, '\xA5')); })
            << "\"%1\" is damaged: its header gives no valid page size";
        // Overwriting from byte 100 spoils the rest of the first page, where SQLite keeps the
        // schema, so only the general "damaged" message is expected.
        QTest::newRow("its schema overwritten")
            << Damage([](const QString& file) { overwrite(file, 100, QByteArray(3900, 'x')); })
            << "\"%1\" is damaged";
    }
    void refusedFiles()
    {
        QFETCH(Damage, damage);
        QFETCH(QString, message);
        const QString file = m_dir.filePath(QStringLiteral("damaged.kvz"));
        // QFile::copy will not overwrite an existing file, so the copy left by the previous row is
        // removed first.
        QFile::remove(file);
        QVERIFY(QFile::copy(m_good, file));
        // The copy is given owner read and write, so the damage can write to it whatever
        // permissions it came with.
        QVERIFY(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        damage(file);
        const QString expected = message.contains(QStringLiteral("%2"))
                                     ? message.arg(file).arg(m_size / 2).arg(m_size)
                                     : message.arg(file);
        const QString loaded = failure([&] { LoadWorkbook(file); });
        // The load failure only has to start with the expected text, so it may carry more detail
        // after it.
        QVERIFY2(loaded.startsWith(expected), qPrintable(loaded));
        const QStringList checked = CheckWorkbook(file);
        // CheckWorkbook returns a list of problems. The expected text must appear somewhere in it,
        // not necessarily as the first line.
        QVERIFY2(!checked.isEmpty() && checked.join(u'\n').contains(expected),
                 qPrintable(checked.join(u'\n')));
    }

    // A file that is not a regular file is refused before SQLite sees it.
    void foldersAreRefused()
    {
        // A folder and a device file such as /dev/null are both turned away by a check on the
        // path, each with its own message.
        QCOMPARE(failure([&] { LoadWorkbook(m_dir.path()); }),
                 QStringLiteral("\"%1\" is a folder").arg(m_dir.path()));
        QCOMPARE(failure([&] { LoadWorkbook(QStringLiteral("/dev/null")); }),
                 QStringLiteral("\"/dev/null\" is not a regular file"));
    }

    // A chunk of readings is checked when it is read: the zone opens, its readings do not.
    void aDamagedChunkIsFoundWhenRead_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("message");
        // zeroblob keeps the chunk's length but clears its bytes, so only the checksum can tell.
        // Channel index 2 and sequence 1 are reported counting from 1, as channel 3, chunk 2.
        QTest::newRow("its data changed")
            << "UPDATE reading_chunks SET data = zeroblob(length(data)) WHERE sequence = 1 AND "
               "channel_index = 2"
            << "the logger readings of channel 3, chunk 2 do not match their checksum";
        QTest::newRow("one gone")
            << "DELETE FROM reading_chunks WHERE sequence = 1 AND channel_index = 0"
            << "a chunk of the logger readings of channel 1 is missing";
        // Removing a channel's last chunk leaves no gap in the sequence, so it is caught only as
        // the import's readings falling short.
        QTest::newRow("the last gone")
            << "DELETE FROM reading_chunks WHERE channel_index = 2 AND sequence = "
               "(SELECT max(sequence) FROM reading_chunks WHERE channel_index = 2)"
            << "the logger readings of import 7 are not all there";
        QTest::newRow("its count changed")
            << "UPDATE reading_chunks SET reading_count = 0 WHERE sequence = 0"
            << "reading_count in the table reading_chunks is out of range (0)";
    }
    void aDamagedChunkIsFoundWhenRead()
    {
        QFETCH(QString, sql);
        QFETCH(QString, message);
        const QString file = m_dir.filePath(QStringLiteral("chunk.kvz"));
        QFile::remove(file);
        QVERIFY(QFile::copy(m_good, file));
        QVERIFY(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        runSql(file, {sql});
        // Loading must succeed here. The damage shows only when the readings of the first import
        // are read.
        const LoadedWorkbook loaded = LoadWorkbook(file);
        const QString read = failure([&] { allReadings(loaded.data.imports.front()); });
        const QString expected = QStringLiteral("\"%1\" is damaged: %2").arg(file, message);
        QCOMPARE(read, expected);
        // CheckWorkbook reads every chunk, so it must find the same damage and give the same
        // message.
        QVERIFY2(CheckWorkbook(file).contains(expected),
                 qPrintable(CheckWorkbook(file).join(u'\n')));
    }

    // Readings of an import are read from the file only while it still holds them.
    void readingsOfAFileSavedSinceAreRefused()
    {
        const QString file = m_dir.filePath(QStringLiteral("since.kvz"));
        QFile::remove(file);
        QVERIFY(QFile::copy(m_good, file));
        QVERIFY(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        // Two loads of one file: the second saves it again with no imports, so the readings the
        // first load would read later are gone.
        const LoadedWorkbook mine = LoadWorkbook(file);
        LoadedWorkbook theirs = LoadWorkbook(file);
        theirs.data.imports.clear();
        SaveWorkbook(theirs.zone, theirs.data, file);
        QCOMPARE(failure([&] { allReadings(mine.data.imports.front()); }),
                 QStringLiteral("\"%1\" no longer holds the logger readings of import 7: another "
                                "program saved it since it was read")
                     .arg(file));
    }

    // The good workbook must pass CheckWorkbook with no problems, or the failures above would
    // prove nothing.
    void aWholeWorkbookPassesTheCheck() { QCOMPARE(CheckWorkbook(m_good), QStringList()); }
};

QTEST_GUILESS_MAIN(TestWorkbookErrors)
#include "tst_workbookerrors.moc"
