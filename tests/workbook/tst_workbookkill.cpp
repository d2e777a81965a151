// A process that saves a workbook again and again is killed at random moments; the file must
// then hold one of the zones it saved, whole, and never lose a save that had ended. The test
// runs itself as the saving process ("--save-forever FILE").

#include "tests/workbook/workbooktest.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <thread>

using namespace workbooktest;

namespace {

// Save number `n`: everything differs from one save to the next, the number of records too.
Zone zoneOf(int n)
{
    Zone zone;
    zone.Constants.ZoneName = QStringLiteral("save %1").arg(n);
    zone.Constants.MainsLosses = 40 + n;
    const int records = 100 + (n % 4) * 100;
    for (int i = 0; i < records; ++i) {
        auto record = std::make_unique<ZoneRec>();
        record->NightFlowReference = QStringLiteral("save %1 record %2").arg(n).arg(i);
        record->AZNP = n + i / 8.0;
        record->NumConnections = n * 1000 + i;
        for (int k = 0; k < (n + i) % 4; ++k)
            record->UnMetered.push_back({QStringLiteral("use %1").arg(k), n, i * 0.5});
        record->Metered.push_back({QStringLiteral("metered %1").arg(n), i * 0.25});
        zone.Records.push_back(std::move(record));
    }
    zone.CurrentZone = zone.FirstZone();
    return zone;
}

// Import `k`: two channels of 10,000 one-minute readings and a week of pressure profiles.
WorkbookImport importOf(int k)
{
    WorkbookImport import;
    import.id = k;
    import.madeAt = QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC).addSecs(k);
    import.files = {
        { QStringLiteral("logger %1.csv").arg(k),
          k,
          QCryptographicHash::hash(QByteArray::number(k), QCryptographicHash::Sha256) }};
    import.channels = {{0, QStringLiteral("Inlet"), ChannelRole::Inlet, QStringLiteral("l/s")},
                       { 0,
                         QStringLiteral("AZP"),
                         ChannelRole::Pressure,
                         QStringLiteral("m") }};
    import.options = {{ QStringLiteral("import"), QString::number(k) }};
    import.records = {0, 1, 2};
    for (int day = 0; day < 7; ++day) {
        DayPressureProfile profile(QDate(2024, 1, 1).addDays(day + 7 * k), 24);
        for (int hour = 0; hour < 24; ++hour)
            profile.means[std::size_t(hour)] = k + hour / 4.0;
        import.pressureDays.push_back(profile);
    }
    ReadingChunker chunker(2);
    const std::int64_t start = std::int64_t(k) * 7 * 86400000;
    for (int i = 0; i < 10000; ++i) {
        chunker.add(0, {start + i * 60000, std::nullopt, (k * 37 + i * 13) % 5000 / 100.0});
        chunker.add(1, {start + i * 60000, 3600, (k + i) % 700 / 10.0});
    }
    import.readings = PendingReadings(chunker.finish());
    return import;
}

WorkbookData dataOf(int n)
{
    WorkbookData data;
    if (n > 1)
        data.imports.push_back(importOf(n - 1));
    data.imports.push_back(importOf(n));
    data.ranges[0] = someRanges(n);
    data.burstNotes[QDate(2024, 1, 1).addDays(n)] = QStringLiteral("note of save %1").arg(n);
    data.settings.nightDayFactor = 1 + n % 24;
    return data;
}

int saveOf(const Zone& zone)
{
    return zone.Constants.ZoneName.section(u' ', 1).toInt();
}

// The saving process: reads the file, then saves the next zones for ever, saying when each
// save starts (once its zone is made) and when it has ended.
int saveForever(const QString& file)
{
    int n = saveOf(LoadWorkbook(file).zone);
    std::printf("ready %d\n", n);
    std::fflush(stdout);
    for (;;) {
        ++n;
        WorkbookData data = dataOf(n);
        const Zone zone = zoneOf(n);
        std::printf("saving %d\n", n);
        std::fflush(stdout);
        SaveWorkbook(zone, data, file);
        std::printf("saved %d\n", n);
        std::fflush(stdout);
    }
}

} // namespace

