/*
 * Writes a save's rows inside the write transaction that the caller has already opened. WriteRows
 * clears and refills the file, zone, record and per-record tables from `zone` and `data`. Import
 * rows are handled differently: ReadStoredImports first reports what the file already holds of
 * each import, and writeImports then deletes, keeps or rewrites each import by comparing its
 * content hash and readings fingerprint. Inserter prepares each INSERT once and binds every row's
 * values by position. CheckWritable is meant to run before any of this, so that data SQLite could
 * not store or read back is refused before the file is touched.
 */
#include "workbook/uWorkbookWrite.h"

#include "model/uErrors.h"
#include "workbook/uReadingChunks.h"
#include "workbook/uWorkbookRows.h"
#include "workbook/uWorkbookSql.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSqlQuery>

#include <cmath>
#include <set>

namespace workbook {

namespace {

// Returns a null QVariant typed as double for NaN, so the column gets NULL rather than an untyped
// null.
QVariant realValue(double value)
{
    // SQLite keeps a NaN as NULL: only a pressure profile has hours without a value.
    return std::isnan(value) ? QVariant(QMetaType::fromType<double>()) : QVariant(value);
}

// Qt SQL binds a null QString as NULL: an empty text is bound as one.
QVariant bindable(const QString& text)
{
    return text.isNull() ? QVariant(QStringLiteral("")) : QVariant(text);
}
// Every other value goes into a QVariant as it is, so dates, numbers and byte arrays keep their
// own types.
template <class Value>
QVariant bindable(const Value& value)
{
    return QVariant(value);
}

// A prepared statement run once for each row, with its values bound in order.
class Inserter
{
public:
    // Prepares `sql` once; each call to row() then rebinds the placeholders and runs the same
    // statement again.
    Inserter(Connection& connection, const char* sql)
        : m_connection(connection), m_query(connection.prepare(QLatin1String(sql)))
    {}

