/*
 * Holds the one zone being edited together with its workbook data, and turns each edit made by the
 * undo steps into a single announced change. Most mutating methods edit `m_zone` or `m_workbook`,
 * set the cursors, then call announce, which recomputes the affected records' results before
 * emitting Changed; the import methods change only the workbook and announce nothing. Workbook
 * entries keyed by record position (import record lists and the ranges map) are moved by
 * shiftPositions whenever records are inserted or taken, so they keep following their records. The
 * UseKind traits let one set of item templates serve both use lists and their cursors.
 */
#include "model/uZoneDocument.h"

#include "model/uCalc.h"

#include <algorithm>

namespace {

// What differs between the two use lists: the list of a record and the zone's cursor into it.
template <class Item>
struct UseKind;

// Maps the unmetered item type to its list in a record and to the zone's unmetered cursor; the
// non-const Cursor returns a reference so templates can reassign the cursor.
template <>
struct UseKind<UnmeteredRec>
{
    static UseList<UnmeteredRec>& List(ZoneRec& record) { return record.UnMetered; }
    static const UseList<UnmeteredRec>& List(const ZoneRec& record) { return record.UnMetered; }
    static UnMeteredPointer& Cursor(Zone& zone) { return zone.CurrentUnMetered; }
    static const UnmeteredRec* Cursor(const Zone& zone) { return zone.CurrentUnMetered; }
};

template <>
struct UseKind<MeteredRec>
{
    static UseList<MeteredRec>& List(ZoneRec& record) { return record.Metered; }
    static const UseList<MeteredRec>& List(const ZoneRec& record) { return record.Metered; }
    static MeteredPointer& Cursor(Zone& zone) { return zone.CurrentMetered; }
    static const MeteredRec* Cursor(const Zone& zone) { return zone.CurrentMetered; }
};

// Copies only the scalar inputs; the use lists and the computed results are left alone, and
// results are recomputed later by announce.
void applyInputs(ZoneRec& record, const RecordInputs& inputs)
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

// The braces follow RecordInputs' field order, so reordering that struct silently swaps values
// here.
RecordInputs InputsOf(const ZoneRec& record)
{
    return {record.NightFlowReference, record.MeasureDate, record.AZNP,
            record.MeasuredMinNF,      record.MainsLength, record.NumConnections,
            record.NumProperties,      record.Population};
}

// Aggregate order is wholeZone, constants, first, removed, added, settings: everything is set, so
// announce recalculates every record.
ZoneChange ZoneChange::OfWholeZone(int removed, int added)
{
    return {true, true, 0, removed, added, true};
}

ZoneChange ZoneChange::OfConstants()
{
    return {false, true, 0, 0, 0};
}

ZoneChange ZoneChange::OfSettings()
{
    // With neither wholeZone nor constants and added 0, announce recalculates no record and only
    // emits.
    return {false, false, 0, 0, 0, true};
}

ZoneChange ZoneChange::OfRecord(int index)
{
    return {false, false, index, 1, 1};
}

ZoneChange ZoneChange::OfRecords(int first, int removed, int added)
{
    return {false, false, first, removed, added};
}

// Outside whole-zone and constant changes, only the added block counts: first 3, added 2 touches
// records 3 and 4; a removal (added 0) or a settings change touches none.
bool ZoneChange::Touches(int index) const
{
    return wholeZone || constants || (index >= first && index < first + added);
}

TZoneDocument::TZoneDocument(QObject* parent) : QObject(parent) {}

TZoneDocument::~TZoneDocument() = default;

template <class Item>
const Item* TZoneDocument::CurrentItem() const
{
    return UseKind<Item>::Cursor(m_zone);
}

template <class Item>
std::optional<ItemPlace> TZoneDocument::PlaceOf(const Item* item) const
{
    // Linear scan over every record; holds() lets a list that cannot contain the item be skipped
    // before walking it.
    for (int record = 0; record < m_zone.RecordCount(); ++record) {
        const UseList<Item>& list = UseKind<Item>::List(*m_zone.Records[std::size_t(record)]);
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

const RecordRanges* TZoneDocument::RangesOf(int index) const
{
    // The pointer is into the ranges map, so it is valid only until the map next changes
    // (SetRanges, InsertRecords, TakeRecords).
    const auto found = m_workbook.ranges.find(index);
    return found == m_workbook.ranges.end() ? nullptr : &found->second;
}

std::optional<std::int64_t> TZoneDocument::ImportOfRecord(int index) const
{
    for (const WorkbookImport& import : m_workbook.imports) {
        // binary_search relies on each import's record list being ascending; InsertRecords inserts
        // with upper_bound and shiftPositions moves all later positions by the same amount, which
        // keeps that order.
        if (std::binary_search(import.records.begin(), import.records.end(), index))
            return import.id;
    }
    return std::nullopt;
}

const WorkbookImport* TZoneDocument::ImportWithId(std::int64_t id) const
{
    for (const WorkbookImport& import : m_workbook.imports) {
        if (import.id == id)
            return &import;
    }
    return nullptr;
}

void TZoneDocument::NewZone()
{
    // The flag is read before the reset so that SavedChanged fires only when the flag actually
    // flips.
    const bool wasSaved = m_zone.ZoneSaved;
    const int removed = m_zone.RecordCount();
    ::NewZone(m_zone);
    m_fileName.clear();
    m_workbook = WorkbookData();
    announce(ZoneChange::OfWholeZone(removed, m_zone.RecordCount()));
    if (m_zone.ZoneSaved != wasSaved)
        emit SavedChanged(m_zone.ZoneSaved);
}

void TZoneDocument::ReplaceZone(Zone zone, const QString& fileName, WorkbookData workbook)
{
    // The workbook is replaced before announce, so listeners already see the new workbook's
    // settings and ranges.
    m_workbook = std::move(workbook);
    const int removed = m_zone.RecordCount();
    // The old records are released before the new ones are moved in.
    ReleaseAllRecords(m_zone);
    m_zone.Constants = std::move(zone.Constants);
    m_zone.Records = std::move(zone.Records);
    m_zone.CurrentZone = m_zone.FirstZone();
    const bool wasSaved = m_zone.ZoneSaved;
    m_zone.ZoneSaved = zone.ZoneSaved;
    m_fileName = fileName;
    announce(ZoneChange::OfWholeZone(removed, m_zone.RecordCount()));
    if (m_zone.ZoneSaved != wasSaved)
        emit SavedChanged(m_zone.ZoneSaved);
}

void TZoneDocument::SetConstants(const ZoneConstants& constants)
{
    m_zone.Constants = constants;
    announce(ZoneChange::OfConstants());
}

void TZoneDocument::SetRecordInputs(int index, const RecordInputs& inputs,
                                    const std::optional<ZoneConstants>& constants)
{
    // An index outside the zone is ignored and nothing is announced.
    ZoneRec* record = ::ZoneAt(m_zone, index);
    if (!record)
        return;
    applyInputs(*record, inputs);
    ZoneChange change = ZoneChange::OfRecord(index);
    if (constants) {
        m_zone.Constants = *constants;
        // Setting constants widens the change, so announce recalculates every record, not just
        // this one.
        change.constants = true;
    }
    m_zone.CurrentZone = record;
    announce(change);
}

void TZoneDocument::InsertRecords(int index, std::vector<std::unique_ptr<ZoneRec>> records,
                                  const ZoneRec* current, const RecordLinks* links)
{
    // Positions from `index` on are shifted first, so the positions index+i written below are not
    // moved again; inserting 2 at 3 moves stored positions 3 and 4 to 5 and 6.
    index = std::clamp(index, 0, m_zone.RecordCount());
    const int added = int(records.size());
    shiftPositions(index, added);
    if (links) {
        for (int i = 0; i < added; ++i) {
            const auto at = std::size_t(i);
            // An import id of 0 means the record came from no import.
            if (at < links->imports.size() && links->imports[at] != 0) {
                for (WorkbookImport& import : m_workbook.imports) {
                    if (import.id == links->imports[at])
                        import.records.insert(std::upper_bound(import.records.begin(),
                                                               import.records.end(), index + i),
                                              index + i);
                }
            }
            if (at < links->ranges.size() && links->ranges[at])
                m_workbook.ranges[index + i] = *links->ranges[at];
        }
    }
    InsertZoneRecords(m_zone, index, std::move(records));
    // `current` is accepted only once it is one of the zone's records.
    if (current && IndexOfZone(current) >= 0)
        m_zone.CurrentZone = const_cast<ZoneRec*>(current);
    announce(ZoneChange::OfRecords(index, 0, added));
}

std::vector<std::unique_ptr<ZoneRec>> TZoneDocument::TakeRecords(int first, int count,
                                                                 std::optional<int> currentAfter,
                                                                 RecordLinks* links)
{
    first = std::clamp(first, 0, m_zone.RecordCount());
    const int available = m_zone.RecordCount() - first;
    // A negative count takes everything to the end; otherwise count is capped, so with 10 records,
    // first 7 and count 5 only 3 are taken.
    count = count < 0 ? available : std::min(count, available);
    // Links are read before the positions are erased below, so they capture what the workbook held
    // for each record.
    if (links) {
        links->imports.assign(std::size_t(count), 0);
        links->ranges.assign(std::size_t(count), std::nullopt);
        for (int i = 0; i < count; ++i) {
            links->imports[std::size_t(i)] = ImportOfRecord(first + i).value_or(0);
            if (const RecordRanges* ranges = RangesOf(first + i))
                links->ranges[std::size_t(i)] = *ranges;
        }
    }
    // The taken block's positions are removed before shifting; shiftPositions' rebuilt map would
    // otherwise keep only one of two entries landing on the same key.
    for (WorkbookImport& import : m_workbook.imports)
        std::erase_if(import.records, [&](int r) { return r >= first && r < first + count; });
    for (int i = first; i < first + count; ++i)
        m_workbook.ranges.erase(i);
    // Positions after the block move down: with first 2 and count 3, position 5 becomes 2.
    shiftPositions(first + count, -count);
    std::vector<std::unique_ptr<ZoneRec>> taken = TakeZoneRecords(m_zone, first, count);
    // `currentAfter` is an index into the zone as it stands after the removal.
    if (currentAfter) {
        if (ZoneRec* record = ::ZoneAt(m_zone, *currentAfter))
            m_zone.CurrentZone = record;
    }
    announce(ZoneChange::OfRecords(first, int(taken.size()), 0));
    return taken;
}

void TZoneDocument::AddImport(WorkbookImport import)
{
    // Only the workbook changes; there is no announce and no recalculation.
    m_workbook.imports.push_back(std::move(import));
}

std::optional<WorkbookImport> TZoneDocument::TakeImport(std::int64_t id)
{
    auto& imports = m_workbook.imports;
    const auto found = std::find_if(imports.begin(), imports.end(),
                                    [id](const WorkbookImport& import) { return import.id == id; });
    if (found == imports.end())
        return std::nullopt;
    WorkbookImport taken = std::move(*found);
    // Only the import itself leaves; its records stay in the zone.
    imports.erase(found);
    return taken;
}

void TZoneDocument::SetImportOptions(std::int64_t id,
                                     std::vector<std::pair<QString, QString>> options)
{
    // Every import with that id is updated; an unknown id changes nothing.
    for (WorkbookImport& import : m_workbook.imports) {
        if (import.id == id)
            import.options = std::move(options);
    }
}

void TZoneDocument::SetSettings(const ZoneSettings& settings)
{
    // `others` is saved before the assignment overwrites it, then put back.
    std::map<QString, QString> others = std::move(m_workbook.settings.others);
    m_workbook.settings = settings;
    m_workbook.settings.others = std::move(others);
    announce(ZoneChange::OfSettings());
}

void TZoneDocument::SetRanges(int index, std::optional<RecordRanges> ranges)
{
    // An index outside the zone is ignored without an announcement.
    if (!ZoneAt(index))
        return;
    if (ranges)
        m_workbook.ranges[index] = std::move(*ranges);
    else
        m_workbook.ranges.erase(index);
    announce(ZoneChange::OfRecord(index));
}

// Every kept position from `from` on moves by `by`.
void TZoneDocument::shiftPositions(int from, int by)
{
    if (by == 0)
        return;
    for (WorkbookImport& import : m_workbook.imports) {
        for (int& record : import.records) {
            if (record >= from)
                record += by;
        }
    }
    // Map keys cannot be changed in place, so the map is rebuilt with shifted keys.
    std::map<int, RecordRanges> shifted;
    for (auto& [record, ranges] : m_workbook.ranges)
        shifted.emplace(record >= from ? record + by : record, std::move(ranges));
    m_workbook.ranges = std::move(shifted);
}

template <class Item>
UseList<Item>* TZoneDocument::listAt(const ItemPlace& place)
{
    ZoneRec* record = ::ZoneAt(m_zone, place.record);
    if (!record)
        return nullptr;
    // CurrentZone moves even when the caller then rejects the item index and returns without a
    // change.
    m_zone.CurrentZone = record;
    return &UseKind<Item>::List(*record);
}

template <class Item>
void TZoneDocument::InsertItem(const ItemPlace& place, Item item)
{
    UseList<Item>* list = listAt<Item>(place);
    if (!list)
        return;
    // An index past the end appends the item.
    const std::size_t index = std::min(place.index, list->size());
    // The cursor points at the stored item returned by insert, not at the moved-from argument.
    UseKind<Item>::Cursor(m_zone) = &list->insert(index, std::move(item));
    announce(ZoneChange::OfRecord(place.record));
}

template <class Item>
void TZoneDocument::EraseItem(const ItemPlace& place)
{
    UseList<Item>* list = listAt<Item>(place);
    if (!list || place.index >= list->size())
        return;
    Item*& cursor = UseKind<Item>::Cursor(m_zone);
    // The cursor is cleared before the erase so it never points at released storage.
    if (cursor == &(*list)[place.index])
        cursor = nullptr;
    list->erase(place.index);
    announce(ZoneChange::OfRecord(place.record));
}

template <class Item>
void TZoneDocument::SetItem(const ItemPlace& place, const Item& value)
{
    UseList<Item>* list = listAt<Item>(place);
    if (!list || place.index >= list->size())
        return;
    // edit is used before the cursor is pointed at the item, as SelectItem does.
    Item& item = list->edit(place.index);
    item = value;
    UseKind<Item>::Cursor(m_zone) = &item;
    announce(ZoneChange::OfRecord(place.record));
}

void TZoneDocument::SetCurrentZone(const ZoneRec* record)
{
    // A record the zone does not hold leaves CurrentZone unchanged; no change is announced.
    if (IndexOfZone(record) >= 0)
        m_zone.CurrentZone = const_cast<ZoneRec*>(record);
}

template <class Item>
const Item* TZoneDocument::SelectItem(int index)
{
    ZoneRec* record = m_zone.CurrentZone;
    UseList<Item>* list = record ? &UseKind<Item>::List(*record) : nullptr;
    // On any failure the item cursor is left as it was.
    if (!list || index < 0 || std::size_t(index) >= list->size())
        return nullptr;
    // An item pointed at gets storage of its own (see UseList).
    Item* item = &list->edit(std::size_t(index));
    UseKind<Item>::Cursor(m_zone) = item;
    return item;
}

void TZoneDocument::Recalculate()
{
    // No signal is emitted.
    for (const auto& record : m_zone.Records)
        CalcResults(*record, m_zone.Constants);
}

void TZoneDocument::SetSaved(bool saved)
{
    // Emits only when the flag really flips.
    if (m_zone.ZoneSaved == saved)
        return;
    m_zone.ZoneSaved = saved;
    emit SavedChanged(saved);
}

void TZoneDocument::SavedAs(const QString& fileName, const WorkbookData* workbook)
{
    // Without a workbook only the file name and the saved flag change.
    if (workbook)
        m_workbook = *workbook;
    m_fileName = fileName;
    SetSaved(true);
}

void TZoneDocument::announce(const ZoneChange& change)
{
    if (change.wholeZone || change.constants) {
        Recalculate();
    } else {
        // Only records in the added block are recalculated, capped at the record count and from
        // index 0, so a pure removal recalculates none.
        const int end = std::min(change.first + change.added, m_zone.RecordCount());
        for (int index = std::max(change.first, 0); index < end; ++index)
            CalcResults(*m_zone.Records[std::size_t(index)], m_zone.Constants);
    }
    // Emitted last, after results and cursors are final.
    emit Changed(change);
}

// Explicit instantiations for both item types; the header's extern declarations make other files
// link against these.
template const UnmeteredRec* TZoneDocument::CurrentItem() const;
template const MeteredRec* TZoneDocument::CurrentItem() const;
template std::optional<ItemPlace> TZoneDocument::PlaceOf(const UnmeteredRec*) const;
template std::optional<ItemPlace> TZoneDocument::PlaceOf(const MeteredRec*) const;
template void TZoneDocument::InsertItem(const ItemPlace&, UnmeteredRec);
template void TZoneDocument::InsertItem(const ItemPlace&, MeteredRec);
template void TZoneDocument::EraseItem<UnmeteredRec>(const ItemPlace&);
template void TZoneDocument::EraseItem<MeteredRec>(const ItemPlace&);
template void TZoneDocument::SetItem(const ItemPlace&, const UnmeteredRec&);
template void TZoneDocument::SetItem(const ItemPlace&, const MeteredRec&);
template const UnmeteredRec* TZoneDocument::SelectItem(int);
template const MeteredRec* TZoneDocument::SelectItem(int);
