/*
 * CheckWorkbook opens the file inside one read transaction, checks the schema, lets SQLite check
 * its pages, reads the workbook, then decodes every chunk of readings. Problems collects the
 * messages, capped at MostProblems plus one closing line. A failure that stops the reading adds
 * its one message and ends the check, while a damaged chunk row is caught alone so the rest are
 * still checked.
 */
#include "workbook/uWorkbook.h"

#include "model/uErrors.h"
#include "workbook/uReadingChunks.h"
#include "workbook/uWorkbookRead.h"
#include "workbook/uWorkbookSchema.h"
#include "workbook/uWorkbookSql.h"

#include <QSqlQuery>

#include <map>
#include <new>

namespace workbook {

namespace {

constexpr int MostProblems = 50;

class Problems
{
public:
    explicit Problems(const QString& fileName) : m_fileName(fileName) {}

    // After 50 problems one closing line is added, making 51, which full() reports; anything later
    // is dropped.
    void add(const QString& problem)
    {
        if (m_list.size() < MostProblems)
            m_list << problem;
        else if (m_list.size() == MostProblems)
            m_list
                << QStringLiteral("\"%1\": more problems left unlisted").arg(shownName(m_fileName));
    }
    bool full() const { return m_list.size() > MostProblems; }
    const QStringList& list() const { return m_list; }

private:
    QString m_fileName;
    QStringList m_list;
};

// SQLite's own check of every page and index.
void checkPages(Connection& connection, Problems& problems)
{
    // SQLite reports at most 50 problems, or the single line "ok" when it finds none.
    QSqlQuery query = connection.select("PRAGMA integrity_check(50)");
    while (connection.next(query)) {
        const QString line = query.value(0).toString();
        if (line != QLatin1String("ok"))
            problems.add(QStringLiteral("\"%1\" is damaged: %2")
                             .arg(shownName(connection.fileName()), line));
    }
}

// Per-import state while the chunk rows stream by in import, channel and sequence order.
struct ImportChunks
{
    const WorkbookImport* import = nullptr;
    std::vector<ReadingChunk> places; // without their data
    int channel = -1;
    int nextSequence = 0;
    bool damaged = false; // a chunk was found damaged already
};

// Every chunk of readings, decoded and checked against its row, and each import's chunks
// against the import's fingerprint.
void checkReadings(Connection& connection, const std::vector<WorkbookImport>& imports,
                   Problems& problems)
{
    std::map<std::int64_t, ImportChunks> byId;
    for (const WorkbookImport& import : imports)
        byId[import.id].import = &import;
    const QString& fileName = connection.fileName();
    QSqlQuery query = connection.select(
        "SELECT import_id, channel_index, sequence, first_clock, last_clock, reading_count, "
        "crc32, data FROM reading_chunks ORDER BY import_id, channel_index, sequence");
    const Row row(query, fileName, "reading_chunks");
    // Each row is checked inside its own try, so one bad chunk is reported and the next is still
    // read; the loop stops once the list is full.
    while (!problems.full() && connection.next(query)) {
        ImportChunks* state = nullptr;
        try {
            const std::int64_t id = row.integer(0, "import_id");
            const auto found = byId.find(id);
            if (found == byId.end())
                row.fail("import_id", QStringLiteral("names no import (%1)").arg(id));
            state = &found->second;
            ReadingChunk chunk;
            chunk.channel =
                int(row.integer(1, "channel_index", 0, qint64(state->import->channels.size()) - 1));
            chunk.sequence = int(row.integer(2, "sequence", 0, INT32_MAX));
            chunk.firstClock = row.integer(3, "first_clock");
            chunk.lastClock = row.integer(4, "last_clock");
            chunk.count = int(row.integer(5, "reading_count", 1, MaxChunkReadings));
            chunk.checksum = std::uint32_t(row.integer(6, "crc32", 0, 0xFFFFFFFFll));
            chunk.data = row.blob(7, "data");
            // Rows come ordered by channel, so each new channel restarts the expected sequence at
            // 0: sequences 0, 1, 3 report a chunk missing at 3.
            if (chunk.channel != state->channel) {
                state->channel = chunk.channel;
                state->nextSequence = 0;
            }
            if (chunk.sequence != state->nextSequence++)
                failDamaged(fileName, QStringLiteral("a chunk of the logger readings of channel "
                                                     "%1 is missing")
                                          .arg(chunk.channel + 1));
            DecodeChunk(chunk, fileName);
            // Only the row fields are kept, since the fingerprint needs them and not the bytes.
            chunk.data.clear();
            state->places.push_back(std::move(chunk));
        } catch (const KorvaneError& error) {
            problems.add(error.message());
            if (state)
                state->damaged = true;
        }
    }
    // The stored fingerprint catches chunks missing at a channel's end, whole channels missing, or
    // no chunks at all; imports that already reported a damaged chunk are skipped so they are not
    // reported twice.
    for (const auto& [id, state] : byId) {
        if (!problems.full() && !state.damaged &&
            ReadingsFingerprint(state.places) != state.import->readings.fingerprint)
            problems.add(QStringLiteral("\"%1\" is damaged: the logger readings of import %2 "
                                        "are not all there")
                             .arg(shownName(fileName))
                             .arg(id));
    }
}

} // namespace

} // namespace workbook

using namespace workbook;

QStringList CheckWorkbook(const QString& fileName)
{
    Problems problems(fileName);
    try {
        const auto connection = OpenWorkbook(fileName);
        const ReadTransaction transaction(*connection);
        CheckSchema(*connection);
        checkPages(*connection, problems);
        const LoadedWorkbook loaded = ReadWorkbook(*connection);
        checkReadings(*connection, loaded.data.imports, problems);
    } catch (const KorvaneError& error) {
        // Any failure here ends the check with its one message, after whatever problems were found
        // before it.
        problems.add(error.message());
    } catch (const std::bad_alloc&) {
        problems.add(QStringLiteral("Not enough memory to check \"%1\"").arg(shownName(fileName)));
    }
    return problems.list();
}
