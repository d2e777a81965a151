#include "model/uErrors.h"
#include "model/uGlobals.h"
#include "tests/support/zonegenerator.h"
#include "tests/zonefile/zonefixtures.h"
#include "zonefile/uZoneFile.h"
#include "zonefile/uZoneFileReader.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <thread>

namespace {

// Keeps a copy of every record it is lent, in a zone of its own.
class ZoneCopy : public ZoneRecordSink
{
public:
    explicit ZoneCopy(const ZoneConstants& constants) { zone.Constants = constants; }
    void take(ZoneRec& record) override { zone.Records.push_back(DuplicateRecord(record)); }

    Zone zone;
};

struct Scan
{
    Zone zone; // every record, from all the sinks in their order
    int sinks = 0;
    QString error;
};

Scan scan(const QByteArray& content, int parts, qsizetype leastPart = DefaultLeastPart)
{
    Scan result;
    try {
        auto sinks = ScanZone(
            content, QStringLiteral("zone.zmd"), parts,
            [](const ZoneConstants& constants) { return std::make_unique<ZoneCopy>(constants); },
            leastPart);
        result.sinks = int(sinks.size());
        for (auto& sink : sinks) {
            Zone& part = static_cast<ZoneCopy&>(*sink).zone;
            result.zone.Constants = part.Constants;
            for (auto& record : part.Records)
                result.zone.Records.push_back(std::move(record));
        }
    } catch (const KorvaneError& error) {
        result.error = error.message();
    }
    return result;
}

QString parseError(const QByteArray& content)
{
    try {
        ParseZone(content, QStringLiteral("zone.zmd"));
    } catch (const KorvaneError& error) {
        return error.message();
    }
    return QString();
}

} // namespace

// Reading record by record, into one reused record and in parts at once, must give exactly
// what reading the whole zone gives.
class TestZoneScan : public QObject
{
    Q_OBJECT

    QByteArray m_large;

    // `content` with the line that starts `key` at or after `fraction` of it changed by
    // `change`, which gets the line's offset.
    template <class Change>
    QByteArray changedAt(const QByteArray& key, double fraction, Change change) const
    {
        QByteArray content = m_large;
        const qsizetype at = content.indexOf("\n" + key, qsizetype(content.size() * fraction));
        Q_ASSERT(at >= 0);
        change(content, at + 1);
        return content;
    }

    void compareWithParse(const QByteArray& content, int parts,
                          qsizetype leastPart = DefaultLeastPart)
    {
        const Scan scanned = scan(content, parts, leastPart);
        QVERIFY2(scanned.error.isEmpty(), qPrintable(scanned.error));
        const Zone parsed = ParseZone(content, QStringLiteral("zone.zmd"));
        QCOMPARE(scanned.zone.RecordCount(), parsed.RecordCount());
        QCOMPARE(ZoneFileContent(scanned.zone), ZoneFileContent(parsed));
    }

private slots:
    void initTestCase()
    {
        m_large = ZoneFileContent(GeneratedZone(20000)); // about 11 MB: up to 2 parts
        QVERIFY(m_large.size() > 10 << 20);
    }

    // Records without variable lines or with fewer items follow fuller ones, so every field
    // of the reused record must be read or cleared.
    void smallFilesReadAsParsed_data()
    {
        QTest::addColumn<QString>("file");
        for (const char* file : {"header-first-record.zmd", "empty-lists.zmd", "two-records-lf.zmd",
                                 "windows-1252.zmd", "utf8-bom.zmd",
                                 "ends-after-zone-variables.zmd", "blank-lines-5.zmd"})
            QTest::newRow(file) << QString::fromLatin1(file);
    }
    void smallFilesReadAsParsed()
    {
        QFETCH(QString, file);
        compareWithParse(fileBytes(fixture(file)), 4);
        // In parts however small, as fuzzing reads them.
        for (int parts = 2; parts <= 4; ++parts)
            compareWithParse(fileBytes(fixture(file)), parts, 1);
    }

    void recordWithoutVariablesAfterOneWith()
    {
        const Scan scanned = scan(fileBytes(fixture("header-first-record.zmd")), 1);
        QCOMPARE(scanned.zone.RecordCount(), 2);
        const ZoneRec& second = *scanned.zone.Records[1];
        QVERIFY(second.NightFlowReference.isNull());
        QCOMPARE(second.AZNP, 0.0);
        QCOMPARE(second.Population, 0);
        QCOMPARE(second.UnMetered.size(), std::size_t(1));
        QCOMPARE(second.UnMetered[0].Description, QStringLiteral("Shop"));
    }

    void largeFileInParts_data()
    {
        QTest::addColumn<int>("parts");
        QTest::newRow("1") << 1;
        QTest::newRow("2") << 2;
        QTest::newRow("8") << 8;
    }
    void largeFileInParts()
    {
        QFETCH(int, parts);
        compareWithParse(m_large, parts);
        QCOMPARE(scan(m_large, parts).sinks, std::min(parts, 2));
    }

