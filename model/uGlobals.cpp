#include "model/uGlobals.h"

#include <algorithm>
#include <iterator>

namespace {

Zone& zoneStorage()
{
    static Zone zone;
    return zone;
}

// Nulls the item cursors that point into `record`'s lists.
void dropItemCursors(Zone& zone, const ZoneRec& record)
{
    if (record.UnMetered.holds(zone.CurrentUnMetered))
        zone.CurrentUnMetered = nullptr;
    if (record.Metered.holds(zone.CurrentMetered))
        zone.CurrentMetered = nullptr;
}

void releaseRecords(Zone& zone)
{
    zone.CurrentZone = nullptr;
    zone.CurrentUnMetered = nullptr;
    zone.CurrentMetered = nullptr;
    zone.Records.clear();
}

} // namespace

std::unique_ptr<ZoneRec> DuplicateRecord(const ZoneRec& source)
{
    return std::make_unique<ZoneRec>(source);
}

Zone& TheZone()
{
    return zoneStorage();
}

void ResetZoneState()
{
    Zone& zone = zoneStorage();
    releaseRecords(zone);
    zone.Constants = ZoneConstants();
    zone.ZoneSaved = true;
}

void ReplaceZone(Zone&& replacement)
{
    Zone& zone = zoneStorage();
    releaseRecords(zone);
    zone.Constants = std::move(replacement.Constants);
    zone.Records = std::move(replacement.Records);
    zone.CurrentZone = zone.FirstZone();
    zone.ZoneSaved = replacement.ZoneSaved;
}

ZonePointer FirstZone()
{
    return zoneStorage().FirstZone();
}

ZonePointer ZoneAt(int index)
{
    const Zone& zone = zoneStorage();
    if (index < 0 || index >= zone.RecordCount())
        return nullptr;
    return zone.Records[index].get();
}

int IndexOfZone(const ZoneRec* record)
{
    const auto& records = zoneStorage().Records;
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

void NewZone()
{
    Zone& zone = zoneStorage();
    releaseRecords(zone);
    zone.Constants = ZoneConstants();
    zone.Records.push_back(NewBlankRecord());
    zone.CurrentZone = zone.FirstZone();
    zone.ZoneSaved = true;
}

void AppendZoneRecord()
{
    Zone& zone = zoneStorage();
    // A zone read from a file may hold no record; the new one is then blank. Otherwise it
    // copies the last record but for its reference.
    std::unique_ptr<ZoneRec> record;
    if (zone.Records.empty()) {
        record = NewBlankRecord();
    } else {
        record = DuplicateRecord(*zone.Records.back());
        record->NightFlowReference.clear();
    }
    zone.CurrentZone = record.get();
    zone.Records.push_back(std::move(record));
}

void RemoveZoneRecord(int index)
{
    TakeZoneRecord(index);
}

std::unique_ptr<ZoneRec> TakeZoneRecord(int index)
{
    Zone& zone = zoneStorage();
    if (index < 0 || index >= zone.RecordCount())
        return nullptr;
    dropItemCursors(zone, *zone.Records[index]);
    std::unique_ptr<ZoneRec> record = std::move(zone.Records[index]);
    zone.Records.erase(zone.Records.begin() + index);
    zone.CurrentZone = zone.FirstZone();
    return record;
}

void InsertZoneRecord(int index, std::unique_ptr<ZoneRec> record)
{
    Zone& zone = zoneStorage();
    index = std::clamp(index, 0, zone.RecordCount());
    zone.CurrentZone = record.get();
    zone.Records.insert(zone.Records.begin() + index, std::move(record));
}

void AppendZoneRecords(std::vector<std::unique_ptr<ZoneRec>> records)
{
    Zone& zone = zoneStorage();
    zone.Records.reserve(zone.Records.size() + records.size());
    std::move(records.begin(), records.end(), std::back_inserter(zone.Records));
    if (!zone.CurrentZone)
        zone.CurrentZone = zone.FirstZone();
}

std::vector<std::unique_ptr<ZoneRec>> TakeZoneRecords(int first)
{
    Zone& zone = zoneStorage();
    first = std::clamp(first, 0, zone.RecordCount());
    const auto from = zone.Records.begin() + first;
    std::vector<std::unique_ptr<ZoneRec>> taken(std::make_move_iterator(from),
                                                std::make_move_iterator(zone.Records.end()));
    zone.Records.erase(from, zone.Records.end());
    for (const auto& record : taken) {
        dropItemCursors(zone, *record);
        if (zone.CurrentZone == record.get())
            zone.CurrentZone = zone.FirstZone();
    }
    return taken;
}

void ReleaseAllRecords()
{
    releaseRecords(zoneStorage());
}

void AppendUnMetered()
{
    Zone& zone = zoneStorage();
    if (!zone.CurrentZone)
        return;
    zone.CurrentUnMetered = &zone.CurrentZone->UnMetered.push_back();
}

void AppendMetered()
{
    Zone& zone = zoneStorage();
    if (!zone.CurrentZone)
        return;
    zone.CurrentMetered = &zone.CurrentZone->Metered.push_back();
}

UnMeteredPointer UnMeteredAt(int index)
{
    ZoneRec* record = zoneStorage().CurrentZone;
    if (!record || index < 0 || std::size_t(index) >= record->UnMetered.size())
        return nullptr;
    return &record->UnMetered.edit(std::size_t(index));
}

MeteredPointer MeteredAt(int index)
{
    ZoneRec* record = zoneStorage().CurrentZone;
    if (!record || index < 0 || std::size_t(index) >= record->Metered.size())
        return nullptr;
    return &record->Metered.edit(std::size_t(index));
}

void RemoveUnMetered(int index)
{
    Zone& zone = zoneStorage();
    ZoneRec* record = zone.CurrentZone;
    if (!record || index < 0 || std::size_t(index) >= record->UnMetered.size())
        return;
    if (zone.CurrentUnMetered == &record->UnMetered[std::size_t(index)])
        zone.CurrentUnMetered = nullptr;
    record->UnMetered.erase(std::size_t(index));
}

void RemoveMetered(int index)
{
    Zone& zone = zoneStorage();
    ZoneRec* record = zone.CurrentZone;
    if (!record || index < 0 || std::size_t(index) >= record->Metered.size())
        return;
    if (zone.CurrentMetered == &record->Metered[std::size_t(index)])
        zone.CurrentMetered = nullptr;
    record->Metered.erase(std::size_t(index));
}
