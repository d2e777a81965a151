#pragma once

// Inside the workbook's reader and writer: a Qt SQL connection to one workbook file, the
// messages of failures, and values read strictly from rows. Callers include uWorkbook.h.
//
// Qt SQL loads its SQLite driver through the QCoreApplication, and a connection belongs to the
// thread that opened it: every Connection has a name of its own and lives within one call, on
// the caller's thread.

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <cstdint>

namespace workbook {

// The file name as messages show it.
QString shownName(const QString& fileName);

class Connection
{
public:
    enum class Access { Read, Write };

    // Opens `fileName`; the SQLite driver creates a file that is not there, so callers check
    // first. Throws FileError when the driver is missing or the file cannot be opened. Messages
    // name `shownAs` where given (for a new file made under another name).
    Connection(const QString& fileName, Access access, const QString& shownAs = QString());
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // The file as messages name it.
    const QString& fileName() const { return m_fileName; }
    // The file opened.
    const QString& path() const { return m_path; }
    Access access() const { return m_access; }
    QSqlDatabase& database() { return m_database; }

    // Runs one statement; throws the FileError of its failure.
    void run(const QString& sql);
    // A prepared statement, forward only.
    QSqlQuery prepare(const QString& sql);
    // Runs a prepared statement; throws the FileError of its failure.
    void exec(QSqlQuery& query);
    // A query run at once, forward only.
    QSqlQuery select(const char* sql);
    // The next row of `query`; false at its end. A query that stops on an error fails.
    bool next(QSqlQuery& query) const;
    // A one-value query, such as a PRAGMA.
    QVariant value(const QString& sql);

    // Throws the FileError for a failed statement of this connection.
    [[noreturn]] void fail(const QSqlQuery& query) const;

private:
    QString m_name;
    QString m_path;
    QString m_fileName;
    Access m_access;
    QSqlDatabase m_database;
};

// "\"F\" is damaged: why" as a FileError.
[[noreturn]] void failDamaged(const QString& fileName, const QString& why);

// Values of a row, read strictly: a value of another type, or NULL where none is allowed,
// means a damaged file, and the message names the table and column.
class Row
{
public:
    Row(const QSqlQuery& query, const QString& fileName, const char* table)
        : m_query(query), m_fileName(fileName), m_table(table)
    {}

    bool isNull(int column) const;
    double real(int column, const char* name) const;
    std::int64_t integer(int column, const char* name) const;
    // An integer from `least` to `most`.
    std::int64_t integer(int column, const char* name, std::int64_t least, std::int64_t most) const;
    QString text(int column, const char* name) const;
    QByteArray blob(int column, const char* name) const;

    [[noreturn]] void fail(const char* name, const QString& why) const;

private:
    QVariant get(int column, const char* name) const;

    const QSqlQuery& m_query;
    const QString& m_fileName;
    const char* m_table;
};

} // namespace workbook
