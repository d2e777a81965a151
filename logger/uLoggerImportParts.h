#pragma once

// The parts of the logger import that its source files share; uLoggerImportParts*.cpp implement
// them.

#include "logger/uLoggerFields.h"
#include "logger/uLoggerImport.h"

#include <cstdint>
#include <optional>
#include <vector>

// A chosen channel, found in a file.
struct PlannedChannel
{
    QString name; // the file's name for it, for messages
    QString wanted;
    ChannelRole role = ChannelRole::NotUsed;
    int source = -1; // -1 until a long file gives it
    int field = -1;  // in a wide file
    // A wide file's unit; in a long file, the unit of readings whose unit field is empty.
    std::optional<LoggerUnit> unit;
};

struct ImportPlan
{
    std::vector<LoggerFileLayout> layouts;
    // In the order of a row's values: the inlets, the outlets, then the pressure.
    std::vector<PlannedChannel> channels;
    NightRule rule; // its interval is found from the readings
    int valuesPerTime = 0;
    std::int64_t average = 0; // milliseconds
    QStringList warnings;
};

// Finds every chosen channel and its unit, or fails.
ImportPlan PlanLoggerImport(const LoggerImportRequest& request);

// The day whose night holds `time`, if any.
std::optional<std::int64_t> NightDayOf(std::int64_t time, const NightRule& rule);

// The steps between consecutive readings, for the interval: the most common step.
class StepCounts
{
public:
    void add(std::int64_t step, std::int64_t time);
    void add(const StepCounts& other);
    // The most common step, the shorter on a tie; 0 when there is none.
    std::int64_t mode() const;
    // "FILE: ..." when some steps are not a whole multiple of `interval`, else empty.
    QString offIntervalWarning(const QString& fileName, std::int64_t interval) const;

private:
    struct Count
    {
        std::int64_t step;
        std::int64_t count;
        std::int64_t firstTime; // of the reading after the first such step
    };
    std::vector<Count> m_counts;
    std::size_t m_last = 0;
};

// The readings of the chosen channels of one wide file, row by row.
class WideRowReader
{
public:
    WideRowReader(const ImportPlan& plan, int source, LoggerDateOrder order);
    // The row's time and values (NaN where there is no reading, and for the channels of
    // other files), converted to m³/h and m; false for a blank row. Throws LoggerError.
    bool read(const LoggerRecordReader::Record& record, std::int64_t& time, double* values);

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
    bool readFast(const LoggerRecordReader::Record& record, std::int64_t& time, double* values);
    bool readSplit(const LoggerRecordReader::Record& record, std::int64_t& time, double* values);
    void readValue(const Action& action, const char* begin, const char* end, qint64 line,
                   double* values) const;

    const ImportPlan& m_plan;
    const LoggerFileLayout& m_layout;
    LoggerDateOrder m_order;
    std::vector<Action> m_actions; // by field, up to the last field used
    LoggerTimeReader m_times;
    LoggerFields m_fields;
};

// Reads the row's time: a timestamp field, or a date field and a time field. Throws
// LoggerError naming the line when it cannot; false for a blank row.
bool ReadRowTime(const LoggerFields& fields, const LoggerFileLayout& layout, LoggerDateOrder order,
                 qint64 line, std::int64_t& time);

[[noreturn]] void FailBadValue(const LoggerFileLayout& layout, qint64 line, QByteArrayView text,
                               const QString& channel);

// A single wide file read as it streams by, holding one night at a time, in `stretches`
// stretches at once (0: one per core for a large file). Throws TimesOutOfOrder, before any
// result, when a time comes before the one above it.
struct TimesOutOfOrder
{};
LoggerImport StreamWideFile(const LoggerImportRequest& request, ImportPlan& plan,
                            const LoggerProgress& progress, int stretches = 0);

// Any files, every reading held: sorted, freed of repeats, merged on their times.
LoggerImport CollectLoggerReadings(const LoggerImportRequest& request, ImportPlan& plan,
                                   const LoggerProgress& progress);

// Fails unless the averaging time is a whole multiple of the interval; the rule's interval
// and window then hold it.
void SetNightInterval(ImportPlan& plan, std::int64_t interval);

// The time as "2024-03-01 03:15", for messages.
QString LoggerTimeText(std::int64_t time);
