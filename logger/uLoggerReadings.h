#pragma once

// The readings of logger files as they are read, before anything is made of them.
//
// An import runs in two stages. Reading takes each chosen channel's readings from the files as
// the files give them: the clock time as written, the offset where the file gives one, and
// the value, channel by channel in file order. Resolving then turns clock times into instants
// (the time zone), sorts them, finds the interval, merges the channels and applies the night
// rule. A caller can receive the readings as they are read (LoggerReadingSink), keep them, and
// have the nights worked out again from them later with other options (NightsFromReadings),
// without reading the files again.

#include "logger/uLoggerImport.h"
#include "logger/uReadingStore.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <span>
#include <utility>
#include <vector>

// Rows of one file's readings, in file order. Each row has a time and a value for each of
// `channels` (indices into the import's channels: the chosen inlets, outlets and pressure, in
// that order); a long file's rows have one channel each, so its batches come channel by
// channel.
struct LoggerReadingBatch
{
    int source = 0;                        // the file, an index into the request's sources
    std::span<const int> channels;         // the value columns
    std::span<const std::int64_t> clocks;  // per row: the clock time as written, ms from 1970
    std::span<const std::int32_t> offsets; // per row: see NoOffset and FollowsPrevious
    std::span<const double> values;        // row by row: m³/h or m; NaN: no reading
    std::span<const qint64> lines;         // per row: its line in the file, from 1

    std::size_t rows() const { return clocks.size(); }
    double value(std::size_t row, std::size_t column) const
    {
        return values[row * channels.size() + column];
    }
};

// Receives the readings as they are read, on the reading thread, in file order of each
// channel. With a sink, a single file is read on one thread, so that its batches come in order.
class LoggerReadingSink
{
public:
    virtual ~LoggerReadingSink() = default;
    virtual void Take(const LoggerReadingBatch& batch) = 0;
    // The files are read again from the start (a single file read as it streams by turned out
    // to be out of time order, and is read again to be held whole): forget every reading
    // received so far.
    virtual void Restart() = 0;
};

// One channel's readings as read: what an import keeps.
struct LoggerChannelReadings
{
    QString name;     // the file's name for the channel, for messages
    QString fileName; // the file it is read from
    ChannelRole role = ChannelRole::NotUsed;
    // time: the clock time as written; value: m³/h or m, NaN where there is no reading
    ReadingStore readings;
    // The offset codes, in runs: from reading `first` on, until the next run, `offset`.
    struct OffsetRun
    {
        std::size_t first;
        std::int32_t offset;
    };
    std::vector<OffsetRun> offsets;

    void add(std::int64_t clock, std::int32_t offset, double value)
    {
        if (offsets.empty() || offsets.back().offset != offset)
            offsets.push_back({readings.size(), offset});
        readings.push_back({clock, value});
    }
};

// A sink that keeps every reading, 16 bytes each.
class LoggerReadingKeeper : public LoggerReadingSink
{
public:
    explicit LoggerReadingKeeper(std::vector<LoggerChannelReadings>& channels)
        : m_channels(channels)
    {}
    void Take(const LoggerReadingBatch& batch) override;
    void Restart() override;

private:
    std::vector<LoggerChannelReadings>& m_channels;
};

// Finds the lines of readings again, for messages, by reading a channel's file once more.
class LoggerReadingLines
{
public:
    virtual ~LoggerReadingLines() = default;
    // The lines of the channel's readings, in file order, each with the instant it was
    // resolved to; `visit` returns false to stop.
    virtual void visit(int channel, int direction,
                       const std::function<bool(std::int64_t instant, qint64 line)>& visit) = 0;
};

// The nights of readings that were read and kept: their times resolved in the time zone of
// `options`, each channel sorted and freed of repeats, the interval found, the channels merged
// and the night rule applied. The inlets and outlets come first, the pressure (at most one)
// last. `lines`, when given, finds the lines that messages name. Throws LoggerError for data
// that cannot be used, ImportCancelled when `progress` is cancelled.
LoggerImport NightsFromReadings(std::vector<LoggerChannelReadings> channels,
                                const NightOptions& options, const LoggerProgress& progress = {},
                                LoggerReadingLines* lines = nullptr);
