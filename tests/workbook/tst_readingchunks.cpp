/*
 * Tests how timed readings are encoded into compressed, checksummed chunks and decoded back. An
 * encoded chunk must decode to readings that are the same bit for bit and in the given order,
 * including odd doubles, changing offsets and extreme clock values. The chunker takes readings one
 * at a time per channel and cuts them into chunks by channel and clock day, numbering each
 * channel's chunks from 0. Other tests keep the size under four bytes a reading, make every kind
 * of damage raise a FileError naming the file, and check the fingerprint of a chunk list and the
 * CRC-32 routine.
 */
#include "workbook/uReadingChunks.h"

#include "model/uErrors.h"

#include <QtTest>

#include <cmath>
#include <limits>
#include <random>

// Lets a vector of readings be used as a QTest data column.
Q_DECLARE_METATYPE(std::vector<StoredReading>)

namespace {

// Clocks are milliseconds since the epoch, and Start is midnight UTC, so each block of 1440
// minutes after it is one whole clock day; the chunker test relies on this to predict where its
// cuts fall.
constexpr std::int64_t Minute = 60000;
const std::int64_t Start = QDateTime(QDate(2024, 3, 31), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();

// Builds count readings one minute apart from Start, with no offset and value(i) as the i-th
// value; the capture-less lambdas in the tests convert to this function pointer.
std::vector<StoredReading> minutes(int count, double (*value)(int))
{
    std::vector<StoredReading> readings;
    for (int i = 0; i < count; ++i)
        readings.push_back({Start + i * Minute, std::nullopt, value(i)});
    return readings;
}

bool same(const std::vector<StoredReading>& a, const std::vector<StoredReading>& b)
{
    // The four-iterator std::equal also compares the lengths, so vectors of different sizes are
    // never equal, and otherwise SameReading must hold for each pair in order.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), SameReading);
}

std::vector<StoredReading> decodeAll(const ReadingChunks& chunks, int channel)
{
    std::vector<StoredReading> readings;
    // Decodes one channel's chunks in the order they are stored and joins the results, which is
    // the order the readings were added.
    for (const ReadingChunk& chunk : chunks.chunks) {
        if (chunk.channel != channel)
            continue;
        const auto decoded = DecodeChunk(chunk, QStringLiteral("test.kvz"));
        readings.insert(readings.end(), decoded.begin(), decoded.end());
    }
    return readings;
}

} // namespace

// Readings go into chunks and come back to the last bit, in the order they came.
class TestReadingChunks : public QObject
{
    Q_OBJECT

private slots:
    void readingsComeBackExactly_data()
    {
        QTest::addColumn<std::vector<StoredReading>>("readings");
        QTest::newRow("flows with two decimals") << minutes(
            1440, [](int i) { return std::round(2200 + 300 * std::sin(i / 200.0)) / 100; });
        QTest::newRow("whole numbers") << minutes(100, [](int i) { return double(i * 7 - 300); });
        QTest::newRow("values with no short decimal")
            << minutes(100, [](int i) { return std::sqrt(i + 2.0) / 3; });
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        // Twelve readings get twelve odd values in turn: NaNs with different payloads, signed
        // zero, both infinities, huge and tiny magnitudes and long decimal fractions. The row
        // passes only if each comes back the same under SameReading.
        std::vector<StoredReading> odd = minutes(12, [](int) { return 1.5; });
        const double odds[] = {
            nan, -0.0, inf,           -inf,           1e300, -5e-324, 9007199254740993.0,
            0.1, 1e-9, 123456789.123, -std::nan("7"), 2.5};
        for (std::size_t i = 0; i < odd.size(); ++i)
            odd[i].value = odds[i];
        QTest::newRow("missing, signed zero, infinite and extreme values") << odd;
        std::vector<StoredReading> offsets = minutes(60, [](int i) { return i / 10.0; });
        // The first ten readings have no offset; after that the offset is 3600 up to reading 29,
        // -18000 up to 39 and 19800 from 40 on.
        for (std::size_t i = 0; i < offsets.size(); ++i) {
            if (i >= 10)
                offsets[i].offset = i < 30 ? 3600 : (i < 40 ? -18000 : 19800);
        }
        QTest::newRow("offsets that change and one without") << offsets;
        std::vector<StoredReading> clocks = minutes(8, [](int i) { return double(i); });
        clocks[2].clock = clocks[1].clock - 3600000;         // the clock put back an hour
        clocks[3].clock = clocks[2].clock;                   // a time given twice
        clocks[5].clock = clocks[4].clock + 7 * Minute + 13; // a gap, off the minute
        clocks[6].clock = -62135596800000;                   // year 1
        clocks[7].clock = Start + 1;
        QTest::newRow("times out of order") << clocks;
        std::vector<StoredReading> extremes = minutes(3, [](int i) { return double(i); });
        // Neighbouring clocks here lie at opposite ends of the 64-bit range, with the most
        // negative 32-bit offset on the last reading.
        extremes[0].clock = std::numeric_limits<std::int64_t>::max();
        extremes[1].clock = std::numeric_limits<std::int64_t>::min();
        extremes[2].clock = std::numeric_limits<std::int64_t>::max();
        extremes[2].offset = std::numeric_limits<std::int32_t>::min();
        QTest::newRow("times at the ends of the range") << extremes;
        QTest::newRow("one reading") << minutes(1, [](int) { return 3.25; });
    }
    void readingsComeBackExactly()
    {
        QFETCH(std::vector<StoredReading>, readings);
        // Channel 2 and sequence 5 are arbitrary values that must be carried through unchanged,
        // and count must equal the number of readings given.
        const ReadingChunk chunk = EncodeChunk(2, 5, readings);
        QCOMPARE(chunk.channel, 2);
        QCOMPARE(chunk.sequence, 5);
        QCOMPARE(chunk.count, int(readings.size()));
        QVERIFY(same(DecodeChunk(chunk, QStringLiteral("test.kvz")), readings));
    }

