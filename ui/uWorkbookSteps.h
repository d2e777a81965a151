#pragma once

// Undo steps for what a zone workbook keeps beside the zone.

#include "ui/uUndoCommands.h"

#include <optional>

// The sensitivity ranges kept for record `index`: the window's texts as a run used them.
class KeepRangesStep : public TZoneStep
{
public:
    KeepRangesStep(TZoneDocument& document, int index, RecordRanges ranges);
    void undo() override;
    void redo() override;

private:
    int m_index;
    std::optional<RecordRanges> m_before;
    RecordRanges m_after;
};

// An import's records appended at the end of the zone together with the import itself: its
// readings, options and pressure profiles, which then name those records.
class ImportKeepingStep : public TZoneStep
{
public:
    ImportKeepingStep(TZoneDocument& document, const QString& text,
                      std::vector<std::unique_ptr<ZoneRec>> records, WorkbookImport import);
    void undo() override;
    void redo() override;

private:
    int m_first = 0;
    int m_count = 0;
    std::vector<std::unique_ptr<ZoneRec>> m_records; // while undone
    std::optional<WorkbookImport> m_import;          // while undone
    std::int64_t m_id;
};
