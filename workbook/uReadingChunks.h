#pragma once

// Logger readings kept compactly: each channel's readings, in the order its file gave them, cut
// into chunks of one day of clock time (or fewer readings), each compressed on its own and
// checked by a CRC-32 when it is read back. A chunk keeps every reading exactly: the times as
// differences of differences, offsets as runs, values as whole numbers of a power of ten where
// that gives the same double and as their bits where not. A year of 1-minute readings takes
// about 2 to 3 bytes a reading.

#include "workbook/uWorkbookData.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

struct ReadingChunk
{
    int channel = 0;             // an index into the import's channels
    int sequence = 0;            // its place among the channel's chunks, from 0
    std::int64_t firstClock = 0; // the least clock time in it
    std::int64_t lastClock = 0;  // the greatest
    int count = 0;               // readings, 1 to MaxChunkReadings
    std::uint32_t checksum = 0;  // CRC-32 of `data`
    QByteArray data;             // compressed
};

// At most this many readings go into one chunk.
constexpr int MaxChunkReadings = 1 << 16;

struct ReadingChunks
{
    std::vector<ReadingChunk> chunks; // by channel, then sequence
};

// The fingerprint of readings: hex SHA-256 over each chunk's channel, sequence, count, clock
// range and checksum, in order.
QByteArray ReadingsFingerprint(std::span<const ReadingChunk> chunks);

// Cuts a stream of readings into chunks. The readings of the channels may come in any
// interleaving (row by row of a wide file, reading by reading of a long one); each channel's
// own readings in the order of its file.
class ReadingChunker
{
public:
    explicit ReadingChunker(int channels);

    void add(int channel, const StoredReading& reading);
    void add(int channel, std::span<const StoredReading> readings);

    // The chunks of every reading added, for ImportReadings::pending.
    std::shared_ptr<const ReadingChunks> finish();

private:
    struct Channel
    {
        std::vector<StoredReading> buffer;
        std::int64_t day = 0;
        int nextSequence = 0;
    };
    void cut(int channel);

    std::vector<Channel> m_channels;
    std::vector<ReadingChunk> m_chunks;
};

// `readings` as the pending readings of an import, with their fingerprint.
ImportReadings PendingReadings(std::shared_ptr<const ReadingChunks> chunks);

// The chunk of `readings` (1 to MaxChunkReadings, of one channel).
ReadingChunk EncodeChunk(int channel, int sequence, std::span<const StoredReading> readings);

// The readings of `chunk`, checked against its checksum, count and clock range. Throws
// FileError "... is damaged: ..." naming `fileName` when they do not match.
std::vector<StoredReading> DecodeChunk(const ReadingChunk& chunk, const QString& fileName);

// CRC-32 (the one of zip and PNG).
std::uint32_t Crc32(const char* data, qsizetype size);
