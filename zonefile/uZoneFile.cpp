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

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#endif

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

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

// Most lines differ from a header in length or in their first character.
bool sameLine(QByteArrayView line, QByteArrayView header)
{
    return line.size() == header.size() && line.front() == header.front() &&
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

// Where the records of one run of consecutive records go as they are read.
class RecordRun
{
public:
    virtual ~RecordRun() = default;
    // The record to read the next one into.
    virtual ZoneRec& next() = 0;
    // `record`, from next(), is read whole.
    virtual void finish(ZoneRec& record) = 0;
};

using NewRun = std::function<std::unique_ptr<RecordRun>()>;

// Keeps every record.
class KeptRecords : public RecordRun
{
public:
    ZoneRec& next() override { return *records.emplace_back(std::make_unique<ZoneRec>()); }
    void finish(ZoneRec&) override {}

    std::vector<std::unique_ptr<ZoneRec>> records;
};

// Hands each record to a sink, reading every record into the same one.
class SunkRecords : public RecordRun
{
public:
    explicit SunkRecords(std::unique_ptr<ZoneRecordSink> sink) : sink(std::move(sink)) {}
    ZoneRec& next() override { return m_record; }
    void finish(ZoneRec& record) override { sink->take(record); }

    std::unique_ptr<ZoneRecordSink> sink;

private:
    ZoneRec m_record;
};

class ZoneFileParser
{
public:
    ZoneFileParser(QByteArrayView content, const QString& fileName)
        : m_content(content), m_next(content.data()), m_end(content.data() + content.size()),
          m_utf8(content.startsWith(Utf8Bom)), m_fileName(fileName)
    {}

    Zone parse()
    {
        Zone zone;
        readConstants(zone.Constants);
        const int parts = int(std::min(std::thread::hardware_concurrency(), 8u));
        for (auto& run : readRuns(parts, [] { return std::make_unique<KeptRecords>(); })) {
            auto& records = static_cast<KeptRecords&>(*run).records;
            if (zone.Records.empty())
                zone.Records = std::move(records);
            else
                std::move(records.begin(), records.end(), std::back_inserter(zone.Records));
        }
        zone.CurrentZone = zone.FirstZone();
        zone.ZoneSaved = true;
        return zone;
    }

    std::vector<std::unique_ptr<ZoneRecordSink>> scan(int parts, const NewZoneRecordSink& newSink)
    {
        ZoneConstants constants;
        readConstants(constants);
        const auto newRun = [&] { return std::make_unique<SunkRecords>(newSink(constants)); };
        std::vector<std::unique_ptr<ZoneRecordSink>> sinks;
        for (auto& run : readRuns(parts, newRun))
            sinks.push_back(std::move(static_cast<SunkRecords&>(*run).sink));
        return sinks;
    }

private:
    // A stretch of a large file that another thread reads from a record header on, up to the
    // first record at or past `end` (null: the end of the file).
    struct Part
    {
        const char* start = nullptr;
        const char* end = nullptr;
        std::unique_ptr<RecordRun> run;
        bool failed = false;
        // Where its reading stopped: the line the next record starts with, and the count of
        // lines it read.
        QByteArrayView line;
        const char* next = nullptr;
        qsizetype lineCount = 0;
        bool pastEnd = false;
    };

    // Reads the records into runs that follow one another. A large file is read in up to
    // `parts` stretches at once, each from a record header on. A stretch is taken over when
    // the reading before it arrives at its very first line; otherwise, or when it failed, it
    // is read again in line, so what comes out, errors and their line numbers included, is
    // what reading line by line gives.
    std::vector<std::unique_ptr<RecordRun>> readRuns(int parts, const NewRun& newRun)
    {
        nextLine(); // the first record's header
        QByteArrayView line = nextLine();
        std::vector<Part> stretches = partsAhead(parts);
        std::vector<std::jthread> readers = startReading(stretches, newRun);
        std::vector<std::unique_ptr<RecordRun>> runs;
        runs.push_back(newRun());
        std::size_t waiting = 0;
        while (!atEnd()) {
            if (waiting < stretches.size() && line.data() >= stretches[waiting].start) {
                Part& part = stretches[waiting];
                const bool arrived = line.data() == part.start;
                if (!arrived && readers[waiting].joinable())
                    readers[waiting].request_stop();
                if (readers[waiting].joinable())
                    readers[waiting].join();
                ++waiting;
                if (arrived && !part.failed) {
                    runs.push_back(std::move(part.run));
                    line = takeOver(part);
                    continue;
                }
            }
            line = readRecord(*runs.back(), line);
        }
        return runs;
    }

    // Record starts near each of the fractions 1/parts, 2/parts... of the rest of the file,
    // when it is large enough to be worth reading in parts.
    std::vector<Part> partsAhead(int parts) const
    {
        constexpr std::ptrdiff_t leastPart = 4 << 20;
        const std::ptrdiff_t size = m_end - m_next;
        const auto count = std::clamp<std::ptrdiff_t>(size / leastPart, 1, std::max(parts, 1));
        std::vector<Part> stretches;
        for (std::ptrdiff_t k = 1; k < count; ++k) {
            const char* const start = recordStartAfter(m_next + size * k / count);
            if (!start || (!stretches.empty() && start <= stretches.back().start))
                continue;
            if (!stretches.empty())
                stretches.back().end = start;
            stretches.emplace_back().start = start;
        }
        return stretches;
    }

    // The start of the line after the first record header at or after `from`; null when there
    // is none with a line after it.
    const char* recordStartAfter(const char* from) const
    {
        const std::string_view rest(m_next, std::size_t(m_end - m_next));
        const std::string_view header(VariablesHeader.data(), std::size_t(VariablesHeader.size()));
        for (std::size_t at = rest.find(header, std::size_t(from - m_next)); at != rest.npos;
             at = rest.find(header, at + 1)) {
            std::size_t after = at + header.size();
            if (at > 0 && rest[at - 1] != '\n')
                continue;
            if (after < rest.size() && rest[after] == '\r')
                ++after;
            if (after < rest.size() && rest[after] == '\n')
                return after + 1 < rest.size() ? m_next + after + 1 : nullptr;
        }
        return nullptr;
    }

    // One thread per stretch; a stretch whose thread cannot start counts as failed.
    std::vector<std::jthread> startReading(std::vector<Part>& stretches, const NewRun& newRun) const
    {
        std::vector<std::jthread> readers;
        readers.reserve(stretches.size());
        for (Part& part : stretches) {
            try {
                part.run = newRun();
                readers.emplace_back([this, &part](std::stop_token stop) { readPart(part, stop); });
            } catch (...) {
                part.failed = true;
                readers.emplace_back();
            }
        }
        return readers;
    }

    void readPart(Part& part, const std::stop_token& stop) const
    {
        try {
            ZoneFileParser reader(m_content, m_fileName);
            reader.m_next = part.start;
            QByteArrayView line = reader.nextLine();
            while (!reader.atEnd() && (!part.end || line.data() < part.end)) {
                if (stop.stop_requested())
                    return;
                line = reader.readRecord(*part.run, line);
            }
            part.line = line;
            part.next = reader.m_next;
            part.lineCount = reader.m_lineNumber;
            part.pastEnd = reader.m_pastEnd;
        } catch (...) {
            part.failed = true;
        }
    }

    // Goes on from where the reading of `part`, which starts at the current line, stopped.
    QByteArrayView takeOver(const Part& part)
    {
        m_next = part.next;
        m_lineNumber += part.lineCount - 1;
        m_pastEnd = part.pastEnd;
        return part.line;
    }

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

    // Reads the record that starts with `line`; returns the line after the next header.
    QByteArrayView readRecord(RecordRun& run, QByteArrayView line)
    {
        ZoneRec& record = run.next();
        // A record that starts with the unmetered header has no variable lines.
        if (!sameLine(line, UnMeteredHeader)) {
            readVariables(record, line);
            nextLine(); // the unmetered header
        } else {
            clearVariables(record);
        }
        readUnMetered(record, nextLine());
        readMetered(record, nextLine());
        run.finish(record);
        return nextLine();
    }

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
        assignText(record.NightFlowReference, firstLine);
        assignText(record.MeasureDate, nextLine());
        record.AZNP = doubleOf(nextLine());
        record.MeasuredMinNF = doubleOf(nextLine());
        record.MainsLength = doubleOf(nextLine());
        record.NumConnections = integerOf(nextLine());
        record.NumProperties = integerOf(nextLine());
        record.Population = integerOf(nextLine());
    }

    // A record read into one used before gets what a new record holds.
    static void clearVariables(ZoneRec& record)
    {
        const ZoneRec blank;
        record.NightFlowReference = blank.NightFlowReference;
        record.MeasureDate = blank.MeasureDate;
        record.AZNP = blank.AZNP;
        record.MeasuredMinNF = blank.MeasuredMinNF;
        record.MainsLength = blank.MainsLength;
        record.NumConnections = blank.NumConnections;
        record.NumProperties = blank.NumProperties;
        record.Population = blank.Population;
    }

    // Reads unmetered items up to the metered header, which ends the list even past the end
    // of the file: there the missing NumOff stops the reading.
    void readUnMetered(ZoneRec& record, QByteArrayView line)
    {
        auto& items = record.UnMetered;
        items.clear();
        items.reserveRuns(m_lastUnMeteredRuns);
        while (!sameLine(line, MeteredHeader)) {
            UnmeteredRec item;
            item.Description = descriptionOf(line);
            item.NumOff = integerOf(nextLine());
            item.Use = doubleOf(nextLine());
            items.appendShared(std::move(item));
            line = nextLine();
        }
        m_lastUnMeteredRuns = items.runCount();
    }

    // Reads metered items up to the next record's header or the end of the file.
    void readMetered(ZoneRec& record, QByteArrayView line)
    {
        auto& items = record.Metered;
        items.clear();
        items.reserveRuns(m_lastMeteredRuns);
        while (!sameLine(line, VariablesHeader) && !atEnd()) {
            MeteredRec item;
            item.Description = descriptionOf(line);
            item.Use = doubleOf(nextLine());
            items.appendShared(std::move(item));
            line = nextLine();
        }
        m_lastMeteredRuns = items.runCount();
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

    // The same as `text = textOf(line)`, but an ASCII text goes into the string's own memory.
    void assignText(QString& text, QByteArrayView line)
    {
        const QByteArrayView bytes = valueOf(line);
        if (bytes.isEmpty() || !isAscii(bytes)) {
            text = decode(bytes);
            return;
        }
        text.resize(bytes.size());
        std::transform(bytes.begin(), bytes.end(), text.data(),
                       [](char c) { return QChar(char16_t(c)); });
    }

    // The same uses come back record after record: each distinct description is decoded once
    // (up to a limit) and the items share its text.
    QString descriptionOf(QByteArrayView line)
    {
        constexpr std::size_t mostShared = 4096;
        const QByteArrayView bytes = valueOf(line);
        const std::string_view key(bytes.data(), std::size_t(bytes.size()));
        if (const auto found = m_descriptions.find(key); found != m_descriptions.end())
            return found->second;
        QString text = decode(bytes);
        if (m_descriptions.size() < mostShared)
            m_descriptions.emplace(key, text);
        return text;
    }

    double doubleOf(QByteArrayView line) const
    {
        const QByteArrayView text = valueOf(line);
        double value = 0;
        if (plainDecimal(text, value))
            return value;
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

    // The common case of FloatValue without building a text: an optional minus, digits, and
    // optionally a point and digits, which std::from_chars reads just as FloatValue does.
    // Everything else, and a number out of range, goes to FloatValue itself.
    static bool plainDecimal(QByteArrayView text, double& value)
    {
        const char* const first = text.data();
        const char* const last = first + text.size();
        const bool negative = first != last && *first == '-';
        const char* p = negative ? first + 1 : first;
        // The digits as a whole number, while it stays below 2^53.
        constexpr std::uint64_t exactLimit = std::uint64_t(1) << 53;
        std::uint64_t whole = 0;
        const auto digits = [&p, last, &whole] {
            const char* const start = p;
            for (; p != last && *p >= '0' && *p <= '9'; ++p)
                whole = whole < exactLimit ? whole * 10 + std::uint64_t(*p - '0') : whole;
            return p != start;
        };
        if (!digits())
            return false;
        std::ptrdiff_t decimals = 0;
        if (p != last && *p == '.') {
            const char* const point = ++p;
            if (!digits())
                return false;
            decimals = p - point;
        }
        if (p != last)
            return false;
        // A whole number and a power of ten that are both exact doubles give the correctly
        // rounded quotient in one division, which is what std::from_chars gives too.
        static constexpr double powersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                 1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
        if (whole < exactLimit && decimals < std::ssize(powersOfTen)) {
            const double magnitude = double(whole) / powersOfTen[decimals];
            value = negative ? -magnitude : magnitude;
            return true;
        }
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

    const QByteArrayView m_content;
    const char* m_next;
    const char* const m_end;
    const bool m_utf8;
    const QString& m_fileName;
    qsizetype m_lineNumber = 0;
    bool m_pastEnd = false;
    std::unordered_map<std::string_view, QString> m_descriptions;
    std::size_t m_lastUnMeteredRuns = 0;
    std::size_t m_lastMeteredRuns = 0;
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
            if (!fits(record->NightFlowReference) || !fits(record->MeasureDate) ||
                !descriptionsFit(record->UnMetered) || !descriptionsFit(record->Metered))
                return false;
        }
        return true;
    }

private:
    template <class Item>
    bool descriptionsFit(const UseList<Item>& items)
    {
        bool all = true;
        items.forEachRun(
            [&](const Item& item, std::size_t) { all = all && fits(item.Description); });
        return all;
    }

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

// The whole file. A large one is read into memory that the system may back with huge pages,
// which saves most of the page faults of filling it.
QByteArray readContent(QFile& file)
{
#ifdef Q_OS_LINUX
    constexpr qint64 hugePage = 2 << 20;
    const qint64 size = file.size();
    if (size >= 8 * hugePage && !file.isSequential()) {
        QByteArray content(size, Qt::Uninitialized);
        const auto begin = (quintptr(content.data()) + hugePage - 1) & ~quintptr(hugePage - 1);
        const auto end = quintptr(content.data() + size) & ~quintptr(hugePage - 1);
        if (end > begin)
            madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
        const qint64 read = file.read(content.data(), size);
        content.truncate(std::max<qint64>(read, 0));
        content.append(file.readAll()); // what the file has grown by since
        return content;
    }
#endif
    return file.readAll();
}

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

namespace {

void openForReading(QFile& file, const QString& fileName)
{
    errno = 0;
    if (!file.open(QIODevice::ReadOnly))
        failFileOperation(fileName, errno, file, false);
}

QByteArray wholeContent(QFile& file, const QString& fileName)
{
    errno = 0;
    QByteArray content = readContent(file);
    if (file.error() != QFileDevice::NoError)
        failFileOperation(fileName, errno, file, false);
    file.close();
    return content;
}

} // namespace

Zone LoadZone(const QString& fileName)
{
    QFile file(fileName);
    openForReading(file, fileName);
    return ParseZone(wholeContent(file, fileName), fileName);
}

std::vector<std::unique_ptr<ZoneRecordSink>> ScanZone(QByteArrayView content,
                                                      const QString& fileName, int parts,
                                                      const NewZoneRecordSink& newSink)
{
    return ZoneFileParser(content, fileName).scan(parts, newSink);
}

std::vector<std::unique_ptr<ZoneRecordSink>> ScanZoneFile(const QString& fileName, int parts,
                                                          const NewZoneRecordSink& newSink)
{
    // Mapping spares copying the file and the memory to copy it into; below a megabyte that
    // saves nothing worth a mapping.
    constexpr qint64 leastMapped = 1 << 20;
    QFile file(fileName);
    openForReading(file, fileName);
    const qint64 size = file.size();
    if (size >= leastMapped && !file.isSequential()) {
        if (const uchar* mapped = file.map(0, size)) {
            const QByteArrayView content(mapped, size);
            return ScanZone(content, fileName, parts, newSink);
        }
        file.close(); // read it instead, with the failed mapping forgotten
        openForReading(file, fileName);
    }
    return ScanZone(wholeContent(file, fileName), fileName, parts, newSink);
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
