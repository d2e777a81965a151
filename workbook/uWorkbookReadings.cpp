/*
 * Reads an import's logger readings on demand. They come from chunks held in memory for an import
 * not yet saved, or else from the reading_chunks table of the workbook file. forEachChunk picks
 * the source and hands each chunk that passes a ChunkFilter to a visitor. Reading from the file
 * opens a fresh connection with its own read transaction and first checks that the stored
 * fingerprint still matches the import's. The three public functions differ in how they use the
 * visited chunks.
 */
#include "workbook/uWorkbookReadings.h"

#include "model/uErrors.h"
#include "workbook/uReadingChunks.h"
#include "workbook/uWorkbookRead.h"
#include "workbook/uWorkbookSchema.h"
#include "workbook/uWorkbookSql.h"

#include <QSqlQuery>

#include <functional>
#include <new>

namespace workbook {

namespace {

struct ChunkFilter
{
    std::optional<int> channel; // all channels when none
    std::int64_t from = std::numeric_limits<std::int64_t>::min();
    std::int64_t to = std::numeric_limits<std::int64_t>::max();

    bool all() const
    {
        return !channel && from == std::numeric_limits<std::int64_t>::min() &&
               to == std::numeric_limits<std::int64_t>::max();
    }
    // A chunk is taken when its closed span [firstClock, lastClock] overlaps [from, to). With from
    // 100 and to 200, a chunk spanning 50 to 100 is taken, and one starting at 200 is not.
    bool takes(const ReadingChunk& chunk) const
    {
        return (!channel || chunk.channel == *channel) && chunk.firstClock < to &&
               chunk.lastClock >= from;
    }
};

using ChunkVisit = std::function<void(const ReadingChunk&)>;

// The file no longer holds what the import read from it.
void requireSameReadings(Connection& connection, const WorkbookImport& import)
{
    QSqlQuery query =
        connection.prepare(QStringLiteral("SELECT readings_fingerprint FROM imports WHERE "
                                          "import_id = ?"));
    // A missing import row counts as a mismatch, just as a different fingerprint does.
    query.addBindValue(qlonglong(import.id));
    connection.exec(query);
    if (!connection.next(query) ||
        query.value(0).toString().toLatin1() != import.readings.fingerprint)
        throw FileError(QStringLiteral("\"%1\" no longer holds the logger readings of import %2: "
                                       "another program saved it since it was read")
                            .arg(shownName(connection.fileName()))
                            .arg(import.id));
}

ReadingChunk chunkOf(const Row& row, const WorkbookImport& import, bool withData)
{
    ReadingChunk chunk;
    // The channel index is bounded by the import's channel count. The data sits in column 6 only
    // when the query selected it.
    chunk.channel = int(row.integer(0, "channel_index", 0, qint64(import.channels.size()) - 1));
    chunk.sequence = int(row.integer(1, "sequence", 0, INT32_MAX));
    chunk.firstClock = row.integer(2, "first_clock");
    chunk.lastClock = row.integer(3, "last_clock");
    chunk.count = int(row.integer(4, "reading_count", 1, MaxChunkReadings));
    chunk.checksum = std::uint32_t(row.integer(5, "crc32", 0, 0xFFFFFFFFll));
    if (withData)
        chunk.data = row.blob(6, "data");
    return chunk;
}

void chunksFromFile(const WorkbookImport& import, const ChunkFilter& filter, bool withData,
                    const ChunkVisit& visit)
{
    // Each call opens the file anew with its own read transaction, so the fingerprint check and
    // the chunk rows below see one state of the file.
    const auto connection = OpenWorkbook(import.readings.file);
    const ReadTransaction transaction(*connection);
    CheckSchema(*connection);
    requireSameReadings(*connection, import);
    QString sql = QStringLiteral("SELECT channel_index, sequence, first_clock, last_clock, "
                                 "reading_count, crc32%1 FROM reading_chunks WHERE import_id = ?")
                      .arg(withData ? QStringLiteral(", data") : QString());
    // The clock conditions are added only together with a channel, and the callers that pass no
    // channel use the default filter, whose range is unbounded. They mirror takes(): first_clock
    // below `to` and last_clock at or above `from`.
    if (filter.channel)
        sql += QStringLiteral(" AND channel_index = ? AND first_clock < ? AND last_clock >= ?");
    sql += QStringLiteral(" ORDER BY channel_index, sequence");
    QSqlQuery query = connection->prepare(sql);
    query.addBindValue(qlonglong(import.id));
    if (filter.channel) {
        query.addBindValue(*filter.channel);
        // Bound in placeholder order, so `to` comes before `from`.
        query.addBindValue(qlonglong(filter.to));
        query.addBindValue(qlonglong(filter.from));
    }
    connection->exec(query);
    const Row row(query, connection->fileName(), "reading_chunks");
    while (connection->next(query))
        visit(chunkOf(row, import, withData));
}

void chunksFromMemory(const WorkbookImport& import, const ChunkFilter& filter,
                      const ChunkVisit& visit)
{
    // Chunks in memory already carry their data, so withData does not apply here.
    for (const ReadingChunk& chunk : import.readings.pending->chunks) {
        if (filter.takes(chunk))
            visit(chunk);
    }
}

QString sourceName(const WorkbookImport& import)
{
    return import.readings.pending ? QStringLiteral("(import %1 in memory)").arg(import.id)
                                   : import.readings.file;
}

void forEachChunk(const WorkbookImport& import, const ChunkFilter& filter, bool withData,
                  const ChunkVisit& visit)
{
    try {
        // An import with neither pending chunks nor a file name visits no chunks.
        if (import.readings.pending)
            chunksFromMemory(import, filter, visit);
        else if (!import.readings.file.isEmpty())
            chunksFromFile(import, filter, withData, visit);
    } catch (const std::bad_alloc&) {
        FailOutOfMemory(sourceName(import));
    }
}

} // namespace

} // namespace workbook

