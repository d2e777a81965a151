/*
 * Each chunk is encoded as a format byte, the reading count and a decimal scale, followed by
 * sections for times, offsets and values; the whole is compressed with qCompress and guarded by a
 * CRC-32 of the compressed bytes. DecodeChunk undoes this through a Reader that fails rather than
 * read past the end, and throws FileError at the first failed check. ReadingChunker buffers each
 * channel until a day boundary or the size limit, numbers its chunks and returns them sorted by
 * channel.
 */
#include "workbook/uReadingChunks.h"

#include "model/uErrors.h"

#include <QCryptographicHash>
#include <QDir>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

namespace {

constexpr std::uint8_t ChunkFormat = 1;
constexpr std::int64_t MillisecondsPerDay = 86400000;
constexpr int MaxScale = 9;
constexpr double WholeLimit = 9007199254740992.0; // 2^53: every whole number below is a double
constexpr std::array<double, MaxScale + 1> PowersOfTen = {1e0, 1e1, 1e2, 1e3, 1e4,
                                                          1e5, 1e6, 1e7, 1e8, 1e9};
// The most bytes a reading can take in a chunk before compression: 10 for its time, 20 for a
// run of offsets of its own, 9 for an escaped value.
constexpr qsizetype MostBytesPerReading = 39;
constexpr qsizetype ChunkHeaderBytes = 32;

// Floor division, so times before 1970 fall on the right day: clock -1 gives 0 - 1 = day -1, where
// plain division would give day 0.
std::int64_t dayOf(std::int64_t clock)
{
    return clock / MillisecondsPerDay - (clock % MillisecondsPerDay < 0 ? 1 : 0);
}

// Small magnitudes of either sign stay small as varints: 0→0, -1→1, 1→2, -2→3; unzigzag reverses
// it.
std::uint64_t zigzag(std::int64_t value)
{
    return (std::uint64_t(value) << 1) ^ std::uint64_t(value >> 63);
}

std::int64_t unzigzag(std::uint64_t value)
{
    return std::int64_t(value >> 1) ^ -std::int64_t(value & 1);
}

// `value` = whole / 10^scale exactly, with |whole| below 2^53.
bool decimalOf(double value, int scale, std::int64_t& whole)
{
    // NaN, infinities and values too large to scale are left to the raw escape of writeValues.
    if (!std::isfinite(value))
        return false;
    const double scaled = value * PowersOfTen[std::size_t(scale)];
    if (!(std::fabs(scaled) < WholeLimit))
        return false;
    whole = std::llround(scaled);
    // Divides exactly as readValues does, so a value passes only if decoding returns its bits:
    // 0.15 at scale 1 rounds to 2 and gives 0.2, failing; at scale 2 it passes. -0.0 always fails,
    // as 0/10^n is +0.0.
    return std::bit_cast<std::uint64_t>(double(whole) / PowersOfTen[std::size_t(scale)]) ==
           std::bit_cast<std::uint64_t>(value);
}

// The least power of ten that, for most values, gives them as whole numbers: found value by
// value, since a value that is whole at one scale is nearly always whole at every larger one.
int scaleOf(std::span<const StoredReading> readings)
{
    // The scale only grows, taken from the first value not exact at the current one: 1.0, 2.5,
    // 3.25 give 0, then 1, then 2.
    int scale = 0;
    std::int64_t whole = 0;
    for (const StoredReading& reading : readings) {
        if (decimalOf(reading.value, scale, whole))
            continue;
        for (int larger = scale + 1; larger <= MaxScale; ++larger) {
            if (decimalOf(reading.value, larger, whole)) {
                scale = larger;
                break;
            }
        }
    }
    return scale;
}

class Writer
{
public:
    explicit Writer(qsizetype reserve) { m_bytes.reserve(reserve); }

    void byte(std::uint8_t value) { m_bytes.append(char(value)); }
    // Seven bits a byte, least significant group first, high bit set on all but the last: 300 is
    // written 0xAC 0x02.
    void varint(std::uint64_t value)
    {
        while (value >= 0x80) {
            m_bytes.append(char(value | 0x80));
            value >>= 7;
        }
        m_bytes.append(char(value));
    }
    void raw64(std::uint64_t value)
    {
        for (int i = 0; i < 8; ++i)
            m_bytes.append(char(value >> (8 * i)));
    }
    const QByteArray& bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

// Reads a chunk's bytes; every read is checked against the end.
class Reader
{
public:
    explicit Reader(const QByteArray& bytes) : m_at(bytes.constData()), m_end(m_at + bytes.size())
    {}