    // One chunk per channel and day of clock time, whatever the interleaving of the channels;
    // a clock that goes back across midnight starts a new chunk rather than reordering.
    void chunkerCutsAtEachDayOfEachChannel()
    {
        ReadingChunker chunker(2);
        std::vector<StoredReading> first;
        std::vector<StoredReading> second;
        // Three days of minutes on channel 0 and every second minute on channel 1, added
        // interleaved, so each channel's days must be cut apart on their own.
        for (int i = 0; i < 3 * 1440; ++i) {
            const StoredReading reading{Start + i * Minute, std::nullopt, i / 100.0};
            chunker.add(0, reading);
            first.push_back(reading);
            if (i % 2 == 0) {
                chunker.add(1, reading);
                second.push_back(reading);
            }
        }
        // One millisecond before the third day starts, added after all of the third day, so
        // channel 0 gets a fourth chunk: 3 + 1 for channel 0 and 3 for channel 1 make seven.
        const StoredReading back{Start + 2 * 1440 * Minute - 1, 0, 7.5}; // yesterday again
        chunker.add(0, back);
        first.push_back(back);
        const auto chunks = chunker.finish();
        QCOMPARE(chunks->chunks.size(), std::size_t(3 + 1 + 3));
        // Chunks come out grouped by channel, channel 0 first, with sequences 0 to 3 and then 0 to
        // 2.
        for (std::size_t i = 0; i < chunks->chunks.size(); ++i) {
            const ReadingChunk& chunk = chunks->chunks[i];
            QCOMPARE(chunk.channel, i < 4 ? 0 : 1);
            QCOMPARE(chunk.sequence, int(i < 4 ? i : i - 4));
        }
        QVERIFY(same(decodeAll(*chunks, 0), first));
        QVERIFY(same(decodeAll(*chunks, 1), second));
    }

    // A year of three 1-minute channels in at most 20 MB: real-shaped noisy readings.
    void aReadingTakesAFewBytes()
    {
        // A fixed seed gives the same noise, and so the same byte count, on every run.
        std::mt19937_64 random(7);
        std::normal_distribution<double> noise(0, 0.6);
        ReadingChunker chunker(1);
        const int count = 10 * 1440;
        for (int i = 0; i < count; ++i) {
            // One sine cycle a day around a mean of 22, plus noise, rounded to two decimals like
            // the flow readings in the first test.
            const double demand = 1 + 0.6 * std::sin(i / 1440.0 * 2 * M_PI);
            chunker.add(0, {Start + i * Minute, std::nullopt,
                            std::round((22 * demand + noise(random)) * 100) / 100});
        }
        qint64 bytes = 0;
        const auto chunks = chunker.finish();
        for (const ReadingChunk& chunk : chunks->chunks)
            bytes += chunk.data.size();
        const double perReading = double(bytes) / count;
        qInfo("%.2f bytes a reading", perReading);
        // Ten days stand in for the year: 3 × 525,600 readings at under 4 bytes each come to about
        // 6.3 MB, within the 20 MB above.
        QVERIFY2(perReading < 4, qPrintable(QString::number(perReading)));
    }

