/*
 * Recognises, creates and checks zone workbook files. InspectFile sorts a path by what the
 * filesystem says and by its first 16 bytes, and FailNotSqlite turns any answer but Sqlite into
 * the matching FileError. A new file gets PrepareEmptyDatabase and then CreateSchema, which stamps
 * the application id and schema version and runs each statement of SchemaObjects in order. An
 * opened file goes through CheckSchema, which checks the header against the file's size, checks
 * the stamps, and compares every stored schema statement with the text CreateSchema would run.
 */
#include "workbook/uWorkbookSchema.h"

#include "model/uErrors.h"
#include "workbook/uWorkbook.h"
#include "workbook/uWorkbookSql.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

#include <array>
#include <map>
#include <utility>

namespace workbook {

namespace {

// The 16 bytes, the closing NUL included, that begin every SQLite database file; InspectFile
// compares them whole.
constexpr QByteArrayView SqliteMagic("SQLite format 3\0", 16);
// The SQLite header's fixed size; checkNotCutShort reads it whole and fails on any shorter file.
constexpr qsizetype SqliteHeaderSize = 100;

// Schema 1. The zone, its records, use items and imports are plain SQL that PostgreSQL takes
// as it is (a BLOB is a BYTEA there); positions are explicit, since SQL keeps no row order.
// A use item stands for `repeat_count` equal items in a row, as a zone data file may hold
// millions of blank ones.
const std::array<std::pair<const char*, const char*>, 16> SchemaObjects = {{
    {"workbook_file", "CREATE TABLE workbook_file (\n"
                      "    id INTEGER PRIMARY KEY CHECK (id = 1),\n"
                      "    save_count BIGINT NOT NULL,\n"
                      "    saved_by TEXT NOT NULL,\n"
                      "    saved_at TEXT NOT NULL\n"
                      ")"},
    {"zone", "CREATE TABLE zone (\n"
             "    id INTEGER PRIMARY KEY CHECK (id = 1),\n"
             "    name TEXT NOT NULL,\n"
             "    mains_losses DOUBLE PRECISION NOT NULL,\n"
             "    connection_losses DOUBLE PRECISION NOT NULL,\n"
             "    property_losses DOUBLE PRECISION NOT NULL,\n"
             "    active_population DOUBLE PRECISION NOT NULL,\n"
             "    unit_night_use DOUBLE PRECISION NOT NULL,\n"
             "    background_pcf DOUBLE PRECISION NOT NULL,\n"
             "    burst_pcf DOUBLE PRECISION NOT NULL,\n"
             "    unit_espb DOUBLE PRECISION NOT NULL\n"
             ")"},
    {"zone_settings", "CREATE TABLE zone_settings (\n"
                      "    name TEXT PRIMARY KEY,\n"
                      "    value TEXT NOT NULL\n"
                      ")"},
    {"records", "CREATE TABLE records (\n"
                "    record_index INTEGER PRIMARY KEY,\n"
                "    night_flow_reference TEXT NOT NULL,\n"
                "    measure_date TEXT NOT NULL,\n"
                "    aznp DOUBLE PRECISION NOT NULL,\n"
                "    measured_min_nf DOUBLE PRECISION NOT NULL,\n"
                "    mains_length DOUBLE PRECISION NOT NULL,\n"
                "    connections INTEGER NOT NULL,\n"
                "    properties INTEGER NOT NULL,\n"
                "    population INTEGER NOT NULL\n"
                ")"},
    {"unmetered_uses", "CREATE TABLE unmetered_uses (\n"
                       "    record_index INTEGER NOT NULL,\n"
                       "    run_index INTEGER NOT NULL,\n"
                       "    repeat_count BIGINT NOT NULL,\n"
                       "    description TEXT NOT NULL,\n"
                       "    number_off INTEGER NOT NULL,\n"
                       "    use_lph DOUBLE PRECISION NOT NULL,\n"
                       "    PRIMARY KEY (record_index, run_index)\n"
                       ")"},
    {"metered_uses", "CREATE TABLE metered_uses (\n"
                     "    record_index INTEGER NOT NULL,\n"
                     "    run_index INTEGER NOT NULL,\n"
                     "    repeat_count BIGINT NOT NULL,\n"
                     "    description TEXT NOT NULL,\n"
                     "    use_m3h DOUBLE PRECISION NOT NULL,\n"
                     "    PRIMARY KEY (record_index, run_index)\n"
                     ")"},
    {"record_ranges", "CREATE TABLE record_ranges (\n"
                      "    record_index INTEGER NOT NULL,\n"
                      "    variable INTEGER NOT NULL,\n"
                      "    min_text TEXT NOT NULL,\n"
                      "    best_text TEXT NOT NULL,\n"
                      "    max_text TEXT NOT NULL,\n"
                      "    PRIMARY KEY (record_index, variable)\n"
                      ")"},
    {"burst_notes", "CREATE TABLE burst_notes (\n"
                    "    first_night TEXT PRIMARY KEY,\n"
                    "    note TEXT NOT NULL\n"
                    ")"},
    {"imports", "CREATE TABLE imports (\n"
                "    import_id BIGINT PRIMARY KEY,\n"
                "    made_at TEXT NOT NULL,\n"
                "    content_hash TEXT NOT NULL,\n"
                "    readings_fingerprint TEXT NOT NULL\n"
                ")"},
    {"import_files", "CREATE TABLE import_files (\n"
                     "    import_id BIGINT NOT NULL REFERENCES imports (import_id),\n"
                     "    file_index INTEGER NOT NULL,\n"
                     "    name TEXT NOT NULL,\n"
                     "    size_bytes BIGINT NOT NULL,\n"
                     "    sha256 TEXT NOT NULL,\n"
                     "    PRIMARY KEY (import_id, file_index)\n"
                     ")"},
    {"import_channels", "CREATE TABLE import_channels (\n"
                        "    import_id BIGINT NOT NULL REFERENCES imports (import_id),\n"
                        "    channel_index INTEGER NOT NULL,\n"
                        "    file_index INTEGER NOT NULL,\n"
                        "    name TEXT NOT NULL,\n"
                        "    role TEXT NOT NULL,\n"
                        "    unit TEXT NOT NULL,\n"
                        "    PRIMARY KEY (import_id, channel_index)\n"
                        ")"},
    {"import_options", "CREATE TABLE import_options (\n"
                       "    import_id BIGINT NOT NULL REFERENCES imports (import_id),\n"
                       "    option_index INTEGER NOT NULL,\n"
                       "    name TEXT NOT NULL,\n"
                       "    value TEXT NOT NULL,\n"
                       "    PRIMARY KEY (import_id, option_index)\n"
                       ")"},
    {"import_records", "CREATE TABLE import_records (\n"
                       "    import_id BIGINT NOT NULL REFERENCES imports (import_id),\n"
                       "    record_index INTEGER NOT NULL,\n"
                       "    PRIMARY KEY (import_id, record_index)\n"
                       ")"},
    {"day_pressures", "CREATE TABLE day_pressures (\n"
                      "    import_id BIGINT NOT NULL REFERENCES imports (import_id),\n"
                      "    day TEXT NOT NULL,\n"
                      "    hour_index INTEGER NOT NULL,\n"
                      "    mean_m DOUBLE PRECISION,\n"
                      "    PRIMARY KEY (import_id, day, hour_index)\n"
                      ")"},
    {"reading_chunks", "CREATE TABLE reading_chunks (\n"
                       "    import_id BIGINT NOT NULL REFERENCES imports (import_id),\n"
                       "    channel_index INTEGER NOT NULL,\n"
                       "    sequence INTEGER NOT NULL,\n"
                       "    first_clock BIGINT NOT NULL,\n"
                       "    last_clock BIGINT NOT NULL,\n"
                       "    reading_count INTEGER NOT NULL,\n"
                       "    crc32 BIGINT NOT NULL,\n"
                       "    data BLOB NOT NULL,\n"
                       "    PRIMARY KEY (import_id, channel_index, sequence)\n"
                       ")"},
    // Finds the chunks of a stretch of time without reading the chunks themselves.
    {"reading_chunks_by_clock",
     "CREATE INDEX reading_chunks_by_clock ON reading_chunks (import_id, channel_index, "
     "first_clock, last_clock)"},
}};

// Returns at most `size` bytes, fewer for a shorter file, and an empty array when the file cannot
// be opened; callers check the length before reading fields.
QByteArray fileStart(const QString& fileName, qsizetype size)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.read(size);
}

// Reads the 4 bytes at `at`, most significant first. The caller must supply at least at + 4 bytes;
// the header's last field read is at 92, inside its 100.
std::uint32_t bigEndian32(const QByteArray& bytes, qsizetype at)
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData() + at);
    return std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 | std::uint32_t(b[2]) << 8 | b[3];
}

