/*
 * Implements the record and item operations on a Zone. The Records vector owns each record through
 * a unique_ptr, while CurrentZone, CurrentUnMetered and CurrentMetered only observe into it. Each
 * operation that takes or releases records nulls the item cursors that point into their lists,
 * then moves CurrentZone, usually to FirstZone. Item operations act on CurrentZone's lists and do
 * nothing when there is none. An index without a record or item is ignored or gives null, and an
 * insert position is clamped to 0 through the record count.
 */
#include "model/uGlobals.h"

#include <algorithm>
#include <iterator>

namespace {

// Nulls the item cursors that point into `record`'s lists.
void dropItemCursors(Zone& zone, const ZoneRec& record)
{
    // holds() compares against each run's storage, so a cursor into another record's list is left
    // as it is.
    if (record.UnMetered.holds(zone.CurrentUnMetered))
        zone.CurrentUnMetered = nullptr;
    if (record.Metered.holds(zone.CurrentMetered))
        zone.CurrentMetered = nullptr;
}

// The cursors are nulled before clear(), so none is left pointing at released storage.
void releaseRecords(Zone& zone)
{
    zone.CurrentZone = nullptr;
    zone.CurrentUnMetered = nullptr;
    zone.CurrentMetered = nullptr;
    zone.Records.clear();
}

// edit() gives the item storage of its own, splitting a shared run if needed, so the pointer stays
// valid until that item is removed.
template <class Item>
Item* itemAt(UseList<Item>& list, int index)
{
    if (index < 0 || std::size_t(index) >= list.size())
        return nullptr;
    return &list.edit(std::size_t(index));
}

template <class Item>
void removeItem(UseList<Item>& list, Item*& cursor, int index)
{
    if (index < 0 || std::size_t(index) >= list.size())
        return;
    // Only an item with storage of its own is ever pointed at, so a cursor can match here only
    // when the item is not shared.
    if (cursor == &list[std::size_t(index)])
        cursor = nullptr;
    list.erase(std::size_t(index));
}

} // namespace

std::unique_ptr<ZoneRec> DuplicateRecord(const ZoneRec& source)
{
    return std::make_unique<ZoneRec>(source);
}

void ClearZone(Zone& zone)
{
    releaseRecords(zone);
    zone.Constants = ZoneConstants();
    zone.ZoneSaved = true;
}

ZonePointer ZoneAt(const Zone& zone, int index)
{
    if (index < 0 || index >= zone.RecordCount())
        return nullptr;
    return zone.Records[std::size_t(index)].get();
}

int IndexOfZone(const Zone& zone, const ZoneRec* record)
{
    const auto& records = zone.Records;
    const auto it = std::find_if(records.begin(), records.end(),
                                 [record](const auto& r) { return r.get() == record; });
    return it == records.end() ? -1 : int(it - records.begin());
}

std::unique_ptr<ZoneRec> NewBlankRecord()
{
    auto record = std::make_unique<ZoneRec>();
    record->UnMetered.push_back();
    record->Metered.push_back();
    return record;
}

std::unique_ptr<ZoneRec> NewLineRecord(const Zone& zone)
{
    if (zone.Records.empty())
        return NewBlankRecord();
    std::unique_ptr<ZoneRec> record = DuplicateRecord(*zone.Records.back());
    // The copy keeps the last record's measurements, results and use items; only the reference
    // starts empty.
    record->NightFlowReference.clear();
    return record;
}

void NewZone(Zone& zone)
{
    // ClearZone also resets the constants and marks the zone saved, so the new zone starts with
    // one blank record and nothing unsaved.
    ClearZone(zone);
    zone.Records.push_back(NewBlankRecord());
    zone.CurrentZone = zone.FirstZone();
}

void AppendZoneRecord(Zone& zone)
{
    std::unique_ptr<ZoneRec> record = NewLineRecord(zone);
    // The pointer is read before the move, because `record` is empty afterwards.
    zone.CurrentZone = record.get();
    zone.Records.push_back(std::move(record));
}

