#pragma once

// Inside the workbook's reader, writer and check: reading an open workbook. Callers include
// uWorkbook.h.

#include "workbook/uWorkbook.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace workbook {

class Connection;

// A read transaction for the reader's lifetime: every row read comes from one state of the
// file, however another program saves it meanwhile.
class ReadTransaction
{
public:
    explicit ReadTransaction(Connection& connection);
    ~ReadTransaction();
    ReadTransaction(const ReadTransaction&) = delete;
    ReadTransaction& operator=(const ReadTransaction&) = delete;

private:
    Connection& m_connection;
};

// A connection to `fileName`, once it starts as an SQLite database; throws the FileError of
// LoadWorkbook for anything else.
std::unique_ptr<Connection> OpenWorkbook(const QString& fileName);

// Everything of a checked workbook but its readings.
LoadedWorkbook ReadWorkbook(Connection& connection);
std::int64_t ReadSaveCount(Connection& connection);
// The imports, whose records must be below `recordCount`; their readings stay in the file.
void ReadImports(Connection& connection, int recordCount, std::vector<WorkbookImport>& imports);

[[noreturn]] void FailOutOfMemory(const QString& fileName);

} // namespace workbook
