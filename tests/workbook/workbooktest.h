/*
 * Builds the shared fixtures for the workbook tests. richZone fills a Zone, WorkbookData and one
 * import with edge-case values, and keeps beside them the readings fed to the chunker, so a test
 * can compare a round trip against its source. digest and bits turn a zone into text lines, so
 * QCOMPARE shows the first differing line. allReadings and sameReadings collect and compare an
 * import's readings per channel. runSql, sqlValue, fileBytes and writeBytes reach a workbook file
 * directly, each SQL helper under a connection name of its own. failure reduces a thrown
 * KorvaneError to its message text.
 */
#pragma once

// What the workbook tests share: a zone with one of everything a workbook keeps, comparison of
// whole zones, and direct access to a workbook's rows to damage them.

#include "model/uGlobals.h"
#include "workbook/uReadingChunks.h"
#include "workbook/uWorkbook.h"
#include "workbook/uWorkbookReadings.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <bit>
#include <cmath>

namespace workbooktest {

inline QString bits(double value)
{
    // Hexadecimal of the double's 64 bits, so 0.0 and -0.0 give different texts and a NaN matches
    // a NaN of the same bits, where == would do neither; 1.0 gives "3ff0000000000000".
    return QString::number(std::bit_cast<quint64>(value), 16);
}

// Every field of the zone, doubles to the last bit.
inline QStringList digest(const Zone& zone)
{
    const ZoneConstants& c = zone.Constants;
    // The first line is the name followed by the eight constants, each appended after a space.
    QStringList lines{c.ZoneName};
    for (const double value :
         {c.MainsLosses, c.ConnectionLosses, c.PropertyLosses, c.ActivePopulation, c.UnitNightUse,
          c.BackgroundPCF, c.BurstPCF, c.UnitESPB})
        lines.last() += u' ' + bits(value);
    for (const auto& r : zone.Records) {
        // The five texts fill %1 to %5 in one call, then the three counts fill %6 to %8 in order.
        lines << QStringLiteral("record %1|%2|%3 %4 %5|%6 %7 %8")
                     .arg(r->NightFlowReference, r->MeasureDate, bits(r->AZNP),
                          bits(r->MeasuredMinNF), bits(r->MainsLength))
                     .arg(r->NumConnections)
                     .arg(r->NumProperties)
                     .arg(r->Population);
        // The sizes are listed because the run lines below show counts only per run, not the
        // list's total.
        lines << QStringLiteral("unmetered %1 metered %2")
                     .arg(r->UnMetered.size())
                     .arg(r->Metered.size());
        // forEachRun reports each run of equal items once with its count, so a million shared
        // blank items make one line instead of a million.
        r->UnMetered.forEachRun([&](const UnmeteredRec& item, std::size_t count) {
            lines << QStringLiteral("  %1 x unmetered %2|%3|%4")
                         .arg(count)
                         .arg(item.Description)
                         .arg(item.NumOff)
                         .arg(bits(item.Use));
        });
        r->Metered.forEachRun([&](const MeteredRec& item, std::size_t count) {
            lines << QStringLiteral("  %1 x metered %2|%3")
                         .arg(count)
                         .arg(item.Description, bits(item.Use));
        });
    }
    return lines;
}

// Gives every one of the SensitivityRowCount rows three texts built from the row and the seed, so
// ranges of two seeds differ; with seed 3, row 0 gets "3", "0.5" and "x3".
inline RecordRanges someRanges(int seed)
{
    RecordRanges ranges;
    for (int row = 0; row < SensitivityRowCount; ++row)
        ranges[std::size_t(row)] = {QString::number(row + seed), QStringLiteral("%1.5").arg(row),
                                    QStringLiteral("x%1").arg(seed)};
    return ranges;
}

// A zone with one of everything: odd texts, runs of equal items, every kind of workbook data,
// and an import of a few days of readings across a clock change.
struct RichZone
{
    Zone zone;
    WorkbookData data;
    // Channel 1 stays empty, since only channels 0 and 2 are fed below.
    std::vector<std::vector<StoredReading>> readings; // of the import, by channel
};

inline RichZone richZone()
{
    RichZone rich;
    Zone& zone = rich.zone;
    // A name with characters outside ASCII, so the stored text must survive any encoding step.
    zone.Constants.ZoneName = QStringLiteral("Nørth \u20ac zone \u4e2d");
    // 0.1 + 0.2 is 0.30000000000000004 in binary, so only a store that keeps the last bit gives it
    // back.
    zone.Constants.MainsLosses = 0.1 + 0.2;
    zone.Constants.UnitESPB = 1e-300;
    for (int i = 0; i < 4; ++i) {
        auto record = std::make_unique<ZoneRec>();
        record->NightFlowReference = QStringLiteral("Ref %1 \"quoted\", with\ttab").arg(i);
        record->MeasureDate = QStringLiteral("0%1/04/2024").arg(i + 1);
        // i / 3.0 gives fractions with no exact binary form for i of 1 and 2.
        record->AZNP = 40 + i / 3.0;
        // Gives 1.5, 0, -1.5 and -3, so a zero and negatives occur.
        record->MeasuredMinNF = 1.5 - 1.5 * i;
        record->MainsLength = 1e15;
        // Counts sit at the 32-bit limits: INT32_MAX downwards and INT32_MIN upwards.
        record->NumConnections = INT32_MAX - i;
        record->NumProperties = INT32_MIN + i;
        record->Population = i;
        zone.Records.push_back(std::move(record));
    }
    ZoneRec& first = *zone.Records[0];
    first.UnMetered.push_back({QStringLiteral("School"), 2, 35.25});
    // An item whose text starts with a NUL character and whose count is negative.
    first.UnMetered.push_back({QString(QChar(0)) + QStringLiteral("nul inside"), -4, 1e-5});
    first.Metered.push_back({QStringLiteral("Works"), 0.75});
    // The run sits between "Works" and "Last", so the digest shows three runs for this list, not
    // one.
    for (int i = 0; i < 1000000; ++i)
        first.Metered.appendShared(MeteredRec{}); // a file's blank lines: one run
    first.Metered.push_back({QStringLiteral("Last"), 2});
    // Record 2 gets an item with a null text and zeros; records 1 and 3 keep empty lists.
    zone.Records[2]->UnMetered.push_back({QString(), 0, 0});
    zone.CurrentZone = zone.FirstZone();

    WorkbookData& data = rich.data;
    data.ranges[1] = someRanges(1);
    // Ranges are set under keys 1 and 3 only, with different seeds, so they are told apart.
    data.ranges[3] = someRanges(3);
    data.burstNotes[QDate(2024, 4, 2)] = QStringLiteral("Main on Mill Lane, repaired on the 5th");
    // An empty note, to check that an empty text is still kept as an entry.
    data.burstNotes[QDate(1999, 12, 31)] = QString();
    data.settings.nightDayFactor = 21.5;
    data.settings.unitCost = 1.85;
    data.settings.currency = QStringLiteral("EUR");
    data.settings.privatePipeKm = 3.25;
    // A key the settings do not name is carried in others unchanged.
    data.settings.others[QStringLiteral("later_setting")] = QStringLiteral("kept as it is");

    WorkbookImport import;
    import.id = 7;
    import.madeAt = QDateTime(QDate(2024, 4, 6), QTime(8, 15, 30, 250), Qt::UTC);
    import.files = {{QStringLiteral("/data/inlet.csv"), 1234,
                     QCryptographicHash::hash("inlet", QCryptographicHash::Sha256)},
                    { QStringLiteral("/data/azp Ø.csv"),
                      0,
                      QCryptographicHash::hash("azp", QCryptographicHash::Sha256) }};
    import.channels = {{0, QStringLiteral("Inlet A"), ChannelRole::Inlet, QStringLiteral("l/s")},
                       {0, QStringLiteral("Spare"), ChannelRole::NotUsed, QString()},
                       { 1,
                         QStringLiteral("AZP"),
                         ChannelRole::Pressure,
                         QStringLiteral("bar") }};
    import.options = {{QStringLiteral("night"), QStringLiteral("00:00-06:00")},
                      { QStringLiteral("average"),
                        QStringLiteral("60") }};
    import.records = {0, 2, 3};
    // The spring clock-change day has 23 hourly means; hour 5 is NaN below, so a missing mean must
    // also survive.
    DayPressureProfile spring(QDate(2024, 3, 31), 23);
    for (int hour = 0; hour < 23; ++hour)
        spring.means[std::size_t(hour)] = 40 + hour * 0.1;
    spring.means[5] = std::nan("");
    // The autumn day has 25 hours, all 45.5; the plain day keeps the 24 means its constructor
    // gives.
    DayPressureProfile autumn(QDate(2024, 10, 27), 25);
    autumn.means.fill(45.5);
    DayPressureProfile plain(QDate(2024, 11, 1), 24);
    import.pressureDays = {spring, autumn, plain};
    // One vector per channel, matching the three entries of import.channels.
    rich.readings.resize(3);
    ReadingChunker chunker(3);
    const std::int64_t start =
        QDateTime(QDate(2024, 3, 30), QTime(22, 0), Qt::UTC).toMSecsSinceEpoch();
    for (int i = 0; i < 3000; ++i) {
        // One reading a minute; from the 301st on, the clock steps back an hour, so i = 300 is at
        // start + 300 min and i = 301 at start + 241 min, repeating times already used.
        const std::int64_t clock = start + i * 60000 - (i > 300 ? 3600000 : 0);
        // Inlet values round to two decimals between 19.5 and 20.5; i = 0 gives 20.
        const StoredReading inlet{clock, std::nullopt, std::round(2000 + 50 * std::sin(i)) / 100};
        // The second field is 3600 once the clock has stepped back 3600000 ms; every seventh value
        // (i = 0, 7, 14, …) is NaN.
        const StoredReading pressure{clock, i > 300 ? 3600 : 0, i % 7 == 0 ? std::nan("") : 4.25};
        // Each reading goes both to the chunker and to rich.readings, in the same order, so the
        // two can be compared later.
        chunker.add(0, inlet);
        rich.readings[0].push_back(inlet);
        chunker.add(2, pressure);
        rich.readings[2].push_back(pressure);
    }
    import.readings = PendingReadings(chunker.finish());
    data.imports.push_back(std::move(import));
    return rich;
}

// Every reading of every channel of `import`, by channel.
inline std::vector<std::vector<StoredReading>> allReadings(const WorkbookImport& import)
{
    // A sink that appends each part to its channel's vector in delivery order; a channel index
    // must be below the channel count given to the constructor.
    class Collect : public StoredReadingSink
    {
    public:
        explicit Collect(std::size_t channels) : all(channels) {}
        void readings(int channel, std::span<const StoredReading> part) override
        {
            auto& into = all[std::size_t(channel)];
            into.insert(into.end(), part.begin(), part.end());
        }
        std::vector<std::vector<StoredReading>> all;
    } collect(import.channels.size());
    ReadImportReadings(import, collect);
    return collect.all;
}

inline bool sameReadings(const std::vector<std::vector<StoredReading>>& a,
                         const std::vector<std::vector<StoredReading>>& b)
{
    // The four-iterator std::equal gives false for lists of different lengths, at both levels;
    // SameReading judges each pair of readings.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
        return std::equal(x.begin(), x.end(), y.begin(), y.end(), SameReading);
    });
}

