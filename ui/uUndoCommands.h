#pragma once

#include "model/uGlobals.h"

#include <QUndoCommand>
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

// Every change to the zone is one step on the main window's undo stack. A step stores only what
// it changes: the constants, the inputs of one record, one use item, or the records it added or
// removed, which it keeps rather than copies. A step finds its record and item by position. The
// stack undoes and redoes in order, so whenever a step is undone or redone the zone stands as it
// did when the step was done, and those positions hold. A step that touches a record makes it
// CurrentZone, and one that touches an item makes it the current item, so the windows show what
// was undone; a step that takes a record or an item out of the zone drops every cursor to it.

// Does `step` and puts it on the zone's undo stack, which owns it from then on. Without a main
// window (the core tests) the step is only done.
void DoZoneStep(QUndoCommand* step);

// How a step's text names record `index`: "record NF-002", or "record on row 3" for a record
// without a reference.
QString RecordName(int index);

// The inputs of a record that the editing dialogs store; the use lists are not among them.
struct RecordInputs
{
    QString NightFlowReference;
    QString MeasureDate;
    double AZNP = 0;
    double MeasuredMinNF = 0;
    double MainsLength = 0;
    std::int32_t NumConnections = 0;
    std::int32_t NumProperties = 0;
    std::int32_t Population = 0;
};

RecordInputs InputsOf(const ZoneRec& record);

// The zone constants as the Zone constants dialog saves them.
class EditConstantsStep : public QUndoCommand
{
public:
    explicit EditConstantsStep(ZoneConstants changed);
    void undo() override;
    void redo() override;

private:
    ZoneConstants m_before;
    ZoneConstants m_after;
};

// The inputs of record `index`, and with them the zone constants when `constants` is given: the
// Save of the Zone variables, Background losses and Normal night use dialogs.
class EditRecordStep : public QUndoCommand
{
public:
    EditRecordStep(const QString& text, int index, RecordInputs changed,
                   std::optional<ZoneConstants> constants = std::nullopt);
    void undo() override;
    void redo() override;

private:
    void apply(const RecordInputs& inputs, const std::optional<ZoneConstants>& constants);

    int m_index;
    RecordInputs m_before;
    RecordInputs m_after;
    std::optional<ZoneConstants> m_constantsBefore;
    std::optional<ZoneConstants> m_constantsAfter;
};

// New line: a copy of the last record appended, made current.
class NewLineStep : public QUndoCommand
{
public:
    NewLineStep();
    void undo() override;
    void redo() override;

private:
    int m_previousCurrent;
    std::unique_ptr<ZoneRec> m_record; // while undone
};

// Delete in the grid: record `index` taken out; CurrentZone becomes FirstZone.
class DeleteRecordStep : public QUndoCommand
{
public:
    explicit DeleteRecordStep(int index);
    void undo() override;
    void redo() override;

private:
    int m_index;
    std::unique_ptr<ZoneRec> m_record; // while done
};

// A range of records appended at the end of the zone, such as an import brings.
class AppendRecordsStep : public QUndoCommand
{
public:
    AppendRecordsStep(const QString& text, std::vector<std::unique_ptr<ZoneRec>> records);
    void undo() override;
    void redo() override;

private:
    int m_first = 0;
    std::vector<std::unique_ptr<ZoneRec>> m_records; // while undone
};

// Where a use item lives: the record's position in the zone and the item's in its list.
struct ItemPlace
{
    int record = -1;
    std::size_t index = 0;
};

// The place of the item stored at `item`, if the zone holds it.
template <class Item>
std::optional<ItemPlace> PlaceOf(const Item* item);

// A blank item appended to record `record`'s list of `Item`s and made the current item.
template <class Item>
class AddItemStep : public QUndoCommand
{
public:
    explicit AddItemStep(int record);
    void undo() override;
    void redo() override;

private:
    ItemPlace m_place;
};

// The item at `place` replaced by `changed`: a use editor's Save.
template <class Item>
class EditItemStep : public QUndoCommand
{
public:
    EditItemStep(ItemPlace place, Item changed);
    void undo() override;
    void redo() override;

private:
    ItemPlace m_place;
    Item m_before;
    Item m_after;
};

// The item at `place` taken out of its list.
template <class Item>
class DeleteItemStep : public QUndoCommand
{
public:
    explicit DeleteItemStep(ItemPlace place);
    void undo() override;
    void redo() override;

private:
    ItemPlace m_place;
    Item m_removed;
};

extern template std::optional<ItemPlace> PlaceOf(const UnmeteredRec*);
extern template std::optional<ItemPlace> PlaceOf(const MeteredRec*);
extern template class AddItemStep<UnmeteredRec>;
extern template class AddItemStep<MeteredRec>;
extern template class EditItemStep<UnmeteredRec>;
extern template class EditItemStep<MeteredRec>;
extern template class DeleteItemStep<UnmeteredRec>;
extern template class DeleteItemStep<MeteredRec>;
