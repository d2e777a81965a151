#include "zonefile/uFileLock.h"

#include "model/uErrors.h"
#include "zonefile/uFileFingerprint.h"
#include "zonefile/uZoneFileText.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QThread>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

using namespace zonefile;

namespace {

// Why the lock file of `fileName` could not be made, from its folder, as the save would fail.
[[noreturn]] void failLockFile(const QString& fileName, const QString& lockFile)
{
    const QString folder = QFileInfo(lockFile).absolutePath();
    const QByteArray path = QFile::encodeName(folder);
    struct stat status = {};
    if (::stat(path.constData(), &status) != 0)
        failFileOperation(fileName, errno, true);
    if (!S_ISDIR(status.st_mode))
        failFileOperation(fileName, ENOTDIR, true);
    const int error = ::access(path.constData(), W_OK | X_OK) == 0 ? 0 : errno;
    throw FileError(
        QStringLiteral("Cannot write \"%1\": a lock file cannot be created in the "
                       "folder \"%2\" (%3)")
            .arg(shownName(fileName), shownName(folder),
                 error != 0 ? systemMessage(error, true) : QStringLiteral("I/O error")));
}

} // namespace

QString FileLock::LockFileName(const QString& fileName)
{
    // A link loop is refused here, as the save would refuse it.
    FingerprintOnDisk(fileName, true);
    QFileInfo target(fileName);
    for (int depth = 0; depth < 40 && target.isSymLink(); ++depth)
        target.setFile(target.symLinkTarget());
    const QString folder = QDir(target.absolutePath()).canonicalPath();
    return QDir(folder.isEmpty() ? target.absolutePath() : folder)
        .filePath(target.fileName() + QStringLiteral(".lock"));
}

FileLock::FileLock(const QString& fileName, std::chrono::milliseconds wait)
    : m_lock(std::make_unique<QLockFile>(LockFileName(fileName)))
{
    // Never stale by age: only a dead owner's lock is taken over.
    m_lock->setStaleLockTime(std::chrono::milliseconds::zero());
    const QDeadlineTimer deadline(wait);
    // QLockFile's own wait sleeps longer and longer; this one notices a release at once.
    while (!m_lock->tryLock()) {
        if (m_lock->error() != QLockFile::LockFailedError)
            failLockFile(fileName, m_lock->fileName());
        if (deadline.hasExpired())
            throw FileError(QStringLiteral("\"%1\" is being changed by another program")
                                .arg(shownName(fileName)));
        QThread::msleep(std::min<qint64>(50, std::max<qint64>(1, deadline.remainingTime())));
    }
}

FileLock::~FileLock() = default;
FileLock::FileLock(FileLock&&) noexcept = default;
FileLock& FileLock::operator=(FileLock&&) noexcept = default;
