/*
 * Swaps the records an import made for the records read again, together with the import's options,
 * as one undoable step.
 */
#include "ui/uReadAgainStep.h"

#include "ui/uRecordSteps.h"
#include "workbook/uImportReadAgain.h"

ReadImportAgainStep::ReadImportAgainStep(TZoneDocument& document, std::int64_t id,
                                         ReadAgainPlan plan,
                                         std::vector<std::pair<QString, QString>> options)
    : TZoneStep(document, QStringLiteral("Read import %1 again").arg(id)), m_id(id),
      m_oldRows(std::move(plan.removed)), m_newRows(std::move(plan.inserted)),
      m_new(std::move(plan.records)), m_newOptions(std::move(options))
{
    // Each new record is linked to import id and to no range.
    m_newLinks.imports.assign(m_new.size(), id);
    m_newLinks.ranges.assign(m_new.size(), std::nullopt);
    if (const WorkbookImport* import = document.ImportWithId(id))
        m_oldOptions = import->options;
}

void ReadImportAgainStep::redo()
{
    // This is taken each time redo runs, before any rows shift, so that undo can restore the
    // current record by its row.
    m_oldCurrent = m_document.IndexOfZone(m_document.CurrentZone());
    // The old records go out first, because m_oldRows holds positions before the step and
    // m_newRows holds positions after it.
    m_old = TakeRecordsAt(m_document, m_oldRows, m_oldLinks);
    m_document.SetImportOptions(m_id, m_newOptions);
    const ZoneRec* first = m_new.empty() ? nullptr : m_new.front().get();
    PutRecordsBack(m_document, m_newRows, std::move(m_new), m_newLinks, first);
    m_new.clear();
}

void ReadImportAgainStep::undo()
{
    m_new = TakeRecordsAt(m_document, m_newRows, m_newLinks);
    m_document.SetImportOptions(m_id, m_oldOptions);
    PutRecordsBack(m_document, m_oldRows, std::move(m_old), m_oldLinks);
    m_old.clear();
    if (const ZoneRec* current = m_document.ZoneAt(m_oldCurrent))
        m_document.SetCurrentZone(current);
}
