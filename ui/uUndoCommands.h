#pragma once

#include "model/uZoneDocument.h"

#include <QUndoCommand>
#include <memory>
#include <optional>
#include <vector>

// Every change to the zone is one step on the zone's undo stack (ui/uZoneHistory.h). A step
// stores only what it changes: the constants, the inputs of one record, one use item, or the
// records it added or removed, which it keeps rather than copies. It changes the zone through
// the zone document, which restores the cursors and then says what changed. A step finds its
// record and item by position: the stack undoes and redoes in order, so whenever a step is
// undone or redone the zone stands as it did when the step was done, and those positions hold.

// How a step's text names record `index`: "record NF-002", or "record on row 3" for a record
// without a reference.
QString RecordName(const TZoneDocument& document, int index);

// What every step has: the document it changes.
class TZoneStep : public QUndoCommand
{
protected:
    TZoneStep(TZoneDocument& document, const QString& text = {})
        : QUndoCommand(text), m_document(document)
    {}

    TZoneDocument& m_document;
};

// The zone constants as the Zone constants dialog saves them.
class EditConstantsStep : public TZoneStep
{
public:
    EditConstantsStep(TZoneDocument& document, ZoneConstants changed);
    void undo() override;
    void redo() override;

private:
    ZoneConstants m_before;
    ZoneConstants m_after;
};

// The inputs of record `index`, and with them the zone constants when `constants` is given: the
// Save of the Zone variables, Background losses and Normal night use dialogs.
class EditRecordStep : public TZoneStep
{
public:
    EditRecordStep(TZoneDocument& document, const QString& text, int index, RecordInputs changed,
                   std::optional<ZoneConstants> constants = std::nullopt);
    void undo() override;
    void redo() override;

private:
    int m_index;
    RecordInputs m_before;
    RecordInputs m_after;
    std::optional<ZoneConstants> m_constantsBefore;
    std::optional<ZoneConstants> m_constantsAfter;
};

// New line: a copy of the last record appended, made current.
class NewLineStep : public TZoneStep
{
public:
    explicit NewLineStep(TZoneDocument& document);
    void undo() override;
    void redo() override;

private:
    int m_previousCurrent;
    std::unique_ptr<ZoneRec> m_record; // while undone
};

// Delete in the grid: record `index` taken out; CurrentZone becomes FirstZone.
class DeleteRecordStep : public TZoneStep
{
public:
    DeleteRecordStep(TZoneDocument& document, int index);
    void undo() override;
    void redo() override;

private:
    int m_index;
    std::unique_ptr<ZoneRec> m_record; // while done
    RecordLinks m_links;               // while done
};

// A range of records appended at the end of the zone, such as an import brings.
class AppendRecordsStep : public TZoneStep
{
public:
    AppendRecordsStep(TZoneDocument& document, const QString& text,
                      std::vector<std::unique_ptr<ZoneRec>> records);
    void undo() override;
    void redo() override;

private:
    int m_first = 0;
    int m_count = 0;
    std::vector<std::unique_ptr<ZoneRec>> m_records; // while undone
    RecordLinks m_links;                             // while undone
};

// A blank item appended to record `record`'s list of `Item`s and made the current item.
template <class Item>
class AddItemStep : public TZoneStep
{
public:
    AddItemStep(TZoneDocument& document, int record);
    void undo() override;
    void redo() override;

private:
    ItemPlace m_place;
};

// The item at `place` replaced by `changed`: a use editor's Save.
template <class Item>
class EditItemStep : public TZoneStep
{
public:
    EditItemStep(TZoneDocument& document, ItemPlace place, Item changed);
    void undo() override;
    void redo() override;

private:
    ItemPlace m_place;
    Item m_before;
    Item m_after;
};

// The item at `place` taken out of its list.
template <class Item>
class DeleteItemStep : public TZoneStep
{
public:
    DeleteItemStep(TZoneDocument& document, ItemPlace place);
    void undo() override;
    void redo() override;

private:
    ItemPlace m_place;
    Item m_removed;
};

extern template class AddItemStep<UnmeteredRec>;
extern template class AddItemStep<MeteredRec>;
extern template class EditItemStep<UnmeteredRec>;
extern template class EditItemStep<MeteredRec>;
extern template class DeleteItemStep<UnmeteredRec>;
extern template class DeleteItemStep<MeteredRec>;
