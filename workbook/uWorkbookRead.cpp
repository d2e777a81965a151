/*
 * Reads a whole workbook file, apart from its logger readings, into a LoadedWorkbook inside one
 * read transaction. LoadWorkbook opens the file only if it starts as SQLite, begins the
 * transaction and checks the schema. ReadWorkbook then fills the zone constants, the records,
 * their uses, the sensitivity ranges, the burst notes, the settings and the imports, with the
 * records first because later readers bound record indexes by their count. Every table is read
 * through a Row that names the file and table in its failures, and running out of memory becomes a
 * FileError naming the file. WorkbookSaveCount and WorkbookChangedSince read only the save
 * counter.
 */
#include "workbook/uWorkbook.h"

#include "model/uErrors.h"
#include "workbook/uWorkbookRead.h"
#include "workbook/uWorkbookRows.h"
#include "workbook/uWorkbookSchema.h"
#include "workbook/uWorkbookSql.h"

#include <QSqlQuery>

#include <climits>
#include <map>
#include <new>

namespace workbook {

namespace {

void readConstants(Connection& connection, ZoneConstants& constants)
{
    QSqlQuery query =
        connection.select("SELECT name, mains_losses, connection_losses, property_losses, "
                          "active_population, unit_night_use, background_pcf, burst_pcf, "
                          "unit_espb FROM zone");
    // Only the first zone row is read. Any further rows are ignored, and a file with none fails.
    if (!connection.next(query))
        failDamaged(connection.fileName(), QStringLiteral("the zone's constants are missing"));
    const Row row(query, connection.fileName(), "zone");
    constants.ZoneName = row.text(0, "name");
    constants.MainsLosses = row.real(1, "mains_losses");
    constants.ConnectionLosses = row.real(2, "connection_losses");
    constants.PropertyLosses = row.real(3, "property_losses");
    constants.ActivePopulation = row.real(4, "active_population");
    constants.UnitNightUse = row.real(5, "unit_night_use");
    constants.BackgroundPCF = row.real(6, "background_pcf");
    constants.BurstPCF = row.real(7, "burst_pcf");
    constants.UnitESPB = row.real(8, "unit_espb");
}

void readRecords(Connection& connection, Zone& zone)
{
    QSqlQuery query =
        connection.select("SELECT record_index, night_flow_reference, measure_date, aznp, "
                          "measured_min_nf, mains_length, connections, properties, population "
                          "FROM records ORDER BY record_index");
    const Row row(query, connection.fileName(), "records");
    while (connection.next(query)) {
        const auto index = row.integer(0, "record_index");
        // Records must be stored as 0, 1, 2 and so on with no gap or repeat. Each index must equal
        // the count read so far, so 0, 1, 3 fails at 3.
        if (index != qint64(zone.Records.size()))
            row.fail("record_index", QStringLiteral("skips a record (%1)").arg(index));
        auto record = std::make_unique<ZoneRec>();
        record->NightFlowReference = row.text(1, "night_flow_reference");
        record->MeasureDate = row.text(2, "measure_date");
        record->AZNP = row.real(3, "aznp");
        record->MeasuredMinNF = row.real(4, "measured_min_nf");
        record->MainsLength = row.real(5, "mains_length");
        // The counts are held as 32-bit values, so the stored integers are bounded to that range,
        // negatives included.
        record->NumConnections = std::int32_t(row.integer(6, "connections", INT32_MIN, INT32_MAX));
        record->NumProperties = std::int32_t(row.integer(7, "properties", INT32_MIN, INT32_MAX));
        record->Population = std::int32_t(row.integer(8, "population", INT32_MIN, INT32_MAX));
        zone.Records.push_back(std::move(record));
    }
}

// Walks the rows of a table that belong to records, in record and position order, checking that
// each record's positions count up from 0.
class RecordRows
{
public:
    // Keeps a reference to the Row, which must outlive this object and go on walking the same
    // query.
    RecordRows(const Row& row, int recordCount, const char* positionName)
        : m_row(row), m_recordCount(recordCount), m_positionName(positionName)
    {}

