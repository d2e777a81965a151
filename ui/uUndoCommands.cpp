#include "uUndoCommands.h"

#include "fmMain.h"
#include "uForms.h"

#include <QUndoStack>

namespace {

// What differs between the two use lists: the list of a record, the zone's cursor into it and
// the words a step's text uses for its items.
template <class Item>
struct UseKind;

template <>
struct UseKind<UnmeteredRec>
{
    static UseList<UnmeteredRec>& List(ZoneRec& record) { return record.UnMetered; }
    static const UseList<UnmeteredRec>& List(const ZoneRec& record) { return record.UnMetered; }
    static UnMeteredPointer& Cursor(Zone& zone) { return zone.CurrentUnMetered; }
    static QString Noun() { return QStringLiteral("unmetered use item"); }
};

template <>
struct UseKind<MeteredRec>
{
    static UseList<MeteredRec>& List(ZoneRec& record) { return record.Metered; }
    static const UseList<MeteredRec>& List(const ZoneRec& record) { return record.Metered; }
    static MeteredPointer& Cursor(Zone& zone) { return zone.CurrentMetered; }
    static QString Noun() { return QStringLiteral("metered use item"); }
};

// "Delete unmetered use item Hospital"; the noun alone for an item without a description.
template <class Item>
QString ItemStepText(const QString& verb, const QString& description)
{
    QString text = verb + u' ' + UseKind<Item>::Noun();
    if (!description.isEmpty())
        text += u' ' + description;
    return text;
}

// The list the place names, made current with its record; null when the zone has no such record.
template <class Item>
UseList<Item>* CurrentList(const ItemPlace& place)
{
    ZoneRec* record = ZoneAt(place.record);
    if (!record)
        return nullptr;
    TheZone().CurrentZone = record;
    return &UseKind<Item>::List(*record);
}

template <class Item>
void InsertItem(const ItemPlace& place, Item item)
{
    if (UseList<Item>* list = CurrentList<Item>(place)) {
        const std::size_t index = std::min(place.index, list->size());
        UseKind<Item>::Cursor(TheZone()) = &list->insert(index, std::move(item));
    }
}

template <class Item>
void EraseItem(const ItemPlace& place)
{
    UseList<Item>* list = CurrentList<Item>(place);
    if (!list || place.index >= list->size())
        return;
    Item*& cursor = UseKind<Item>::Cursor(TheZone());
    if (cursor == &(*list)[place.index])
        cursor = nullptr;
    list->erase(place.index);
}

template <class Item>
void SetItem(const ItemPlace& place, const Item& value)
{
    UseList<Item>* list = CurrentList<Item>(place);
    if (!list || place.index >= list->size())
        return;
    Item& item = list->edit(place.index);
    item = value;
    UseKind<Item>::Cursor(TheZone()) = &item;
}

template <class Item>
Item ItemAt(const ItemPlace& place)
{
    const ZoneRec* record = ZoneAt(place.record);
    if (!record)
        return {};
    const UseList<Item>& list = UseKind<Item>::List(*record);
    return place.index < list.size() ? list[place.index] : Item{};
}

void ApplyInputs(ZoneRec& record, const RecordInputs& inputs)
{
    record.NightFlowReference = inputs.NightFlowReference;
    record.MeasureDate = inputs.MeasureDate;
    record.AZNP = inputs.AZNP;
    record.MeasuredMinNF = inputs.MeasuredMinNF;
    record.MainsLength = inputs.MainsLength;
    record.NumConnections = inputs.NumConnections;
    record.NumProperties = inputs.NumProperties;
    record.Population = inputs.Population;
}

} // namespace

void DoZoneStep(QUndoCommand* step)
{
    if (frmMain) {
        frmMain->History()->push(step);
        return;
    }
    std::unique_ptr<QUndoCommand> owned(step);
    owned->redo();
}

QString RecordName(int index)
{
    const ZoneRec* record = ZoneAt(index);
    if (record && !record->NightFlowReference.isEmpty())
        return QStringLiteral("record ") + record->NightFlowReference;
    return QStringLiteral("record on row %1").arg(index + 1);
}

RecordInputs InputsOf(const ZoneRec& record)
{
    return {record.NightFlowReference, record.MeasureDate, record.AZNP,
            record.MeasuredMinNF,      record.MainsLength, record.NumConnections,
            record.NumProperties,      record.Population};
}

EditConstantsStep::EditConstantsStep(ZoneConstants changed)
    : QUndoCommand(QStringLiteral("Edit zone constants")), m_before(TheZone().Constants),
      m_after(std::move(changed))
{}

void EditConstantsStep::undo()
{
    TheZone().Constants = m_before;
}

void EditConstantsStep::redo()
{
    TheZone().Constants = m_after;
}

