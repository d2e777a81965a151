#include "workbook/uWorkbookSql.h"

#include "model/uErrors.h"

#include <QCoreApplication>
#include <QDir>
#include <QSqlError>

#include <atomic>

namespace workbook {

namespace {

// SQLite's primary result codes that the messages tell apart.
constexpr int SqliteBusy = 5;
constexpr int SqliteLocked = 6;
constexpr int SqliteReadOnly = 8;
constexpr int SqliteIoError = 10;
constexpr int SqliteCorrupt = 11;
constexpr int SqliteFull = 13;
constexpr int SqliteCantOpen = 14;
constexpr int SqliteNotADatabase = 26;

// Qt keeps connections in a process-wide registry by name; the atomic counter gives each
// Connection, on any thread, a distinct name.
QString uniqueConnectionName()
{
    static std::atomic<quint64> next{0};
    return QStringLiteral("korvane-workbook-%1").arg(next.fetch_add(1));
}

// Prefers SQLite's own message and falls back to the driver's when it is empty.
QString reasonOf(const QSqlError& error)
{
    const QString text = error.databaseText();
    return text.isEmpty() ? error.driverText() : text;
}

[[noreturn]] void failWith(const QString& fileName, const QSqlError& error, bool writing)
{
    const QString name = shownName(fileName);
    const QString reason = reasonOf(error);
    // Extended result codes keep the primary code in their low byte: 266 & 0xFF is 10, so that
    // read error takes the SqliteIoError branch.
    switch (error.nativeErrorCode().toInt() & 0xFF) {
    case SqliteCorrupt:
    case SqliteNotADatabase:
        // failDamaged never returns, so this case cannot fall into the next one.
        failDamaged(fileName, reason);
    case SqliteBusy:
    case SqliteLocked:
        throw FileError(
            QStringLiteral("Cannot %1 \"%2\": another program is using it (%3)")
                .arg(writing ? QStringLiteral("write") : QStringLiteral("read"), name, reason));
    case SqliteFull:
        throw FileError(QStringLiteral("Cannot write \"%1\": Disk full").arg(name));
    case SqliteReadOnly:
    case SqliteCantOpen:
        throw FileError(
            QStringLiteral("Cannot %1 \"%2\": File access denied (%3)")
                .arg(writing ? QStringLiteral("write") : QStringLiteral("read"), name, reason));
    case SqliteIoError:
    default:
        throw FileError(
            QStringLiteral("Cannot %1 \"%2\": %3")
                .arg(writing ? QStringLiteral("write") : QStringLiteral("read"), name, reason));
    }
}

} // namespace

QString shownName(const QString& fileName)
{
    return QDir::toNativeSeparators(fileName);
}

void failDamaged(const QString& fileName, const QString& why)
{
    throw FileError(QStringLiteral("\"%1\" is damaged: %2").arg(shownName(fileName), why));
}

Connection::Connection(const QString& fileName, Access access, const QString& shownAs)
    : m_name(uniqueConnectionName()), m_path(fileName),
      m_fileName(shownAs.isEmpty() ? fileName : shownAs), m_access(access)
{
    if (!QCoreApplication::instance()) {
        throw FileError(QStringLiteral("Cannot open \"%1\": Qt SQL needs a QCoreApplication to "
                                       "load its SQLite driver")
                            .arg(shownName(fileName)));
    }
    // Qt reports an invalid database when the QSQLITE driver cannot be loaded.
    m_database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    if (!m_database.isValid()) {
        // The handle is released before removeDatabase, since Qt expects no QSqlDatabase to still
        // refer to a connection it removes.
        m_database = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
        throw FileError(QStringLiteral("Cannot open \"%1\": the SQLite driver of Qt SQL is "
                                       "missing (Debian package libqt6sql6-sqlite)")
                            .arg(shownName(fileName)));
    }
    m_database.setDatabaseName(fileName);
    // Waits up to 5000 ms for another process's lock before the statement fails as busy, which
    // failWith reports as another program using the file.
    m_database.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!m_database.open()) {
        const QSqlError error = m_database.lastError();
        m_database = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
        // Messages name m_fileName, which is `shownAs` when given.
        failWith(m_fileName, error, access == Access::Write);
    }
    try {
        // A damaged file is checked more closely, which keeps SQLite from trusting its cells;
        // and a file's schema may not call functions with side effects.
        run(QStringLiteral("PRAGMA cell_size_check = ON"));
        run(QStringLiteral("PRAGMA trusted_schema = OFF"));
        if (access == Access::Write) {
            // A rollback journal and a full sync at commit: a crash leaves the old zone or
            // the new one.
            value(QStringLiteral("PRAGMA journal_mode = DELETE"));
            run(QStringLiteral("PRAGMA synchronous = FULL"));
        }
    } catch (...) {
        m_database.close();
        m_database = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
        throw;
    }
}

