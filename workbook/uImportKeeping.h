#pragma once

// What an import into a zone workbook keeps: every reading of the chosen channels as it was
// read, compressed as it comes, and the import's files, channels and options, so that its
// nights can be worked out again later.

#include "logger/uLoggerImport.h"
#include "logger/uLoggerReadings.h"
#include "workbook/uWorkbookData.h"

#include <QDateTime>

#include <array>
#include <map>
#include <memory>
#include <vector>

class ReadingChunker;

// A sink for ReadLoggerNights that keeps the readings in chunks, on the reading thread.
class ImportReadingKeeper : public LoggerReadingSink
{
public:
    // The roles of the channels in the order the readings number them (ChannelsInReadingOrder).
    explicit ImportReadingKeeper(std::vector<ChannelRole> roles);
    ~ImportReadingKeeper() override;

    void Take(const LoggerReadingBatch& batch) override;
    void Restart() override;

    // The file (an index into the request's sources) of each channel; -1 when none was read.
    const std::vector<int>& ChannelFiles() const { return m_files; }
    // The readings kept, as an import's pending readings; the keeper is empty after.
    ImportReadings Finish();
    // Each day's hourly mean pressures over the pressure channel's readings, by the clock as
    // written: 24 hours a day.
    std::vector<DayPressureProfile> PressureDays() const;

private:
    struct HourSums
    {
        std::array<double, 24> sums{};
        std::array<int, 24> counts{};
    };
    void addPressure(std::int64_t clock, double value);

    std::vector<ChannelRole> m_roles;
    std::map<std::int64_t, HourSums> m_pressureDays; // by day from 1970-01-01
    std::unique_ptr<ReadingChunker> m_chunker;
    std::vector<int> m_files;
    // Per channel: the offset of its last reading, for readings that follow it.
    std::vector<std::optional<std::int32_t>> m_lastOffsets;
};

// The channels of `request` in the order the readings number them: the inlets, the outlets,
// then the pressure, each role in the order chosen.
std::vector<ChannelChoice> ChannelsInReadingOrder(const std::vector<ChannelChoice>& chosen);

// The import's record in the workbook: its files (with their size and content hash), channels,
// options and readings; the records are `records`, and the pressure profiles are worked out
// from the pressure channel's readings. Throws FileError when a file cannot be read again for
// its hash.
WorkbookImport MakeWorkbookImport(const LoggerImportRequest& request, ImportReadingKeeper& keeper,
                                  std::int64_t id, std::vector<int> records,
                                  const QDateTime& madeAt = QDateTime::currentDateTimeUtc());

// The options of an import as a workbook keeps them, by name.
std::vector<std::pair<QString, QString>> ImportOptionTexts(const NightOptions& options);
