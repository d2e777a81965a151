/*
 * Opens a logger's bytes, from a file on disk or from memory, and splits them into records. Each
 * LoggerSource::open() call returns a new device with its own read position, so a file can be read
 * again from any offset. LoggerRecordReader reads one such device in pieces, starting at a given
 * offset and line. It hands out records that point into its own buffer, finding line breaks with
 * memchr and honouring quoted fields only when a quote comes before the line break. fill() slides
 * the unfinished record to the front of the buffer before reading more, so record pointers from
 * earlier calls become stale.
 */
#include "logger/uLoggerSource.h"

#include "logger/uLoggerErrors.h"
#include "logger/uLoggerText.h"
#include "model/uErrors.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// The largest starting buffer; a record longer than half the buffer makes fill() double it past
// this.
constexpr std::size_t PieceSize = 256 * 1024;

[[noreturn]] void failOpen(const QString& fileName, const QString& reason)
{
    throw FileError(
        QStringLiteral("%1: cannot be read: %2").arg(QDir::toNativeSeparators(fileName), reason));
}

// A logger file is read several times over, from several places at once: a pipe could be read
// only once, a device for ever, and a FIFO without a writer blocks. So only a regular file (or
// a link to one) is opened; the rest are refused before a byte is read, the file being opened
// without blocking to find out what it is.
int openRegularFile(const QString& fileName)
{
    const QByteArray path = QFile::encodeName(fileName);
    // O_NONBLOCK makes opening a FIFO that has no writer return at once instead of waiting.
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat status = {};
    if (fd < 0) {
        // Saved before the stat calls below, which may overwrite errno.
        const int error = errno;
        if (::stat(path.constData(), &status) == 0 && S_ISDIR(status.st_mode))
            failOpen(fileName, QStringLiteral("it is a folder"));
        if (::stat(path.constData(), &status) == 0 && !S_ISREG(status.st_mode))
            failOpen(fileName, QStringLiteral("it is not a regular file"));
        failOpen(fileName, qt_error_string(error));
    }
    // fstat checks the file actually opened, not whatever the path names by now.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        const int error = errno;
        ::close(fd);
        if (S_ISDIR(status.st_mode))
            failOpen(fileName, QStringLiteral("it is a folder"));
        failOpen(fileName, S_ISREG(status.st_mode) ? qt_error_string(error)
                                                   : QStringLiteral("it is not a regular file (a "
                                                                    "pipe or a device); save it "
                                                                    "to a file first"));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // O_NONBLOCK has been cleared, so later reads wait for data as usual; the caller owns the
    // descriptor.
    return fd;
}

} // namespace

LoggerSource LoggerSource::file(const QString& fileName)
{
    LoggerSource source;
    source.m_name = fileName;
    return source;
}

LoggerSource LoggerSource::bytes(const QString& name, QByteArray content)
{
    LoggerSource source;
    source.m_name = name;
    source.m_content = std::move(content);
    source.m_inMemory = true;
    return source;
}

// Each call gives a fresh device, so a reader of one night does not move another reader's
// position.
std::unique_ptr<QIODevice> LoggerSource::open() const
{
    if (m_inMemory) {
        auto buffer = std::make_unique<QBuffer>();
        buffer->setData(m_content);
        buffer->open(QIODevice::ReadOnly);
        return buffer;
    }
    const int fd = openRegularFile(m_name);
    auto file = std::make_unique<QFile>();
    // Unbuffered because LoggerRecordReader keeps its own buffer; AutoCloseHandle gives the
    // descriptor to QFile only when open succeeds, so on failure it is closed here.
    if (!file->open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered,
                    QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        failOpen(m_name, file->errorString());
    }
    return file;
}

qint64 LoggerSource::size() const
{
    return m_inMemory ? m_content.size() : QFileInfo(m_name).size();
}

void CheckLoggerProgress(const LoggerProgress& progress, qint64 done, qint64 total)
{
    // A relaxed load is enough: the flag is only polled, and no other data is read through it.
    if (progress.cancel && progress.cancel->load(std::memory_order_relaxed))
        throw ImportCancelled();
    if (progress.report)
        progress.report(done, total);
}