    // The record of the present row, whose position is in `positionColumn`.
    int record(int positionColumn)
    {
        const auto record = int(m_row.integer(0, "record_index", 0, m_recordCount - 1));
        const auto position = m_row.integer(positionColumn, m_positionName);
        // m_record starts at -1 and record indexes start at 0, so the first row always restarts
        // the count. With rows sorted by record, positions restart for each record: record 0 may
        // run 0, 1 and then record 2 runs 0, while record 1 has no rows at all.
        if (record != m_record) {
            m_record = record;
            m_next = 0;
        }
        if (position != m_next++)
            m_row.fail(m_positionName, QStringLiteral("skips a position (%1)").arg(position));
        return record;
    }

private:
    const Row& m_row;
    int m_recordCount;
    const char* m_positionName;
    int m_record = -1;
    qint64 m_next = 0;
};

// Rejects a run that would take the list past INT32_MAX items. With 10 items already held, a count
// of INT32_MAX - 10 still fits, while INT32_MAX - 5 fails.
template <class Item>
void appendRun(UseList<Item>& list, Item&& item, std::int64_t count, const Row& row)
{
    // No list is longer than a signed 32-bit index reaches.
    if (count > std::int64_t(INT32_MAX) - std::int64_t(list.size()))
        row.fail("repeat_count", QStringLiteral("makes a list too long"));
    list.appendSharedRun(std::move(item), std::size_t(count));
}

void readUses(Connection& connection, Zone& zone)
{
    // Each stored row is one run of repeat_count equal items. The run_index values of a record
    // must count up from 0.
    const int records = zone.RecordCount();
    {
        QSqlQuery query =
            connection.select("SELECT record_index, run_index, repeat_count, description, "
                              "number_off, use_lph FROM unmetered_uses "
                              "ORDER BY record_index, run_index");
        const Row row(query, connection.fileName(), "unmetered_uses");
        RecordRows rows(row, records, "run_index");
        while (connection.next(query)) {
            // rows.record bounds the index below the record count, so the subscript stays inside
            // Records.
            ZoneRec& record = *zone.Records[std::size_t(rows.record(1))];
            UnmeteredRec item;
            const std::int64_t count = row.integer(2, "repeat_count", 1, INT32_MAX);
            item.Description = row.text(3, "description");
            item.NumOff = std::int32_t(row.integer(4, "number_off", INT32_MIN, INT32_MAX));
            item.Use = row.real(5, "use_lph");
            appendRun(record.UnMetered, std::move(item), count, row);
        }
    }
    QSqlQuery query =
        connection.select("SELECT record_index, run_index, repeat_count, description, use_m3h "
                          "FROM metered_uses ORDER BY record_index, run_index");
    const Row row(query, connection.fileName(), "metered_uses");
    RecordRows rows(row, records, "run_index");
    while (connection.next(query)) {
        ZoneRec& record = *zone.Records[std::size_t(rows.record(1))];
        MeteredRec item;
        const std::int64_t count = row.integer(2, "repeat_count", 1, INT32_MAX);
        item.Description = row.text(3, "description");
        item.Use = row.real(4, "use_m3h");
        appendRun(record.Metered, std::move(item), count, row);
    }
}

// A record that has ranges must have the rows variable = 1 up to SensitivityRowCount, in order.
// Each row's min, best and max texts go to slot variable - 1 of that record's entry, and a record
// with no rows gets no map entry.
void readRanges(Connection& connection, int records, std::map<int, RecordRanges>& ranges)
{
    QSqlQuery query =
        connection.select("SELECT record_index, variable, min_text, best_text, max_text FROM "
                          "record_ranges ORDER BY record_index, variable");
    const Row row(query, connection.fileName(), "record_ranges");
    int record = -1;
    int next = 1;
    while (connection.next(query)) {
        const auto at = int(row.integer(0, "record_index", 0, records - 1));
        if (at != record) {
            // After rows 1 to k, next is k + 1, so the record just left passes only if k reached
            // SensitivityRowCount.
            if (record >= 0 && next <= SensitivityRowCount)
                row.fail("variable", QStringLiteral("misses rows of record %1").arg(record));
            record = at;
            next = 1;
        }
        if (row.integer(1, "variable") != next)
            row.fail("variable", QStringLiteral("skips a row"));
        std::array<QString, 3>& texts = ranges[record][std::size_t(next - 1)];
        texts = {row.text(2, "min_text"), row.text(3, "best_text"), row.text(4, "max_text")};
        ++next;
    }
    // Applies the same check to the last record, which no change of record closes.
    if (record >= 0 && next <= SensitivityRowCount)
        row.fail("variable", QStringLiteral("misses rows of record %1").arg(record));
}

// Notes are keyed by their first night. If two rows name the same night, the one read later
// replaces the other, and with no ORDER BY which one is read later is left to SQLite.
void readNotes(Connection& connection, std::map<QDate, QString>& notes)
{
    QSqlQuery query = connection.select("SELECT first_night, note FROM burst_notes");
    const Row row(query, connection.fileName(), "burst_notes");
    while (connection.next(query)) {
        const QDate night = DayFromText(row.text(0, "first_night"));
        if (!night.isValid())
            row.fail("first_night", QStringLiteral("is not a date"));
        notes[night] = row.text(1, "note");
    }
}

// Each name and value is handed to ReadSetting, which types the known settings and keeps the rest.
void readSettings(Connection& connection, ZoneSettings& settings)
{
    QSqlQuery query = connection.select("SELECT name, value FROM zone_settings");
    const Row row(query, connection.fileName(), "zone_settings");
    while (connection.next(query))
        ReadSetting(settings, row.text(0, "name"), row.text(1, "value"), connection.fileName());
}

} // namespace

// The counter comes from the first row of workbook_file and is bounded below by 1.
std::int64_t ReadSaveCount(Connection& connection)
{
    QSqlQuery query = connection.select("SELECT save_count FROM workbook_file");
    if (!connection.next(query))
        failDamaged(connection.fileName(), QStringLiteral("its save counter is missing"));
    return Row(query, connection.fileName(), "workbook_file")
        .integer(0, "save_count", 1, INT64_MAX);
}

ReadTransaction::ReadTransaction(Connection& connection) : m_connection(connection)
{
    m_connection.run(QStringLiteral("BEGIN"));
}

ReadTransaction::~ReadTransaction()
{
    // Nothing is written while reading, so ROLLBACK only ends the snapshot. The result of exec is
    // not checked.
    QSqlQuery(m_connection.database()).exec(QStringLiteral("ROLLBACK"));
}

LoadedWorkbook ReadWorkbook(Connection& connection)
{
    LoadedWorkbook loaded;
    // The save count is read before anything else, from the same snapshot as the rest of the data.
    loaded.data.saveCount = ReadSaveCount(connection);
    readConstants(connection, loaded.zone.Constants);
    readRecords(connection, loaded.zone);
    readUses(connection, loaded.zone);
    // Ranges and imports take the record count, so readRecords must have run before them.
    readRanges(connection, loaded.zone.RecordCount(), loaded.data.ranges);
    readNotes(connection, loaded.data.burstNotes);
    readSettings(connection, loaded.data.settings);
    ReadImports(connection, loaded.zone.RecordCount(), loaded.data.imports);
    // The current zone is set only after everything else has been read.
    loaded.zone.CurrentZone = loaded.zone.FirstZone();
    return loaded;
}

std::unique_ptr<Connection> OpenWorkbook(const QString& fileName)
{
    // The file's start is inspected before any connection exists, so a file that is not SQLite
    // goes to FailNotSqlite instead. The connection is opened for reading only.
    const FileStart start = InspectFile(fileName);
    if (start != FileStart::Sqlite)
        FailNotSqlite(fileName, start);
    return std::make_unique<Connection>(fileName, Connection::Access::Read);
}

[[noreturn]] void FailOutOfMemory(const QString& fileName)
{
    throw FileError(QStringLiteral("Not enough memory to read \"%1\"").arg(shownName(fileName)));
}

} // namespace workbook

