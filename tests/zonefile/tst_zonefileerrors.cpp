/*
 * Tests that a failed read or write of a zone data file raises the expected error type and exact
 * message, and leaves both the zone in memory and the file on disk as they were. initTestCase
 * builds inputs that are not zone data files in a temporary folder: a CSV file, a megabyte of one
 * letter, a 2 GB sparse file, a FIFO, a symbolic link loop and a link to a fixture. Most tests
 * change the process zone with editProcessZone, take its digest, run the failing call, then
 * compare the digest again. The out-of-memory read runs in a forked child with a limited address
 * space, which reports back through a pipe. Write failures come from folders that take no new file
 * and from a file size limit.
 */
#include "model/uErrors.h"
#include "model/uGlobals.h"
#include "tests/zonefile/zonefixtures.h"
#include "zonefile/uZoneFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <new>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Files that cannot be read or written, and what is no zone data file: the zone in memory and
// the file on disk stay as they were.
class TestZoneFileErrors : public QObject
{
    Q_OBJECT

    // Files that are no zone data files, and links.
    QTemporaryDir m_files;

    // The folder lives as long as the test object, so the files made in initTestCase stay there
    // for every test function.
    QString special(const char* name) const { return m_files.filePath(QLatin1String(name)); }

private slots:
    void initTestCase()
    {
        writeBytes(special("two-lines.csv"), "file,record\nnorth.zmd,1\n");
        // 1 << 20 gives 1 048 576 bytes of 'x' with no line break and no header.
        writeBytes(special("xs.txt"), QByteArray(1 << 20, 'x'));
        QFile sparse(special("sparse.zmd"));
        // Resizing an empty file to 2 << 30 = 2 147 483 648 bytes fills it with zero bytes without
        // writing them.
        QVERIFY(sparse.open(QIODevice::WriteOnly) && sparse.resize(qint64(2) << 30));
        // Nothing ever opens this FIFO for writing, so the reader has to turn it away before
        // reading from it.
        QCOMPARE(mkfifo(QFile::encodeName(special("fifo.zmd")).constData(), 0600), 0);
        // loop-a points to loop-b and loop-b back to loop-a, so resolving either fails with ELOOP.
        // The first link dangles until the second is made.
        QVERIFY(QFile::link(special("loop-b.zmd"), special("loop-a.zmd")));
        QVERIFY(QFile::link(special("loop-a.zmd"), special("loop-b.zmd")));
        QVERIFY(QFile::link(fixture("two-records-lf.zmd"), special("link.zmd")));
    }

    // Runs before every test function and every data row, so each row starts from the same cleared
    // zone.
    void init() { ClearZone(TheZone()); }

