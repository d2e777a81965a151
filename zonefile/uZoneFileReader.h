#pragma once

// Inside the zone data file's reader: the line-by-line reading of a file's content, and the
// reading of a large file in parts at once (uZoneFileReaderSplit.cpp). Callers include uZoneFile.h.

#include "model/uErrors.h"
#include "model/uGlobals.h"
#include "zonefile/uZoneFile.h"

#include <QByteArrayView>
#include <QString>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <stop_token>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

namespace zonefile {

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

// The failure of a file cut short by another program while it was read.
FileError CutShortError(const QString& fileName);

// Reads the zone in the bytes of a zone data file. `fileName` only names the file in messages.
// `cutShort`, for a mapped file, becomes true should the file be cut short while it is read.
class ZoneFileParser
{
public:
    // `leastPart`: the least size of a part of the file read on a thread of its own.
    ZoneFileParser(QByteArrayView content, const QString& fileName,
                   const std::atomic<bool>* cutShort = nullptr,
                   qsizetype leastPart = DefaultLeastPart);

    Zone parse();
    std::vector<std::unique_ptr<ZoneRecordSink>> scan(int parts, const NewZoneRecordSink& newSink);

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

    // The parallel split, in uZoneFileReaderSplit.cpp.
    std::vector<std::unique_ptr<RecordRun>> readRuns(int parts, const NewRun& newRun);
    std::vector<Part> partsAhead(int parts) const;
    const char* recordStartAfter(const char* from) const;
    std::vector<std::jthread> startReading(std::vector<Part>& stretches,
                                           const NewRun& newRun) const;
    void readPart(Part& part, const std::stop_token& stop) const;
    QByteArrayView takeOver(const Part& part);

    // Lines and records.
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
        // What was read since the file was cut short is zeros.
        if (wasCutShort())
            failCutShort();
        return QByteArrayView(start, stop - start);
    }
    bool wasCutShort() const { return m_cutShort && m_cutShort->load(std::memory_order_relaxed); }
    [[noreturn]] void failCutShort() const;
    bool atEnd() const { return m_next == m_end; }
    QByteArrayView readRecord(RecordRun& run, QByteArrayView line);
    void readConstants(ZoneConstants& constants);
    void readVariables(ZoneRec& record, QByteArrayView firstLine);
    static void clearVariables(ZoneRec& record);
    void readUnMetered(ZoneRec& record, QByteArrayView line);
    void readMetered(ZoneRec& record, QByteArrayView line);

    // Values; defined inline in uZoneFileReader.cpp, the one file that uses them.
    QByteArrayView valueOf(QByteArrayView line) const;
    qsizetype characterLength(QByteArrayView line, qsizetype at) const;
    QString decode(QByteArrayView bytes);
    QString textOf(QByteArrayView line) { return decode(valueOf(line)); }
    void assignText(QString& text, QByteArrayView line);
    QString descriptionOf(QByteArrayView line);
    double doubleOf(QByteArrayView line) const;
    std::int32_t integerOf(QByteArrayView line);
    static QString quotable(const QString& text);
    QString location() const;

    const QByteArrayView m_content;
    const char* m_next;
    const char* const m_end;
    const bool m_utf8;
    const QString& m_fileName;
    const std::atomic<bool>* const m_cutShort;
    const qsizetype m_leastPart;
    qsizetype m_lineNumber = 0;
    bool m_pastEnd = false;
    std::unordered_map<std::string_view, QString> m_descriptions;
    std::size_t m_lastUnMeteredRuns = 0;
    std::size_t m_lastMeteredRuns = 0;
    // The items of a record read into one used before are read into the same storage.
    UseList<UnmeteredRec>::Spare m_spareUnMetered;
    UseList<MeteredRec>::Spare m_spareMetered;
};

} // namespace zonefile
