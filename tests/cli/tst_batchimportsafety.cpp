#include "model/uGlobals.h"
#include "tests/cli/batchprocess.h"
#include "zonefile/uFileLock.h"
#include "zonefile/uZoneFile.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString Batch = QStringLiteral(KORVANE_BINARY_DIR "/cli/korvane-batch");

QByteArray contentOf(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
}

void writeFile(const QString& fileName, const QByteArray& bytes)
{
    QFile file(fileName);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// `days` nights of readings every 15 minutes from midnight to 06:00, from `first` on: one
// inlet and a pressure, every night complete.
QByteArray loggerNights(const QDate& first, int days)
{
    QByteArray text = "Timestamp,Inlet (l/s),Pressure (m)\n";
    for (int day = 0; day < days; ++day) {
        const QByteArray date = first.addDays(day).toString(Qt::ISODate).toLatin1();
        for (int quarter = 0; quarter <= 24; ++quarter) {
            text += date + ' ' + QByteArray::number(quarter / 4).rightJustified(2, '0') + ':' +
                    QByteArray::number(quarter % 4 * 15).rightJustified(2, '0') + ',' +
                    QByteArray::number(3 + (day + quarter * 7) % 10 / 10.0) + ',' +
                    QByteArray::number(40 + quarter % 3 / 10.0) + '\n';
        }
    }
    return text;
}

QStringList importArguments(const QString& zone, const QString& logger)
{
    return {"import",     zone,       logger,      "--inlet", "Inlet",
            "--pressure", "Pressure", "--average", "15"};
}

int countOf(const QStringList& lines, const QString& status)
{
    return int(std::count_if(lines.begin(), lines.end(), [&](const QString& line) {
        return line.section(u',', 1, 1) == status;
    }));
}

// korvane-batch with its standard output (or its standard error) on a FIFO that the test reads
// only when it chooses. What the run writes there is more than the FIFO holds, so once it
// begins the run stops in the middle of writing it, after the zone was locked and read and
// before it is saved, until the test reads on: another program can then do what it likes
// meanwhile, at a known point of the run. Its warnings go to standard error before its lines go
// to standard output.
class HeldRun
{
public:
    enum Held { Lines, Warnings };

    HeldRun(const QStringList& arguments, const QString& fifo, Held held = Lines) : m_held(held)
    {
        QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        // Opened for reading first, so that opening it for the run's output does not block.
        m_fd = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        QVERIFY(m_fd >= 0);
        // As small as the system allows (a page), so that a few warnings fill it.
        if (held == Warnings)
            QVERIFY(fcntl(m_fd, F_SETPIPE_SZ, 4096) >= 4096);
        if (held == Lines)
            m_process.setStandardOutputFile(fifo);
        else
            m_process.setStandardErrorFile(fifo);
        m_process.start(Batch, arguments);
        QVERIFY(m_process.waitForStarted());
    }
    ~HeldRun()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
        if (m_fd >= 0)
            ::close(m_fd);
    }

    // Waits until the run has begun to write what is held, and reads a little of it.
    bool waitUntilHeld()
    {
        pollfd ready{m_fd, POLLIN, 0};
        if (::poll(&ready, 1, 60000) != 1)
            return false;
        readAvailable(1024);
        return !m_output.isEmpty();
    }

    QProcess& process() { return m_process; }

    // Reads the rest while the run ends.
    BatchOutcome finish()
    {
        for (;;) {
            readAvailable();
            if (m_process.waitForFinished(20)) {
                readAvailable();
                break;
            }
        }
        BatchOutcome outcome;
        outcome.exitCode =
            m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
        const QByteArray lines = m_held == Lines ? m_output : m_process.readAllStandardOutput();
        outcome.lines = QString::fromUtf8(lines).split(u'\n', Qt::SkipEmptyParts);
        outcome.error =
            QString::fromUtf8(m_held == Warnings ? m_output : m_process.readAllStandardError());
        return outcome;
    }

private:
    // Reads what has come, or only up to `most` bytes of it.
    void readAvailable(qsizetype most = -1)
    {
        QByteArray buffer(64 * 1024, Qt::Uninitialized);
        for (;;) {
            const qsizetype wanted = most < 0 ? buffer.size() : most - m_output.size();
            if (wanted <= 0)
                return;
            const ssize_t got = ::read(m_fd, buffer.data(), std::size_t(wanted));
            if (got <= 0)
                return;
            m_output.append(buffer.constData(), got);
        }
    }

    Held m_held;
    QProcess m_process;
    int m_fd = -1;
    QByteArray m_output;
};

} // namespace

