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
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace {

const char* const header = "file,record,reference,date,aznp,measured_min_nf,mains_length,"
                           "connections,properties,population,background_losses,"
                           "normal_night_use,expected_nf,excess_nf,espb\n";

// What one file gives: its CSV lines, or the message of its failure.
struct FileOutcome
{
    std::string csv;
    QString error;
};

void appendRecord(std::string& out, const std::string& fileField, int position, ZoneRec& record,
                  const ZoneConstants& constants)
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

FileOutcome processFile(const QString& fileName)
{
    FileOutcome outcome;
    try {
        Zone zone = LoadZone(fileName);
        std::string fileField;
        AppendCsvField(fileField, fileName);
        constexpr std::size_t typicalLine = 160;
        outcome.csv.reserve(zone.Records.size() * (typicalLine + fileField.size()));
        int position = 0;
        for (const auto& record : zone.Records)
            appendRecord(outcome.csv, fileField, ++position, *record, zone.Constants);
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
        WriteOut(outcome.csv);
        return true;
    }
    WriteError(fileName + QStringLiteral(": ") + outcome.error);
    return false;
}

// Hands out the files to the workers and gives their outcomes back in the files' order.
class ParallelFiles
{
public:
    explicit ParallelFiles(const QStringList& files) : m_files(files), m_outcomes(files.size()) {}

    void work()
    {
        for (;;) {
            const std::size_t index = m_next.fetch_add(1);
            if (index >= m_outcomes.size())
                return;
            FileOutcome outcome = processFile(m_files[qsizetype(index)]);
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
            allRead = report(file, processFile(file)) && allRead;
        return allRead ? 0 : 1;
    }

    ParallelFiles parallel(files);
    std::vector<std::jthread> workers;
    workers.reserve(std::size_t(workerCount));
    for (int i = 0; i < workerCount; ++i)
        workers.emplace_back([&parallel] { parallel.work(); });
    for (qsizetype i = 0; i < files.size(); ++i)
        allRead = report(files[i], parallel.take(std::size_t(i))) && allRead;
    return allRead ? 0 : 1;
}