    void failedReadKeepsTheZoneInMemory_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("message"); // %1 stands for the file name
        // True when a ConversionError is expected and false when a FileError is expected.
        QTest::addColumn<bool>("conversion");
        QTest::newRow("bad integer")
            << fixture("bad-integer.zmd")
            << "Cannot read \"%1\", line 17: ''12.5'' is not a valid integer value" << true;
        QTest::newRow("bad item count")
            << fixture("bad-integer-in-item.zmd")
            << "Cannot read \"%1\", line 22: ''four'' is not a valid integer value" << true;
        // When the file ends inside a record, the missing value reads as an empty string at the
        // line where the file stopped.
        QTest::newRow("ends inside a record")
            << fixture("ends-inside-record.zmd")
            << "Cannot read \"%1\": the file ends inside a record, at line 17: '''' is not a "
               "valid integer value"
            << true;
        QTest::newRow("ends inside an unmetered item")
            << fixture("ends-inside-unmetered-item.zmd")
            << "Cannot read \"%1\": the file ends inside a record, at line 22: '''' is not a "
               "valid integer value"
            << true;
        QTest::newRow("missing file")
            << fixture("no-such-file.zmd") << "Cannot read \"%1\": File not found" << false;
        QTest::newRow("a folder") << QStringLiteral(KORVANE_FIXTURES) << "\"%1\" is a folder"
                                  << false;
        QTest::newRow("a device") << "/dev/zero"
                                  << "\"%1\" is not a regular file" << false;
        QTest::newRow("a FIFO without a writer")
            << special("fifo.zmd") << "\"%1\" is not a regular file" << false;
        QTest::newRow("a link loop")
            << special("loop-a.zmd") << "Cannot read \"%1\": Too many levels of symbolic links"
            << false;
        const QString notZoneFile =
            "\"%1\" is not a zone data file (it does not start with [Zone Constants])";
        QTest::newRow("empty file")
            << fixture("empty.zmd") << "\"%1\" is empty: not a zone data file" << false;
        QTest::newRow("two lines of CSV") << special("two-lines.csv") << notZoneFile << false;
        QTest::newRow("a megabyte of x") << special("xs.txt") << notZoneFile << false;
        QTest::newRow("2 GB of zeros") << special("sparse.zmd") << notZoneFile << false;
    }

    // The digest and the three current pointers are all taken after editProcessZone, so a read
    // that replaced or reset any of them shows up in the comparisons below.
    void failedReadKeepsTheZoneInMemory()
    {
        QFETCH(QString, file);
        QFETCH(QString, message);
        QFETCH(bool, conversion);
        editProcessZone();
        const Zone& zone = TheZone();
        const QStringList before = digest(zone);
        const ZonePointer current = zone.CurrentZone;
        const UnMeteredPointer unmetered = zone.CurrentUnMetered;
        const MeteredPointer metered = zone.CurrentMetered;
        try {
            ReadZoneFile(TheZone(), file);
            QFAIL("the read did not fail");
        } catch (const KorvaneError& error) {
            // The expected text uses native separators, so it matches how the error names the file
            // on each platform.
            QCOMPARE(error.message(), message.arg(QDir::toNativeSeparators(file)));
            // Exactly one of the two types must match. An error of neither type, or of both, fails
            // one of these checks.
            QCOMPARE(dynamic_cast<const ConversionError*>(&error) != nullptr, conversion);
            QCOMPARE(dynamic_cast<const FileError*>(&error) != nullptr, !conversion);
        }
        QCOMPARE(digest(zone), before);
        QCOMPARE(zone.CurrentZone, current);
        QCOMPARE(zone.CurrentUnMetered, unmetered);
        QCOMPARE(zone.CurrentMetered, metered);
        // A failed read must not mark the edited zone as saved.
        QVERIFY(!zone.ZoneSaved);
    }

    void linkToAZoneFileReadsAsTheFile()
    {
        // Equal digests show that the link was followed to the fixture it points to.
        QCOMPARE(digest(LoadZone(special("link.zmd"))),
                 digest(LoadZone(fixture("two-records-lf.zmd"))));
    }

    // Reading a file into too little memory fails like any unreadable file, and keeps the zone.
    void runningOutOfMemoryKeepsTheZone()
    {
#ifdef __SANITIZE_ADDRESS__
        QSKIP("AddressSanitizer needs more address space than the limit here leaves");
#endif
        const QString fileName = special("large.zmd");
        QFile large(fileName);
        // Writes a valid header, then extends the file with zeros to 1 << 30 = 1 GiB.
        QVERIFY(large.open(QIODevice::WriteOnly) && large.write("[Zone Constants]\r\n") > 0 &&
                large.resize(qint64(1) << 30));
        large.close();
        editProcessZone();
        const QStringList before = digest(TheZone());
        // In a child process, whose address space can be limited to a little more than it uses.
        int channel[2];
        QCOMPARE(pipe(channel), 0);
        // Forking keeps the address space limit away from the test process itself.
        const pid_t child = fork();
        if (child == 0) {
            long pages = 0;
            std::FILE* statm = std::fopen("/proc/self/statm", "r");
            if (!statm || std::fscanf(statm, "%ld", &pages) != 1)
                _exit(2);
            // The limit is the current size plus 256 MiB. For example, 50 000 pages × 4096 bytes +
            // 268 435 456 gives 473 235 456 bytes, far below what a 1 GiB file would need in
            // memory.
            const rlimit limit{rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(256) << 20),
                               RLIM_INFINITY};
            setrlimit(RLIMIT_AS, &limit);
            QString outcome = QStringLiteral("(no failure)");
            try {
                ReadZoneFile(TheZone(), fileName);
            } catch (const KorvaneError& error) {
                outcome = error.message();
            }
            // Adding this note makes the parent's comparison fail if the failed read still changed
            // the zone.
            if (digest(TheZone()) != before)
                outcome += QStringLiteral(" (the zone changed)");
            const QByteArray bytes = outcome.toUtf8();
            // _exit skips the test framework's exit handlers in the child. The exit code is 0 only
            // if the whole message reached the pipe.
            _exit(write(channel[1], bytes.constData(), std::size_t(bytes.size())) == bytes.size()
                      ? 0
                      : 3);
        }
        // Closing the parent's copy of the write end lets readAll see end of file once the child
        // has exited.
        close(channel[1]);
        QFile answer;
        QVERIFY(answer.open(channel[0], QIODevice::ReadOnly, QFileDevice::AutoCloseHandle));
        const QString outcome = QString::fromUtf8(answer.readAll());
        int status = -1;
        QCOMPARE(waitpid(child, &status, 0), child);
        // A status of 0 means the child exited normally with code 0.
        QCOMPARE(status, 0);
        QCOMPARE(outcome, QStringLiteral("Not enough memory to read \"%1\"")
                              .arg(QDir::toNativeSeparators(fileName)));
    }

    void runningOutOfMemoryWhileScanningIsReported()
    {
        // Every record handed to this sink throws bad_alloc. The scan has to turn that into a
        // FileError with the memory message.
        struct Greedy : ZoneRecordSink
        {
            void take(ZoneRec&) override { throw std::bad_alloc(); }
        };
        const QString fileName = fixture(QStringLiteral("two-records-lf.zmd"));
        try {
            ScanZoneFile(fileName, 1,
                         [](const ZoneConstants&) { return std::make_unique<Greedy>(); });
            QFAIL("the read did not fail");
        } catch (const FileError& error) {
            QCOMPARE(error.message(), QStringLiteral("Not enough memory to read \"%1\"")
                                          .arg(QDir::toNativeSeparators(fileName)));
        }
    }

    void failedWriteKeepsTheOldFile_data()
    {
        QTest::addColumn<QString>("target");  // below the test's own folder
        QTest::addColumn<QString>("message"); // %1: the target, %2: its folder
        QTest::newRow("a folder in the way") << "folder"
                                             << "\"%1\" is a folder";
        QTest::newRow("missing folder") << "missing/z.zmd"
                                        << "Cannot write \"%1\": Path not found";
        QTest::newRow("a file as folder") << "old.zmd/z.zmd"
                                          << "Cannot write \"%1\": Path not found";
        // Needs lockFolder to work. Where it cannot, the test is skipped before any write.
        QTest::newRow("folder that takes no new file")
            << "locked/z.zmd"
            << "Cannot write \"%1\": a temporary file cannot be created in the folder \"%2\" "
               "(File access denied)";
    }

    void failedWriteKeepsTheOldFile()
    {
        QFETCH(QString, target);
        QFETCH(QString, message);
        QTemporaryDir folder;
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("folder")));
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("locked")));
        const QString locked = folder.filePath(QStringLiteral("locked"));
        const QString lockedOld = folder.filePath(QStringLiteral("locked/z.zmd"));
        const QByteArray old = fileBytes(fixture("two-records-lf.zmd"));
        writeBytes(folder.filePath(QStringLiteral("old.zmd")), old);
        writeBytes(lockedOld, old);
        // The file stays writable, its folder takes no new file.
        if (!lockFolder(locked, true))
            QSKIP("no way to keep root from creating files in a folder here");
        // The guard restores the folder even when a check fails and returns early, so
        // QTemporaryDir can still remove it.
        const auto unlock = qScopeGuard([&] { lockFolder(locked, false); });

        editProcessZone();
        const QString fileName = folder.filePath(target);
        try {
            WriteZoneFile(TheZone(), fileName);
            QFAIL("the write did not fail");
        } catch (const FileError& error) {
            // %2 is the absolute path of the folder that holds the target, so the message names
            // where the temporary file was tried.
            QCOMPARE(error.message(),
                     message.arg(QDir::toNativeSeparators(fileName),
                                 QDir::toNativeSeparators(QFileInfo(fileName).absolutePath())));
        }
        QVERIFY(!TheZone().ZoneSaved);
        QCOMPARE(fileBytes(folder.filePath(QStringLiteral("old.zmd"))), old);
        QCOMPARE(fileBytes(lockedOld), old);
        // Only the old file remains, so no temporary file was left behind in the locked folder.
        QCOMPARE(QDir(locked).entryList(QDir::Files), QStringList{"z.zmd"});
    }

    // The disk fills up while the lines are written: the old file must stay whole.
    void writeThatFailsHalfwayKeepsTheOldFile()
    {
        QTemporaryDir folder;
        const QString fileName = folder.filePath(QStringLiteral("z.zmd"));
        const QByteArray old = fileBytes(fixture("two-records-lf.zmd"));
        writeBytes(fileName, old);
        // About 500 kB: one chunk for the writer, so the file sees a single short write.
        editProcessZone();
        for (int i = 0; i < 1000; ++i)
            AppendZoneRecord(TheZone());

        rlimit saved{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // Ignoring SIGXFSZ makes a write past the limit fail with EFBIG instead of ending the
        // process.
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        // With a 64 × 1024 = 65 536 byte limit, the roughly 500 kB content cannot be written
        // whole.
        small.rlim_cur = 64 * 1024;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        QString message;
        try {
            WriteZoneFile(TheZone(), fileName);
        } catch (const FileError& error) {
            message = error.message();
        }
        // The limit and the handler are restored before any check, so a failing comparison cannot
        // leave them in place for later tests.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);

        // The message carries the numeric errno, EFBIG, from the failed write.
        QCOMPARE(message, QStringLiteral("Cannot write \"%1\": I/O error %2")
                              .arg(QDir::toNativeSeparators(fileName))
                              .arg(EFBIG));
        QCOMPARE(fileBytes(fileName), old);
        // A single entry shows that the partly written temporary file was removed.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{"z.zmd"});
        QVERIFY(!TheZone().ZoneSaved);
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestZoneFileErrors)
#include "tst_zonefileerrors.moc"
