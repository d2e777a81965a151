#include "uBatchResults.h"

#include "uBatchCsv.h"
#include "uBatchOutput.h"

#include "model/uCalc.h"
#include "model/uErrors.h"
#include "model/uGlobals.h"
#include "zonefile/uZoneFile.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace {

const char* const header = "file,record,reference,date,aznp,measured_min_nf,mains_length,"
                           "connections,properties,population,background_losses,"
                           "normal_night_use,expected_nf,excess_nf,espb\n";

// Each record's line from the reference on, in pieces of about 64 KiB. The file and the
// record number go in front only as the lines are written: a stretch of a large file read on
// another thread does not know how many records come before it.
class RecordLines : public ZoneRecordSink
{
public:
    explicit RecordLines(const ZoneConstants& constants) : m_constants(constants) {}

    void take(ZoneRec& record) override
    {
        CalcResults(record, m_constants);
        Piece& piece = pieceWithRoom(longestLine(record));
        char* const start = piece.bytes.get() + piece.size;
        const char* const end = writeResults(start, record);
        piece.size += std::size_t(end - start);
        m_lengths.push_back(std::size_t(end - start));
    }

    // Writes the lines, numbering the records on from `position`.
    void write(std::string& out, const std::string& fileField, std::int64_t& position) const
    {
        std::size_t line = 0;
        for (const Piece& piece : m_pieces) {
            for (std::size_t at = 0; at < piece.size; at += m_lengths[line++]) {
                out += fileField;
                out += ',';
                AppendCsvNumber(out, ++position);
                out += ',';
                out.append(piece.bytes.get() + at, m_lengths[line]);
                if (out.size() >= pieceSize) {
                    WriteOut(out);
                    out.clear();
                }
            }
        }
    }

private:
    static constexpr std::size_t pieceSize = 64 * 1024;
    static constexpr int numbersPerLine = 11;

    struct Piece
    {
        std::unique_ptr<char[]> bytes;
        std::size_t size = 0;
        std::size_t capacity = 0;
    };

    static std::size_t longestLine(const ZoneRec& record)
    {
        return LongestCsvField(record.NightFlowReference) + LongestCsvField(record.MeasureDate) +
               numbersPerLine * (LongestCsvNumber + 1) + 1;
    }

    Piece& pieceWithRoom(std::size_t room)
    {
        if (m_pieces.empty() || m_pieces.back().capacity - m_pieces.back().size < room) {
            const std::size_t capacity = std::max(pieceSize, room);
            m_pieces.push_back({std::make_unique_for_overwrite<char[]>(capacity), 0, capacity});
        }
        return m_pieces.back();
    }

    static char* writeResults(char* out, const ZoneRec& record)
    {
        out = WriteCsvField(out, record.NightFlowReference);
        *out++ = ',';
        out = WriteCsvField(out, record.MeasureDate);
        for (const double value : {record.AZNP, record.MeasuredMinNF, record.MainsLength}) {
            *out++ = ',';
            out = WriteCsvNumber(out, value);
        }
        for (const std::int32_t count :
             {record.NumConnections, record.NumProperties, record.Population}) {
            *out++ = ',';
            out = WriteCsvNumber(out, std::int64_t(count));
        }
        for (const double value : {record.CalcBackLoss, record.NormNightUse, record.ExpectNF,
                                   record.ExcessNF, record.ESPB}) {
            *out++ = ',';
            out = WriteCsvNumber(out, value);
        }
        *out++ = '\n';
        return out;
    }

    const ZoneConstants m_constants;
    std::vector<Piece> m_pieces;
    std::vector<std::size_t> m_lengths;
};

// What one file gives: its lines, in one or more runs of records, or the message of its
// failure.
struct FileOutcome
{
    std::vector<std::unique_ptr<ZoneRecordSink>> lines;
    QString error;
};

FileOutcome processFile(const QString& fileName, int threads)
{
    FileOutcome outcome;
    try {
        outcome.lines = ScanZoneFile(fileName, threads, [](const ZoneConstants& constants) {
            return std::make_unique<RecordLines>(constants);
        });
    } catch (const KorvaneError& error) {
        outcome.error = error.message();
    } catch (const std::exception& error) {
        outcome.error = QString::fromLocal8Bit(error.what());
    }
    return outcome;
}

// Prints one file's outcome; false when it failed.
bool report(const QString& fileName, const FileOutcome& outcome)
{
    if (outcome.error.isNull()) {
        std::string fileField;
        AppendCsvField(fileField, fileName);
        std::string out;
        std::int64_t position = 0;
        for (const auto& lines : outcome.lines)
            static_cast<const RecordLines&>(*lines).write(out, fileField, position);
        WriteOut(out);
        return true;
    }
    WriteError(fileName + QStringLiteral(": ") + outcome.error);
    return false;
}

// Hands out the files to the workers and gives their outcomes back in the files' order.
class ParallelFiles
{
public:
    ParallelFiles(const QStringList& files, int threadsPerFile)
        : m_files(files), m_threadsPerFile(threadsPerFile), m_outcomes(files.size())
    {}

    void work()
    {
        for (;;) {
            const std::size_t index = m_next.fetch_add(1);
            if (index >= m_outcomes.size())
                return;
            FileOutcome outcome = processFile(m_files[qsizetype(index)], m_threadsPerFile);
            {
                const std::lock_guard lock(m_mutex);
                m_outcomes[index] = std::move(outcome);
            }
            m_ready.notify_all();
        }
    }

    FileOutcome take(std::size_t index)
    {
        std::unique_lock lock(m_mutex);
        m_ready.wait(lock, [&] { return m_outcomes[index].has_value(); });
        FileOutcome outcome = std::move(*m_outcomes[index]);
        m_outcomes[index].reset();
        return outcome;
    }

private:
    const QStringList& m_files;
    const int m_threadsPerFile;
    std::vector<std::optional<FileOutcome>> m_outcomes;
    std::atomic<std::size_t> m_next{0};
    std::mutex m_mutex;
    std::condition_variable m_ready;
};

} // namespace

int RunResults(const QStringList& files, int jobs)
{
    WriteOut(header);
    bool allRead = true;
    const int workerCount = std::min<qsizetype>(jobs, files.size());
    if (workerCount <= 1) {
        for (const QString& file : files)
            allRead = report(file, processFile(file, jobs)) && allRead;
        return allRead ? 0 : 1;
    }

    ParallelFiles parallel(files, jobs / workerCount);
    std::vector<std::jthread> workers;
    workers.reserve(std::size_t(workerCount));
    for (int i = 0; i < workerCount; ++i)
        workers.emplace_back([&parallel] { parallel.work(); });
    for (qsizetype i = 0; i < files.size(); ++i)
        allRead = report(files[i], parallel.take(std::size_t(i))) && allRead;
    return allRead ? 0 : 1;
}