// A file cut short loses pages that its header still counts; SQLite would read them as zeros.
void checkNotCutShort(const QString& path, const QString& fileName)
{
    // An unreadable file also comes back empty here and is reported as cut short.
    const QByteArray header = fileStart(path, SqliteHeaderSize);
    if (header.size() < SqliteHeaderSize)
        failDamaged(fileName, QStringLiteral("it is cut short"));
    const auto* b = reinterpret_cast<const unsigned char*>(header.constData());
    // The two bytes hold at most 65535, so the value 1 stands for 65536.
    qint64 pageSize = qint64(b[16]) << 8 | b[17];
    if (pageSize == 1)
        pageSize = 65536;
    // Only powers of two from 512 pass: 4096 & 4095 is 0, but 1000 & 999 is not.
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0)
        failDamaged(fileName, QStringLiteral("its header gives no valid page size"));
    const std::uint32_t changeCounter = bigEndian32(header, 24);
    const std::uint32_t pages = bigEndian32(header, 28);
    const std::uint32_t validFor = bigEndian32(header, 92);
    // The page count is only meant when the header says it is up to date.
    if (pages == 0 || changeCounter != validFor)
        return;
    // Worked example: 10 pages of 4096 bytes expect 40960 bytes, so a 36864-byte file fails with
    // "it is cut short (36864 bytes of 40960)". A longer file passes.
    const qint64 expected = qint64(pages) * pageSize;
    const qint64 size = QFileInfo(path).size();
    if (size < expected) {
        failDamaged(fileName,
                    QStringLiteral("it is cut short (%1 bytes of %2)").arg(size).arg(expected));
    }
}