Connection::~Connection()
{
    m_database.close();
    m_database = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
}

void Connection::run(const QString& sql)
{
    QSqlQuery query(m_database);
    if (!query.exec(sql))
        fail(query);
}

QSqlQuery Connection::prepare(const QString& sql)
{
    QSqlQuery query(m_database);
    // Forward-only queries keep no cache of rows already read.
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        fail(query);
    return query;
}

void Connection::exec(QSqlQuery& query)
{
    if (!query.exec())
        fail(query);
}

QSqlQuery Connection::select(const char* sql)
{
    QSqlQuery query = prepare(QLatin1String(sql));
    exec(query);
    return query;
}

bool Connection::next(QSqlQuery& query) const
{
    // False from query.next means either the end or an error; lastError tells the two apart.
    if (query.next())
        return true;
    if (query.lastError().isValid())
        fail(query);
    return false;
}

QVariant Connection::value(const QString& sql)
{
    QSqlQuery query(m_database);
    query.setForwardOnly(true);
    if (!query.exec(sql))
        fail(query);
    if (!query.next()) {
        if (query.lastError().isValid())
            fail(query);
        // A statement that returns no row gives a null QVariant.
        return QVariant();
    }
    return query.value(0);
}

void Connection::fail(const QSqlQuery& query) const
{
    failWith(m_fileName, query.lastError(), m_access == Access::Write);
}

QVariant Row::get(int column, const char* name) const
{
    const QVariant value = m_query.value(column);
    // Every typed reader goes through here, so NULL is refused for each of them; isNull is the
    // only way to read a column that may be NULL.
    if (value.isNull())
        fail(name, QStringLiteral("is empty"));
    return value;
}

bool Row::isNull(int column) const
{
    return m_query.value(column).isNull();
}

double Row::real(int column, const char* name) const
{
    const QVariant value = get(column, name);
    switch (value.typeId()) {
    case QMetaType::Double:
        return value.toDouble();
    case QMetaType::LongLong: {
        // Another program may have written a whole number; it must be one that a double holds.
        const qlonglong whole = value.toLongLong();
        // Whole numbers up to 2^53 in size convert to a double exactly; 9007199254740993, which is
        // 2^53 + 1, fails.
        if (whole >= -(qlonglong(1) << 53) && whole <= (qlonglong(1) << 53))
            return double(whole);
        break;
    }
    default:
        break;
    }
    fail(name, QStringLiteral("is not a number"));
}

std::int64_t Row::integer(int column, const char* name) const
{
    const QVariant value = get(column, name);
    // Both Int and LongLong pass, since the driver may give either for a whole number.
    if (value.typeId() != QMetaType::LongLong && value.typeId() != QMetaType::Int)
        fail(name, QStringLiteral("is not a whole number"));
    return value.toLongLong();
}

std::int64_t Row::integer(int column, const char* name, std::int64_t least, std::int64_t most) const
{
    const std::int64_t value = integer(column, name);
    // Example: with least 0 and most 10, a stored 12 fails with "is out of range (12)".
    if (value < least || value > most)
        fail(name, QStringLiteral("is out of range (%1)").arg(value));
    return value;
}

QString Row::text(int column, const char* name) const
{
    const QVariant value = get(column, name);
    if (value.typeId() != QMetaType::QString)
        fail(name, QStringLiteral("is not a text"));
    return value.toString();
}

QByteArray Row::blob(int column, const char* name) const
{
    const QVariant value = get(column, name);
    if (value.typeId() != QMetaType::QByteArray)
        fail(name, QStringLiteral("is not binary data"));
    return value.toByteArray();
}

void Row::fail(const char* name, const QString& why) const
{
    // Example message: "\"F\" is damaged: aznp in the table records is not a number".
    failDamaged(m_fileName, QStringLiteral("%1 in the table %2 %3")
                                .arg(QLatin1String(name), QLatin1String(m_table), why));
}

} // namespace workbook
