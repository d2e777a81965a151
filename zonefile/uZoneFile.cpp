#include "zonefile/uZoneFile.h"

#include "model/uErrors.h"
#include "model/uGlobals.h"
#include "model/uValueText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <functional>

namespace {

constexpr QByteArrayView ConstantsHeader = "[Zone Constants]";
constexpr QByteArrayView VariablesHeader = "[Zone Variables]";
constexpr QByteArrayView UnMeteredHeader = "[Non-Domestic unmetered night use]";
constexpr QByteArrayView MeteredHeader = "[Non-Domestic metered night use]";
constexpr QByteArrayView Utf8Bom = "\xEF\xBB\xBF";
constexpr const char* AnsiCodePage = "windows-1252";

// An integer value text longer than this is cut short in the error message: a damaged file
// can hold megabytes on one line, and the message box must stay readable.
constexpr qsizetype LongestQuotedValue = 60;

bool sameLine(QByteArrayView line, QByteArrayView header)
{
    return line.size() == header.size() &&
           std::memcmp(line.data(), header.data(), line.size()) == 0;
}

bool isAscii(QByteArrayView bytes)
{
    unsigned char any = 0;
    for (const char c : bytes)
        any |= static_cast<unsigned char>(c);
    return any < 0x80;
}

bool isAscii(QStringView text)
{
    char16_t any = 0;
    for (const QChar c : text)
        any |= c.unicode();
    return any < 0x80;
}

// ASCII without a line feed: a text that goes into its line byte for byte.
bool isPlainAscii(QStringView text)
{
    bool plain = true;
    for (const QChar c : text)
        plain &= c.unicode() < 0x80 && c.unicode() != u'\n';
    return plain;
}

// Converters for the ANSI code page are costly to open: each thread opens one of each, and
// only once a text needs it.
QString decodeAnsi(QByteArrayView bytes)
{
    thread_local QStringDecoder decoder(AnsiCodePage, QStringConverter::Flag::Stateless);
    decoder.resetState();
    return decoder.decode(bytes);
}

QByteArray encodeAnsi(QStringView text, bool& complete)
{
    thread_local QStringEncoder encoder(AnsiCodePage, QStringConverter::Flag::Stateless);
    encoder.resetState();
    QByteArray bytes = encoder.encode(text);
    complete = !encoder.hasError();
    return bytes;
}

// Unlike QString::fromUtf8, keeps a U+FEFF at the start of a text: the file's own byte order
// mark is part of line 1 and never decoded.
QString decodeUtf8(QByteArrayView bytes)
{
    thread_local QStringDecoder decoder(QStringConverter::Utf8,
                                        QStringConverter::Flag::Stateless |
                                            QStringConverter::Flag::ConvertInitialBom);
    decoder.resetState();
    return decoder.decode(bytes);
}

QString shownName(const QString& fileName)
{
    return QDir::toNativeSeparators(fileName);
}

// The runtime's message for a failed file operation, from the system's error number.
QString systemMessage(int error, bool writing)
{
    switch (error) {
    case ENOENT:
        return writing ? QStringLiteral("Path not found") : QStringLiteral("File not found");
    case ENOTDIR:
        return QStringLiteral("Path not found");
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
        return QStringLiteral("File access denied");
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("Disk full");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("Too many open files");
    default:
        return QStringLiteral("I/O error %1").arg(error);
    }
}

[[noreturn]] void failFileOperation(const QString& fileName, int error, const QFileDevice& file,
                                    bool writing)
{
    // Qt refuses a folder itself, without a system error number.
    if (error == 0 && QFileInfo(fileName).isDir())
        error = EISDIR;
    const QString reason = error != 0 ? systemMessage(error, writing) : file.errorString();
    const QString format = writing ? QStringLiteral("Cannot write \"%1\": %2")
                                   : QStringLiteral("Cannot read \"%1\": %2");
    throw FileError(format.arg(shownName(fileName), reason));
}

// ---------------------------------------------------------------------------------------
// Reading

class ZoneFileParser
{
public:
    ZoneFileParser(QByteArrayView content, const QString& fileName)
        : m_next(content.data()), m_end(content.data() + content.size()),
          m_utf8(content.startsWith(Utf8Bom)), m_fileName(fileName)
    {}