    bool byte(std::uint8_t& value)
    {
        if (m_at == m_end)
            return false;
        value = std::uint8_t(*m_at++);
        return true;
    }
    bool varint(std::uint64_t& value)
    {
        value = 0;
        // At most ten bytes; the tenth (shift 63) has room for one bit, so only 0 or 1 is accepted
        // there.
        for (int shift = 0; shift < 64; shift += 7) {
            std::uint8_t next = 0;
            if (!byte(next))
                return false;
            value |= std::uint64_t(next & 0x7F) << shift;
            if (next < 0x80)
                return shift < 63 || next <= 1;
        }
        return false;
    }
    bool raw64(std::uint64_t& value)
    {
        if (m_end - m_at < 8)
            return false;
        value = 0;
        for (int i = 0; i < 8; ++i)
            value |= std::uint64_t(std::uint8_t(m_at[i])) << (8 * i);
        m_at += 8;
        return true;
    }
    bool atEnd() const { return m_at == m_end; }

private:
    const char* m_at;
    const char* m_end;
};

// First clock, then each change in the step between neighbours: clocks 0, 60000, 120000, 180000
// give zigzag(0), zigzag(60000), then zigzag(0) twice. Needs at least one reading.
void writeTimes(Writer& out, std::span<const StoredReading> readings)
{
    out.varint(zigzag(readings.front().clock));
    std::uint64_t previousDelta = 0;
    for (std::size_t i = 1; i < readings.size(); ++i) {
        // Unsigned arithmetic wraps where times far apart would overflow.
        const std::uint64_t delta =
            std::uint64_t(readings[i].clock) - std::uint64_t(readings[i - 1].clock);
        out.varint(zigzag(std::int64_t(delta - previousDelta)));
        previousDelta = delta;
    }
}

// 0 stands for no offset, so a present offset is shifted up by one: +3600 gives zigzag 7200, code
// 7201.
std::uint64_t offsetCode(const std::optional<std::int32_t>& offset)
{
    return offset ? zigzag(*offset) + 1 : 0;
}

// The number of runs, then a length and code for each; a file with one offset throughout gives a
// single run.
void writeOffsets(Writer& out, std::span<const StoredReading> readings)
{
    std::vector<std::pair<std::uint64_t, std::uint64_t>> runs; // length, code
    for (const StoredReading& reading : readings) {
        const std::uint64_t code = offsetCode(reading.offset);
        if (!runs.empty() && runs.back().second == code)
            ++runs.back().first;
        else
            runs.emplace_back(1, code);
    }
    out.varint(runs.size());
    for (const auto& [length, code] : runs) {
        out.varint(length);
        out.varint(code);
    }
}

// The low bit tags the code: an even code is the zigzagged difference from the last whole number,
// shifted up; code 1 is followed by raw bits.
void writeValues(Writer& out, std::span<const StoredReading> readings, int scale)
{
    std::int64_t previous = 0;
    for (const StoredReading& reading : readings) {
        std::int64_t whole = 0;
        if (decimalOf(reading.value, scale, whole)) {
            out.varint(zigzag(whole - previous) << 1);
            previous = whole;
        } else {
            // `previous` stays put across an escape, as readValues' total does, so both sides stay
            // in step.
            out.varint(1);
            out.raw64(std::bit_cast<std::uint64_t>(reading.value));
        }
    }
}

// Sums the second differences twice in unsigned arithmetic, undoing any wrap the writer's
// subtraction made.
bool readTimes(Reader& in, std::vector<StoredReading>& readings)
{
    std::uint64_t code = 0;
    if (!in.varint(code))
        return false;
    std::uint64_t clock = std::uint64_t(unzigzag(code));
    std::uint64_t delta = 0;
    for (std::size_t i = 0; i < readings.size(); ++i) {
        if (i > 0) {
            if (!in.varint(code))
                return false;
            delta += std::uint64_t(unzigzag(code));
            clock += delta;
        }
        readings[i].clock = std::int64_t(clock);
    }
    return true;
}

// Every run must be non-empty, fit in the readings left and carry an offset within int32; together
// the runs must cover every reading exactly.
bool readOffsets(Reader& in, std::vector<StoredReading>& readings)
{
    std::uint64_t runs = 0;
    // More runs than readings cannot be valid, as each run holds at least one.
    if (!in.varint(runs) || runs > readings.size())
        return false;
    std::size_t at = 0;
    for (std::uint64_t run = 0; run < runs; ++run) {
        std::uint64_t length = 0;
        std::uint64_t code = 0;
        if (!in.varint(length) || !in.varint(code) || length == 0 || length > readings.size() - at)
            return false;
        std::optional<std::int32_t> offset;
        if (code > 0) {
            const std::int64_t seconds = unzigzag(code - 1);
            if (seconds < INT32_MIN || seconds > INT32_MAX)
                return false;
            offset = std::int32_t(seconds);
        }
        for (std::uint64_t i = 0; i < length; ++i)
            readings[at++].offset = offset;
    }
    return at == readings.size();
}

// Only code 1 and even codes are valid; whole numbers are rebuilt by the same division decimalOf
// tested, giving back the written bits.
bool readValues(Reader& in, std::vector<StoredReading>& readings, int scale)
{
    std::uint64_t whole = 0;
    for (StoredReading& reading : readings) {
        std::uint64_t code = 0;
        if (!in.varint(code))
            return false;
        if (code == 1) {
            std::uint64_t bits = 0;
            if (!in.raw64(bits))
                return false;
            reading.value = std::bit_cast<double>(bits);
        } else if (code % 2 == 0) {
            whole += std::uint64_t(unzigzag(code >> 1));
            reading.value = double(std::int64_t(whole)) / PowersOfTen[std::size_t(scale)];
        } else {
            return false;
        }
    }
    return true;
}

[[noreturn]] void failChunk(const ReadingChunk& chunk, const QString& fileName, const char* why)
{
    throw FileError(QStringLiteral("\"%1\" is damaged: the logger readings of channel %2, chunk "
                                   "%3 %4")
                        .arg(QDir::toNativeSeparators(fileName))
                        .arg(chunk.channel + 1)
                        .arg(chunk.sequence + 1)
                        .arg(QLatin1String(why)));
}

// Entry n is byte n run through eight shift-and-conditional-xor steps, so Crc32 handles a byte per
// lookup.
constexpr std::array<std::uint32_t, 256> crcTable()
{
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

} // namespace

// Starts from all ones and inverts at the end; an empty input gives 0.
std::uint32_t Crc32(const char* data, qsizetype size)
{
    static constexpr std::array<std::uint32_t, 256> table = crcTable();
    std::uint32_t crc = 0xFFFFFFFFu;
    for (qsizetype i = 0; i < size; ++i)
        crc = table[(crc ^ std::uint8_t(data[i])) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// Two NaNs with the same bits are equal, while 0.0 and -0.0 are not.
bool SameReading(const StoredReading& a, const StoredReading& b)
{
    return a.clock == b.clock && a.offset == b.offset &&
           std::bit_cast<std::uint64_t>(a.value) == std::bit_cast<std::uint64_t>(b.value);
}

// The CRC covers the compressed bytes, so DecodeChunk can reject damage before decompressing.
ReadingChunk EncodeChunk(int channel, int sequence, std::span<const StoredReading> readings)
{
    const int scale = scaleOf(readings);
    Writer out(ChunkHeaderBytes + 4 * qsizetype(readings.size()));
    out.byte(ChunkFormat);
    out.varint(readings.size());
    out.byte(std::uint8_t(scale));
    writeTimes(out, readings);
    writeOffsets(out, readings);
    writeValues(out, readings, scale);

    ReadingChunk chunk;
    chunk.channel = channel;
    chunk.sequence = sequence;
    chunk.count = int(readings.size());
    // Least and greatest time, not first and last, since a logger's clock may step back within a
    // chunk.
    const auto [least, greatest] = std::minmax_element(
        readings.begin(), readings.end(),
        [](const StoredReading& a, const StoredReading& b) { return a.clock < b.clock; });
    chunk.firstClock = least->clock;
    chunk.lastClock = greatest->clock;
    // qCompress puts the uncompressed size in front of the zlib data.
    chunk.data = qCompress(out.bytes(), 6);
    chunk.checksum = Crc32(chunk.data.constData(), chunk.data.size());
    return chunk;
}

std::vector<StoredReading> DecodeChunk(const ReadingChunk& chunk, const QString& fileName)
{
    // Each check comes before the work it protects: the count bounds the size check, and the CRC
    // is checked before decompressing.
    if (chunk.count < 1 || chunk.count > MaxChunkReadings)
        failChunk(chunk, fileName, "has a count out of range");
    if (Crc32(chunk.data.constData(), chunk.data.size()) != chunk.checksum)
        failChunk(chunk, fileName, "do not match their checksum");
    // qUncompress believes the size that the data starts with: check it first.
    const qsizetype most = ChunkHeaderBytes + MostBytesPerReading * chunk.count;
    // The stated size is the 4-byte big-endian prefix: 1000 readings allow at most 32 + 39 × 1000
    // = 39032 bytes.
    if (chunk.data.size() < 4)
        failChunk(chunk, fileName, "are too short");
    const auto* start = reinterpret_cast<const std::uint8_t*>(chunk.data.constData());
    const qsizetype stated =
        qsizetype(start[0]) << 24 | qsizetype(start[1]) << 16 | qsizetype(start[2]) << 8 | start[3];
    if (stated > most)
        failChunk(chunk, fileName, "state too large a size");
    const QByteArray bytes = qUncompress(chunk.data);
    if (bytes.isEmpty())
        failChunk(chunk, fileName, "cannot be decompressed");

    Reader in(bytes);
    std::uint8_t format = 0;
    std::uint64_t count = 0;
    std::uint8_t scale = 0;
    std::vector<StoredReading> readings;
    if (!in.byte(format) || format != ChunkFormat || !in.varint(count) ||
        count != std::uint64_t(chunk.count) || !in.byte(scale) || scale > MaxScale)
        failChunk(chunk, fileName, "have a damaged header");
    readings.resize(std::size_t(count));
    // All three sections must read cleanly and use up every byte; trailing bytes count as damage.
    if (!readTimes(in, readings) || !readOffsets(in, readings) ||
        !readValues(in, readings, scale) || !in.atEnd())
        failChunk(chunk, fileName, "cannot be read");
    const auto [least, greatest] = std::minmax_element(
        readings.begin(), readings.end(),
        [](const StoredReading& a, const StoredReading& b) { return a.clock < b.clock; });
    if (least->clock != chunk.firstClock || greatest->clock != chunk.lastClock)
        failChunk(chunk, fileName, "do not span the times their row gives");
    return readings;
}

QByteArray ReadingsFingerprint(std::span<const ReadingChunk> chunks)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const ReadingChunk& chunk : chunks) {
        // Each field is widened to 64 bits and written least significant byte first, so the hash
        // is the same on any host; chunk bytes enter only through their checksum.
        const std::int64_t fields[] = {chunk.channel,    chunk.sequence,  chunk.count,
                                       chunk.firstClock, chunk.lastClock, chunk.checksum};
        for (const std::int64_t field : fields) {
            char bytes[8];
            for (int i = 0; i < 8; ++i)
                bytes[i] = char(std::uint64_t(field) >> (8 * i));
            hash.addData(QByteArrayView(bytes, 8));
        }
    }
    return hash.result().toHex();
}

ReadingChunker::ReadingChunker(int channels) : m_channels(std::size_t(std::max(channels, 0))) {}

void ReadingChunker::add(int channel, const StoredReading& reading)
{
    // at() throws for a channel outside the range given at construction.
    Channel& state = m_channels.at(std::size_t(channel));
    const std::int64_t day = dayOf(reading.clock);
    // A new day in either direction, or a full buffer, ends the current chunk: readings at 23:59
    // and 00:00 land in different chunks.
    if (!state.buffer.empty() &&
        (day != state.day || state.buffer.size() == std::size_t(MaxChunkReadings)))
        cut(channel);
    if (state.buffer.empty()) {
        state.day = day;
        state.buffer.reserve(2048);
    }
    state.buffer.push_back(reading);
}

void ReadingChunker::add(int channel, std::span<const StoredReading> readings)
{
    for (const StoredReading& reading : readings)
        add(channel, reading);
}

void ReadingChunker::cut(int channel)
{
    Channel& state = m_channels[std::size_t(channel)];
    m_chunks.push_back(EncodeChunk(channel, state.nextSequence++, state.buffer));
    state.buffer.clear();
}

std::shared_ptr<const ReadingChunks> ReadingChunker::finish()
{
    for (std::size_t channel = 0; channel < m_channels.size(); ++channel) {
        if (!m_channels[channel].buffer.empty())
            cut(int(channel));
    }
    auto chunks = std::make_shared<ReadingChunks>();
    chunks->chunks = std::move(m_chunks);
    // Each channel's chunks were appended in sequence order, so a stable sort by channel alone
    // gives channel-then-sequence order.
    std::stable_sort(
        chunks->chunks.begin(), chunks->chunks.end(),
        [](const ReadingChunk& a, const ReadingChunk& b) { return a.channel < b.channel; });
    // The moved-from list and the sequence counters are cleared so the chunker can take a new
    // stream.
    m_chunks.clear();
    for (Channel& state : m_channels)
        state.nextSequence = 0;
    return chunks;
}

// The fingerprint is computed before `chunks` is moved; `chunks` must not be null.
ImportReadings PendingReadings(std::shared_ptr<const ReadingChunks> chunks)
{
    ImportReadings readings;
    readings.fingerprint = ReadingsFingerprint(chunks->chunks);
    readings.pending = std::move(chunks);
    return readings;
}
