/*
 * Describes a file on disk and hashes its bytes, so that a change made by another program can be
 * detected. FingerprintOnDisk records the file's identity, size and times from stat or fstat.
 * ContentHash folds bytes in fixed blocks, so its result does not depend on how the input is
 * split. FileChangedSince compares the current size and existence with a known fingerprint, then
 * compares the content hash when those match.
 */
#include "zonefile/uFileFingerprint.h"

#include "zonefile/uZoneFileText.h"

#include <QFile>
#include <QHash>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zonefile;

namespace {

qint64 nanoseconds(const timespec& time)
{
    // For example, 2 seconds and 5 nanoseconds give 2000000005.
    return qint64(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

// Device and inode identify the file; size and the two times show whether it changed.
FileFingerprint fromStatus(const struct stat& status)
{
    FileFingerprint fingerprint;
    fingerprint.exists = true;
    fingerprint.device = quint64(status.st_dev);
    fingerprint.inode = quint64(status.st_ino);
    fingerprint.size = qint64(status.st_size);
    fingerprint.modified = nanoseconds(status.st_mtim);
    fingerprint.statusChanged = nanoseconds(status.st_ctim);
    return fingerprint;
}

// The hash of the bytes of the file `fileName`, read in blocks.
QByteArray hashOfFile(const QString& fileName)
{
    QFile file(fileName);
    // errno is cleared first, so failFileOperation reports the error from this call and not an
    // earlier one.
    errno = 0;
    if (!file.open(QIODevice::ReadOnly))
        failFileOperation(fileName, errno, false, file.errorString());
    ContentHash hash;
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (;;) {
        errno = 0;
        const qint64 read = file.read(block.data(), block.size());
        if (read < 0)
            failFileOperation(fileName, errno, false, file.errorString());
        if (read == 0)
            break;
        hash.add(QByteArrayView(block.constData(), read));
    }
    return hash.result();
}

} // namespace

// Compares only what stat gives; the content hash is not part of the comparison.
bool FileFingerprint::sameOnDisk(const FileFingerprint& other) const
{
    return exists == other.exists && device == other.device && inode == other.inode &&
           size == other.size && modified == other.modified && statusChanged == other.statusChanged;
}

FileFingerprint FingerprintOnDisk(const QString& fileName, bool writing)
{
    // stat follows links, so a link is described by the file it leads to.
    struct stat status = {};
    if (::stat(QFile::encodeName(fileName).constData(), &status) == 0)
        return fromStatus(status);
    const int error = errno;
    // A link to a missing file is a missing file: a save creates what it leads to.
    if (error == ENOENT)
        return {};
    // Any other error throws, with `writing` passed through to the error report.
    failFileOperation(fileName, error, writing);
}

FileFingerprint FingerprintOnDisk(int fd, const QString& fileName)
{
    struct stat status = {};
    if (::fstat(fd, &status) != 0)
        failFileOperation(fileName, errno, false);
    return fromStatus(status);
}

// Bytes are hashed in whole blocks of BlockSize, and any remainder is held in m_pending. Splitting
// input differently gives the same result: adding B + 5 bytes and then B - 5 bytes hashes two full
// blocks, exactly as adding 2B bytes at once does.
void ContentHash::add(QByteArrayView bytes)
{
    m_total += bytes.size();
    if (!m_pending.isEmpty()) {
        const qsizetype taken = std::min(bytes.size(), BlockSize - m_pending.size());
        m_pending.append(bytes.first(taken));
        bytes = bytes.sliced(taken);
        if (m_pending.size() < BlockSize)
            return;
        addBlock(m_pending);
        m_pending.clear();
    }
    while (bytes.size() >= BlockSize) {
        addBlock(bytes.first(BlockSize));
        bytes = bytes.sliced(BlockSize);
    }
    m_pending = bytes.toByteArray();
}

void ContentHash::addBlock(QByteArrayView block)
{
    m_hash = qHash(block, m_hash);
}

// Hashes the leftover partial block, seeded with the running hash, and appends the total byte
// count. Two inputs then differ whenever their lengths differ.
QByteArray ContentHash::result() const
{
    const size_t last = qHash(QByteArrayView(m_pending), m_hash);
    QByteArray result;
    result.append(reinterpret_cast<const char*>(&last), sizeof last);
    result.append(reinterpret_cast<const char*>(&m_total), sizeof m_total);
    return result;
}

QByteArray ContentHash::of(QByteArrayView bytes)
{
    ContentHash hash;
    hash.add(bytes);
    return hash.result();
}

bool FileChangedSince(const QString& fileName, const FileFingerprint& known)
{
    const FileFingerprint now = FingerprintOnDisk(fileName);
    // Existence and size are checked first because they are cheap; the whole file is read only
    // when both match.
    if (now.exists != known.exists || now.size != known.size)
        return true;
    // The bytes decide, not the times: a change of permissions, a hard link that a backup makes
    // or a touch moves them and loses nothing, and must not be taken for another program's edit.
    return now.exists && hashOfFile(fileName) != known.content;
}
