#pragma once

// Inside the workbook's reader and writer: the tables of a zone workbook, and the checks that a
// file is one. Callers include uWorkbook.h.

#include <QString>
#include <QStringList>

#include <cstdint>

#include "model/uErrors.h"

namespace workbook {

class Connection;

// An SQLite database of another program, or one without Korvane's mark.
class ForeignFileError : public FileError
{
public:
    using FileError::FileError;
};

// What a file is, from its first bytes.
enum class FileStart { Missing, Folder, NotRegular, Empty, NotSqlite, Sqlite };
FileStart InspectFile(const QString& fileName);

// Throws the FileError for a file that is not even an SQLite database (anything but
// FileStart::Sqlite), as a workbook reader sees it.
[[noreturn]] void FailNotSqlite(const QString& fileName, FileStart start);

// Sets how an empty database gives back the room of deleted rows: outside a transaction.
void PrepareEmptyDatabase(Connection& connection);

// Creates the tables of the present schema in an empty database and marks it as Korvane's.
void CreateSchema(Connection& connection);

// Checks, inside a transaction, that the open database is a workbook this Korvane reads: its
// application id, schema version, tables and size. Throws FileError: not a Korvane zone, made
// by a newer Korvane, damaged or cut short.
void CheckSchema(Connection& connection);

// The names of the present schema's tables, in the order they are created.
QStringList WorkbookTables();

} // namespace workbook
