#include "cli/uBatchResults.h"

#include "cli/uBatchCsv.h"
#include "cli/uBatchOutput.h"

#include "analysis/uLeakage.h"
#include "analysis/uMeasureDate.h"
#include "model/uCalc.h"
#include "model/uErrors.h"
#include "model/uGlobals.h"
#include "workbook/uZoneFiles.h"
#include "zonefile/uZoneFile.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace {

const char* const header = "file,record,reference,date,aznp,measured_min_nf,mains_length,"
                           "connections,properties,population,background_losses,"
                           "normal_night_use,expected_nf,excess_nf,espb,ndf_b,ndf_x,"
                           "daily_leakage_m3\n";

// Each record's line from the reference on, in pieces of about 64 KiB. The file and the
// record number go in front only as the lines are written: a stretch of a large file read on
// another thread does not know how many records come before it.
class RecordLines : public ZoneRecordSink
{
public:
    // The hourly mean pressures of the days a Korvane zone keeps them for, by date.
    using PressureDays = std::map<QDate, DayPressureProfile>;

    RecordLines(const ZoneConstants& constants, double ndfHours,
                const PressureDays* pressures = nullptr)
        : m_constants(constants), m_ndfHours(ndfHours), m_pressures(pressures)
    {}

    void take(ZoneRec& record) override
    {
        CalcResults(record, m_constants);
        Piece& piece = pieceWithRoom(longestLine(record));
        char* const start = piece.bytes.get() + piece.size;
        const char* const end = writeResults(start, record, factorsOf(record));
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
    static constexpr int numbersPerLine = 14;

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

    // The night-day factors of the record's day: from its kept pressures where they cover it,
    // else the setting.
    NightDayFactors factorsOf(const ZoneRec& record) const
    {
        const DayPressureProfile* day = nullptr;
        if (m_pressures) {
            const std::optional<QDate> date = ReadMeasureDate(record.MeasureDate);
            const auto found = date ? m_pressures->find(*date) : m_pressures->end();
            day = found == m_pressures->end() ? nullptr : &found->second;
        }
        return NightDayFactorsOf(day, record.AZNP, m_constants, m_ndfHours);
    }

    static char* writeResults(char* out, const ZoneRec& record, const NightDayFactors& factors)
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
        // A result without a real value is an empty field: its stored 0 is no measurement.
        const ResultGaps& gaps = record.Gaps;
        const std::pair<double, NoValue> results[] = {{record.CalcBackLoss, gaps.CalcBackLoss},
                                                      {record.NormNightUse, gaps.NormNightUse},
                                                      {record.ExpectNF, gaps.ExpectNF},
                                                      {record.ExcessNF, gaps.ExcessNF},
                                                      {record.ESPB, gaps.ESPB}};
        for (const auto& [value, gap] : results) {
            *out++ = ',';
            if (gap == NoValue::None)
                out = WriteCsvNumber(out, value);
        }
        return writeLeakage(out, record, factors);
    }

    // The night-day factors and the day's leakage: empty fields when the night's leakage has
    // no real value.
    static char* writeLeakage(char* out, const ZoneRec& record, const NightDayFactors& factors)
    {
        const std::optional<NightLeakage> night = NightLeakageOf(record);
        for (const double value : {factors.Background, factors.Burst}) {
            *out++ = ',';
            if (night)
                out = WriteCsvNumber(out, value);
        }
        *out++ = ',';
        if (night)
            out = WriteCsvNumber(out, DailyLeakage(*night, factors));
        *out++ = '\n';
        return out;
    }

