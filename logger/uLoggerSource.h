#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QIODevice;

// A logger file to read: a regular file on disk, or bytes in memory (for tests and fuzzing).
class LoggerSource
{
public:
    static LoggerSource file(const QString& fileName);
    static LoggerSource bytes(const QString& name, QByteArray content);

    // The name that messages give: the file name as the user gave it.
    const QString& name() const { return m_name; }
    // Opened for reading; a FileError names the file and the system's reason, or says that it
    // is a folder, or not a regular file (a pipe, a FIFO, a device).
    std::unique_ptr<QIODevice> open() const;
    qint64 size() const;

private:
    QString m_name;
    QByteArray m_content;
    bool m_inMemory = false;
};

// Progress of a long read, for a window's progress bar, and its Cancel. Both may be used from
// a worker thread: `report` is called on the reading thread, `cancel` may be set from any
// thread; a read that sees it set throws ImportCancelled.
struct LoggerProgress
{
    std::function<void(qint64 done, qint64 total)> report;
    const std::atomic<bool>* cancel = nullptr;
};

// Reads a logger file record by record, in pieces: a record is one line, or more when a
// quoted field holds a line break. Memory holds one piece and the longest record, which is at
// most LoggerMaxRecord: a longer one throws LoggerError naming its line.
class LoggerRecordReader
{
public:
    struct Record
    {
        const char* begin = nullptr; // without the line break (CR LF or LF)
        const char* end = nullptr;
        qint64 line = 0;   // of its first line, from 1
        qint64 offset = 0; // of its first byte in the file
        bool quoted = false;
    };

    // Reads `device` from `offset`, the start of line `line`.
    LoggerRecordReader(QIODevice& device, const QString& fileName, char separator, qint64 offset,
                       qint64 line);

    // The next record, valid until the next call; false at the end of the file.
    bool next(Record& record);
    // The offset just after the last record returned.
    qint64 offset() const { return m_bufferOffset + qint64(m_position); }
    // The line of the next record.
    qint64 line() const { return m_line; }

private:
    // Reads the next piece behind what is left of the buffer.
    void fill();
    [[noreturn]] void failLongRecord(bool quoted) const;
    // Where the next quote from the position on lies in the buffer, or its length when none:
    // most files have none, and need not be searched for them line by line.
    std::size_t nextQuote();

    QIODevice& m_device;
    QString m_fileName;
    char m_separator;
    std::vector<char> m_buffer;
    std::size_t m_position = 0;
    std::size_t m_length = 0;
    qint64 m_bufferOffset = 0; // of m_buffer[0] in the file
    qint64 m_line = 1;
    bool m_atEnd = false;
    std::size_t m_quote = 0;
    bool m_quoteKnown = false;
};

// A record (a line, or lines joined by a quoted field) longer than this is refused at once:
// no logger writes one, and the rest of a file would otherwise be held to find its end.
inline constexpr std::size_t LoggerMaxRecord = std::size_t(1) << 20;

// Readers report their progress, and look at Cancel, every this many bytes.
inline constexpr qint64 LoggerProgressStep = 256 * 1024;

// Reports progress and throws ImportCancelled when the read was cancelled.
void CheckLoggerProgress(const LoggerProgress& progress, qint64 done, qint64 total);
