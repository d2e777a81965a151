// Feeds damaged zone workbooks to the workbook reader. Qt SQL opens files only, so each input
// becomes a file: a valid workbook made once at start-up, whose rows and values the input then
// changes through SQL (the first byte 0 mod 3), whose bytes it changes (1 mod 3), or the input
// itself (2 mod 3). Reading, reading every reading and the full check must fail with a
// KorvaneError or succeed, never crash. A file that passes the full check must read whole, its
// readings too, and save to a new workbook that reads back the same.

#include "model/uErrors.h"
#include "model/uGlobals.h"
#include "workbook/uReadingChunks.h"
#include "workbook/uWorkbook.h"
#include "workbook/uWorkbookReadings.h"
#include "workbook/uWorkbookSchema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

struct Table
{
    QString name;
    QStringList columns;
};

// Kept for the whole run and never destroyed: Qt's own globals go before static objects
// would, and a QCoreApplication destroyed after them crashes.
struct State
{
    QCoreApplication* app = nullptr;
    // The folder every input file is written to. It is made once under /dev/shm or the temp path,
    // and removeFolder deletes it at exit.
    QString dir;
    QByteArray seed; // the valid workbook's bytes
    // Filled once from the seed's schema. mutateRows takes an input byte modulo its size, so table
    // and column names always come from the seed and never from the input.
    std::vector<Table> tables;
};

State& state()
{
    static State* s = new State;
    return *s;
}

void removeFolder()
{
    // The error_code overload keeps remove_all from throwing during exit; a folder that is already
    // gone or cannot be removed is left as it is.
    std::error_code ignored;
    std::filesystem::remove_all(state().dir.toStdString(), ignored);
}

