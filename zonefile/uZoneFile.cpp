#include "zonefile/uZoneFile.h"

#include "model/uGlobals.h"
#include "zonefile/uZoneFileReader.h"
#include "zonefile/uZoneFileText.h"

#include <QFile>

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#endif

#include <algorithm>
#include <cerrno>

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

Zone ParseZone(QByteArrayView content, const QString& fileName)
{
    return ZoneFileParser(content, fileName).parse();
}

void ReadZoneFile(const QString& fileName)
{
    ReplaceZone(LoadZone(fileName));
}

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
