#pragma once

// Inside the workbook's writer: the rows of a save. Callers include uWorkbook.h.

#include "workbook/uWorkbook.h"

#include <QString>

#include <cstdint>
#include <map>

namespace workbook {

class Connection;

// What a workbook holds of an import already, so that a save writes only what changed.
struct StoredImport
{
    QByteArray contentHash;
    QByteArray fingerprint;
};
std::map<std::int64_t, StoredImport> ReadStoredImports(Connection& connection);

// Where readings that a save copies from another workbook are: the attached database's name
// for each such file (by its canonical path).
using ReadingSources = std::map<QString, QString>;

// Writes every row of `zone` and `data` in the open write transaction of `connection`, whose
// file holds `stored` already; the readings of an import are copied from `sources` when they
// are neither in memory nor in the file.
void WriteRows(Connection& connection, const Zone& zone, const WorkbookData& data,
               std::int64_t saveCount, const std::map<std::int64_t, StoredImport>& stored,
               const ReadingSources& sources);

// Throws FileError "Cannot write ...: why" when `data` does not fit `zone` (a record position
// beyond its records, an import id used twice, a day that is not a date).
void CheckWritable(const Zone& zone, const WorkbookData& data, const QString& fileName);

} // namespace workbook
