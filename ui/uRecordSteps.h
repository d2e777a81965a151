#pragma once

// Undo steps that change many records at once: an import that appends and replaces records,
// and a Delete of several rows.

#include "logger/uNightRecords.h"
#include "ui/uUndoCommands.h"

#include <memory>
#include <optional>
#include <utility>
#include <vector>

// An import: records put in place of records of the same date, records taken out (the replaced
// dates' further records, a new zone's blank record) and records appended, as one step.
class ImportNightsStep : public TZoneStep
{
public:
    // With `import`, the import joins the zone's workbook in the same step, naming the records
    // it appended and replaced.
    ImportNightsStep(TZoneDocument& document, const QString& text, NightRecordPlan plan,
                     std::optional<WorkbookImport> import = std::nullopt);
    void undo() override;
    void redo() override;

private:
    // Puts each held record in place of the zone's at its position, and holds the other.
    void swapReplaced();

    // The positions of the records the import made, once it is done.
    std::vector<int> importedPositions() const;

    // While done: the records replaced; while undone: their replacements.
    std::vector<std::pair<int, std::unique_ptr<ZoneRec>>> m_replacing;
    std::vector<RecordLinks> m_replacingLinks;       // what the workbook kept of those
    std::vector<int> m_removedAt;                    // ascending, positions before the step
    std::vector<std::unique_ptr<ZoneRec>> m_removed; // while done
    RecordLinks m_removedLinks;                      // while done
    std::optional<WorkbookImport> m_import;          // while undone
    std::int64_t m_importId = 0;                     // 0 without one
    int m_first = 0;                                 // of the appended records, once they are in
    int m_count = 0;
    std::vector<std::unique_ptr<ZoneRec>> m_appended; // while undone
};

// Delete in the grid with several rows selected: the records at `rows` taken out; CurrentZone
// becomes FirstZone. Undo puts them back and makes the first of them current.
class DeleteRecordsStep : public TZoneStep
{
public:
    DeleteRecordsStep(TZoneDocument& document, std::vector<int> rows);
    void undo() override;
    void redo() override;

private:
    std::vector<int> m_rows;                         // ascending
    std::vector<std::unique_ptr<ZoneRec>> m_records; // while done, in the order of m_rows
    RecordLinks m_links;                             // while done
};

// Takes out the records at `rows` (ascending), in runs of neighbours, and hands them over in
// the order of `rows`, with what the workbook kept of them in `links`.
std::vector<std::unique_ptr<ZoneRec>>
TakeRecordsAt(TZoneDocument& document, const std::vector<int>& rows, RecordLinks& links);
// Puts `records` back at `rows` (ascending, as TakeRecordsAt took them), with their `links`.
void PutRecordsBack(TZoneDocument& document, const std::vector<int>& rows,
                    std::vector<std::unique_ptr<ZoneRec>> records, const RecordLinks& links,
                    const ZoneRec* current = nullptr);
