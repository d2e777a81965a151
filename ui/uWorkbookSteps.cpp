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

ImportKeepingStep::ImportKeepingStep(TZoneDocument& document, const QString& text,
                                     std::vector<std::unique_ptr<ZoneRec>> records,
                                     WorkbookImport import)
    : TZoneStep(document, text), m_count(int(records.size())), m_records(std::move(records)),
      m_import(std::move(import)), m_id(m_import->id)
{}

void ImportKeepingStep::undo()
{
    m_import = m_document.TakeImport(m_id);
    m_records = m_document.TakeRecords(m_first, m_count);
}

void ImportKeepingStep::redo()
{
    m_first = m_document.RecordCount();
    m_import->records.clear();
    for (int i = 0; i < m_count; ++i)
        m_import->records.push_back(m_first + i);
    m_document.InsertRecords(m_first, std::move(m_records));
    m_records.clear();
    m_document.AddImport(std::move(*m_import));
    m_import.reset();
}
