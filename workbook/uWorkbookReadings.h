#pragma once

// The logger readings of a workbook's imports, read only when they are needed: to run an
// import's nights again with other options, or to show a stretch of a channel. Opening a
// workbook reads none of them.

#include "workbook/uWorkbookData.h"

#include <cstdint>
#include <limits>
#include <span>
#include <vector>

class StoredReadingSink
{
public:
    virtual ~StoredReadingSink() = default;
    // The next readings of `channel` (an index into the import's channels), in the order of
    // its file. Every reading of channel 0 comes first, then of channel 1, and so on; a
    // channel's readings come in one or more calls, a chunk (one day of clock time) at a time.
    virtual void readings(int channel, std::span<const StoredReading> readings) = 0;
};

// Hands every reading of `import` to `sink`. They come from memory for an import not saved
// yet, else from the workbook import.readings.file, each chunk checked against its checksum.
// Throws FileError naming the file when it cannot be read, is damaged, or no longer holds
// these readings (another program saved it since).
void ReadImportReadings(const WorkbookImport& import, StoredReadingSink& sink);

// The readings of `channel` of `import` whose clock time lies in [from, to), in file order.
// Only the chunks that hold such times are read. Throws as ReadImportReadings does.
std::vector<StoredReading>
ReadChannelReadings(const WorkbookImport& import, int channel,
                    std::int64_t from = std::numeric_limits<std::int64_t>::min(),
                    std::int64_t to = std::numeric_limits<std::int64_t>::max());

// How many readings each channel of `import` has (read from the chunks' rows, not the chunks).
std::vector<std::int64_t> ChannelReadingCounts(const WorkbookImport& import);