    Zone parse()
    {
        Zone zone;
        readConstants(zone.Constants);
        nextLine(); // the first record's header
        QByteArrayView line = nextLine();
        while (!atEnd()) {
            zone.Records.push_back(std::make_unique<ZoneRec>());
            ZoneRec& record = *zone.Records.back();
            // A record that starts with the unmetered header has no variable lines.
            if (!sameLine(line, UnMeteredHeader)) {
                readVariables(record, line);
                nextLine(); // the unmetered header
            }
            line = readUnMetered(record, nextLine());
            line = readMetered(record, nextLine());
            line = nextLine();
        }
        zone.CurrentZone = zone.FirstZone();
        zone.ZoneSaved = true;
        return zone;
    }

private:
    // The next line without its CR LF or LF; past the last line, an empty line.
    QByteArrayView nextLine()
    {
        ++m_lineNumber;
        if (atEnd()) {
            m_pastEnd = true;
            return {};
        }
        const char* start = m_next;
        const auto* lineFeed = static_cast<const char*>(std::memchr(start, '\n', m_end - start));
        const char* stop = lineFeed ? lineFeed : m_end;
        m_next = lineFeed ? lineFeed + 1 : m_end;
        if (stop != start && stop[-1] == '\r')
            --stop;
        return QByteArrayView(start, stop - start);
    }

    bool atEnd() const { return m_next == m_end; }

    void readConstants(ZoneConstants& constants)
    {
        nextLine(); // the constants header, whatever it holds
        constants.ZoneName = textOf(nextLine());
        constants.MainsLosses = doubleOf(nextLine());
        constants.ConnectionLosses = doubleOf(nextLine());
        constants.PropertyLosses = doubleOf(nextLine());
        constants.ActivePopulation = doubleOf(nextLine());
        constants.UnitNightUse = doubleOf(nextLine());
        constants.BackgroundPCF = doubleOf(nextLine());
        constants.BurstPCF = doubleOf(nextLine());
        constants.UnitESPB = doubleOf(nextLine());
    }

    void readVariables(ZoneRec& record, QByteArrayView firstLine)
    {
        record.NightFlowReference = textOf(firstLine);
        record.MeasureDate = textOf(nextLine());
        record.AZNP = doubleOf(nextLine());
        record.MeasuredMinNF = doubleOf(nextLine());
        record.MainsLength = doubleOf(nextLine());
        record.NumConnections = integerOf(nextLine());
        record.NumProperties = integerOf(nextLine());
        record.Population = integerOf(nextLine());
    }

    // Reads unmetered items up to the metered header, which ends the list even past the end
    // of the file: there the missing NumOff stops the reading. Returns the metered header.
    QByteArrayView readUnMetered(ZoneRec& record, QByteArrayView line)
    {
        while (!sameLine(line, MeteredHeader)) {
            auto item = std::make_unique<UnmeteredRec>();
            item->Description = textOf(line);
            item->NumOff = integerOf(nextLine());
            item->Use = doubleOf(nextLine());
            record.UnMetered.push_back(std::move(item));
            line = nextLine();
        }
        return line;
    }

    // Reads metered items up to the next record's header or the end of the file; returns the
    // line that ended the list.
    QByteArrayView readMetered(ZoneRec& record, QByteArrayView line)
    {
        while (!sameLine(line, VariablesHeader) && !atEnd()) {
            auto item = std::make_unique<MeteredRec>();
            item->Description = textOf(line);
            item->Use = doubleOf(nextLine());
            record.Metered.push_back(std::move(item));
            line = nextLine();
        }
        return line;
    }

    // The value part of a "Key = value" line: everything from the second character after the
    // first "="; a line without "=" loses its first character.
    QByteArrayView valueOf(QByteArrayView line) const
    {
        if (line.isEmpty())
            return {};
        const void* equals = std::memchr(line.data(), '=', line.size());
        qsizetype start = equals ? static_cast<const char*>(equals) - line.data() + 1 : 0;
        if (start >= line.size())
            return {};
        start += characterLength(line, start);
        return line.sliced(start);
    }

    qsizetype characterLength(QByteArrayView line, qsizetype at) const
    {
        qsizetype length = 1;
        if (m_utf8)
            while (at + length < line.size() && (uchar(line[at + length]) & 0xC0) == 0x80)
                ++length;
        return length;
    }

    QString decode(QByteArrayView bytes)
    {
        if (bytes.isEmpty())
            return QString();
        if (isAscii(bytes))
            return QString::fromLatin1(bytes);
        return m_utf8 ? decodeUtf8(bytes) : decodeAnsi(bytes);
    }

    QString textOf(QByteArrayView line) { return decode(valueOf(line)); }

    double doubleOf(QByteArrayView line) const
    {
        const QByteArrayView text = valueOf(line);
        // A number is plain ASCII; any other byte makes the text malformed in every encoding,
        // so widening byte by byte gives FloatValue the same verdict as decoding would.
        char16_t buffer[64];
        if (text.size() > qsizetype(std::size(buffer)))
            return FloatValue(QString::fromLatin1(text));
        for (qsizetype i = 0; i < text.size(); ++i)
            buffer[i] = static_cast<unsigned char>(text[i]);
        return FloatValue(QStringView(buffer, text.size()));
    }

