/*
 * Tests FileLock, which guards a zone with a lock file beside it, and the fingerprints that tell
 * whether a file changed since it was read or written. Before each test, init writes a fresh copy
 * of a fixture zone into the class's one temporary folder, so a test may change or remove it.
 * lockFailure turns a lock attempt into the FileError message or "(locked)", so each case compares
 * one string, and busy gives the message expected while the lock is held. The lock cases are
 * timeouts, live and dead holders, links and folders that refuse new files. The fingerprint cases
 * are ContentHash, fingerprints from LoadZone and SaveZone, and FileChangedSince.
 */
#include "model/uErrors.h"
#include "model/uGlobals.h"
#include "tests/zonefile/zonefixtures.h"
#include "zonefile/uFileFingerprint.h"
#include "zonefile/uFileLock.h"
#include "zonefile/uZoneFile.h"

#include <QDateTime>
#include <QDir>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

// The lock that keeps two programs from changing one zone at once, and the fingerprint that
// tells whether another program has changed a file since it was read or written.
class TestFileLock : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_zone;

    // Messages show paths with native separators, so the expected texts are built the same way.
    static QString shown(const QString& fileName) { return QDir::toNativeSeparators(fileName); }

    // "(locked)" means the constructor returned; the lock is released again as the lambda's local
    // leaves scope.
    static QString lockFailure(const std::function<void()>& take)
    {
        try {
            take();
        } catch (const FileError& error) {
            return error.message();
        }
        return QStringLiteral("(locked)");
    }

    static QString busy(const QString& fileName)
    {
        return QStringLiteral("\"%1\" is being changed by another program").arg(shown(fileName));
    }