    // A damaged chunk is refused with the file's name, never read as other readings.
    void damagedChunksAreRefused_data()
    {
        QTest::addColumn<int>("damage");
        QTest::addColumn<QString>("message");
        QTest::newRow("a flipped byte") << 0 << "do not match their checksum";
        QTest::newRow("a flipped byte, checksum made to fit") << 1 << "cannot be decompressed";
        QTest::newRow("cut short") << 2 << "do not match their checksum";
        QTest::newRow("another count") << 3 << "have a damaged header";
        QTest::newRow("another clock range") << 4 << "do not span the times";
        QTest::newRow("a huge stated size") << 5 << "too large a size";
    }
    void damagedChunksAreRefused()
    {
        QFETCH(int, damage);
        QFETCH(QString, message);
        ReadingChunk chunk = EncodeChunk(0, 0, minutes(500, [](int i) { return i / 4.0; }));
        // Each case damages a valid 500-reading chunk in one way; where the checksum is
        // recomputed, the damage gets past that check and must be caught by a later one, as the
        // expected text shows.
        switch (damage) {
        case 0:
            chunk.data[20] = char(chunk.data[20] ^ 0x10);
            break;
        case 1:
            chunk.data[20] = char(chunk.data[20] ^ 0x10);
            chunk.checksum = Crc32(chunk.data.constData(), chunk.data.size());
            // With the checksum made to fit, the flipped byte reaches decompression, and
            // qUncompress logs this warning, which the test expects so that it does not count as a
            // failure.
            QTest::ignoreMessage(QtWarningMsg, "qUncompress: Input data is corrupted");
            break;
        case 2:
            chunk.data.chop(5);
            break;
        case 3:
            // One fewer than the 500 readings the data holds.
            chunk.count = 499;
            break;
        case 4:
            chunk.lastClock += 1;
            break;
        case 5:
            // The checksum is recomputed so that the refusal comes from the stated-size check, as
            // the expected text says.
            chunk.data[0] = char(0x7F);
            chunk.checksum = Crc32(chunk.data.constData(), chunk.data.size());
            break;
        }
        try {
            DecodeChunk(chunk, QStringLiteral("north.kvz"));
            QFAIL("a damaged chunk was read");
        } catch (const FileError& error) {
            QVERIFY2(error.message().startsWith(QStringLiteral("\"north.kvz\" is damaged")),
                     qPrintable(error.message()));
            QVERIFY2(error.message().contains(message), qPrintable(error.message()));
        }
    }

    void fingerprintNamesTheChunks()
    {
        const auto readings = minutes(100, [](int i) { return i * 0.5; });
        std::vector<ReadingChunk> chunks{EncodeChunk(0, 0, readings)};
        const QByteArray fingerprint = ReadingsFingerprint(chunks);
        // The fingerprint is 64 bytes, the same for the same chunks, and it differs when a chunk's
        // readings change or when the list is empty.
        QCOMPARE(fingerprint.size(), 64);
        QCOMPARE(ReadingsFingerprint(chunks), fingerprint);
        chunks[0] = EncodeChunk(0, 0, minutes(100, [](int i) { return i * 0.25; }));
        QVERIFY(ReadingsFingerprint(chunks) != fingerprint);
        QVERIFY(ReadingsFingerprint({}) != fingerprint);
    }

    // "123456789" is the usual check input, and 0xCBF43926 is the standard CRC-32 check value for
    // it.
    void crcIsTheUsualOne() { QCOMPARE(Crc32("123456789", 9), 0xCBF43926u); }
};

QTEST_GUILESS_MAIN(TestReadingChunks)
#include "tst_readingchunks.moc"