// korvane-batch import keeps the zone safe: two imports at once, another program changing the
// zone, standard output or the save failing, a zone path that is no file.
class TestBatchImportSafety : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_zone;
    QString m_many;  // 3,000 nights from 1 January 2000: more lines than a pipe holds
    QString m_other; // 3 nights in March 2024

    QString path(const char* name) const { return m_dir.filePath(QLatin1String(name)); }

    // Another program changes the zone, heedless of the lock; what its file then holds.
    QByteArray changeTheZoneMeanwhile() const
    {
        Zone other = LoadZone(m_zone);
        other.Constants.ZoneName = QStringLiteral("Changed meanwhile");
        SaveZone(other, m_zone);
        return contentOf(m_zone);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_many = path("many.csv");
        writeFile(m_many, loggerNights(QDate(2000, 1, 1), 3000));
        m_other = path("other.csv");
        writeFile(m_other, loggerNights(QDate(2024, 3, 1), 3));
    }

    void init()
    {
        m_zone = path("north.zmd");
        QFile::remove(m_zone);
        QFile::remove(path("out.fifo"));
        QVERIFY(QFile::copy(QStringLiteral(KORVANE_FIXTURES "/worked.zmd"), m_zone));
    }

    // The second run waits for the first to save, then reads the zone with its nights.
    void twoImportsAtOnceKeepEveryNight()
    {
        const int before = LoadZone(m_zone).RecordCount();
        HeldRun first(importArguments(m_zone, m_many), path("out.fifo"));
        QVERIFY(first.waitUntilHeld());
        QProcess second;
        second.start(Batch, importArguments(m_zone, m_other));
        QVERIFY(!second.waitForFinished(300)); // waiting for the lock

        const BatchOutcome firstOutcome = first.finish();
        QVERIFY(second.waitForFinished(60000));
        QCOMPARE(firstOutcome.exitCode, 0);
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(countOf(firstOutcome.lines, "ok"), 3000);
        const QStringList secondLines =
            QString::fromUtf8(second.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(countOf(secondLines, "ok"), 3);
        QCOMPARE(LoadZone(m_zone).RecordCount(), before + 3003);
        QVERIFY(!QFile::exists(FileLock::LockFileName(m_zone)));
    }

    void aSecondImportGivesUpAfterAFewSeconds()
    {
        const int before = LoadZone(m_zone).RecordCount();
        HeldRun first(importArguments(m_zone, m_many), path("out.fifo"));
        QVERIFY(first.waitUntilHeld());
        QElapsedTimer waited;
        waited.start();
        const BatchOutcome second = RunBatch(importArguments(m_zone, m_other));
        QVERIFY(waited.elapsed() >= 4000);
        QCOMPARE(second.exitCode, 1);
        QCOMPARE(second.lines, QStringList());
        QCOMPARE(second.error.trimmed(),
                 QStringLiteral("\"%1\" is being changed by another program").arg(m_zone));
        QCOMPARE(first.finish().exitCode, 0);
        QCOMPARE(LoadZone(m_zone).RecordCount(), before + 3000);
    }

    // A run that died holding the lock leaves its lock file; the next run takes it over.
    void aDeadRunsLockIsTakenOver()
    {
        const QByteArray before = contentOf(m_zone);
        {
            HeldRun killed(importArguments(m_zone, m_many), path("out.fifo"));
            QVERIFY(killed.waitUntilHeld());
            killed.process().kill();
            QVERIFY(killed.process().waitForFinished());
        }
        QVERIFY(QFile::exists(FileLock::LockFileName(m_zone)));
        QCOMPARE(contentOf(m_zone), before);
        const BatchOutcome next = RunBatch(importArguments(m_zone, m_other));
        QCOMPARE(next.exitCode, 0);
        QCOMPARE(countOf(next.lines, "ok"), 3);
    }

    // Another program, heedless of the lock, writes the zone while the import runs.
    void aZoneChangedMeanwhileIsNotOverwritten()
    {
        HeldRun run(importArguments(m_zone, m_many), path("out.fifo"));
        QVERIFY(run.waitUntilHeld());
        const QByteArray changed = changeTheZoneMeanwhile();

        const BatchOutcome outcome = run.finish();
        QCOMPARE(outcome.exitCode, 1);
        QCOMPARE(countOf(outcome.lines, "ok"), 3000);
        QCOMPARE(outcome.error.trimmed().split(u'\n'),
                 (QStringList{QStringLiteral("\"%1\" was changed by another program since it "
                                             "was read")
                                  .arg(m_zone),
                              QStringLiteral("nothing was saved: the nights marked ok are not "
                                             "in \"%1\"")
                                  .arg(m_zone)}));
        QCOMPARE(contentOf(m_zone), changed);
    }

    // The change is seen before the lines are written: none is.
    void aZoneChangedBeforeTheLinesGetsNone()
    {
        // An inlet and an outlet in two files deep in folders of long names, in a unit other
        // than the one chosen: their two warnings, each naming its file, are more than the FIFO
        // holds, so the run stops in the middle of its warnings. (A message quotes at most 80
        // characters of a column's name, but a file's whole path.)
        QString folder = m_dir.path();
        for (int depth = 0; depth < 19; ++depth)
            folder += u'/' + QString(200, u'd');
        QVERIFY(QDir().mkpath(folder));
        const QString inletFile = folder + QStringLiteral("/inlet.csv");
        const QString outletFile = folder + QStringLiteral("/outlet.csv");
        const QByteArray inlet = loggerNights(QDate(2024, 3, 1), 3);
        writeFile(inletFile, inlet);
        QByteArray outlet = "Timestamp,Outlet (l/s)\n";
        int row = 0;
        for (const QByteArray& line : inlet.split('\n').mid(1)) {
            if (!line.isEmpty())
                outlet +=
                    line.split(',').first() + ",0." + QByteArray::number(1 + row++ % 5) + '\n';
        }
        writeFile(outletFile, outlet);
        QStringList arguments = importArguments(m_zone, inletFile);
        arguments.insert(3, outletFile);
        arguments << "--outlet"
                  << "Outlet"
                  << "--flow-unit"
                  << "m3/h";
        HeldRun run(arguments, path("out.fifo"), HeldRun::Warnings);
        QVERIFY(run.waitUntilHeld());
        const QByteArray changed = changeTheZoneMeanwhile();

        const BatchOutcome outcome = run.finish();
        QCOMPARE(outcome.exitCode, 1);
        QCOMPARE(outcome.lines, QStringList());
        const QStringList errors = outcome.error.trimmed().split(u'\n');
        QCOMPARE(errors.size(), 3);
        QVERIFY(errors[0].startsWith("warning: "));
        QVERIFY(errors[1].startsWith("warning: "));
        QCOMPARE(errors[2], QStringLiteral("\"%1\" was changed by another program since it was "
                                           "read")
                                .arg(m_zone));
        QCOMPARE(contentOf(m_zone), changed);
    }

    void aFullStandardOutputSavesNothing_data()
    {
        QTest::addColumn<bool>("newZone");
        QTest::newRow("into a zone") << false;
        QTest::newRow("into a new zone") << true;
    }
    void aFullStandardOutputSavesNothing()
    {
        QFETCH(bool, newZone);
        if (newZone)
            QFile::remove(m_zone);
        const QByteArray before = contentOf(m_zone);
        QProcess process;
        process.setStandardOutputFile(QStringLiteral("/dev/full"));
        // With the zone's mains length given, a new zone draws no warning.
        process.start(Batch, importArguments(m_zone, m_other) << "--mains-length"
                                                              << "5");
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 1);
        QCOMPARE(QString::fromUtf8(process.readAllStandardError()).trimmed().split(u'\n'),
                 (QStringList{"korvane-batch: standard output could not be written.",
                              QStringLiteral("nothing was saved: the nights marked ok are not "
                                             "in \"%1\"")
                                  .arg(m_zone)}));
        QCOMPARE(contentOf(m_zone), before);
        QCOMPARE(QFile::exists(m_zone), !newZone);
    }

    // The disk fills up as the zone is saved, after the lines were written: they show nights
    // as ok, and the exit status and the message say that none was saved.
    void aSaveThatFailsAfterTheLinesSaysSo()
    {
        const QByteArray before = contentOf(m_zone);
        QProcess process;
        const rlim_t limit = rlim_t(before.size());
        process.setChildProcessModifier([limit] {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit small{limit, limit};
            setrlimit(RLIMIT_FSIZE, &small);
        });
        process.start(Batch, importArguments(m_zone, m_other));
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 1);
        const QStringList lines =
            QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(countOf(lines, "ok"), 3);
        QCOMPARE(
            QString::fromUtf8(process.readAllStandardError()).trimmed().split(u'\n'),
            (QStringList{QStringLiteral("Cannot write \"%1\": I/O error %2").arg(m_zone).arg(EFBIG),
                         QStringLiteral("nothing was saved: the nights marked ok are not "
                                        "in \"%1\"")
                             .arg(m_zone)}));
        QCOMPARE(contentOf(m_zone), before);
    }

    // A link loop is no missing file to be created in place of the link.
    void aLinkLoopIsRefusedWithTheSystemsText_data()
    {
        QTest::addColumn<bool>("dryRun");
        QTest::addColumn<QString>("message"); // %1: the zone, %2: the system's text
        QTest::newRow("import") << false << "Cannot write \"%1\": %2";
        QTest::newRow("dry run") << true << "%1: Cannot read \"%1\": %2";
    }
    void aLinkLoopIsRefusedWithTheSystemsText()
    {
        QFETCH(bool, dryRun);
        QFETCH(QString, message);
        const QString a = path("loop-a.zmd");
        const QString b = path("loop-b.zmd");
        QFile::remove(a);
        QFile::remove(b);
        QVERIFY(QFile::link(b, a));
        QVERIFY(QFile::link(a, b));
        QStringList arguments = importArguments(a, m_other);
        if (dryRun)
            arguments << "--dry-run";
        const BatchOutcome outcome = RunBatch(arguments);
        QCOMPARE(outcome.exitCode, 1);
        QCOMPARE(outcome.lines, QStringList());
        QCOMPARE(outcome.error.trimmed(), message.arg(a, qt_error_string(ELOOP)));
        QVERIFY(QFileInfo(a).isSymLink());
        QCOMPARE(QFileInfo(a).symLinkTarget(), b);
        QCOMPARE(QDir(m_dir.path()).entryList({"loop-*"}, QDir::System),
                 (QStringList{"loop-a.zmd", "loop-b.zmd"}));
    }

    // A night whose record has its date in another form is still found.
    void aNightIsFoundWhateverTheFormOfItsDate()
    {
        Zone zone = LoadZone(m_zone);
        zone.Records.push_back(NewBlankRecord());
        zone.Records[0]->MeasureDate = QStringLiteral("1/3/2024");
        zone.Records[1]->MeasureDate = QStringLiteral("2024-03-02");
        zone.Records[2]->MeasureDate = QStringLiteral("03/03/2024 ");
        SaveZone(zone, m_zone);
        const QByteArray before = contentOf(m_zone);
        const BatchOutcome outcome = RunBatch(importArguments(m_zone, m_other));
        QCOMPARE(outcome.exitCode, 0);
        QCOMPARE(countOf(outcome.lines, "exists"), 3);
        QCOMPARE(contentOf(m_zone), before);
    }
};

QTEST_GUILESS_MAIN(TestBatchImportSafety)
#include "tst_batchimportsafety.moc"
