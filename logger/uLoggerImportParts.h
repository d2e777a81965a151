#pragma once

// The parts of the logger import that its stages share; uLoggerImportParts*.cpp implement them.

#include "logger/uLoggerFields.h"
#include "logger/uLoggerImport.h"
#include "logger/uLoggerReadings.h"
#include "logger/uLoggerSteps.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// A chosen channel, found in a file.
struct PlannedChannel
{
    QString name; // the file's name for it, for messages
    QString wanted;
    ChannelRole role = ChannelRole::NotUsed;
    int source = -1; // -1 until a long file gives it
    int field = -1;  // in a wide or Standard Logger Interface file
    // A wide file's unit; in a long file, the unit of readings whose unit field is empty.
    std::optional<LoggerUnit> unit;
    std::optional<LoggerUnit> unitOverride; // wins over whatever the file says
};

struct ImportPlan
{
    std::vector<LoggerFileLayout> layouts;
    // In the order of a row's values: the inlets, the outlets, then the pressure.
    std::vector<PlannedChannel> channels;
    NightRule rule; // its intervals are found from the readings
    int valuesPerTime = 0;
    QStringList warnings;
};

// Finds every chosen channel and its unit, and the order of day and month of each file, or
// fails.
ImportPlan PlanLoggerImport(const LoggerImportRequest& request);

// The night rule of the options, without its intervals, for channels of these names and roles
// (the flows first, the pressure last). Throws LoggerError for an unknown time zone.
NightRule NightRuleOf(const NightOptions& options,
                      const std::vector<std::pair<QString, ChannelRole>>& channels);

// Fails unless the averaging time is a whole multiple of the flow interval; the rule then holds
// both intervals. `fileName` is for the message.
void SetNightIntervals(NightRule& rule, std::int64_t interval, std::int64_t pressureInterval,
                       const QString& fileName);

// Reading: the readings of one file's chosen channels as they come, in batches.
// -------------------------------------------------------------------------------------------

// Gathers one file's rows into batches for a sink.
class BatchBuilder
{
public:
    static constexpr std::size_t Rows = 1024;

    BatchBuilder(int source, std::vector<int> channels, LoggerReadingSink& sink);
    ~BatchBuilder() = default;
    // Room for a row's values, NaN where none is set.
    double* row(std::int64_t clock, std::int32_t offset, qint64 line);
    void flush();

private:
    int m_source;
    std::vector<int> m_channels;
    LoggerReadingSink& m_sink;
    std::vector<std::int64_t> m_clocks;
    std::vector<std::int32_t> m_offsets;
    std::vector<double> m_values;
    std::vector<qint64> m_lines;
};

// Reads the chosen channels of `plan.layouts[source]` into `sink`, whatever the layout.
// Progress is reported as `done` + the bytes read, out of `total`.
// A long file's channels are found as it is read: their sources and names are set in `plan`.
void ReadLoggerSource(ImportPlan& plan, const LoggerSource& file, int source,
                      LoggerReadingSink& sink, const LoggerProgress& progress, qint64 done,
                      qint64 total);

// A Standard Logger Interface file's readings (uLoggerSli.cpp).
void ReadSliSource(const ImportPlan& plan, const LoggerSource& file, int source,
                   LoggerReadingSink& sink, const LoggerProgress& progress, qint64 done,
                   qint64 total);

// The readings of the chosen channels of one wide file, row by row.
class WideRowReader
{
public:
    WideRowReader(const ImportPlan& plan, int source);
    // The row's clock time as written, its offset code and values (NaN where there is no
    // reading, and for the channels of other files), converted to m³/h and m; false for a
    // blank row. Throws LoggerError.
    bool read(const LoggerRecordReader::Record& record, std::int64_t& clock, std::int32_t& offset,
              double* values);

private:
    enum class Use : unsigned char { Skip, Time, Date, Clock, Value };
    struct Action
    {
        Use use = Use::Skip;
        int valueIndex = 0;
        double factor = 1;
    };
    // The row read field by field, without splitting it first; false when its time cannot
    // be read that way.
    bool readFast(const LoggerRecordReader::Record& record, std::int64_t& clock,
                  std::int32_t& offset, double* values);
    bool readSplit(const LoggerRecordReader::Record& record, std::int64_t& clock,
                   std::int32_t& offset, double* values);
    void readValue(const Action& action, const char* begin, const char* end, qint64 line,
                   double* values) const;

    const ImportPlan& m_plan;
    const LoggerFileLayout& m_layout;
    std::vector<Action> m_actions; // by field, up to the last field used
    LoggerTimeReader m_times;
    LoggerFields m_fields;
};

// Reads the row's time: a timestamp field, or a date field and a time field. Throws
// LoggerError naming the line when it cannot; false for a blank row.
bool ReadRowTime(const LoggerFields& fields, const LoggerFileLayout& layout, qint64 line,
                 std::int64_t& clock, std::int32_t& offset);

[[noreturn]] void FailBadValue(const LoggerFileLayout& layout, qint64 line, QByteArrayView text,
                               const QString& channel);

// Resolving: from readings as read to nights.
// -------------------------------------------------------------------------------------------

// The direction a channel's file runs in, from its clock times in file order: +1 oldest
// first, -1 newest first.
int ReadingDirection(const ReadingStore& readings);

// A single wide file read as it streams by, holding one night at a time, in `stretches`
// stretches at once (0: one per core for a large file; 1 when `readings` is given). Throws
// TimesOutOfOrder, before any result, when a time comes before the one above it.
struct TimesOutOfOrder
{};
LoggerImport StreamWideFile(const LoggerImportRequest& request, ImportPlan& plan,
                            const LoggerProgress& progress, int stretches = 0,
                            LoggerReadingSink* readings = nullptr);

// Any files, every reading held: read, kept, then resolved by NightsFromReadings.
LoggerImport CollectLoggerReadings(const LoggerImportRequest& request, ImportPlan& plan,
                                   const LoggerProgress& progress,
                                   LoggerReadingSink* readings = nullptr);