// Throws ForeignFileError, a FileError subclass, so callers can tell a file of another program
// from a damaged one.
[[noreturn]] void failNotKorvane(const QString& fileName, const QString& why)
{
    throw ForeignFileError(
        QStringLiteral("\"%1\" is not a Korvane zone: %2").arg(shownName(fileName), why));
}

} // namespace

// The order matters: existence first, then folder, then other non-regular entries, then size. Only
// then are bytes read, from a regular, non-empty file.
FileStart InspectFile(const QString& fileName)
{
    const QFileInfo info(fileName);
    if (!info.exists())
        return FileStart::Missing;
    if (info.isDir())
        return FileStart::Folder;
    if (!info.isFile())
        return FileStart::NotRegular;
    if (info.size() == 0)
        return FileStart::Empty;
    // A file of fewer than 16 bytes reads short, fails the comparison and comes back NotSqlite.
    return fileStart(fileName, SqliteMagic.size()) == SqliteMagic ? FileStart::Sqlite
                                                                  : FileStart::NotSqlite;
}

// Missing, Folder, NotRegular and Empty throw a plain FileError; NotSqlite falls through to
// ForeignFileError.
void FailNotSqlite(const QString& fileName, FileStart start)
{
    const QString name = shownName(fileName);
    switch (start) {
    case FileStart::Missing:
        throw FileError(QStringLiteral("Cannot read \"%1\": File not found").arg(name));
    case FileStart::Folder:
        throw FileError(QStringLiteral("\"%1\" is a folder").arg(name));
    case FileStart::NotRegular:
        throw FileError(QStringLiteral("\"%1\" is not a regular file").arg(name));
    case FileStart::Empty:
        throw FileError(QStringLiteral("\"%1\" is empty: not a Korvane zone").arg(name));
    case FileStart::NotSqlite:
    case FileStart::Sqlite:
        break;
    }
    failNotKorvane(fileName, QStringLiteral("it is not an SQLite database"));
}