// Runs SQL on a workbook outside the workbook code, to damage it as another program might.
inline void runSql(const QString& fileName, const QStringList& statements)
{
    // A new connection name on each call, since QSqlDatabase keeps connections by name and adding
    // an existing name replaces that connection.
    static int next = 0;
    const QString name = QStringLiteral("workbooktest-%1").arg(next++);
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        database.setDatabaseName(fileName);
        QVERIFY(database.open());
        for (const QString& sql : statements) {
            QSqlQuery query(database);
            // Each statement runs in a query of its own; a failure records the SQL with the
            // driver's error and stops the remaining statements.
            QVERIFY2(query.exec(sql), qPrintable(sql + u' ' + query.lastError().text()));
        }
        database.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// First column of the first row, or an invalid QVariant when the file will not open, the query
// fails or it gives no row; none of these fails the test.
inline QVariant sqlValue(const QString& fileName, const QString& sql)
{
    static int next = 0;
    const QString name = QStringLiteral("workbooktest-value-%1").arg(next++);
    QVariant value;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        database.setDatabaseName(fileName);
        if (database.open()) {
            QSqlQuery query(database);
            if (query.exec(sql) && query.next())
                value = query.value(0);
        }
        database.close();
    }
    QSqlDatabase::removeDatabase(name);
    return value;
}

inline QByteArray fileBytes(const QString& fileName)
{
    QFile file(fileName);
    // An unopenable file gives an empty array, the same as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void writeBytes(const QString& fileName, const QByteArray& bytes)
{
    QFile file(fileName);
    // Creates the file or truncates it, and fails the test if not every byte was written.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The FileError message of `work`, or "(no error)".
template <class Work>
QString failure(Work work)
{
    // Catches KorvaneError and anything derived from it, by reference; other exceptions pass to
    // the caller.
    try {
        work();
    } catch (const KorvaneError& error) {
        return error.message();
    }
    return QStringLiteral("(no error)");
}

} // namespace workbooktest
