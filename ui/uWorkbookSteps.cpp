#include "ui/uWorkbookSteps.h"

KeepRangesStep::KeepRangesStep(TZoneDocument& document, int index, RecordRanges ranges)
    : TZoneStep(document,
                QStringLiteral("Keep sensitivity ranges of ") + RecordName(document, index)),
      m_index(index), m_after(std::move(ranges))
{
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