// The input, read a little at a time; zeros once it runs out.
class Input
{
public:
    Input(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    bool done() const { return m_at >= m_size; }
    // Past the end it returns 0 without moving on, so done() stays true and callers get zeros.
    std::uint8_t byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    // Big-endian, one byte at a time: with 0x01 0x02 left, word(2) is 0x0102. With only 0x01 left,
    // the missing byte is a zero, giving 0x0100.
    std::uint64_t word(int bytes)
    {
        std::uint64_t value = 0;
        for (int i = 0; i < bytes; ++i)
            value = value << 8 | byte();
        return value;
    }
    // Unlike byte(), this stops at the end of the input instead of padding with zeros, so it may
    // return fewer than `count` bytes.
    QByteArray bytes(std::size_t count)
    {
        QByteArray out;
        while (count-- > 0 && !done())
            out.append(char(byte()));
        return out;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

// Runs SQL on a file, as another program might; failures are part of the game.
class RawConnection
{
public:
    explicit RawConnection(const QString& file)
    {
        // Each connection gets a name of its own (fuzz-0, fuzz-1, …), so Qt's connection registry
        // never sees a name that is still in use.
        static int next = 0;
        m_name = QStringLiteral("fuzz-%1").arg(next++);
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        database.setDatabaseName(file);
        // The result of open() is not checked. If the file cannot be opened, later queries fail,
        // and run() ignores that.
        database.open();
    }
    ~RawConnection()
    {
        // database(name, false) takes the connection without reopening it. It must be closed, and
        // this handle gone, before removeDatabase.
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    // A statement that fails to prepare returns quietly, and the result of exec is dropped. SQL
    // that breaks the file is as welcome as SQL that works.
    void run(const QString& sql, const QVariantList& values = {})
    {
        QSqlQuery query(QSqlDatabase::database(m_name, false));
        if (!query.prepare(sql))
            return;
        for (const QVariant& value : values)
            query.addBindValue(value);
        query.exec();
    }

private:
    QString m_name;
};

// The first byte mod 7 picks the kind: a full 64-bit integer, any double bit pattern (NaNs and
// infinities among them), UTF-8 text under 32 bytes, a blob under 64 bytes, a null-typed QString,
// an integer from -128 to 127, or a quarter step. For example, byte 200 in the last case gives
// (200 - 128) / 4 = 18.
QVariant valueFrom(Input& input)
{
    switch (input.byte() % 7) {
    case 0:
        return qlonglong(input.word(8));
    case 1: {
        const std::uint64_t bits = input.word(8);
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    case 2:
        return QString::fromUtf8(input.bytes(input.byte() % 32));
    case 3:
        return input.bytes(input.byte() % 64);
    case 4:
        return QVariant(QMetaType::fromType<QString>());
    case 5:
        return qlonglong(int(input.byte()) - 128);
    default:
        return double(int(input.byte()) - 128) / 4;
    }
}

// Each round reads a table, a column, a row and an action byte, until the input runs out. Values
// are bound as parameters, and only names from the seed are pasted into the SQL.
void mutateRows(const QString& file, Input& input)
{
    RawConnection connection(file);
    const auto& tables = state().tables;
    while (!input.done()) {
        const Table& table = tables[input.byte() % tables.size()];
        const QString& column = table.columns[input.byte() % table.columns.size()];
        // The row is an offset from 0 to 7. If the table has fewer rows, the subquery yields no
        // rowid and the statement changes nothing.
        const qlonglong row = input.byte() % 8;
        const QString pick =
            QStringLiteral("(SELECT rowid FROM %1 LIMIT 1 OFFSET %2)").arg(table.name).arg(row);
        // Of the 8 actions, 3 set a fuzzed value. The others add a small delta, delete the row,
        // copy it, set the file's user_version to 0–3, or set the column to NULL.
        switch (input.byte() % 8) {
        case 0:
        case 1:
        case 2:
            connection.run(QStringLiteral("UPDATE %1 SET %2 = ? WHERE rowid = %3")
                               .arg(table.name, column, pick),
                           {valueFrom(input)});
            break;
        case 3:
            connection.run(QStringLiteral("UPDATE %1 SET %2 = %2 + ? WHERE rowid = %3")
                               .arg(table.name, column, pick),
                           {qlonglong(int(input.byte()) - 128)});
            break;
        case 4:
            connection.run(QStringLiteral("DELETE FROM %1 WHERE rowid = %2").arg(table.name, pick));
            break;
        case 5:
            connection.run(QStringLiteral("INSERT INTO %1 SELECT * FROM %1 WHERE rowid = %2")
                               .arg(table.name, pick));
            break;
        case 6:
            connection.run(QStringLiteral("PRAGMA user_version = %1").arg(int(input.byte() % 4)));
            break;
        default:
            connection.run(QStringLiteral("UPDATE %1 SET %2 = NULL WHERE rowid = %3")
                               .arg(table.name, column, pick));
            break;
        }
    }
}

// Each round reads a 3-byte position, taken modulo the current size, and a kind byte. One kind in
// 16 cuts the file at that position; the others overwrite that byte with the next input byte. For
// example, with 4096 bytes, position 4101 becomes 5. A cut at 0 empties the bytes and ends the
// loop.
void damageBytes(QByteArray& bytes, Input& input)
{
    while (!input.done() && !bytes.isEmpty()) {
        const std::uint64_t at = input.word(3) % std::uint64_t(bytes.size());
        const std::uint8_t kind = input.byte();
        if (kind % 16 == 0)
            bytes.truncate(qsizetype(at));
        else
            bytes[qsizetype(at)] = char(input.byte());
    }
}

// An input file that cannot be written stops the run, because the checks that follow would read a
// stale file.
void writeFile(const QString& file, const QByteArray& bytes)
{
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size())
        std::abort();
}

[[noreturn]] void fail(const QString& what)
{
    std::fprintf(stderr, "%s\n", qPrintable(what));
    std::abort();
}

class Count : public StoredReadingSink
{
public:
    // Counts the readings over every part; the first argument is ignored.
    void readings(int, std::span<const StoredReading> part) override { count += part.size(); }
    std::size_t count = 0;
};

// Reads every import's readings and sums their counts. Inside the try, a throw here counts as a
// failed read, like one from LoadWorkbook.
std::size_t readAll(const WorkbookData& data)
{
    std::size_t total = 0;
    for (const WorkbookImport& import : data.imports) {
        Count count;
        ReadImportReadings(import, count);
        total += count.count;
    }
    return total;
}

bool same(double a, double b)
{
    // Compares the bits. A NaN then matches the same NaN, such as the seed's pressure mean, while
    // 0.0 and -0.0 differ. With ==, every NaN would count as changed by a round trip.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

template <class Item, class Same>
bool sameList(const UseList<Item>& a, const UseList<Item>& b, Same sameItem)
{
    if (a.size() != b.size())
        return false;
    // The sizes are equal, so x stays in range while y walks b.
    auto x = a.begin();
    for (auto y = b.begin(); y != b.end(); ++x, ++y) {
        if (!sameItem(*x, *y))
            return false;
    }
    return true;
}

// Every field and item of two zones, doubles to the last bit.
bool sameZone(const Zone& a, const Zone& b)
{
    const ZoneConstants& c = a.Constants;
    const ZoneConstants& d = b.Constants;
    if (c.ZoneName != d.ZoneName || !same(c.MainsLosses, d.MainsLosses) ||
        !same(c.ConnectionLosses, d.ConnectionLosses) ||
        !same(c.PropertyLosses, d.PropertyLosses) ||
        !same(c.ActivePopulation, d.ActivePopulation) || !same(c.UnitNightUse, d.UnitNightUse) ||
        !same(c.BackgroundPCF, d.BackgroundPCF) || !same(c.BurstPCF, d.BurstPCF) ||
        !same(c.UnitESPB, d.UnitESPB) || a.Records.size() != b.Records.size())
        return false;
    for (std::size_t i = 0; i < a.Records.size(); ++i) {
        const ZoneRec& r = *a.Records[i];
        const ZoneRec& q = *b.Records[i];
        if (r.NightFlowReference != q.NightFlowReference || r.MeasureDate != q.MeasureDate ||
            !same(r.AZNP, q.AZNP) || !same(r.MeasuredMinNF, q.MeasuredMinNF) ||
            !same(r.MainsLength, q.MainsLength) || r.NumConnections != q.NumConnections ||
            r.NumProperties != q.NumProperties || r.Population != q.Population ||
            !sameList(r.UnMetered, q.UnMetered,
                      [](const auto& x, const auto& y) { return SameItem(x, y); }) ||
            !sameList(r.Metered, q.Metered,
                      [](const auto& x, const auto& y) { return SameItem(x, y); }))
            return false;
    }
    return true;
}

// A small workbook with one of everything.
void makeSeed(const QString& file)
{
    // Three records dated 01/01/2024 to 03/01/2024, each with one unmetered item and a shared run
    // of five default metered items.
    Zone zone;
    zone.Constants.ZoneName = QStringLiteral("Fuzz");
    for (int i = 0; i < 3; ++i) {
        auto record = std::make_unique<ZoneRec>();
        record->NightFlowReference = QStringLiteral("R%1").arg(i);
        record->MeasureDate = QStringLiteral("0%1/01/2024").arg(i + 1);
        record->AZNP = 40 + i;
        record->NumConnections = 100 + i;
        record->UnMetered.push_back({QStringLiteral("School"), 2, 1.5});
        record->Metered.appendSharedRun(MeteredRec{}, 5);
        zone.Records.push_back(std::move(record));
    }
    WorkbookData data;
    RecordRanges ranges;
    for (auto& row : ranges)
        row = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};
    data.ranges[1] = ranges;
    data.burstNotes[QDate(2024, 1, 2)] = QStringLiteral("note");
    data.settings.unitCost = 2;
    data.settings.currency = QStringLiteral("EUR");
    WorkbookImport import;
    import.id = 1;
    import.madeAt = QDateTime(QDate(2024, 1, 5), QTime(0, 0), Qt::UTC);
    import.files = {{ QStringLiteral("a.csv"), 10, QByteArray(32, 'h') }};
    import.channels = {{0, QStringLiteral("In"), ChannelRole::Inlet, QStringLiteral("l/s")},
                       { 0,
                         QStringLiteral("P"),
                         ChannelRole::Pressure,
                         QStringLiteral("m") }};
    import.options = {{ QStringLiteral("night"), QStringLiteral("00:00-06:00") }};
    import.records = {0, 1};
    DayPressureProfile day(QDate(2024, 1, 1), 24);
    day.means.fill(42.5);
    // One NaN hourly mean, so that saving and reading back covers a NaN stored value.
    day.means[3] = std::nan("");
    import.pressureDays = {day};
    ReadingChunker chunker(2);
    // Steps of 900000 ms, which is 15 minutes, give 96 readings a day and three days in all.
    // Channel 0 has no second field and channel 1 has 3600, so both forms are stored.
    for (int i = 0; i < 3 * 96; ++i) {
        const std::int64_t clock = 1704067200000 + std::int64_t(i) * 900000;
        chunker.add(0, {clock, std::nullopt, i / 10.0});
        chunker.add(1, {clock, 3600, 40 + i % 7 * 0.5});
    }
    import.readings = PendingReadings(chunker.finish());
    data.imports.push_back(std::move(import));
    SaveWorkbook(zone, data, file);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    State& s = state();
    // A Qt application object has to exist before the SQL drivers are used. It is made here, once,
    // and is never deleted.
    s.app = new QCoreApplication(*argc, *argv);
    // Files in memory where there is such a folder: an input is a file, written and read.
    const QString base =
        QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    // Without setAutoRemove(false), the folder would be deleted when `dir` goes out of scope at
    // the end of this function. removeFolder, registered with atexit, deletes it instead.
    QTemporaryDir dir(base + QStringLiteral("/fuzz-workbook-XXXXXX"));
    dir.setAutoRemove(false);
    s.dir = dir.path();
    std::atexit(removeFolder);
    const QString seed = s.dir + QStringLiteral("/seed.kvz");
    makeSeed(seed);
    QFile file(seed);
    if (!file.open(QIODevice::ReadOnly))
        std::abort();
    s.seed = file.readAll();
    for (const QString& name : workbook::WorkbookTables()) {
        Table table{name, {}};
        QSqlDatabase database =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("columns"));
        database.setDatabaseName(seed);
        database.open();
        {
            QSqlQuery query(database);
            query.exec(QStringLiteral("PRAGMA table_info(%1)").arg(name));
            while (query.next())
                table.columns << query.value(1).toString();
        }
        database.close();
        database = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("columns"));
        s.tables.push_back(table);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // An empty input has no first byte to choose a mode.
    if (size == 0)
        return 0;
    State& s = state();
    const QString file = s.dir + QStringLiteral("/input.kvz");
    // Files left by the previous input go first: an old journal could be applied to the new file,
    // and a stale .saved file could be read back.
    for (const char* suffix : {"-journal", ".saved", ".saved-journal"})
        QFile::remove(file + QLatin1String(suffix));
    // The first byte chooses the mode; the remaining bytes drive it.
    Input input(data + 1, size - 1);
    switch (data[0] % 3) {
    case 0:
        writeFile(file, s.seed);
        mutateRows(file, input);
        break;
    case 1: {
        QByteArray bytes = s.seed;
        damageBytes(bytes, input);
        writeFile(file, bytes);
        break;
    }
    default:
        writeFile(file, QByteArray(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1)));
        break;
    }

    LoadedWorkbook loaded;
    // True only when both the load and reading every reading succeed.
    bool read = false;
    try {
        loaded = LoadWorkbook(file);
        readAll(loaded.data);
        read = true;
    } catch (const KorvaneError&) {
    }
    // The check runs whether or not the read succeeded. Only a file with no problems has to read
    // and round-trip; one that reads but has problems passes.
    const QStringList problems = CheckWorkbook(file);
    if (!problems.isEmpty())
        return 0;
    if (!read)
        fail(QStringLiteral("a workbook that passes the check does not read"));

    const QString saved = file + QStringLiteral(".saved");
    // The copy is what gets saved, so loaded.data stays exactly as read for the comparison below.
    WorkbookData data2 = loaded.data;
    try {
        SaveWorkbook(loaded.zone, data2, saved);
        const LoadedWorkbook again = LoadWorkbook(saved);
        // A round trip must keep the workbook data, every zone field and item to the bit, and the
        // number of readings.
        if (!SameWorkbookData(again.data, loaded.data) || !sameZone(again.zone, loaded.zone) ||
            readAll(again.data) != readAll(loaded.data))
            fail(QStringLiteral("a saved workbook reads back otherwise"));
    } catch (const KorvaneError& error) {
        fail(QStringLiteral("a workbook that passes the check does not save: ") + error.message());
    }
    return 0;
}