void RemoveZoneRecord(Zone& zone, int index)
{
    // The taken record is released when the returned pointer is dropped here.
    TakeZoneRecord(zone, index);
}

std::unique_ptr<ZoneRec> TakeZoneRecord(Zone& zone, int index)
{
    if (index < 0 || index >= zone.RecordCount())
        return nullptr;
    // The cursors are dropped while the record is still in the zone and before its pointer is
    // moved out.
    dropItemCursors(zone, *zone.Records[std::size_t(index)]);
    std::unique_ptr<ZoneRec> record = std::move(zone.Records[std::size_t(index)]);
    zone.Records.erase(zone.Records.begin() + index);
    // CurrentZone becomes FirstZone even when another record was current, and null once the last
    // record is gone.
    zone.CurrentZone = zone.FirstZone();
    return record;
}

void InsertZoneRecord(Zone& zone, int index, std::unique_ptr<ZoneRec> record)
{
    // For example, index 9 in a zone of 3 records becomes 3, which appends; -2 becomes 0.
    index = std::clamp(index, 0, zone.RecordCount());
    zone.CurrentZone = record.get();
    zone.Records.insert(zone.Records.begin() + index, std::move(record));
}

void InsertZoneRecords(Zone& zone, int index, std::vector<std::unique_ptr<ZoneRec>> records)
{
    index = std::clamp(index, 0, zone.RecordCount());
    zone.Records.insert(zone.Records.begin() + index, std::make_move_iterator(records.begin()),
                        std::make_move_iterator(records.end()));
    if (!zone.CurrentZone)
        zone.CurrentZone = zone.FirstZone();
}

void AppendZoneRecords(Zone& zone, std::vector<std::unique_ptr<ZoneRec>> records)
{
    InsertZoneRecords(zone, zone.RecordCount(), std::move(records));
}

std::vector<std::unique_ptr<ZoneRec>> TakeZoneRecords(Zone& zone, int first, int count)
{
    first = std::clamp(first, 0, zone.RecordCount());
    const int available = zone.RecordCount() - first;
    // With 5 records and first 3: a count of -1 or 10 gives 2, and a count of 1 gives 1.
    count = count < 0 ? available : std::min(count, available);
    const auto from = zone.Records.begin() + first;
    const auto to = from + count;
    std::vector<std::unique_ptr<ZoneRec>> taken(std::make_move_iterator(from),
                                                std::make_move_iterator(to));
    // The records leave the vector before their cursors are dropped; dropItemCursors only reads
    // their lists, which `taken` still owns.
    zone.Records.erase(from, to);
    bool currentTaken = false;
    for (const auto& record : taken) {
        dropItemCursors(zone, *record);
        currentTaken = currentTaken || zone.CurrentZone == record.get();
    }
    if (currentTaken)
        zone.CurrentZone = zone.FirstZone();
    return taken;
}

void ReleaseAllRecords(Zone& zone)
{
    releaseRecords(zone);
}

void AppendUnMetered(Zone& zone)
{
    // push_back gives the new item storage of its own, so the cursor may point at it.
    if (zone.CurrentZone)
        zone.CurrentUnMetered = &zone.CurrentZone->UnMetered.push_back();
}

void AppendMetered(Zone& zone)
{
    if (zone.CurrentZone)
        zone.CurrentMetered = &zone.CurrentZone->Metered.push_back();
}

UnMeteredPointer UnMeteredAt(const Zone& zone, int index)
{
    return zone.CurrentZone ? itemAt(zone.CurrentZone->UnMetered, index) : nullptr;
}

MeteredPointer MeteredAt(const Zone& zone, int index)
{
    return zone.CurrentZone ? itemAt(zone.CurrentZone->Metered, index) : nullptr;
}

void RemoveUnMetered(Zone& zone, int index)
{
    if (zone.CurrentZone)
        removeItem(zone.CurrentZone->UnMetered, zone.CurrentUnMetered, index);
}

void RemoveMetered(Zone& zone, int index)
{
    if (zone.CurrentZone)
        removeItem(zone.CurrentZone->Metered, zone.CurrentMetered, index);
}
