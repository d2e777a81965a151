#include "zonefile/uZoneFileReader.h"

#include "model/uErrors.h"
#include "model/uValueText.h"
#include "zonefile/uZoneFileText.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <thread>

namespace zonefile {

namespace {

// An integer value text longer than this is cut short in the error message: a damaged file
// can hold megabytes on one line, and the message box must stay readable.
constexpr qsizetype LongestQuotedValue = 60;

// Most lines differ from a header in length or in their first character.
bool sameLine(QByteArrayView line, QByteArrayView header)
{
    return line.size() == header.size() && line.front() == header.front() &&
           std::memcmp(line.data(), header.data(), line.size()) == 0;
}

// The common case of IntegerValue without building a QString: an optional sign and
// decimal digits within range. Everything else goes to IntegerValue itself.
bool plainInteger(QByteArrayView text, std::int32_t& value)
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
bool plainDecimal(QByteArrayView text, double& value)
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

} // namespace

ZoneFileParser::ZoneFileParser(QByteArrayView content, const QString& fileName,
                               const std::atomic<bool>* cutShort, qsizetype leastPart)
    : m_content(content), m_next(content.data()), m_end(content.data() + content.size()),
      m_utf8(content.startsWith(Utf8Bom)), m_fileName(fileName), m_cutShort(cutShort),
      m_leastPart(std::max<qsizetype>(leastPart, 1))
{}

Zone ZoneFileParser::parse()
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

std::vector<std::unique_ptr<ZoneRecordSink>> ZoneFileParser::scan(int parts,
                                                                  const NewZoneRecordSink& newSink)
{
    ZoneConstants constants;
    readConstants(constants);
    const auto newRun = [&] { return std::make_unique<SunkRecords>(newSink(constants)); };
    std::vector<std::unique_ptr<ZoneRecordSink>> sinks;
    for (auto& run : readRuns(parts, newRun))
        sinks.push_back(std::move(static_cast<SunkRecords&>(*run).sink));
    // The values of the last lines are read after the last line was looked for, and so after
    // the last look at the mark.
    if (wasCutShort())
        failCutShort();
    return sinks;
}

FileError CutShortError(const QString& fileName)
{
    return FileError(QStringLiteral("Cannot read \"%1\": the file was cut short by another program "
                                    "while it was being read")
                         .arg(shownName(fileName)));
}

void ZoneFileParser::failCutShort() const
{
    throw CutShortError(m_fileName);
}

// Reads the record that starts with `line`; returns the line after the next header.
QByteArrayView ZoneFileParser::readRecord(RecordRun& run, QByteArrayView line)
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

void ZoneFileParser::readConstants(ZoneConstants& constants)
{
    requireZoneFileStart(m_content, m_fileName);
    nextLine(); // the constants header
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

void ZoneFileParser::readVariables(ZoneRec& record, QByteArrayView firstLine)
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
void ZoneFileParser::clearVariables(ZoneRec& record)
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
void ZoneFileParser::readUnMetered(ZoneRec& record, QByteArrayView line)
{
    auto& items = record.UnMetered;
    items.clear(m_spareUnMetered);
    items.reserveRuns(m_lastUnMeteredRuns);
    while (!sameLine(line, MeteredHeader)) {
        UnmeteredRec item;
        item.Description = descriptionOf(line);
        item.NumOff = integerOf(nextLine());
        item.Use = doubleOf(nextLine());
        items.appendShared(std::move(item), m_spareUnMetered);
        line = nextLine();
    }
    m_lastUnMeteredRuns = items.runCount();
}

// Reads metered items up to the next record's header or the end of the file.
void ZoneFileParser::readMetered(ZoneRec& record, QByteArrayView line)
{
    auto& items = record.Metered;
    items.clear(m_spareMetered);
    items.reserveRuns(m_lastMeteredRuns);
    while (!sameLine(line, VariablesHeader) && !atEnd()) {
        MeteredRec item;
        item.Description = descriptionOf(line);
        item.Use = doubleOf(nextLine());
        items.appendShared(std::move(item), m_spareMetered);
        line = nextLine();
    }
    m_lastMeteredRuns = items.runCount();
}

// The value part of a "Key = value" line: everything from the second character after the
// first "="; a line without "=" loses its first character.
inline QByteArrayView ZoneFileParser::valueOf(QByteArrayView line) const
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

inline qsizetype ZoneFileParser::characterLength(QByteArrayView line, qsizetype at) const
{
    qsizetype length = 1;
    if (m_utf8)
        while (at + length < line.size() && (uchar(line[at + length]) & 0xC0) == 0x80)
            ++length;
    return length;
}

QString ZoneFileParser::decode(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return QString();
    if (isAscii(bytes))
        return QString::fromLatin1(bytes);
    return m_utf8 ? decodeUtf8(bytes) : decodeAnsi(bytes);
}

// The same as `text = textOf(line)`, but an ASCII text goes into the string's own memory.
inline void ZoneFileParser::assignText(QString& text, QByteArrayView line)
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
inline QString ZoneFileParser::descriptionOf(QByteArrayView line)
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

inline double ZoneFileParser::doubleOf(QByteArrayView line) const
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

inline std::int32_t ZoneFileParser::integerOf(QByteArrayView line)
{
    const QByteArrayView text = valueOf(line);
    std::int32_t value = 0;
    if (plainInteger(text, value))
        return value;
    const QString decoded = decode(text);
    try {
        return IntegerValue(decoded);
    } catch (const ConversionError&) {
        if (wasCutShort()) // the zeros that stand in for what was cut off
            failCutShort();
        throw ConversionError(location() + IntegerErrorMessage(quotable(decoded)));
    }
}

QString ZoneFileParser::quotable(const QString& text)
{
    if (text.size() <= LongestQuotedValue)
        return text;
    return text.first(LongestQuotedValue) + QChar(0x2026);
}

QString ZoneFileParser::location() const
{
    if (m_pastEnd)
        return QStringLiteral("Cannot read \"%1\": the file ends inside a record, at line %2: ")
            .arg(shownName(m_fileName))
            .arg(m_lineNumber);
    return QStringLiteral("Cannot read \"%1\", line %2: ")
        .arg(shownName(m_fileName))
        .arg(m_lineNumber);
}

} // namespace zonefile
