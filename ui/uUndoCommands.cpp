/*
 * Implements the zone's undo steps. Each constructor reads the state before the change from the
 * document and takes the state after it as an argument. Redo and undo then pass one of the two
 * states to a TZoneDocument setter, or move records between the step and the document with
 * TakeRecords and InsertRecords. While records are out of the document, the record steps own them
 * and their RecordLinks. The item steps choose the list by item type through the listOf
 * specializations.
 */
#include "ui/uUndoCommands.h"

namespace {

// The noun for each item kind in step texts; only the two specializations below are defined, so
// any other Item fails to link.
template <class Item>
QString itemNoun();

template <>
QString itemNoun<UnmeteredRec>()
{
    return QStringLiteral("unmetered use item");
}

template <>
QString itemNoun<MeteredRec>()
{
    return QStringLiteral("metered use item");
}

// "Delete unmetered use item Hospital"; the noun alone for an item without a description.
template <class Item>
QString itemStepText(const QString& verb, const QString& description)
{
    QString text = verb + u' ' + itemNoun<Item>();
    if (!description.isEmpty())
        text += u' ' + description;
    return text;
}

// Chooses the record's list for the item kind: UnMetered for UnmeteredRec, Metered for MeteredRec.
template <class Item>
const UseList<Item>& listOf(const ZoneRec& record);

template <>
const UseList<UnmeteredRec>& listOf(const ZoneRec& record)
{
    return record.UnMetered;
}

template <>
const UseList<MeteredRec>& listOf(const ZoneRec& record)
{
    return record.Metered;
}

template <class Item>
Item itemAt(const TZoneDocument& document, const ItemPlace& place)
{
    // A missing record, or an index past the end of its list, gives a default-constructed Item, so
    // a step built for a vanished place holds a blank item.
    const ZoneRec* record = document.ZoneAt(place.record);
    if (!record)
        return {};
    const UseList<Item>& list = listOf<Item>(*record);
    return place.index < list.size() ? list[place.index] : Item{};
}

} // namespace

QString RecordName(const TZoneDocument& document, int index)
{
    const ZoneRec* record = document.ZoneAt(index);
    if (record && !record->NightFlowReference.isEmpty())
        return QStringLiteral("record ") + record->NightFlowReference;
    // Rows count from one: index 2 without a reference gives "record on row 3".
    return QStringLiteral("record on row %1").arg(index + 1);
}

EditConstantsStep::EditConstantsStep(TZoneDocument& document, ZoneConstants changed)
    : TZoneStep(document, QStringLiteral("Edit zone constants")), m_before(document.Constants()),
      m_after(std::move(changed))
{}

void EditConstantsStep::undo()
{
    m_document.SetConstants(m_before);
}

void EditConstantsStep::redo()
{
    m_document.SetConstants(m_after);
}

EditRecordStep::EditRecordStep(TZoneDocument& document, const QString& text, int index,
                               RecordInputs changed, std::optional<ZoneConstants> constants)
    : TZoneStep(document, text), m_index(index), m_after(std::move(changed))
{
    // When no record stands at `index`, m_before keeps a default RecordInputs.
    if (const ZoneRec* record = document.ZoneAt(index))
        m_before = InputsOf(*record);
    // Without `constants`, both constant members stay empty, so undo and redo pass no constants to
    // SetRecordInputs.
    if (constants) {
        m_constantsBefore = document.Constants();
        m_constantsAfter = std::move(constants);
    }
}

void EditRecordStep::undo()
{
    m_document.SetRecordInputs(m_index, m_before, m_constantsBefore);
}

void EditRecordStep::redo()
{
    m_document.SetRecordInputs(m_index, m_after, m_constantsAfter);
}

// The current index is read before the new line exists, so undo can restore it.
NewLineStep::NewLineStep(TZoneDocument& document)
    : TZoneStep(document, QStringLiteral("New line")),
      m_previousCurrent(document.IndexOfZone(document.CurrentZone()))
{}

void NewLineStep::undo()
{
    // The new line is always the last record, because redo appends it at RecordCount().
    const int last = m_document.RecordCount() - 1;
    // Without a record to go back to, CurrentZone becomes FirstZone.
    const int current = m_previousCurrent >= 0 && m_previousCurrent < last ? m_previousCurrent : 0;
    auto taken = m_document.TakeRecords(last, 1, current);
    // The taken record is kept, so a later redo puts back the same object instead of a fresh copy.
    if (!taken.empty())
        m_record = std::move(taken.front());
}

