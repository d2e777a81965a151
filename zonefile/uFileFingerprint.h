#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

// What a file was when a program read or wrote it, to tell later whether another program has
// changed it since. The file system's part says which file it is, how long, and when it last
// changed: a write, a truncation or a file renamed over it moves its status change time, which
// no program can set back. The content part is what the caller knows of the bytes (a hash of
// them for a zone data file, a save counter for a workbook); it catches a change made within
// the same tick of the file system's clock, which the times cannot tell apart. The times also
// move on changes that lose nothing (permissions, a hard link, a touch): where the bytes are
// hashed, FileChangedSince lets the bytes decide.
struct FileFingerprint
{
    bool exists = false;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modified = 0;      // nanoseconds since the epoch
    qint64 statusChanged = 0; // nanoseconds since the epoch
    QByteArray content;       // filled by the caller; empty when unknown

    bool operator==(const FileFingerprint&) const = default;
    // Equal in everything but the content part.
    bool sameOnDisk(const FileFingerprint& other) const;
};

// The file system's part for `fileName`, links followed, with an empty content part. A missing
// file (or a link to one) is no error: `exists` is false. Throws FileError with the system's
// message when the file cannot be looked at: a link loop, a folder on the way without access.
// `writing` chooses the verb of that message ("Cannot write" or "Cannot read").
FileFingerprint FingerprintOnDisk(const QString& fileName, bool writing = false);
// The same for a file open as `fd`.
FileFingerprint FingerprintOnDisk(int fd, const QString& fileName);

// A hash of bytes fed in pieces, for a fingerprint's content part: the same bytes give the same
// hash however they are cut. It is for comparing within one process only (another process may
// hash the same bytes to another value), and it is no defence against a deliberate forgery.
class ContentHash
{
public:
    void add(QByteArrayView bytes);
    QByteArray result() const;
    static QByteArray of(QByteArrayView bytes);

private:
    static constexpr qsizetype BlockSize = 64 * 1024;
    void addBlock(QByteArrayView block);

    size_t m_hash = 0;
    qint64 m_total = 0;
    QByteArray m_pending; // the start of a block, until the block is whole
};

// Whether the bytes of the file `fileName` differ from `known`, whose content part is a
// ContentHash of the file's bytes. A file that is there now and was not, or the other way round,
// differs; so does one of another size. Otherwise the bytes are read and hashed: a file whose
// times or permissions alone have changed, or that was replaced by the same bytes, does not
// differ. Throws FileError when the file cannot be looked at or read.
bool FileChangedSince(const QString& fileName, const FileFingerprint& known);