    // A header line that is an unmetered item's description starts no record: a part read
    // from there is read again in line. Every record has such a line, and the records are
    // moved along by up to about a record's length, so some part starts at one.
    void headerLineInsideAList_data()
    {
        QTest::addColumn<int>("shift");
        for (int shift = 0; shift <= 1200; shift += 150)
            QTest::addRow("by %d", shift) << shift;
    }
    void headerLineInsideAList()
    {
        QFETCH(int, shift);
        QByteArray content = m_large;
        for (const char* school : {"Description = School\r\n", "Description = School Caf\xE9\r\n"})
            content.replace(school, "[Zone Variables]\r\n");
        const qsizetype firstReference = content.indexOf("NightFlowReference = ") + 21;
        content.insert(firstReference, QByteArray(shift, 'x'));
        compareWithParse(content, 2);
    }

    // Another program cuts a large file short while it is read: reading fails with a message
    // that names the file, and the process goes on as after any unreadable file.
    void fileCutShortWhileItIsRead_data()
    {
        QTest::addColumn<int>("parts");
        QTest::addColumn<int>("cutAt");      // the record of the first part that cuts the file
        QTest::addColumn<qint64>("cutSize"); // the size it cuts it to; below 0, from the end
        QTest::newRow("in one part") << 1 << 3000 << qint64(1 << 20);
        QTest::newRow("in two parts") << 2 << 3000 << qint64(1 << 20);
        // No read faults then: the bytes cut off the last page read as zeros.
        QTest::newRow("in the last page, at the last record") << 1 << 20000 << qint64(-100);
    }
    void fileCutShortWhileItIsRead()
    {
        QFETCH(int, parts);
        QFETCH(int, cutAt);
        QFETCH(qint64, cutSize);
        if (cutSize < 0)
            cutSize += m_large.size();
        QTemporaryDir dir;
        const QString fileName = dir.filePath(QStringLiteral("big.zmd"));
        writeBytes(fileName, m_large);

        // The first part's sink cuts the file from another thread as it takes a record.
        struct Cutter : ZoneRecordSink
        {
            Cutter(const QString& fileName, bool first, int at, qint64 size)
                : fileName(fileName), first(first), at(at), size(size)
            {}
            void take(ZoneRec&) override
            {
                if (first && ++taken == at)
                    std::thread([this] { QFile::resize(fileName, size); }).join();
            }
            const QString& fileName;
            const bool first;
            const int at;
            const qint64 size;
            int taken = 0;
        };
        int sinks = 0;
        const auto newSink = [&](const ZoneConstants&) {
            return std::make_unique<Cutter>(fileName, sinks++ == 0, cutAt, cutSize);
        };
        QString message;
        try {
            ScanZoneFile(fileName, parts, newSink);
        } catch (const FileError& error) {
            message = error.message();
        }
        QCOMPARE(QFileInfo(fileName).size(), cutSize);
        QCOMPARE(message, QStringLiteral("Cannot read \"%1\": the file was cut short by another "
                                         "program while it was being read")
                              .arg(QDir::toNativeSeparators(fileName)));

        writeBytes(fileName, m_large);
        std::size_t records = 0;
        for (const auto& sink : ScanZoneFile(fileName, parts, [](const ZoneConstants& constants) {
                 return std::make_unique<ZoneCopy>(constants);
             }))
            records += static_cast<ZoneCopy&>(*sink).zone.Records.size();
        QCOMPARE(records, std::size_t(20000));
    }

    // A read that faults marks the mapped file as cut short. The values of a file's last lines
    // are read after the last line was looked for: a mark set then still fails the scan.
    void aFileCutShortAsItsLastRecordIsReadFails()
    {
        std::atomic<bool> cutShort{false};
        struct Marker : ZoneRecordSink
        {
            explicit Marker(std::atomic<bool>& mark) : mark(mark) {}
            void take(ZoneRec&) override { mark.store(true); }
            std::atomic<bool>& mark;
        };
        const QByteArray content = ZoneFileContent(GeneratedZone(1));
        const QString fileName = QStringLiteral("zone.zmd"); // the reader keeps a reference
        zonefile::ZoneFileParser reader(content, fileName, &cutShort);
        QVERIFY_THROWS_EXCEPTION(FileError, reader.scan(1, [&](const ZoneConstants&) {
            return std::make_unique<Marker>(cutShort);
        }));
    }

    void errorsAsParsed_data()
    {
        QTest::addColumn<double>("fraction");
        QTest::newRow("first part") << 0.25;
        QTest::newRow("second part") << 0.75;
    }
    void errorsAsParsed()
    {
        QFETCH(double, fraction);
        const QByteArray content =
            changedAt("NumberOfConnections = ", fraction, [](QByteArray& bytes, qsizetype line) {
                bytes.insert(line + qsizetype(qstrlen("NumberOfConnections = ")), 'x');
            });
        const Scan scanned = scan(content, 2);
        QVERIFY(!scanned.error.isEmpty());
        QCOMPARE(scanned.error, parseError(content));
        QCOMPARE(scanned.sinks, 0);
    }
};

QTEST_GUILESS_MAIN(TestZoneScan)
#include "tst_zonescan.moc"
