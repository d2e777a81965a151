#pragma once

// Undo steps that change many records at once: an import that appends and replaces records,
// and a Delete of several rows.

#include "logger/uNightRecords.h"
#include "ui/uUndoCommands.h"

#include <memory>
#include <utility>
#include <vector>

// An import: records put in place of records of the same date, records taken out (the replaced
// dates' further records, a new zone's blank record) and records appended, as one step.
class ImportNightsStep : public TZoneStep
{
public:
    ImportNightsStep(TZoneDocument& document, const QString& text, NightRecordPlan plan);
    void undo() override;
    void redo() override;

private:
    // Puts each held record in place of the zone's at its position, and holds the other.
    void swapReplaced();

    // While done: the records replaced; while undone: their replacements.
    std::vector<std::pair<int, std::unique_ptr<ZoneRec>>> m_replacing;
    std::vector<int> m_removedAt;                    // ascending, positions before the step
    std::vector<std::unique_ptr<ZoneRec>> m_removed; // while done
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
};

// Takes out the records at `rows` (ascending), in runs of neighbours, and hands them over in
// the order of `rows`.
std::vector<std::unique_ptr<ZoneRec>> TakeRecordsAt(TZoneDocument& document,
                                                    const std::vector<int>& rows);
// Puts `records` back at `rows` (ascending, as TakeRecordsAt took them).
void PutRecordsBack(TZoneDocument& document, const std::vector<int>& rows,
                    std::vector<std::unique_ptr<ZoneRec>> records,
                    const ZoneRec* current = nullptr);