    std::int32_t integerOf(QByteArrayView line)
    {
        const QByteArrayView text = valueOf(line);
        std::int32_t value = 0;
        if (plainInteger(text, value))
            return value;
        const QString decoded = decode(text);
        try {
            return IntegerValue(decoded);
        } catch (const ConversionError&) {
            throw ConversionError(location() + IntegerErrorMessage(quotable(decoded)));
        }
    }

    // The common case of IntegerValue without building a QString: an optional sign and
    // decimal digits within range. Everything else goes to IntegerValue itself.
    static bool plainInteger(QByteArrayView text, std::int32_t& value)
    {
        const char* first = text.data();
        const char* const last = first + text.size();
        const bool plus = first != last && *first == '+';
        if (plus)
            ++first;
        if (first == last || (plus && *first == '-'))
            return false;
        const auto [end, error] = std::from_chars(first, last, value);
        return error == std::errc() && end == last;
    }

    static QString quotable(const QString& text)
    {
        if (text.size() <= LongestQuotedValue)
            return text;
        return text.first(LongestQuotedValue) + QChar(0x2026);
    }

    QString location() const
    {
        if (m_pastEnd)
            return QStringLiteral("Cannot read \"%1\": the file ends inside a record, at line %2: ")
                .arg(shownName(m_fileName))
                .arg(m_lineNumber);
        return QStringLiteral("Cannot read \"%1\", line %2: ")
            .arg(shownName(m_fileName))
            .arg(m_lineNumber);
    }

    const char* m_next;
    const char* const m_end;
    const bool m_utf8;
    const QString& m_fileName;
    qsizetype m_lineNumber = 0;
    bool m_pastEnd = false;
};

// ---------------------------------------------------------------------------------------
// Writing

// Whether every text of the zone can be written in Windows-1252 and read back unchanged.
class AnsiFit
{
public:
    bool holds(const Zone& zone)
    {
        if (!fits(zone.Constants.ZoneName))
            return false;
        for (const auto& record : zone.Records) {
            if (!fits(record->NightFlowReference) || !fits(record->MeasureDate))
                return false;
            for (const auto& item : record->UnMetered)
                if (!fits(item->Description))
                    return false;
            for (const auto& item : record->Metered)
                if (!fits(item->Description))
                    return false;
        }
        return true;
    }

private:
    bool fits(const QString& text)
    {
        if (isAscii(QStringView(text)))
            return true;
        bool complete = false;
        const QByteArray bytes = encodeAnsi(text, complete);
        return complete && decodeAnsi(bytes) == text;
    }
};

// Writes the zone's lines in chunks to a sink, so that a large zone needs no buffer of the
// whole file.
class ZoneFileWriter
{
public:
    using Sink = std::function<void(QByteArrayView)>;

    ZoneFileWriter(const Zone& zone, const Sink& sink)
        : m_zone(zone), m_sink(sink), m_utf8(!AnsiFit().holds(zone))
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
        for (const auto& item : record.UnMetered) {
            writeText("Description = ", item->Description);
            writeInteger("NumberOff = ", item->NumOff);
            writeDouble("Use = ", item->Use);
        }
        writeLine(MeteredHeader);
        for (const auto& item : record.Metered) {
            writeText("Description = ", item->Description);
            writeDouble("Use = ", item->Use);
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
                bool complete = false;
                put(encodeAnsi(oneLine, complete));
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

} // namespace

Zone ParseZone(QByteArrayView content, const QString& fileName)
{
    return ZoneFileParser(content, fileName).parse();
}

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

void WriteZoneFile(const QString& fileName)
{
    SaveZone(TheZone(), fileName);
    TheZone().ZoneSaved = true;
}

void ReadZoneFile(const QString& fileName)
{
    ReplaceZone(LoadZone(fileName));
}

Zone LoadZone(const QString& fileName)
{
    QFile file(fileName);
    errno = 0;
    if (!file.open(QIODevice::ReadOnly))
        failFileOperation(fileName, errno, file, false);
    errno = 0;
    const QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError)
        failFileOperation(fileName, errno, file, false);
    file.close();
    return ParseZone(content, fileName);
}

void SaveZone(const Zone& zone, const QString& fileName)
{
    // QSaveFile writes a new file beside the old one and renames it over the old one only
    // once every byte is written and synced; on any failure, including an exception thrown
    // on the way, it discards the new file and the old one stays whole.
    QSaveFile file(fileName);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        failFileOperation(fileName, errno, file, true);
    WriteZone(zone, [&](QByteArrayView bytes) {
        errno = 0;
        // A short write is no error to QFileDevice: check the count.
        if (file.write(bytes.data(), bytes.size()) != bytes.size())
            failFileOperation(fileName, errno, file, true);
    });
    errno = 0;
    if (!file.commit())
        failFileOperation(fileName, errno, file, true);
}