EditRecordStep::EditRecordStep(const QString& text, int index, RecordInputs changed,
                               std::optional<ZoneConstants> constants)
    : QUndoCommand(text), m_index(index), m_after(std::move(changed))
{
    if (const ZoneRec* record = ZoneAt(index))
        m_before = InputsOf(*record);
    if (constants) {
        m_constantsBefore = TheZone().Constants;
        m_constantsAfter = std::move(constants);
    }
}

void EditRecordStep::undo()
{
    apply(m_before, m_constantsBefore);
}

void EditRecordStep::redo()
{
    apply(m_after, m_constantsAfter);
}

void EditRecordStep::apply(const RecordInputs& inputs,
                           const std::optional<ZoneConstants>& constants)
{
    ZoneRec* record = ZoneAt(m_index);
    if (!record)
        return;
    ApplyInputs(*record, inputs);
    if (constants)
        TheZone().Constants = *constants;
    TheZone().CurrentZone = record;
}

NewLineStep::NewLineStep()
    : QUndoCommand(QStringLiteral("New line")),
      m_previousCurrent(IndexOfZone(TheZone().CurrentZone))
{}

void NewLineStep::undo()
{
    m_record = TakeZoneRecord(TheZone().RecordCount() - 1);
    if (const ZonePointer previous = ZoneAt(m_previousCurrent))
        TheZone().CurrentZone = previous;
}

void NewLineStep::redo()
{
    if (m_record)
        InsertZoneRecord(TheZone().RecordCount(), std::move(m_record));
    else
        AppendZoneRecord();
}

DeleteRecordStep::DeleteRecordStep(int index)
    : QUndoCommand(QStringLiteral("Delete ") + RecordName(index)), m_index(index)
{}

void DeleteRecordStep::undo()
{
    if (m_record)
        InsertZoneRecord(m_index, std::move(m_record));
}

void DeleteRecordStep::redo()
{
    m_record = TakeZoneRecord(m_index);
}

AppendRecordsStep::AppendRecordsStep(const QString& text,
                                     std::vector<std::unique_ptr<ZoneRec>> records)
    : QUndoCommand(text), m_records(std::move(records))
{}

void AppendRecordsStep::undo()
{
    m_records = TakeZoneRecords(m_first);
}

void AppendRecordsStep::redo()
{
    m_first = TheZone().RecordCount();
    AppendZoneRecords(std::move(m_records));
    m_records.clear();
}

template <class Item>
std::optional<ItemPlace> PlaceOf(const Item* item)
{
    const Zone& zone = TheZone();
    for (int record = 0; record < zone.RecordCount(); ++record) {
        const UseList<Item>& list = UseKind<Item>::List(*zone.Records[std::size_t(record)]);
        if (!list.holds(item))
            continue;
        std::size_t index = 0;
        for (auto it = list.begin(); it != list.end(); ++it, ++index) {
            if (&*it == item)
                return ItemPlace{record, index};
        }
    }
    return std::nullopt;
}

template <class Item>
AddItemStep<Item>::AddItemStep(int record)
    : QUndoCommand(ItemStepText<Item>(QStringLiteral("Add"), QString()))
{
    m_place.record = record;
    if (ZoneRec* found = ZoneAt(record))
        m_place.index = UseKind<Item>::List(*found).size();
}

template <class Item>
void AddItemStep<Item>::undo()
{
    EraseItem<Item>(m_place);
}

template <class Item>
void AddItemStep<Item>::redo()
{
    InsertItem(m_place, Item{});
}

template <class Item>
EditItemStep<Item>::EditItemStep(ItemPlace place, Item changed)
    : m_place(place), m_before(ItemAt<Item>(place)), m_after(std::move(changed))
{
    setText(ItemStepText<Item>(QStringLiteral("Edit"), m_before.Description));
}

template <class Item>
void EditItemStep<Item>::undo()
{
    SetItem(m_place, m_before);
}

template <class Item>
void EditItemStep<Item>::redo()
{
    SetItem(m_place, m_after);
}

template <class Item>
DeleteItemStep<Item>::DeleteItemStep(ItemPlace place)
    : m_place(place), m_removed(ItemAt<Item>(place))
{
    setText(ItemStepText<Item>(QStringLiteral("Delete"), m_removed.Description));
}

template <class Item>
void DeleteItemStep<Item>::undo()
{
    InsertItem(m_place, m_removed);
}

template <class Item>
void DeleteItemStep<Item>::redo()
{
    EraseItem<Item>(m_place);
}

template std::optional<ItemPlace> PlaceOf(const UnmeteredRec*);
template std::optional<ItemPlace> PlaceOf(const MeteredRec*);
template class AddItemStep<UnmeteredRec>;
template class AddItemStep<MeteredRec>;
template class EditItemStep<UnmeteredRec>;
template class EditItemStep<MeteredRec>;
template class DeleteItemStep<UnmeteredRec>;
template class DeleteItemStep<MeteredRec>;
