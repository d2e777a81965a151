#pragma once

#include <vector>

struct WorkbookData;
struct Zone;

// Which records of `zone` came from an import, by position. A workbook keeps which import made
// each record: there its imports tell, whatever a reference says, so a typed reference that
// begins with "logger" is still typed. A zone data file keeps nothing of the kind: there a
// record counts as imported when an import made it since the zone was read, or when its
// reference says so (CameFromImport).
std::vector<bool> ImportedRecords(const Zone& zone, const WorkbookData& data, bool workbook);
