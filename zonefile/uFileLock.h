#pragma once

#include <QString>

#include <chrono>
#include <memory>

class QLockFile;

// An exclusive lock on a file that several programs change: a lock file beside it, the file's
// name with ".lock" added. Every Korvane program takes it before it reads a file that it means
// to change, and holds it until the file is saved, so two of them never change one file at
// once. Every path to one file takes the same lock: links are followed first.
//
// A lock left by a process that has died (or by a system since restarted) is taken over. A
// lock held by a live process never is, however long it has been held: a save may take long.
// A program on another computer that died holding a lock on a shared folder leaves it in place
// until its lock file is removed.
class FileLock
{
public:
    static constexpr std::chrono::milliseconds DefaultWait{5000};

    // Takes the lock on `fileName`, waiting up to `wait` for another program to release it.
    // Throws FileError "\"fileName\" is being changed by another program" when it is not
    // released in time, and a FileError with the system's message when the lock file cannot
    // be made (a folder that takes no new file, a link loop).
    explicit FileLock(const QString& fileName, std::chrono::milliseconds wait = DefaultWait);
    ~FileLock();
    FileLock(FileLock&&) noexcept;
    FileLock& operator=(FileLock&&) noexcept;

    // The lock file for `fileName`.
    static QString LockFileName(const QString& fileName);

private:
    std::unique_ptr<QLockFile> m_lock;
};
