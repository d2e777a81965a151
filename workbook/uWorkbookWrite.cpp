#include "workbook/uWorkbookWrite.h"

#include "model/uErrors.h"
#include "workbook/uWorkbookRead.h"
#include "workbook/uWorkbookSchema.h"
#include "workbook/uWorkbookSql.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlQuery>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <new>

namespace workbook {

namespace {

// At most this many other workbooks are read from in one save (SQLite attaches up to 10).
constexpr int MostSources = 8;

// A write transaction that is rolled back unless committed.
class WriteTransaction
{
public:
    explicit WriteTransaction(Connection& connection) : m_connection(connection)
    {
        // IMMEDIATE takes the write lock at once: no other save can come between the check
        // of what the file holds and the writing.
        m_connection.run(QStringLiteral("BEGIN IMMEDIATE"));
    }
    ~WriteTransaction()
    {
        if (!m_committed)
            QSqlQuery(m_connection.database()).exec(QStringLiteral("ROLLBACK"));
    }
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;

    void commit()
    {
        m_connection.run(QStringLiteral("COMMIT"));
        m_committed = true;
    }

private:
    Connection& m_connection;
    bool m_committed = false;
};

// The workbooks whose readings the save may copy: those of the imports that are neither in
// memory nor (by their file) in the target, attached to `connection` before its transaction.
class AttachedSources
{
public:
    AttachedSources(Connection& connection, const WorkbookData& data, const QString& target)
        : m_connection(connection)
    {
        const QString targetPath = QFileInfo(target).canonicalFilePath();
        for (const WorkbookImport& import : data.imports) {
            if (import.readings.pending || import.readings.file.isEmpty())
                continue;
            const QString path = QFileInfo(import.readings.file).canonicalFilePath();
            // A file that is gone is not attached (SQLite would create it); the save then
            // says that its readings are lost.
            if (path.isEmpty() || path == targetPath || m_sources.contains(path) ||
                InspectFile(path) != FileStart::Sqlite)
                continue;
            if (int(m_sources.size()) == MostSources) {
                throw FileError(QStringLiteral("Cannot write \"%1\": the readings come from "
                                               "more than %2 other workbooks")
                                    .arg(shownName(target))
                                    .arg(MostSources));
            }
            const QString name = QStringLiteral("source%1").arg(m_sources.size());
            QSqlQuery attach =
                m_connection.prepare(QStringLiteral("ATTACH DATABASE ? AS %1").arg(name));
            attach.addBindValue(path);
            m_connection.exec(attach);
            m_sources[path] = name;
        }
    }
    ~AttachedSources()
    {
        for (const auto& [path, name] : m_sources)
            QSqlQuery(m_connection.database()).exec(QStringLiteral("DETACH DATABASE %1").arg(name));
    }
    AttachedSources(const AttachedSources&) = delete;
    AttachedSources& operator=(const AttachedSources&) = delete;

    const ReadingSources& sources() const { return m_sources; }

private:
    Connection& m_connection;
    ReadingSources m_sources;
};

// Whether `fileName`, an SQLite database, is a workbook this Korvane can change in place;
// false for another program's database. Throws for a damaged one or one of a newer Korvane.
bool isOwnWorkbook(const QString& fileName)
{
    try {
        Connection connection(fileName, Connection::Access::Read);
        const ReadTransaction transaction(connection);
        CheckSchema(connection);
        return true;
    } catch (const ForeignFileError&) {
        return false;
    }
}

// Changes the workbook `fileName` in place; returns its new save counter.
std::int64_t saveInPlace(const Zone& zone, const WorkbookData& data, const QString& fileName)
{
    Connection connection(fileName, Connection::Access::Write);
    const AttachedSources sources(connection, data, fileName);
    WriteTransaction transaction(connection);
    CheckSchema(connection);
    const std::int64_t saveCount = ReadSaveCount(connection) + 1;
    WriteRows(connection, zone, data, saveCount, ReadStoredImports(connection), sources.sources());
    transaction.commit();
    return saveCount;
}

// Makes the fresh workbook `fileName`, which must not exist, to become `target`.
void createWorkbook(const Zone& zone, const WorkbookData& data, const QString& fileName,
                    const QString& target)
{
    Connection connection(fileName, Connection::Access::Write, target);
    PrepareEmptyDatabase(connection);
    const AttachedSources sources(connection, data, target);
    WriteTransaction transaction(connection);
    CreateSchema(connection);
    WriteRows(connection, zone, data, 1, {}, sources.sources());
    transaction.commit();
}

QString temporaryName(const QString& fileName)
{
    const QFileInfo info(fileName);
    for (;;) {
        const QString name = info.dir().filePath(
            QStringLiteral(".%1.%2.kvz-new")
                .arg(info.fileName())
                .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0')));
        if (!QFileInfo::exists(name))
            return name;
    }
}

void removeBeside(const QString& fileName)
{
    for (const char* suffix : {"", "-journal"})
        QFile::remove(fileName + QLatin1String(suffix));
}

// Syncs the folder of `fileName`, so that a rename in it outlasts a crash of the system.
void syncFolder(const QString& fileName)
{
    const int folder =
        ::open(QFile::encodeName(QFileInfo(fileName).absolutePath()).constData(), O_RDONLY);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

// A file that is not a workbook is replaced: the new workbook is made complete beside it and
// then renamed over it. An SQLite database's journal beside it would be taken for the new
// file's own, so such a file is left alone.
void saveAsNewFile(const Zone& zone, const WorkbookData& data, const QString& fileName)
{
    for (const char* suffix : {"-journal", "-wal"}) {
        if (QFileInfo::exists(fileName + QLatin1String(suffix))) {
            throw FileError(
                QStringLiteral("Cannot write \"%1\": it is a database of another "
                               "program, which is in use or was left unfinished "
                               "(there is a file \"%2\" beside it)")
                    .arg(shownName(fileName), shownName(fileName + QLatin1String(suffix))));
        }
    }
    const QString temporary = temporaryName(fileName);
    // A file replaced keeps its permissions.
    QFileDevice::Permissions permissions = QFile::permissions(fileName);
    if (!QFileInfo::exists(fileName))
        permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                      QFileDevice::ReadOther;
    try {
        createWorkbook(zone, data, temporary, fileName);
        QFile::setPermissions(temporary, permissions);
        if (std::rename(QFile::encodeName(temporary).constData(),
                        QFile::encodeName(fileName).constData()) != 0) {
            throw FileError(QStringLiteral("Cannot write \"%1\": %2")
                                .arg(shownName(fileName), qt_error_string(errno)));
        }
        syncFolder(fileName);
    } catch (...) {
        removeBeside(temporary);
        throw;
    }
}

} // namespace

} // namespace workbook

using namespace workbook;

void SaveWorkbook(const Zone& zone, WorkbookData& data, const QString& fileName)
{
    CheckWritable(zone, data, fileName);
    std::int64_t saveCount = 1;
    try {
        const FileStart start = InspectFile(fileName);
        if (start == FileStart::Folder || start == FileStart::NotRegular)
            FailNotSqlite(fileName, start);
        if (start == FileStart::Sqlite && isOwnWorkbook(fileName))
            saveCount = saveInPlace(zone, data, fileName);
        else
            saveAsNewFile(zone, data, fileName);
    } catch (const std::bad_alloc&) {
        throw FileError(
            QStringLiteral("Not enough memory to write \"%1\"").arg(shownName(fileName)));
    }
    data.saveCount = saveCount;
    for (WorkbookImport& import : data.imports) {
        import.readings.pending.reset();
        import.readings.file = fileName;
    }
}