    const ZoneConstants m_constants;
    const double m_ndfHours;
    const PressureDays* const m_pressures;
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

// The lines of a Korvane zone, with the night-day factors of its kept pressures and setting.
std::unique_ptr<ZoneRecordSink> workbookLines(const QString& fileName,
                                              std::optional<double> ndfHours)
{
    LoadedWorkbook workbook = LoadWorkbook(fileName);
    RecordLines::PressureDays pressures;
    for (DayPressureProfile& day : ZonePressureDays(workbook.data))
        pressures.emplace(day.date, std::move(day));
    auto lines = std::make_unique<RecordLines>(
        workbook.zone.Constants, ndfHours.value_or(workbook.data.settings.nightDayFactor),
        &pressures);
    for (const auto& record : workbook.zone.Records)
        lines->take(*record);
    return lines;
}

FileOutcome processFile(const QString& fileName, int threads, std::optional<double> ndfHours)
{
    FileOutcome outcome;
    try {
        if (ZoneFileKindOf(fileName) == ZoneFileKind::Workbook) {
            outcome.lines.push_back(workbookLines(fileName, ndfHours));
            return outcome;
        }
        const double hours = ndfHours.value_or(ZoneSettings().nightDayFactor);
        outcome.lines = ScanZoneFile(fileName, threads, [hours](const ZoneConstants& constants) {
            return std::make_unique<RecordLines>(constants, hours);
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

// Hands out the files to worker threads and reports their outcomes in the files' order. The
// workers stay at most a few files ahead of the output, so a slow reader of the output (a
// pipe into a compressor) does not make the lines of thousands of files pile up in memory.
class ParallelFiles
{
public:
    ParallelFiles(const QStringList& files, int workers, int threadsPerFile,
                  std::optional<double> ndfHours)
        : m_files(files), m_workerCount(workers), m_threadsPerFile(threadsPerFile),
          m_ndfHours(ndfHours), m_ahead(2 * std::size_t(workers)), m_outcomes(files.size())
    {}

    ~ParallelFiles()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stopped = true;
        }
        m_changed.notify_all();
        // m_workers, the last member, joins the workers before the rest goes.
    }

    // Starts the workers; false when not even one can be started.
    bool start()
    {
        m_workers.reserve(std::size_t(m_workerCount));
        try {
            for (int i = 0; i < m_workerCount; ++i)
                m_workers.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
        }
        return !m_workers.empty();
    }

    // Reports every file's outcome; false when one failed.
    bool reportAll()
    {
        bool allRead = true;
        for (qsizetype i = 0; i < m_files.size(); ++i)
            allRead = report(m_files[i], take(std::size_t(i))) && allRead;
        return allRead;
    }

private:
    void work()
    {
        for (;;) {
            const std::size_t index = m_next.fetch_add(1);
            if (index >= m_outcomes.size() || !waitForRoom(index))
                return;
            FileOutcome outcome =
                processFile(m_files[qsizetype(index)], m_threadsPerFile, m_ndfHours);
            {
                const std::lock_guard lock(m_mutex);
                m_outcomes[index] = std::move(outcome);
            }
            m_changed.notify_all();
        }
    }

    // False when the output stopped.
    bool waitForRoom(std::size_t index)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_stopped || index < m_taken + m_ahead; });
        return !m_stopped;
    }

    FileOutcome take(std::size_t index)
    {
        FileOutcome outcome;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [&] { return m_outcomes[index].has_value(); });
            outcome = std::move(*m_outcomes[index]);
            m_outcomes[index].reset();
            m_taken = index + 1;
        }
        m_changed.notify_all();
        return outcome;
    }

    const QStringList& m_files;
    const int m_workerCount;
    const int m_threadsPerFile;
    const std::optional<double> m_ndfHours;
    const std::size_t m_ahead;
    std::vector<std::optional<FileOutcome>> m_outcomes;
    std::atomic<std::size_t> m_next{0};
    std::size_t m_taken = 0; // outcomes handed to the output so far
    bool m_stopped = false;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::jthread> m_workers;
};

} // namespace

int RunResults(const QStringList& files, int jobs, std::optional<double> ndfHours)
{
    WriteOut(header);
    const int workerCount = std::min<qsizetype>(jobs, files.size());
    if (workerCount > 1) {
        ParallelFiles parallel(files, workerCount, jobs / workerCount, ndfHours);
        if (parallel.start())
            return parallel.reportAll() ? 0 : 1;
    }
    bool allRead = true;
    for (const QString& file : files)
        allRead = report(file, processFile(file, jobs, ndfHours)) && allRead;
    return allRead ? 0 : 1;
}
