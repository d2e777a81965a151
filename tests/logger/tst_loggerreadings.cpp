/*
 * Tests the readings passed to a `LoggerReadingSink` while `ReadLoggerNights` reads files, and
 * `NightsFromReadings`, which works nights out again from kept readings. `Keeper` forwards each
 * batch and restart to a `LoggerReadingKeeper` that fills one `LoggerChannelReadings` per channel,
 * and counts both calls. The kept readings are renamed to the request's channels before being
 * worked out again, and must give the same night texts as reading the files directly.
 */
#include "logger/uLoggerReadings.h"
#include "tests/logger/loggerseries.h"
#include "tests/logger/loggertest.h"

#include <QtTest>

using namespace loggertest;

namespace {

// Keeps what it receives, and counts the batches and the restarts.
class Keeper : public LoggerReadingSink
{
public:
    // `kept` is declared before `m_keeper`, so it exists when `m_keeper` is given it. The body
    // then sizes it to one entry per channel.
    explicit Keeper(std::size_t channels) : m_keeper(kept) { kept.resize(channels); }

    // Counts the batch before forwarding it.
    void Take(const LoggerReadingBatch& batch) override
    {
        ++batches;
        m_keeper.Take(batch);
    }
    // A restart is counted and forwarded so the keeper can drop what it already holds.
    void Restart() override
    {
        ++restarts;
        m_keeper.Restart();
    }

    std::vector<LoggerChannelReadings> kept;
    int batches = 0;
    int restarts = 0;

private:
    LoggerReadingKeeper m_keeper;
};

LoggerImportRequest requestOf(const QStringList& files, std::vector<ChannelChoice> channels)
{
    LoggerImportRequest request;
    for (const QString& file : files)
        request.sources.push_back(LoggerSource::file(fixture(file)));
    request.channels = std::move(channels);
    return request;
}

const std::vector<ChannelChoice> fixtureChannels = {inlet("Inlet A"), inlet("Inlet B"),
                                                    outlet("Outlet C"), pressure("Pressure")};

// The kept readings, named and placed as the import's channels are.
std::vector<LoggerChannelReadings> named(std::vector<LoggerChannelReadings> kept,
                                         const std::vector<ChannelChoice>& channels)
{
    for (std::size_t i = 0; i < kept.size(); ++i) {
        kept[i].name = channels[i].column;
        kept[i].fileName = QStringLiteral("kept");
        kept[i].role = channels[i].role;
    }
    return kept;
}

} // namespace

