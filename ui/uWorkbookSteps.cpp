/*
 * Undo steps for the per-record sensitivity ranges and the zone settings. Each constructor reads
 * the old value from the document, and undo and redo pass the old or the new value to the matching
 * setter.
 */
#include "ui/uWorkbookSteps.h"

#include <QStringList>

KeepRangesStep::KeepRangesStep(TZoneDocument& document, int index, RecordRanges ranges)
    : TZoneStep(document,
                QStringLiteral("Keep sensitivity ranges of ") + RecordName(document, index)),
      m_index(index), m_after(std::move(ranges))
{
    // Without kept ranges for the record, m_before stays empty, and undo passes that empty value
    // to SetRanges.
    if (const RecordRanges* before = document.RangesOf(index))
        m_before = *before;
}

void KeepRangesStep::undo()
{
    m_document.SetRanges(m_index, m_before);
}

void KeepRangesStep::redo()
{
    m_document.SetRanges(m_index, m_after);
}

namespace {

// "Edit night-day factor" when only it changed, "Edit zone settings" when more did.
QString settingsStepText(const ZoneSettings& before, const ZoneSettings& after)
{
    QStringList changed;
    if (before.nightDayFactor != after.nightDayFactor)
        changed << QStringLiteral("night-day factor");
    if (before.unitCost != after.unitCost)
        changed << QStringLiteral("unit cost of water");
    if (before.currency != after.currency)
        changed << QStringLiteral("currency");
    if (before.privatePipeKm != after.privatePipeKm)
        changed << QStringLiteral("private service pipe length");
    // Only currency changed gives "Edit currency"; two or more changes, or none, give "Edit zone
    // settings".
    return QStringLiteral("Edit ") +
           (changed.size() == 1 ? changed.front() : QStringLiteral("zone settings"));
}

} // namespace

EditSettingsStep::EditSettingsStep(TZoneDocument& document, ZoneSettings changed)
    : TZoneStep(document, settingsStepText(document.Settings(), changed)),
      m_before(document.Settings()), m_after(std::move(changed))
{}

void EditSettingsStep::undo()
{
    m_document.SetSettings(m_before);
}

void EditSettingsStep::redo()
{
    m_document.SetSettings(m_after);
}
