#pragma once

// The undo step of reading a past import again with other options.

#include "model/uZoneDocument.h"
#include "ui/uUndoCommands.h"

#include <memory>
#include <utility>
#include <vector>

struct ReadAgainPlan;

// The records import `id` made give way to those of its nights read again (ReadAgainPlan), and
// the import takes the new options; Undo brings back the records with their links to the
// workbook, and the options.
class ReadImportAgainStep : public TZoneStep
{
public:
    ReadImportAgainStep(TZoneDocument& document, std::int64_t id, ReadAgainPlan plan,
                        std::vector<std::pair<QString, QString>> options);
    void undo() override;
    void redo() override;

private:
    std::int64_t m_id;
    std::vector<int> m_oldRows;                  // ascending, before the step
    std::vector<int> m_newRows;                  // ascending, after it
    std::vector<std::unique_ptr<ZoneRec>> m_old; // while done
    RecordLinks m_oldLinks;
    std::vector<std::unique_ptr<ZoneRec>> m_new; // while undone
    RecordLinks m_newLinks;
    std::vector<std::pair<QString, QString>> m_oldOptions;
    std::vector<std::pair<QString, QString>> m_newOptions;
    int m_oldCurrent = -1; // the current record's row before the step
};