private slots:
    // Qt Test calls init before every test function.
    void init()
    {
        m_zone = m_dir.filePath(QStringLiteral("north.zmd"));
        writeBytes(m_zone, fileBytes(fixture("two-records-lf.zmd")));
    }

    void oneHolderAtATime()
    {
        const QString lockFile = m_zone + QStringLiteral(".lock");
        QCOMPARE(FileLock::LockFileName(m_zone), lockFile);
        {
            // Held in this process: the 100 ms attempt below still fails, so one process can hold
            // the lock only once.
            const FileLock held(m_zone);
            QVERIFY(QFile::exists(lockFile));
            QCOMPARE(lockFailure([this] { const FileLock lock(m_zone, 100ms); }), busy(m_zone));
        }
        // Leaving the scope removed the lock file, so a lock with no wait succeeds at once.
        QVERIFY(!QFile::exists(lockFile));
        QCOMPARE(lockFailure([this] { const FileLock lock(m_zone, 0ms); }),
                 QStringLiteral("(locked)"));
    }

    // The waiting side takes the lock as soon as it is released.
    void aWaitEndsWithTheRelease()
    {
        // Held through a pointer so the other thread can release it with reset.
        auto held = std::make_unique<FileLock>(m_zone);
        std::thread release([&held] {
            std::this_thread::sleep_for(200ms);
            held.reset();
        });
        // The wait allows 10 s but the release comes after 200 ms, so success shows the waiter saw
        // the release.
        QCOMPARE(lockFailure([this] { const FileLock lock(m_zone, 10s); }),
                 QStringLiteral("(locked)"));
        // Joined before held leaves scope, since the thread refers to it.
        release.join();
    }

    // A lock an hour old whose owner lives: QLockFile's default takes a lock older than 30
    // seconds as left behind unless its owner holds a lock of the system on it, which a shared
    // folder may not offer; an import or a save may well hold the lock longer. The lock file is
    // written here as such an owner (this process) leaves it.
    void aLiveHoldersLockIsNeverTakenOver()
    {
        const QString lockName = FileLock::LockFileName(m_zone);
        const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
        // Names this running process and its program, so the holder is alive.
        writeBytes(lockName, QByteArray::number(QCoreApplication::applicationPid()) + '\n' +
                                 program.toUtf8() + "\n\n\n\n");
        QFile lockFile(lockName);
        QVERIFY(lockFile.open(QIODevice::ReadWrite));
        // Dated an hour back, far past the 30-second age the default treats as left behind.
        QVERIFY(lockFile.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                                     QFileDevice::FileModificationTime));
        lockFile.close();
        QCOMPARE(lockFailure([this] { const FileLock lock(m_zone, 200ms); }), busy(m_zone));
        // The refusal leaves the holder's lock file in place.
        QVERIFY(QFile::exists(lockName));

        QLockFile byDefault(lockName);
        QVERIFY(byDefault.tryLock(0)); // what the default would have done
    }

    void aDeadHoldersLockIsTakenOver()
    {
        QProcess ended;
        // Starting and waiting for a short process gives a process id that no longer runs.
        ended.start(QStringLiteral("true"));
        QVERIFY(ended.waitForStarted());
        const qint64 pid = ended.processId();
        QVERIFY(ended.waitForFinished());
        writeBytes(FileLock::LockFileName(m_zone), QByteArray::number(pid) + "\ntrue\n\n\n\n");
        // The lock names that dead process, so it is taken at once, with no wait.
        QCOMPARE(lockFailure([this] { const FileLock lock(m_zone, 0ms); }),
                 QStringLiteral("(locked)"));
    }

    // Every path to one file takes one lock.
    void aLinkAndItsFileShareTheLock()
    {
        const QString link = m_dir.filePath(QStringLiteral("link.zmd"));
        // Clears a link left by an earlier test, since the folder is shared by the whole class.
        QFile::remove(link);
        QVERIFY(QFile::link(m_zone, link));
        // The lock file name follows the link to its file, so both paths give one lock.
        QCOMPARE(FileLock::LockFileName(link), FileLock::LockFileName(m_zone));
        const FileLock held(link);
        QCOMPARE(lockFailure([this] { const FileLock lock(m_zone, 0ms); }), busy(m_zone));
    }

    void aLinkLoopIsRefusedWithTheSystemsText()
    {
        const QString a = m_dir.filePath(QStringLiteral("loop-a.zmd"));
        const QString b = m_dir.filePath(QStringLiteral("loop-b.zmd"));
        QFile::remove(a);
        QFile::remove(b);
        QVERIFY(QFile::link(b, a));
        // a points to b and b to a, so resolving either gives ELOOP.
        QVERIFY(QFile::link(a, b));
        const QString loop =
            QStringLiteral("Cannot write \"%1\": %2").arg(shown(a), qt_error_string(ELOOP));
        QCOMPARE(lockFailure([&] { const FileLock lock(a, 0ms); }), loop);
        // SaveZone fails with the same message as the lock, before writing anything.
        QCOMPARE(lockFailure([&] { SaveZone(Zone(), a); }), loop);
        QVERIFY(QFileInfo(a).isSymLink());
        // The loop is left as it was and no lock file appears.
        QVERIFY(!QFile::exists(a + QStringLiteral(".lock")));
        try {
            FingerprintOnDisk(a);
            QFAIL("a link loop was taken as a file");
        } catch (const FileError& error) {
            // Fingerprinting reads, so its message says "Cannot read" where locking says "Cannot
            // write".
            QCOMPARE(
                error.message(),
                QStringLiteral("Cannot read \"%1\": %2").arg(shown(a), qt_error_string(ELOOP)));
        }
    }

    void aFolderThatTakesNoNewFileIsReported()
    {
        // A folder of its own, since it is made to refuse new files and must not affect m_dir.
        QTemporaryDir folder;
        const QString fileName = folder.filePath(QStringLiteral("z.zmd"));
        writeBytes(fileName, fileBytes(fixture("two-records-lf.zmd")));
        if (!lockFolder(folder.path(), true))
            QSKIP("no way to keep root from creating files in a folder here");
        // Declared after folder, so the guard unlocks first and the folder can then be removed,
        // even when a check below returns early.
        const auto unlock = qScopeGuard([&] { lockFolder(folder.path(), false); });
        QCOMPARE(lockFailure([&] { const FileLock lock(fileName, 0ms); }),
                 QStringLiteral("Cannot write \"%1\": a lock file cannot be created in the folder "
                                "\"%2\" (File access denied)")
                     .arg(shown(fileName), shown(folder.path())));
        // A missing folder is reported as "Path not found" instead.
        QCOMPARE(lockFailure([&] { const FileLock lock(folder.filePath("missing/z.zmd"), 0ms); }),
                 QStringLiteral("Cannot write \"%1\": Path not found")
                     .arg(shown(folder.filePath("missing/z.zmd"))));
    }

    void theSameBytesHashAlikeHoweverCut_data()
    {
        QTest::addColumn<QList<int>>("cuts");
        QTest::newRow("whole") << QList<int>{};
        QTest::newRow("a byte, then the rest") << QList<int>{1};
        QTest::newRow("at the block's edge") << QList<int>{65536};
        // Cuts are offsets into the bytes; 65536 and 131072 are multiples of 65536, and 131073 is
        // one past.
        QTest::newRow("across blocks") << QList<int>{1000, 70000, 131072, 131073};
    }
    void theSameBytesHashAlikeHoweverCut()
    {
        QFETCH(QList<int>, cuts);
        QByteArray bytes(200000, Qt::Uninitialized);
        // A varying byte pattern, so each cut splits different data.
        for (int i = 0; i < bytes.size(); ++i)
            bytes[i] = char(i * 131 % 251);
        ContentHash pieces;
        int from = 0;
        for (const int cut : cuts) {
            // Each piece runs from the previous cut to this one; cuts {1000, 70000} give [0,
            // 1000), [1000, 70000), then the rest.
            pieces.add(QByteArrayView(bytes).sliced(from, cut - from));
            from = cut;
        }
        pieces.add(QByteArrayView(bytes).sliced(from));
        QCOMPARE(pieces.result(), ContentHash::of(bytes));
        // A single flipped bit at 150000 must change the hash of the whole.
        bytes[150000] = char(bytes[150000] ^ 1);
        QVERIFY(pieces.result() != ContentHash::of(bytes));
        QVERIFY(ContentHash::of("") != ContentHash::of(QByteArray(1, '\0')));
    }

    void whatWasReadOrWrittenIsKnownAgain()
    {
        FileFingerprint read;
        const Zone zone = LoadZone(m_zone, read);
        QVERIFY(read.exists);
        QCOMPARE(read.size, QFileInfo(m_zone).size());
        QCOMPARE(read.content, ContentHash::of(fileBytes(m_zone)));
        QVERIFY(!FileChangedSince(m_zone, read));

        FileFingerprint written;
        SaveZone(zone, m_zone, written);
        QVERIFY(!FileChangedSince(m_zone, written));
        // The written bytes differ from the fixture's, so the fingerprint taken at read no longer
        // matches.
        QVERIFY(FileChangedSince(m_zone, read)); // other bytes now (the writer's line ends)
        QCOMPARE(written.content, ContentHash::of(fileBytes(m_zone)));
        FileFingerprint again;
        LoadZone(m_zone, again);
        // Loading the saved file gives the fingerprint SaveZone returned.
        QCOMPARE(again, written);
    }

    // Changed in place, by a program that keeps the size: the bytes tell, even should the
    // times not have moved.
    void aChangeBehindTheBackIsSeen()
    {
        FileFingerprint read;
        LoadZone(m_zone, read);
        QByteArray bytes = fileBytes(m_zone);
        bytes.replace("Zone Name = ", "Zone Name = X");
        // The inserted "X" adds one byte and the chop removes one, so the size stays the same.
        bytes.chop(1);
        QFile file(m_zone);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QCOMPARE(file.write(bytes), bytes.size());
        file.close();
        QCOMPARE(QFileInfo(m_zone).size(), read.size);
        QVERIFY(FileChangedSince(m_zone, read));

        FileFingerprint sameTimes = FingerprintOnDisk(m_zone);
        // With the disk's size and times but the old hash, a change is still found, so the hash
        // decides.
        sameTimes.content = read.content; // as though the times had not moved
        QVERIFY(FileChangedSince(m_zone, sameTimes));
        sameTimes.content = ContentHash::of(bytes);
        // With the current hash, the same fingerprint counts as unchanged.
        QVERIFY(!FileChangedSince(m_zone, sameTimes));
    }

    // What moves the file's times but keeps its bytes loses nothing: Save must not ask about
    // it, nor an import refuse to save.
    void aChangeOfTheTimesAloneIsNoChange_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("permissions") << "permissions";
        QTest::newRow("a hard link, as a backup makes") << "hard link";
        QTest::newRow("touched") << "touched";
        QTest::newRow("the same bytes renamed over it") << "same bytes";
    }
    void aChangeOfTheTimesAloneIsNoChange()
    {
        QFETCH(QString, change);
        FileFingerprint read;
        LoadZone(m_zone, read);
        std::this_thread::sleep_for(20ms); // past the tick of the file system's clock
        if (change == "permissions") {
            QVERIFY(QFile::setPermissions(m_zone, QFile::permissions(m_zone) | QFile::ReadOther));
        } else if (change == "hard link") {
            const QString link = m_dir.filePath(QStringLiteral("backup.zmd"));
            QFile::remove(link);
            // A POSIX hard link to the zone, which the fixture's folder must support.
            QCOMPARE(
                ::link(QFile::encodeName(m_zone).constData(), QFile::encodeName(link).constData()),
                0);
        } else if (change == "touched") {
            QFile file(m_zone);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(
                file.setFileTime(QDateTime::currentDateTime(), QFileDevice::FileModificationTime));
        } else {
            const QString copy = m_dir.filePath(QStringLiteral("copy.zmd"));
            writeBytes(copy, fileBytes(m_zone));
            // Renaming replaces the file with a new one of identical bytes.
            QVERIFY(::rename(QFile::encodeName(copy).constData(),
                             QFile::encodeName(m_zone).constData()) == 0);
        }
        // Each change moves what sameOnDisk compares, yet FileChangedSince compares the bytes and
        // finds them equal.
        QVERIFY(!FingerprintOnDisk(m_zone).sameOnDisk(read));
        QVERIFY(!FileChangedSince(m_zone, read));
    }

    void aMissingFileIsNoError()
    {
        const QString missing = m_dir.filePath(QStringLiteral("missing.zmd"));
        QFile::remove(missing);
        // A missing file gives a fingerprint whose exists is false, not an error.
        const FileFingerprint none = FingerprintOnDisk(missing);
        QVERIFY(!none.exists);
        QVERIFY(!FileChangedSince(missing, none));
        writeBytes(missing, "[Zone Constants]\r\n");
        // The file appearing counts as a change, as does a read file being removed below.
        QVERIFY(FileChangedSince(missing, none));
        FileFingerprint read;
        LoadZone(m_zone, read);
        QFile::remove(m_zone);
        QVERIFY(FileChangedSince(m_zone, read));
    }
};

// The main needs no GUI application; the .moc include is needed because the Q_OBJECT class is
// declared in this .cpp.
QTEST_GUILESS_MAIN(TestFileLock)
#include "tst_filelock.moc"