// For example, 1000 bytes left gives 1001, raised to 4096; a 10 MB file gets the 256 KiB cap.
LoggerRecordReader::LoggerRecordReader(QIODevice& device, const QString& fileName, char separator,
                                       qint64 offset, qint64 line)
    : m_device(device), m_fileName(fileName), m_separator(separator),
      // A small file needs no more than its own size.
      m_buffer(std::size_t(std::clamp<qint64>(device.size() - offset + 1, 4096, PieceSize))),
      m_bufferOffset(offset), m_line(line)
{
    if (!m_device.seek(offset))
        throw FileError(QStringLiteral("%1: cannot be read: %2")
                            .arg(QDir::toNativeSeparators(m_fileName), m_device.errorString()));
}

void LoggerRecordReader::failLongRecord(bool quoted) const
{
    const QString where =
        QStringLiteral("%1: line %2: ").arg(QDir::toNativeSeparators(m_fileName)).arg(m_line);
    throw LoggerError(where + (quoted ? QStringLiteral("a quoted field that starts here is not "
                                                       "closed within 1 MiB")
                                      : QStringLiteral("the line is longer than 1 MiB")));
}

// For example, a 4096-byte buffer with position 4000 keeps 96 bytes and advances the file offset
// by 4000. If it kept 3000 bytes instead, the 1096 free bytes are under half, so the buffer grows
// to 8192.
void LoggerRecordReader::fill()
{
    // Keep the unfinished record, at the start of the buffer; grow it for a long record.
    const std::size_t kept = m_length - m_position;
    if (m_position > 0)
        std::memmove(m_buffer.data(), m_buffer.data() + m_position, kept);
    m_bufferOffset += qint64(m_position);
    m_position = 0;
    m_length = kept;
    if (m_buffer.size() - m_length < m_buffer.size() / 2)
        m_buffer.resize(m_buffer.size() * 2);
    const qint64 read =
        m_device.read(m_buffer.data() + m_length, qint64(m_buffer.size() - m_length));
    if (read < 0)
        throw FileError(QStringLiteral("%1: cannot be read: %2")
                            .arg(QDir::toNativeSeparators(m_fileName), m_device.errorString()));
    // A read of 0 bytes is the end of the device; next() then takes what is left as the last
    // record.
    m_atEnd = read == 0;
    m_length += std::size_t(read);
    // The cached quote position referred to the content before it was moved.
    m_quoteKnown = false;
}

std::size_t LoggerRecordReader::nextQuote()
{
    // The cached quote is reused while it still lies at or after the position, so lines without
    // quotes before it need no new search; m_length stands for no quote.
    if (!m_quoteKnown || m_quote < m_position) {
        const char* begin = m_buffer.data() + m_position;
        const void* quote = std::memchr(begin, '"', m_length - m_position);
        m_quote = quote ? std::size_t(static_cast<const char*>(quote) - m_buffer.data()) : m_length;
        m_quoteKnown = true;
    }
    return m_quote;
}

bool LoggerRecordReader::next(Record& record)
{
    while (true) {
        const char* begin = m_buffer.data() + m_position;
        const char* end = m_buffer.data() + m_length;
        const char* lineEnd = static_cast<const char*>(std::memchr(begin, '\n', end - begin));
        // A quote only counts when it lies before this line's break, or before the buffer's end
        // when there is no break.
        const bool quoted = nextQuote() < std::size_t((lineEnd ? lineEnd : end) - m_buffer.data());
        if (quoted)
            lineEnd = QuotedRecordEnd(begin, end, m_separator);
        // Fails before reading more when the unfinished part alone already exceeds the limit.
        if (!lineEnd && std::size_t(end - begin) > LoggerMaxRecord)
            failLongRecord(quoted);
        if (!lineEnd) {
            if (!m_atEnd) {
                fill(); // which moves the buffer's content: begin and end are stale
                continue;
            }
            if (begin == end)
                return false;
            lineEnd = end; // the last record, without a line break
        }
        if (std::size_t(lineEnd - begin) > LoggerMaxRecord)
            failLongRecord(quoted);
        record.begin = begin;
        // Drops the CR of a CR LF ending.
        record.end = lineEnd > begin && lineEnd[-1] == '\r' ? lineEnd - 1 : lineEnd;
        record.line = m_line;
        record.offset = m_bufferOffset + qint64(m_position);
        record.quoted = quoted;
        // A quoted record may hold line breaks inside a field, and each one advances the line
        // count.
        m_line += 1 + (quoted ? std::count(begin, lineEnd, '\n') : 0);
        // Skips the line break, except for a last record that ends at the buffer's end.
        m_position = std::size_t(lineEnd - m_buffer.data()) + (lineEnd < end ? 1 : 0);
        return true;
    }
}