using namespace workbook;

// The transaction is declared after the connection, so it is destroyed first and rolls back while
// the connection is still open. Only std::bad_alloc is caught here, and other errors pass through
// unchanged.
LoadedWorkbook LoadWorkbook(const QString& fileName)
{
    try {
        const auto connection = OpenWorkbook(fileName);
        const ReadTransaction transaction(*connection);
        CheckSchema(*connection);
        return ReadWorkbook(*connection);
    } catch (const std::bad_alloc&) {
        // FailOutOfMemory never returns, so no value is needed after the catch.
        FailOutOfMemory(fileName);
    }
}

// Opens the file anew with its own transaction and reads just the counter. Unlike LoadWorkbook, it
// does not turn bad_alloc into a FileError.
std::int64_t WorkbookSaveCount(const QString& fileName)
{
    const auto connection = OpenWorkbook(fileName);
    const ReadTransaction transaction(*connection);
    CheckSchema(*connection);
    return ReadSaveCount(*connection);
}

// Any KorvaneError counts as a change, so a file that cannot be read is never taken as unchanged.
bool WorkbookChangedSince(const QString& fileName, std::int64_t saveCount)
{
    try {
        return WorkbookSaveCount(fileName) != saveCount;
    } catch (const KorvaneError&) {
        return true;
    }
}
