#include "zonefile/uZoneFile.h"

#include "model/uGlobals.h"
#include "zonefile/uFileFingerprint.h"
#include "zonefile/uMappedFile.h"
#include "zonefile/uZoneFileReader.h"
#include "zonefile/uZoneFileText.h"

#include "model/uErrors.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef Q_OS_LINUX
#include <sys/mman.h>
#endif

#include <algorithm>
#include <cerrno>
#include <new>

using namespace zonefile;

namespace {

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

// The file's descriptor, once it is known to be a regular file (or a symbolic link to one). A
// device could be read for ever and a FIFO without a writer blocks, so both are refused before
// a byte is read; the file is opened without blocking to find out what it is.
int openRegularFile(const QString& fileName)
{
    const QByteArray path = QFile::encodeName(fileName);
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat status = {};
    if (fd < 0) {
        const int error = errno;
        // A socket, for instance, cannot be opened at all.
        if (::stat(path.constData(), &status) == 0 && !S_ISREG(status.st_mode))
            failNotRegularFile(fileName, S_ISDIR(status.st_mode));
        failFileOperation(fileName, error, false);
    }
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        const int error = errno;
        ::close(fd);
        if (error == 0 || !S_ISREG(status.st_mode))
            failNotRegularFile(fileName, S_ISDIR(status.st_mode));
        failFileOperation(fileName, error, false);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// Opens a regular file that starts as a zone data file.
void openForReading(QFile& file, const QString& fileName)
{
    const int fd = openRegularFile(fileName);
    errno = 0;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        failFileOperation(fileName, errno, false);
    }
    constexpr qint64 look = 64 * 1024;
    requireZoneFileStart(file.peek(look), file.size(), fileName);
}

// Runs `read`; a file too large for the memory left fails as an unreadable one does.
template <class Read>
auto withinMemory(const QString& fileName, Read read)
{
    try {
        return read();
    } catch (const std::bad_alloc&) {
        throw FileError(
            QStringLiteral("Not enough memory to read \"%1\"").arg(shownName(fileName)));
    }
}

QByteArray wholeContent(QFile& file, const QString& fileName)
{
    errno = 0;
    QByteArray content = readContent(file);
    if (file.error() != QFileDevice::NoError)
        failFileOperation(fileName, errno, false, file.errorString());
    file.close();
    return content;
}

} // namespace

Zone ParseZone(QByteArrayView content, const QString& fileName)
{
    return ZoneFileParser(content, fileName).parse();
}

FileFingerprint ReadZoneFile(Zone& zone, const QString& fileName)
{
    FileFingerprint read;
    zone = LoadZone(fileName, read);
    return read;
}

Zone LoadZone(const QString& fileName)
{
    return withinMemory(fileName, [&] {
        QFile file(fileName);
        openForReading(file, fileName);
        return ParseZone(wholeContent(file, fileName), fileName);
    });
}

Zone LoadZone(const QString& fileName, FileFingerprint& read)
{
    return withinMemory(fileName, [&] {
        QFile file(fileName);
        openForReading(file, fileName);
        // Taken before the reading: a change made meanwhile moves the file's times past it.
        FileFingerprint fingerprint = FingerprintOnDisk(file.handle(), fileName);
        const QByteArray content = wholeContent(file, fileName);
        fingerprint.content = ContentHash::of(content);
        Zone zone = ParseZone(content, fileName);
        read = fingerprint;
        return zone;
    });
}

std::vector<std::unique_ptr<ZoneRecordSink>> ScanZone(QByteArrayView content,
                                                      const QString& fileName, int parts,
                                                      const NewZoneRecordSink& newSink,
                                                      qsizetype leastPart)
{
    return ZoneFileParser(content, fileName, nullptr, leastPart).scan(parts, newSink);
}

std::vector<std::unique_ptr<ZoneRecordSink>> ScanZoneFile(const QString& fileName, int parts,
                                                          const NewZoneRecordSink& newSink)
{
    return withinMemory(fileName, [&] {
        // Mapping spares copying the file and the memory to copy it into; below a megabyte
        // that saves nothing worth a mapping.
        constexpr qint64 leastMapped = 1 << 20;
        QFile file(fileName);
        openForReading(file, fileName);
        const qint64 size = file.size();
        if (size >= leastMapped) {
            if (const uchar* mapped = file.map(0, size)) {
                const WatchedMapping watch(mapped, size);
                if (watch.watching()) {
                    const QByteArrayView content(mapped, size);
                    auto sinks =
                        ZoneFileParser(content, fileName, &watch.cutShort()).scan(parts, newSink);
                    // A cut inside the last page faults nowhere: what it took reads as zeros.
                    if (file.size() < size)
                        throw CutShortError(fileName);
                    return sinks;
                }
            }
            file.close(); // read it instead, with the mapping forgotten
            openForReading(file, fileName);
        }
        return ScanZone(wholeContent(file, fileName), fileName, parts, newSink);
    });
}