void NewLineStep::redo()
{
    // Only the first redo builds the record; later redos reuse the one undo kept.
    if (!m_record)
        m_record = NewLineRecord(m_document.TheZone());
    // The pointer is read before the move empties m_record, and it goes to InsertRecords along
    // with the record.
    const ZoneRec* record = m_record.get();
    std::vector<std::unique_ptr<ZoneRec>> records;
    records.push_back(std::move(m_record));
    m_document.InsertRecords(m_document.RecordCount(), std::move(records), record);
}

// The text is built here, while the record still stands at `index`, so it names the record being
// deleted.
DeleteRecordStep::DeleteRecordStep(TZoneDocument& document, int index)
    : TZoneStep(document, QStringLiteral("Delete ") + RecordName(document, index)), m_index(index)
{}

void DeleteRecordStep::undo()
{
    // There is nothing to put back when redo took no record.
    if (!m_record)
        return;
    const ZoneRec* record = m_record.get();
    std::vector<std::unique_ptr<ZoneRec>> records;
    records.push_back(std::move(m_record));
    m_document.InsertRecords(m_index, std::move(records), record, &m_links);
}

void DeleteRecordStep::redo()
{
    // TakeRecords fills m_links, and undo hands them back with the record.
    auto taken = m_document.TakeRecords(m_index, 1, 0, &m_links);
    if (!taken.empty())
        m_record = std::move(taken.front());
}

AppendRecordsStep::AppendRecordsStep(TZoneDocument& document, const QString& text,
                                     std::vector<std::unique_ptr<ZoneRec>> records)
    : TZoneStep(document, text), m_count(int(records.size())), m_records(std::move(records))
{}

void AppendRecordsStep::undo()
{
    // Takes the same m_count records back from m_first, with their links, so a later redo can
    // reinsert them.
    m_records = m_document.TakeRecords(m_first, m_count, {}, &m_links);
}

void AppendRecordsStep::redo()
{
    // This is recomputed on each redo; because the stack restores the zone first, it equals the
    // count the first redo saw.
    m_first = m_document.RecordCount();
    m_document.InsertRecords(m_first, std::move(m_records), nullptr, &m_links);
    // The moved-from vector is emptied, so it holds nothing while the step is done.
    m_records.clear();
}

template <class Item>
AddItemStep<Item>::AddItemStep(TZoneDocument& document, int record)
    : TZoneStep(document, itemStepText<Item>(QStringLiteral("Add"), QString()))
{
    m_place.record = record;
    if (const ZoneRec* found = document.ZoneAt(record))
        m_place.index = listOf<Item>(*found).size();
}

template <class Item>
void AddItemStep<Item>::undo()
{
    m_document.EraseItem<Item>(m_place);
}

template <class Item>
void AddItemStep<Item>::redo()
{
    m_document.InsertItem(m_place, Item{});
}

template <class Item>
EditItemStep<Item>::EditItemStep(TZoneDocument& document, ItemPlace place, Item changed)
    : TZoneStep(document), m_place(place), m_before(itemAt<Item>(document, place)),
      m_after(std::move(changed))
{
    // The text is set here, after the members, because it names m_before's description.
    setText(itemStepText<Item>(QStringLiteral("Edit"), m_before.Description));
}

template <class Item>
void EditItemStep<Item>::undo()
{
    m_document.SetItem(m_place, m_before);
}

template <class Item>
void EditItemStep<Item>::redo()
{
    m_document.SetItem(m_place, m_after);
}

template <class Item>
DeleteItemStep<Item>::DeleteItemStep(TZoneDocument& document, ItemPlace place)
    : TZoneStep(document), m_place(place), m_removed(itemAt<Item>(document, place))
{
    setText(itemStepText<Item>(QStringLiteral("Delete"), m_removed.Description));
}

template <class Item>
void DeleteItemStep<Item>::undo()
{
    m_document.InsertItem(m_place, m_removed);
}

template <class Item>
void DeleteItemStep<Item>::redo()
{
    m_document.EraseItem<Item>(m_place);
}

// Explicit instantiations for the two item kinds; the header's extern declarations keep other
// files from instantiating these templates again.
template class AddItemStep<UnmeteredRec>;
template class AddItemStep<MeteredRec>;
template class EditItemStep<UnmeteredRec>;
template class EditItemStep<MeteredRec>;
template class DeleteItemStep<UnmeteredRec>;
template class DeleteItemStep<MeteredRec>;
