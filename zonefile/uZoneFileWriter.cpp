#include "zonefile/uZoneFile.h"

#include "model/uErrors.h"
#include "model/uGlobals.h"
#include "model/uValueText.h"
#include "zonefile/uFileFingerprint.h"
#include "zonefile/uZoneFileText.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <functional>

using namespace zonefile;

namespace {

// Writes the zone's lines in chunks to a sink, so that a large zone needs no buffer of the
// whole file.
class ZoneFileWriter
{
public:
    using Sink = std::function<void(QByteArrayView)>;

    ZoneFileWriter(const Zone& zone, const Sink& sink)
        : m_zone(zone), m_sink(sink), m_utf8(!fitsAnsi(zone))
    {
        const qsizetype estimate = 4096 + 640 * qsizetype(zone.Records.size());
        m_buffer.resize(std::min(estimate, ChunkSize) + 4096);
    }

    void write()
    {
        if (m_utf8)
            put(Utf8Bom);
        writeConstants(m_zone.Constants);
        for (const auto& record : m_zone.Records) {
            writeRecord(*record);
            if (m_used >= ChunkSize)
                flush();
        }
        flush();
    }

private:
    static constexpr qsizetype ChunkSize = 1 << 20;

    void flush()
    {
        if (m_used > 0)
            m_sink(QByteArrayView(m_buffer.constData(), m_used));
        m_used = 0;
    }

    void writeConstants(const ZoneConstants& constants)
    {
        writeLine(ConstantsHeader);
        writeText("Zone Name = ", constants.ZoneName);
        writeDouble("MainsLosses = ", constants.MainsLosses);
        writeDouble("ConnectionLosses = ", constants.ConnectionLosses);
        writeDouble("PropertyLosses = ", constants.PropertyLosses);
        writeDouble("ActivePopulation = ", constants.ActivePopulation);
        writeDouble("UnitNightUse = ", constants.UnitNightUse);
        writeDouble("BackgroundPCF = ", constants.BackgroundPCF);
        writeDouble("BurstPCF = ", constants.BurstPCF);
        writeDouble("UnitESPB = ", constants.UnitESPB);
    }

    void writeRecord(const ZoneRec& record)
    {
        writeLine(VariablesHeader);
        writeText("NightFlowReference = ", record.NightFlowReference);
        writeText("MeasurementDate = ", record.MeasureDate);
        writeDouble("MeasuredAZNP = ", record.AZNP);
        writeDouble("MeasuredMinimumNightFlow = ", record.MeasuredMinNF);
        writeDouble("MainsLength = ", record.MainsLength);
        writeInteger("NumberOfConnections = ", record.NumConnections);
        writeInteger("NumberOfProperties = ", record.NumProperties);
        writeInteger("Population = ", record.Population);
        writeLine(UnMeteredHeader);
        record.UnMetered.forEachRun([this](const UnmeteredRec& item, std::size_t count) {
            const qsizetype start = m_used;
            writeText("Description = ", item.Description);
            writeInteger("NumberOff = ", item.NumOff);
            writeDouble("Use = ", item.Use);
            repeatLinesSince(start, count - 1);
        });
        writeLine(MeteredHeader);
        record.Metered.forEachRun([this](const MeteredRec& item, std::size_t count) {
            const qsizetype start = m_used;
            writeText("Description = ", item.Description);
            writeDouble("Use = ", item.Use);
            repeatLinesSince(start, count - 1);
        });
    }

    // Writes the lines from `start` of the buffer on `times` times more: a run of equal items
    // is formatted once.
    void repeatLinesSince(qsizetype start, std::size_t times)
    {
        if (times == 0)
            return;
        const QByteArray lines(m_buffer.constData() + start, m_used - start);
        for (std::size_t i = 0; i < times; ++i) {
            if (m_used >= ChunkSize)
                flush();
            put(lines);
        }
    }

    // Room for `count` more bytes; put() and the writers below advance m_used past them.
    char* room(qsizetype count)
    {
        if (m_used + count > m_buffer.size())
            m_buffer.resize(std::max(2 * m_buffer.size(), m_used + count));
        return m_buffer.data() + m_used;
    }

