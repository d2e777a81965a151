/*
 * Marks by position which zone records an import made; for a zone data file, records whose
 * reference CameFromImport accepts count too.
 */
#include "workbook/uImportedRecords.h"

#include "logger/uNightRecords.h"
#include "model/uGlobals.h"
#include "workbook/uWorkbookData.h"

std::vector<bool> ImportedRecords(const Zone& zone, const WorkbookData& data, bool workbook)
{
    std::vector<bool> imported(std::size_t(zone.RecordCount()), false);
    for (const WorkbookImport& import : data.imports) {
        for (const int record : import.records) {
            // Positions outside the zone's records, negative or past its end, are skipped.
            if (record >= 0 && std::size_t(record) < imported.size())
                imported[std::size_t(record)] = true;
        }
    }
    if (!workbook) {
        for (std::size_t i = 0; i < imported.size(); ++i)
            imported[i] = imported[i] || CameFromImport(*zone.Records[i]);
    }
    return imported;
}