    // The number of values must match the statement's `?` placeholders, because values are bound
    // by position.
    template <class... Values>
    void row(const Values&... values)
    {
        // A comma fold evaluates left to right, so the first value goes to placeholder 0. For
        // example, row(a, b, c) binds a, b and c to 0, 1 and 2.
        int at = 0;
        (m_query.bindValue(at++, bindable(values)), ...);
        m_connection.exec(m_query);
    }

private:
    Connection& m_connection;
    QSqlQuery m_query;
};

// Deleting before inserting keeps exactly one row, with id 1. The save time is written in UTC as
// ISO text with milliseconds.
void writeFileRow(Connection& connection, std::int64_t saveCount)
{
    connection.run(QStringLiteral("DELETE FROM workbook_file"));
    Inserter(connection, "INSERT INTO workbook_file (id, save_count, saved_by, saved_at) "
                         "VALUES (1, ?, ?, ?)")
        .row(qlonglong(saveCount), QStringLiteral("Korvane " KORVANE_VERSION),
             QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
}

// The zone table keeps a single row with id 1. The settings table is emptied and refilled from
// SettingsEntries, so a setting that was removed does not survive.
void writeZone(Connection& connection, const ZoneConstants& c, const ZoneSettings& settings)
{
    connection.run(QStringLiteral("DELETE FROM zone"));
    Inserter(connection, "INSERT INTO zone (id, name, mains_losses, connection_losses, "
                         "property_losses, active_population, unit_night_use, background_pcf, "
                         "burst_pcf, unit_espb) VALUES (1, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
        .row(c.ZoneName, c.MainsLosses, c.ConnectionLosses, c.PropertyLosses, c.ActivePopulation,
             c.UnitNightUse, c.BackgroundPCF, c.BurstPCF, c.UnitESPB);
    connection.run(QStringLiteral("DELETE FROM zone_settings"));
    Inserter setting(connection, "INSERT INTO zone_settings (name, value) VALUES (?, ?)");
    for (const auto& [name, value] : SettingsEntries(settings))
        setting.row(name, value);
}

// All three tables are rewritten whole. record_index is each record's position in zone.Records,
// counted from 0, and the use tables refer back to it.
void writeRecords(Connection& connection, const Zone& zone)
{
    for (const char* table : {"records", "unmetered_uses", "metered_uses"})
        connection.run(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
    Inserter records(connection, "INSERT INTO records (record_index, night_flow_reference, "
                                 "measure_date, aznp, measured_min_nf, mains_length, "
                                 "connections, properties, population) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    Inserter unmetered(connection, "INSERT INTO unmetered_uses (record_index, run_index, "
                                   "repeat_count, description, number_off, use_lph) "
                                   "VALUES (?, ?, ?, ?, ?, ?)");
    Inserter metered(connection, "INSERT INTO metered_uses (record_index, run_index, "
                                 "repeat_count, description, use_m3h) VALUES (?, ?, ?, ?, ?)");
    int index = 0;
    for (const auto& record : zone.Records) {
        records.row(index, record->NightFlowReference, record->MeasureDate, record->AZNP,
                    record->MeasuredMinNF, record->MainsLength, record->NumConnections,
                    record->NumProperties, record->Population);
        // forEachRun yields each item together with its repeat count. run_index numbers these runs
        // from 0 within one record's list.
        int run = 0;
        record->UnMetered.forEachRun([&](const UnmeteredRec& item, std::size_t count) {
            unmetered.row(index, run++, qlonglong(count), item.Description, item.NumOff, item.Use);
        });
        // Metered runs are numbered separately from unmetered ones, so the counter starts again at
        // 0.
        run = 0;
        record->Metered.forEachRun([&](const MeteredRec& item, std::size_t count) {
            metered.row(index, run++, qlonglong(count), item.Description, item.Use);
        });
        ++index;
    }
}

// Sensitivity ranges, burst notes and the records each import made are always rewritten in full,
// even when the imports themselves are unchanged.
void writeRecordData(Connection& connection, const WorkbookData& data)
{
    for (const char* table : {"record_ranges", "burst_notes", "import_records"})
        connection.run(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
    Inserter ranges(connection, "INSERT INTO record_ranges (record_index, variable, min_text, "
                                "best_text, max_text) VALUES (?, ?, ?, ?, ?)");
    for (const auto& [record, rows] : data.ranges) {
        // The variable column holds the row number counted from 1. texts[0], texts[1] and texts[2]
        // fill min_text, best_text and max_text.
        for (int row = 1; row <= SensitivityRowCount; ++row) {
            const auto& texts = rows[std::size_t(row - 1)];
            ranges.row(record, row, texts[0], texts[1], texts[2]);
        }
    }
    Inserter notes(connection, "INSERT INTO burst_notes (first_night, note) VALUES (?, ?)");
    for (const auto& [night, note] : data.burstNotes)
        notes.row(DayText(night), note);
    // Writes one row for each record index that an import lists.
    Inserter made(connection, "INSERT INTO import_records (import_id, record_index) VALUES (?, ?)");
    for (const WorkbookImport& import : data.imports) {
        for (const int record : import.records)
            made.row(qlonglong(import.id), record);
    }
}

// Removes every row of import `id`. When `withReadings` is false, its reading_chunks are kept, so
// readings already in the file survive a rewrite of the import's other rows.
void deleteRows(Connection& connection, std::int64_t id, bool withReadings)
{
    for (const char* table : {"import_files", "import_channels", "import_options", "day_pressures",
                              "imports", "reading_chunks"}) {
        if (!withReadings && QByteArrayView(table) == "reading_chunks")
            continue;
        QSqlQuery query = connection.prepare(
            QStringLiteral("DELETE FROM %1 WHERE import_id = ?").arg(QLatin1String(table)));
        query.addBindValue(qlonglong(id));
        connection.exec(query);
    }
}

// The content hash stored here is what a later save compares against ImportContentHash to decide
// whether the import changed.
void writeImportRows(Connection& connection, const WorkbookImport& import)
{
    const qlonglong id = import.id;
    Inserter(connection, "INSERT INTO imports (import_id, made_at, content_hash, "
                         "readings_fingerprint) VALUES (?, ?, ?, ?)")
        .row(id, import.madeAt.toUTC().toString(Qt::ISODateWithMs),
             QString::fromLatin1(ImportContentHash(import)),
             QString::fromLatin1(import.readings.fingerprint));
    Inserter files(connection, "INSERT INTO import_files (import_id, file_index, name, "
                               "size_bytes, sha256) VALUES (?, ?, ?, ?, ?)");
    // file_index is each file's position in import.files. A channel's `file` refers to that index,
    // and CheckWritable keeps it in range.
    int index = 0;
    for (const ImportedFile& file : import.files)
        files.row(id, index++, file.name, qlonglong(file.size),
                  QString::fromLatin1(file.sha256.toHex()));
    Inserter channels(connection, "INSERT INTO import_channels (import_id, channel_index, "
                                  "file_index, name, role, unit) VALUES (?, ?, ?, ?, ?, ?)");
    index = 0;
    for (const ImportedChannel& channel : import.channels)
        channels.row(id, index++, channel.file, channel.name, RoleText(channel.role), channel.unit);
    Inserter options(connection, "INSERT INTO import_options (import_id, option_index, name, "
                                 "value) VALUES (?, ?, ?, ?)");
    index = 0;
    for (const auto& [name, value] : import.options)
        options.row(id, index++, name, value);
    Inserter hours(connection, "INSERT INTO day_pressures (import_id, day, hour_index, mean_m) "
                               "VALUES (?, ?, ?, ?)");
    // Writes one row per hour, with hour_index running from 0 to hours - 1. An hour whose mean is
    // NaN is stored as NULL.
    for (const DayPressureProfile& day : import.pressureDays) {
        const QString text = DayText(day.date);
        for (int hour = 0; hour < day.hours; ++hour)
            hours.row(id, text, hour, realValue(day.means[std::size_t(hour)]));
    }
}

// Requires import.readings.pending to be set, because it is dereferenced without a check. Each
// chunk becomes one row.
void writePendingReadings(Connection& connection, const WorkbookImport& import)
{
    Inserter chunks(connection, "INSERT INTO reading_chunks (import_id, channel_index, sequence, "
                                "first_clock, last_clock, reading_count, crc32, data) "
                                "VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    for (const ReadingChunk& chunk : import.readings.pending->chunks)
        chunks.row(qlonglong(import.id), chunk.channel, chunk.sequence, qlonglong(chunk.firstClock),
                   qlonglong(chunk.lastClock), chunk.count, qlonglong(chunk.checksum), chunk.data);
}

// Copies an import's chunks from the attached workbook whose canonical path matches the import's
// readings file. The copy is a single INSERT ... SELECT inside SQLite, so the readings are never
// loaded into memory.
void copyReadings(Connection& connection, const WorkbookImport& import,
                  const ReadingSources& sources)
{
    const QString from = QFileInfo(import.readings.file).canonicalFilePath();
    const auto source = sources.find(from);
    const auto lost = [&] {
        throw FileError(QStringLiteral("Cannot write \"%1\": \"%2\" no longer holds the logger "
                                       "readings of import %3")
                            .arg(shownName(connection.fileName()), shownName(import.readings.file))
                            .arg(import.id));
    };
    // lost() always throws, so `source` is only dereferenced after it has been found.
    if (source == sources.end())
        lost();
    QSqlQuery check = connection.prepare(
        QStringLiteral("SELECT readings_fingerprint FROM %1.imports WHERE import_id = ?")
            .arg(source->second));
    check.addBindValue(qlonglong(import.id));
    connection.exec(check);
    // The source must still hold this import with the same readings fingerprint. Otherwise its
    // chunks may belong to other readings, and the save fails rather than copy them.
    if (!connection.next(check) ||
        check.value(0).toString().toLatin1() != import.readings.fingerprint)
        lost();
    QSqlQuery copy = connection.prepare(
        QStringLiteral("INSERT INTO reading_chunks (import_id, channel_index, sequence, "
                       "first_clock, last_clock, reading_count, crc32, data) "
                       "SELECT import_id, channel_index, sequence, first_clock, last_clock, "
                       "reading_count, crc32, data FROM %1.reading_chunks WHERE import_id = ?")
            .arg(source->second));
    copy.addBindValue(qlonglong(import.id));
    connection.exec(copy);
}

// Imports in the file but no longer in `data` lose all their rows, readings included. Each
// remaining import is then skipped, partly rewritten or fully written. For example, an import
// stored with the same fingerprint but changed options has a different content hash: its rows are
// deleted except reading_chunks, rewritten, and its readings are left untouched.
void writeImports(Connection& connection, const WorkbookData& data,
                  const std::map<std::int64_t, StoredImport>& stored, const ReadingSources& sources)
{
    std::set<std::int64_t> kept;
    for (const WorkbookImport& import : data.imports)
        kept.insert(import.id);
    for (const auto& [id, rows] : stored) {
        if (!kept.contains(id))
            deleteRows(connection, id, true);
    }
    for (const WorkbookImport& import : data.imports) {
        const auto there = stored.find(import.id);
        // Readings count as already in the file only when the stored fingerprint equals the one in
        // memory.
        const bool readingsThere =
            there != stored.end() && there->second.fingerprint == import.readings.fingerprint;
        if (there != stored.end() && readingsThere &&
            there->second.contentHash == ImportContentHash(import))
            continue;
        if (there != stored.end())
            deleteRows(connection, import.id, !readingsThere);
        writeImportRows(connection, import);
        if (readingsThere)
            continue;
        // An import whose readings are neither pending nor tied to a file gets no reading_chunks
        // here.
        if (import.readings.pending)
            writePendingReadings(connection, import);
        else if (!import.readings.file.isEmpty())
            copyReadings(connection, import, sources);
    }
}

// Every failure found by CheckWritable uses the same message form, "Cannot write "name": why".
[[noreturn]] void failUnfit(const QString& fileName, const QString& why)
{
    throw FileError(QStringLiteral("Cannot write \"%1\": %2").arg(shownName(fileName), why));
}

} // namespace

// Maps each stored import id to its content hash and readings fingerprint, as Latin-1 bytes.
// writeImports compares these byte for byte with the values in memory.
std::map<std::int64_t, StoredImport> ReadStoredImports(Connection& connection)
{
    std::map<std::int64_t, StoredImport> stored;
    QSqlQuery query =
        connection.select("SELECT import_id, content_hash, readings_fingerprint FROM imports");
    while (connection.next(query)) {
        stored[query.value(0).toLongLong()] = {query.value(1).toString().toLatin1(),
                                               query.value(2).toString().toLatin1()};
    }
    return stored;
}

// Every table is cleared and rewritten except the import tables, which writeImports changes only
// where an import differs from `stored`.
void WriteRows(Connection& connection, const Zone& zone, const WorkbookData& data,
               std::int64_t saveCount, const std::map<std::int64_t, StoredImport>& stored,
               const ReadingSources& sources)
{
    writeFileRow(connection, saveCount);
    writeZone(connection, zone.Constants, data.settings);
    writeRecords(connection, zone);
    writeRecordData(connection, data);
    writeImports(connection, data, stored, sources);
}

void CheckWritable(const Zone& zone, const WorkbookData& data, const QString& fileName)
{
    // SQLite keeps a NaN as NULL, which a number of the zone may not be: such a file would not
    // open again.
    const ZoneConstants& c = zone.Constants;
    for (const double value :
         {c.MainsLosses, c.ConnectionLosses, c.PropertyLosses, c.ActivePopulation, c.UnitNightUse,
          c.BackgroundPCF, c.BurstPCF, c.UnitESPB}) {
        if (std::isnan(value))
            failUnfit(fileName, QStringLiteral("a zone constant is not a number"));
    }
    // Positions are counted from 1 here, so the message names records as a user counts them.
    int position = 0;
    for (const auto& record : zone.Records) {
        ++position;
        bool nan = std::isnan(record->AZNP) || std::isnan(record->MeasuredMinNF) ||
                   std::isnan(record->MainsLength);
        record->UnMetered.forEachRun(
            [&](const UnmeteredRec& item, std::size_t) { nan = nan || std::isnan(item.Use); });
        record->Metered.forEachRun(
            [&](const MeteredRec& item, std::size_t) { nan = nan || std::isnan(item.Use); });
        if (nan)
            failUnfit(fileName,
                      QStringLiteral("record %1 has a value that is not a number").arg(position));
    }
    const int records = zone.RecordCount();
    for (const auto& [record, rows] : data.ranges) {
        // Range keys are record indexes counted from 0. The message adds 1, so key 5 is reported
        // as record 6.
        if (record < 0 || record >= records)
            failUnfit(fileName, QStringLiteral("sensitivity ranges for record %1, which the zone "
                                               "does not have")
                                    .arg(record + 1));
    }
    for (const auto& [night, note] : data.burstNotes) {
        // A night whose DayText does not read back as the same date could not be stored, so the
        // note is refused.
        if (DayFromText(DayText(night)) != night)
            failUnfit(fileName, QStringLiteral("a burst note without a date"));
    }
    std::set<std::int64_t> ids;
    for (const WorkbookImport& import : data.imports) {
        // Ids must be at least 1 and must not repeat. The set catches the second use of an id.
        if (import.id < 1 || !ids.insert(import.id).second)
            failUnfit(fileName, QStringLiteral("import id %1 is not unique").arg(import.id));
        if (!import.madeAt.isValid())
            failUnfit(fileName, QStringLiteral("import %1 has no time").arg(import.id));
        if (import.readings.fingerprint.size() != 64)
            failUnfit(fileName, QStringLiteral("import %1 has no readings").arg(import.id));
        // Record indexes must be in range and strictly ascending. For example, [0, 2, 2] fails at
        // i = 2 and [3, 1] fails at i = 1.
        for (std::size_t i = 0; i < import.records.size(); ++i) {
            const int record = import.records[i];
            if (record < 0 || record >= records || (i > 0 && record <= import.records[i - 1]))
                failUnfit(fileName, QStringLiteral("import %1 names record %2, which the zone "
                                                   "does not have")
                                        .arg(import.id)
                                        .arg(record + 1));
        }
        for (const ImportedChannel& channel : import.channels) {
            if (channel.file < 0 || channel.file >= int(import.files.size()))
                failUnfit(fileName,
                          QStringLiteral("a channel of import %1 names no file").arg(import.id));
        }
        for (const ImportedFile& file : import.files) {
            // A digest must be exactly 32 bytes, the length of a SHA-256 hash, and a file size
            // must not be negative.
            if (file.sha256.size() != 32 || file.size < 0)
                failUnfit(fileName,
                          QStringLiteral("a file of import %1 has no SHA-256").arg(import.id));
        }
        // Days must read back as dates and come in strictly ascending order. Each must have
        // between 23 and MaxHours hours.
        QDate previous;
        for (const DayPressureProfile& day : import.pressureDays) {
            if (DayFromText(DayText(day.date)) != day.date || day.hours < 23 ||
                day.hours > DayPressureProfile::MaxHours ||
                (previous.isValid() && day.date <= previous))
                failUnfit(fileName,
                          QStringLiteral("a pressure profile of import %1 is not of one day")
                              .arg(import.id));
            previous = day.date;
        }
    }
}

} // namespace workbook