    void put(QByteArrayView bytes)
    {
        std::memcpy(room(bytes.size()), bytes.data(), bytes.size());
        m_used += bytes.size();
    }

    void putLatin1(QStringView text)
    {
        char* out = room(text.size());
        for (const QChar c : text)
            *out++ = char(c.unicode());
        m_used += text.size();
    }

    void endLine() { put("\r\n"); }

    void writeLine(QByteArrayView line)
    {
        put(line);
        endLine();
    }

    // A line break inside a text would split its line and shift every later value, so the
    // text is written with a space in its place.
    void writeText(QByteArrayView key, const QString& text)
    {
        put(key);
        if (isPlainAscii(text)) {
            putLatin1(text);
        } else {
            QString oneLine = text;
            oneLine.replace(u'\n', u' ');
            if (m_utf8) {
                put(oneLine.toUtf8());
            } else {
                put(encodeAnsi(oneLine));
            }
        }
        endLine();
    }

    void writeDouble(QByteArrayView key, double value)
    {
        put(key);
        m_used = FixedChars(room(FixedCharsCapacity), 3, value) - m_buffer.data();
        endLine();
    }

    void writeInteger(QByteArrayView key, std::int32_t value)
    {
        put(key);
        char buffer[16];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        put(QByteArrayView(buffer, result.ptr - buffer));
        endLine();
    }

    const Zone& m_zone;
    const Sink& m_sink;
    const bool m_utf8;
    QByteArray m_buffer;
    qsizetype m_used = 0;
};

// Why a save could not even start.
[[noreturn]] void failSaveStart(const QString& fileName, int error, const QSaveFile& file)
{
    const QFileInfo target(fileName);
    if (target.isDir())
        failNotRegularFile(fileName, true);
    // The file itself may be writable while its folder takes no new file; the save, which
    // writes a new file beside the old one first, cannot go on then.
    const bool denied = error == EACCES || error == EPERM;
    if (denied && target.exists() && ::access(QFile::encodeName(fileName).constData(), W_OK) == 0) {
        throw FileError(
            QStringLiteral("Cannot write \"%1\": a temporary file cannot be created in the folder "
                           "\"%2\" (%3)")
                .arg(shownName(fileName), shownName(target.absolutePath()),
                     systemMessage(error, true)));
    }
    failFileOperation(fileName, error, true, file.errorString());
}

} // namespace

void WriteZone(const Zone& zone, const std::function<void(QByteArrayView)>& sink)
{
    ZoneFileWriter(zone, sink).write();
}

QByteArray ZoneFileContent(const Zone& zone)
{
    QByteArray content;
    WriteZone(zone, [&content](QByteArrayView bytes) { content.append(bytes); });
    return content;
}

FileFingerprint WriteZoneFile(Zone& zone, const QString& fileName)
{
    FileFingerprint written;
    SaveZone(zone, fileName, written);
    zone.ZoneSaved = true;
    return written;
}

void SaveZone(const Zone& zone, const QString& fileName)
{
    FileFingerprint written;
    SaveZone(zone, fileName, written);
}

void SaveZone(const Zone& zone, const QString& fileName, FileFingerprint& written)
{
    // QSaveFile would give up following a link loop and replace the link itself.
    FingerprintOnDisk(fileName, true);
    // QSaveFile writes a new file beside the old one and renames it over the old one only
    // once every byte is written and synced; on any failure, including an exception thrown
    // on the way, it discards the new file and the old one stays whole.
    QSaveFile file(fileName);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        failSaveStart(fileName, errno, file);
    ContentHash hash;
    WriteZone(zone, [&](QByteArrayView bytes) {
        errno = 0;
        // A short write is no error to QFileDevice: check the count.
        if (file.write(bytes.data(), bytes.size()) != bytes.size())
            failFileOperation(fileName, errno, true, file.errorString());
        hash.add(bytes);
    });
    errno = 0;
    if (!file.commit())
        failFileOperation(fileName, errno, true, file.errorString());
    // Should another program replace the file at once, its times go with this hash, which
    // then tells the change.
    written = FingerprintOnDisk(fileName, true);
    written.content = hash.result();
}