using namespace workbook;

void ReadImportReadings(const WorkbookImport& import, StoredReadingSink& sink)
{
    const QString source = sourceName(import);
    std::vector<ReadingChunk> seen;
    int channel = -1;
    int nextSequence = 0;
    forEachChunk(import, ChunkFilter(), true, [&](const ReadingChunk& chunk) {
        if (chunk.channel != channel) {
            channel = chunk.channel;
            nextSequence = 0;
        }
        // Sequences restart at 0 for each channel and must count up, so channel 0 with 0, 1, 3
        // fails at 3. Channel numbers in the message are shown counting from 1.
        if (chunk.sequence != nextSequence++)
            failDamaged(source, QStringLiteral("a chunk of the logger readings of channel %1 is "
                                               "missing")
                                    .arg(chunk.channel + 1));
        const std::vector<StoredReading> readings = DecodeChunk(chunk, source);
        sink.readings(chunk.channel, readings);
        ReadingChunk place = chunk;
        // Only the chunk's row fields are kept for the fingerprint, so `seen` does not hold every
        // chunk's data.
        place.data.clear();
        seen.push_back(std::move(place));
    });
    // The fingerprint over all chunks seen catches what the sequence check cannot, such as a
    // channel's last chunks or a whole channel being absent.
    if (ReadingsFingerprint(seen) != import.readings.fingerprint)
        failDamaged(
            source,
            QStringLiteral("the logger readings of import %1 are not all there").arg(import.id));
}

std::vector<StoredReading> ReadChannelReadings(const WorkbookImport& import, int channel,
                                               std::int64_t from, std::int64_t to)
{
    const QString source = sourceName(import);
    ChunkFilter filter;
    filter.channel = channel;
    filter.from = from;
    filter.to = to;
    std::vector<StoredReading> readings;
    forEachChunk(import, filter, true, [&](const ReadingChunk& chunk) {
        for (const StoredReading& reading : DecodeChunk(chunk, source)) {
            // Chunks are chosen by overlap, so their readings are filtered again one by one to the
            // half-open range [from, to).
            if (reading.clock >= from && reading.clock < to)
                readings.push_back(reading);
        }
    });
    return readings;
}

std::vector<std::int64_t> ChannelReadingCounts(const WorkbookImport& import)
{
    std::vector<std::int64_t> counts(import.channels.size());
    // With withData false the data blobs stay unread, and only reading_count is summed per
    // channel, with no sequence or fingerprint check.
    forEachChunk(import, ChunkFilter(), false, [&](const ReadingChunk& chunk) {
        counts[std::size_t(chunk.channel)] += chunk.count;
    });
    return counts;
}