// The readings as read, received while the files are read, and the nights worked out again
// from them with other options, as an import into a workbook will.
class TestLoggerReadings : public QObject
{
    Q_OBJECT

private slots:
    void everyReadingIsReceivedAsRead_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::newRow("wide, read as it streams by") << QStringList{"wide.csv"};
        QTest::newRow("long") << QStringList{"long.csv"};
        QTest::newRow("two files") << QStringList{"two-files-flow.csv", "two-files-pressure.csv"};
    }

    void everyReadingIsReceivedAsRead()
    {
        QFETCH(QStringList, files);
        const LoggerImportRequest request = requestOf(files, fixtureChannels);
        Keeper keeper(fixtureChannels.size());
        const LoggerImport import = ReadLoggerNights(request, {}, &keeper);
        QVERIFY(keeper.batches > 0);
        QCOMPARE(keeper.restarts, 0);
        // 34 rows of each night (23:30 to 07:45), three nights; inlet B misses three, which a
        // long file leaves out and the others leave empty.
        const bool longFile = files.front() == "long.csv";
        for (std::size_t i = 0; i < keeper.kept.size(); ++i)
            QCOMPARE(keeper.kept[i].readings.size(), std::size_t(i == 1 && longFile ? 99 : 102));
        const LoggerChannelReadings& first = keeper.kept.front();
        QCOMPARE(first.readings[0].time,
                 QDateTime(QDate(2024, 2, 29), QTime(23, 30), Qt::UTC).toMSecsSinceEpoch());
        // The first value, 5.375 l/s, arrives already converted: 5.375 × 3.6 m3/h.
        QCOMPARE(first.readings[0].value, 5.375 * 3.6);
        QCOMPARE(first.offsets.size(), std::size_t(1));
        // One offset entry marked `NoOffset` covers all of this channel's readings.
        QCOMPARE(first.offsets.front().offset, NoOffset);
        if (!longFile)
            QVERIFY(std::isnan(keeper.kept[1].readings[2 * 34 + 2 + 4].value));

        const LoggerImport again =
            NightsFromReadings(named(keeper.kept, fixtureChannels), request.options);
        QCOMPARE(nightTexts(again), nightTexts(import));
    }

    // Kept readings give the nights that reading the file with other options gives.
    void keptReadingsAreWorkedOutAgainWithOtherOptions()
    {
        loggerseries::Options series;
        // Fourteen days of minute readings give 14 × 1440 = 20160 per channel, written newest
        // first.
        series.first = QDate(2024, 10, 20);
        series.days = 14;
        series.zone = "Europe/London";
        series.newestFirst = true;
        const QByteArray csv = loggerseries::Generate(series).csv;
        LoggerImportRequest request;
        request.sources.push_back(LoggerSource::bytes(QStringLiteral("year.csv"), csv));
        request.channels = {inlet("Inlet"), pressure("Pressure")};
        request.options.timeZone = "Europe/London";
        Keeper keeper(2);
        ReadLoggerNights(request, {}, &keeper);
        QCOMPARE(keeper.kept.front().readings.size(), std::size_t(14 * 1440));

        // The nights are worked out again with other zones, a 01:00-05:00 night and 30-minute
        // averages. Each time they are compared with a fresh read using the same options.
        for (const QByteArray& zone : {QByteArray("Europe/London"), QByteArray("Europe/Lisbon")}) {
            request.options.timeZone = zone;
            request.options.nightStart = 60;
            request.options.nightEnd = 5 * 60;
            request.options.averageMinutes = 30;
            const std::vector<LoggerChannelReadings> kept = named(keeper.kept, request.channels);
            try {
                QCOMPARE(nightTexts(NightsFromReadings(kept, request.options)),
                         nightTexts(ReadLoggerNights(request)));
            } catch (const KorvaneError& error) {
                QFAIL(qPrintable(error.message()));
            }
        }
    }

    // A single file that turns out to be out of order is read again whole: what was received
    // of it is forgotten first.
    void aFileReadAgainStartsAgain()
    {
        QByteArray csv = "Timestamp,Inlet (m3/h)\n";
        // Rows 30 and 31 swap their times, so the file is out of order from row 30.
        for (int i = 0; i < 48; ++i)
            csv += QDateTime(QDate(2024, 3, 1), QTime(0, 0))
                       .addSecs((i == 30   ? 31
                                 : i == 31 ? 30
                                           : i) *
                                900)
                       .toString("yyyy-MM-dd HH:mm")
                       .toUtf8() +
                   "," + QByteArray::number(5 + i % 3) + "\n";
        LoggerImportRequest request;
        request.sources.push_back(LoggerSource::bytes(QStringLiteral("export.csv"), csv));
        request.channels = {inlet("Inlet")};
        Keeper keeper(1);
        ReadLoggerNights(request, {}, &keeper);
        // One restart and exactly 48 readings show that what was received before the reread was
        // discarded rather than kept twice.
        QCOMPARE(keeper.restarts, 1);
        QCOMPARE(keeper.kept.front().readings.size(), std::size_t(48));
    }

    // A Standard Logger Interface file's records count from its "time" line.
    void fixedIntervalRecordsFollowTheirStart()
    {
        // Four records every 30 minutes from 00:30 on 27/10/24, read in the Europe/London zone.
        const QByteArray sli = "\"ch\",1,\"flow\",\"l/s\"\n\"time\",27/10/24,00:30,30,\"min\",4\n"
                               "5\n5.5\n6\n6.5\n";
        LoggerImportRequest request;
        request.sources.push_back(LoggerSource::bytes(QStringLiteral("x.sli"), sli));
        request.channels = {inlet("flow")};
        request.options.timeZone = "Europe/London";
        Keeper keeper(1);
        ReadLoggerNights(request, {}, &keeper);
        const LoggerChannelReadings& kept = keeper.kept.front();
        QCOMPARE(kept.readings.size(), std::size_t(4));
        // The offsets split into two entries: record 0 has `NoOffset`, and from record 1 on each
        // reading `FollowsPrevious`.
        QCOMPARE(kept.offsets.size(), std::size_t(2));
        QCOMPARE(kept.offsets[0].offset, NoOffset);
        QCOMPARE(kept.offsets[1].offset, FollowsPrevious);
        QCOMPARE(kept.offsets[1].first, std::size_t(1));
    }
};

QTEST_GUILESS_MAIN(TestLoggerReadings)
#include "tst_loggerreadings.moc"