// Reads the saving process's lines as they come.
class Saver
{
public:
    explicit Saver(const QString& file)
    {
        m_process.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--save-forever"), file});
    }

    // Waits for a line that starts with `start`; false when none comes.
    bool waitFor(const QString& start)
    {
        for (;;) {
            while (m_process.canReadLine()) {
                const QString line = QString::fromLatin1(m_process.readLine()).trimmed();
                take(line);
                if (line.startsWith(start))
                    return true;
            }
            if (!m_process.waitForReadyRead(60000))
                return false;
        }
    }

    // Kills the process; the last save that it said had ended.
    int kill()
    {
        m_process.kill();
        m_process.waitForFinished(30000);
        for (const QByteArray& line : m_process.readAllStandardOutput().split('\n'))
            take(QString::fromLatin1(line).trimmed());
        return m_lastSaved;
    }

    QString errors() { return QString::fromLocal8Bit(m_process.readAllStandardError()); }

private:
    void take(const QString& line)
    {
        if (line.startsWith(QStringLiteral("saved ")))
            m_lastSaved = line.section(u' ', 1).toInt();
    }

    QProcess m_process;
    int m_lastSaved = 0;
};

class TestWorkbookKill : public QObject
{
    Q_OBJECT

    // The file holds save `n` whole: its zone, its data and every reading.
    static void verifyWhole(const QString& file, int n)
    {
        const LoadedWorkbook loaded = LoadWorkbook(file);
        QCOMPARE(digest(loaded.zone), digest(zoneOf(n)));
        const WorkbookData expected = dataOf(n);
        QVERIFY(SameWorkbookData(loaded.data, expected));
        for (std::size_t i = 0; i < expected.imports.size(); ++i)
            QVERIFY(sameReadings(allReadings(loaded.data.imports[i]),
                                 allReadings(expected.imports[i])));
        QCOMPARE(CheckWorkbook(file), QStringList());
    }

private slots:
    void aKilledSaveLeavesTheOldZoneOrTheNew()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("killed.kvz"));
        WorkbookData first = dataOf(1);
        SaveWorkbook(zoneOf(1), first, file);
        // How long a save takes here: the kills are spread over as long again.
        qint64 saveMs = 0;
        {
            Saver saver(file);
            QVERIFY(saver.waitFor(QStringLiteral("saving")));
            QElapsedTimer timer;
            timer.start();
            QVERIFY2(saver.waitFor(QStringLiteral("saved")), qPrintable(saver.errors()));
            saveMs = std::max<qint64>(timer.elapsed(), 1);
            saver.kill();
        }
        QRandomGenerator random(20240401);
        const int kills = 100;
        int midSave = 0;
        int lastSaved = saveOf(LoadWorkbook(file).zone);
        for (int kill = 0; kill < kills; ++kill) {
            Saver saver(file);
            QVERIFY2(saver.waitFor(QStringLiteral("saving")), qPrintable(saver.errors()));
            std::this_thread::sleep_for(
                std::chrono::microseconds(random.bounded(quint32(saveMs * 1200))));
            const int ended = saver.kill();
            if (ended > 0)
                lastSaved = ended;
            if (QFileInfo::exists(file + QStringLiteral("-journal")))
                ++midSave;

            const int held = saveOf(LoadWorkbook(file).zone);
            // An ended save is never lost; the save that was killed is there whole or not at all.
            QVERIFY2(held == lastSaved || held == lastSaved + 1,
                     qPrintable(QStringLiteral("save %1 held, %2 ended").arg(held).arg(lastSaved)));
            verifyWhole(file, held);
            if (QTest::currentTestFailed())
                return;
            lastSaved = held;
        }
        qInfo("%d kills over saves of about %lld ms, %d of them with a save's journal left beside "
              "the file; %d saves",
              kills, saveMs, midSave, lastSaved);
        // Most kills fall within a save, which starts as the wait does and takes about as long.
        QVERIFY2(midSave >= kills / 10, qPrintable(QString::number(midSave)));
    }
};

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--save-forever") == 0)
        return saveForever(QString::fromLocal8Bit(argv[2]));
    TestWorkbookKill test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_workbookkill.moc"
