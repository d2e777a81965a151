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
#include <exception>
#include <iterator>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace {

const char* const header = "file,record,reference,date,aznp,measured_min_nf,mains_length,"
                           "connections,properties,population,background_losses,"
                           "normal_night_use,expected_nf,excess_nf,espb\n";

// What one file gives: its CSV lines in one or more parts, or the message of its failure.
struct FileOutcome
{
    std::vector<std::string> csv;
    QString error;
};

void appendRecord(std::string& out, const std::string& fileField, std::size_t position,
                  ZoneRec& record, const ZoneConstants& constants)
{
    CalcResults(record, constants);
    out += fileField;
    out += ',';
    AppendCsvNumber(out, std::int64_t(position));
    out += ',';
    AppendCsvField(out, record.NightFlowReference);
    out += ',';
    AppendCsvField(out, record.MeasureDate);
    for (const double value : {record.AZNP, record.MeasuredMinNF, record.MainsLength}) {
        out += ',';
        AppendCsvNumber(out, value);
    }
    for (const std::int32_t count :
         {record.NumConnections, record.NumProperties, record.Population}) {
        out += ',';
        AppendCsvNumber(out, std::int64_t(count));
    }
    for (const double value : {record.CalcBackLoss, record.NormNightUse, record.ExpectNF,
                               record.ExcessNF, record.ESPB}) {
        out += ',';
        AppendCsvNumber(out, value);
    }
    out += '\n';
}

// The lines of the records [first, last), counted from 0, in pieces of about 64 KiB. Each
// record is released once it is written: the parts free a large zone in parallel too, and the
// pieces reuse its memory.
std::vector<std::string> recordLines(Zone& zone, const std::string& fileField, std::size_t first,
                                     std::size_t last)
{
    constexpr std::size_t pieceSize = 64 * 1024;
    std::vector<std::string> pieces;
    for (std::size_t i = first; i < last; ++i) {
        if (pieces.empty() || pieces.back().size() >= pieceSize - 1024) {
            pieces.emplace_back();
            pieces.back().reserve(pieceSize);
        }
        appendRecord(pieces.back(), fileField, i + 1, *zone.Records[i], zone.Constants);
        zone.Records[i].reset();
    }
    return pieces;
}

// Computes and formats the zone's records in up to `threads` parts at once; a part is worth
// its own thread from a few thousand records on. Where no further thread can be started, this
// thread does the remaining parts itself.
std::vector<std::string> zoneLines(Zone& zone, const std::string& fileField, int threads)
{
    constexpr std::size_t leastPart = 4096;
    const std::size_t count = zone.Records.size();
    const std::size_t parts =
        std::clamp<std::size_t>(count / leastPart, 1, std::size_t(std::max(threads, 1)));
    zone.CurrentZone = nullptr; // the records go as they are written
    std::vector<std::vector<std::string>> lines(parts);
    std::vector<std::exception_ptr> failures(parts);
    const auto writePart = [&](std::size_t part) {
        try {
            lines[part] =
                recordLines(zone, fileField, count * part / parts, count * (part + 1) / parts);
        } catch (...) {
            failures[part] = std::current_exception();
        }
    };
    {
        std::vector<std::jthread> helpers;
        std::size_t part = 1;
        try {
            for (; part < parts; ++part)
                helpers.emplace_back(writePart, part);
        } catch (const std::system_error&) {
            for (; part < parts; ++part)
                writePart(part);
        }
        writePart(0);
    }
    for (const std::exception_ptr& failure : failures)
        if (failure)
            std::rethrow_exception(failure);
    std::vector<std::string> pieces;
    for (auto& part : lines)
        std::move(part.begin(), part.end(), std::back_inserter(pieces));
    return pieces;
}

FileOutcome processFile(const QString& fileName, int threads)
{
    FileOutcome outcome;
    try {
        Zone zone = LoadZone(fileName);
        std::string fileField;
        AppendCsvField(fileField, fileName);
        outcome.csv = zoneLines(zone, fileField, threads);
    } catch (const KorvaneError& error) {
        outcome.csv.clear();
        outcome.error = error.message();
    } catch (const std::exception& error) {
        outcome.csv.clear();
        outcome.error = QString::fromLocal8Bit(error.what());
    }
    return outcome;
}

// Prints one file's outcome; false when it failed.
bool report(const QString& fileName, const FileOutcome& outcome)
{
    if (outcome.error.isNull()) {
        for (const std::string& part : outcome.csv)
            WriteOut(part);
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