// Keeps SchemaObjects order and drops the index by the prefix of its statement, so 15 names come
// back.
QStringList WorkbookTables()
{
    QStringList names;
    for (const auto& [name, sql] : SchemaObjects) {
        if (QByteArrayView(sql).startsWith("CREATE TABLE"))
            names << QLatin1String(name);
    }
    return names;
}

// Must run before CreateSchema: SQLite fixes auto_vacuum as FULL or NONE when the first table is
// created.
void PrepareEmptyDatabase(Connection& connection)
{
    // The pages of deleted rows, such as a removed import's readings, go back to the system
    // at the end of each save.
    connection.run(QStringLiteral("PRAGMA auto_vacuum = FULL"));
}

void CreateSchema(Connection& connection)
{
    // Both values sit in the file header; CheckSchema reads them back and compares them with the
    // same constants.
    connection.run(QStringLiteral("PRAGMA application_id = %1").arg(WorkbookApplicationId));
    connection.run(QStringLiteral("PRAGMA user_version = %1").arg(WorkbookSchemaVersion));
    // Array order creates each table before the tables that reference it, and reading_chunks
    // before its index.
    for (const auto& [name, sql] : SchemaObjects)
        connection.run(QLatin1String(sql));
}

void CheckSchema(Connection& connection)
{
    const QString& fileName = connection.fileName();
    // A save that was killed may leave the file shorter than its header says, with a journal
    // that restores it; SQLite rolls the journal back on the first read.
    const bool journal = QFileInfo::exists(connection.path() + QStringLiteral("-journal"));
    // Without a journal the size check comes before anything SQLite reads, so a short file is
    // reported as cut short.
    if (!journal)
        checkNotCutShort(connection.path(), fileName);
    const QVariant id = connection.value(QStringLiteral("PRAGMA application_id"));
    const QVariant version = connection.value(QStringLiteral("PRAGMA user_version"));
    // With a journal the check waits until the read above has let SQLite restore the file to its
    // full size.
    if (journal)
        checkNotCutShort(connection.path(), fileName);
    // The id is checked before the version, so a foreign database whose version is 0 is reported
    // as another program's, not as damaged.
    if (id.toLongLong() != WorkbookApplicationId)
        failNotKorvane(fileName, QStringLiteral("it is an SQLite database of another program"));
    if (version.toLongLong() > WorkbookSchemaVersion) {
        throw FileError(QStringLiteral("\"%1\" was made by a newer Korvane (schema %2)")
                            .arg(shownName(fileName))
                            .arg(version.toLongLong()));
    }
    // A database carrying this program's id but version 0 fails here.
    if (version.toLongLong() < 1)
        failDamaged(fileName, QStringLiteral("it has no schema version"));

    std::map<QString, QString> found;
    QSqlQuery query = connection.prepare(
        QStringLiteral("SELECT type, name, sql FROM sqlite_master WHERE name NOT LIKE "
                       "'sqlite\\_%' ESCAPE '\\'"));
    connection.exec(query);
    while (query.next()) {
        const QString type = query.value(0).toString();
        // Triggers and views would run code of the file's own on reading and saving.
        if (type != QLatin1String("table") && type != QLatin1String("index"))
            failDamaged(fileName, QStringLiteral("it holds a %1, %2, which a workbook never has")
                                      .arg(type, query.value(1).toString()));
        // Keyed by name, so each schema object below is found by a map lookup.
        found[query.value(1).toString()] = query.value(2).toString();
    }
    for (const auto& [name, sql] : SchemaObjects) {
        const auto at = found.find(QLatin1String(name));
        if (at == found.end())
            failDamaged(fileName,
                        QStringLiteral("the table %1 is missing").arg(QLatin1String(name)));
        // Exact text: SQLite stores each CREATE statement as it was run, so a file made by
        // CreateSchema matches. A column changed, reordered or merely respaced does not match.
        if (at->second != QLatin1String(sql))
            failDamaged(
                fileName,
                QStringLiteral("the table %1 is not as Korvane made it").arg(QLatin1String(name)));
    }
}

} // namespace workbook

// Sits outside the namespace and answers true only for FileStart::Sqlite; a missing, empty or
// unreadable file gives false, never an exception.
bool IsSqliteFile(const QString& fileName)
{
    return workbook::InspectFile(fileName) == workbook::FileStart::Sqlite;
}
