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

// The zone settings as the leakage volume window sets them. The step's text names the setting
// when only one changed.
class EditSettingsStep : public TZoneStep
{
public:
    EditSettingsStep(TZoneDocument& document, ZoneSettings changed);
    void undo() override;
    void redo() override;

private:
    ZoneSettings m_before;
    ZoneSettings m_after;
};
