#include "model/uGlobals.h"

#include <algorithm>

namespace {

Zone& zoneStorage()
{
    static Zone zone;
    return zone;
}

// Nulls the item cursors that point into `record`'s lists.
void dropItemCursors(Zone& zone, const ZoneRec& record)
{
    for (const auto& item : record.UnMetered)
        if (zone.CurrentUnMetered == item.get())
            zone.CurrentUnMetered = nullptr;
    for (const auto& item : record.Metered)
        if (zone.CurrentMetered == item.get())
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
    auto copy = std::make_unique<ZoneRec>();
    copy->MainsLength = source.MainsLength;
    copy->NumConnections = source.NumConnections;
    copy->NumProperties = source.NumProperties;
    copy->Population = source.Population;
    copy->NightFlowReference = source.NightFlowReference;
    copy->MeasureDate = source.MeasureDate;
    copy->AZNP = source.AZNP;
    copy->MeasuredMinNF = source.MeasuredMinNF;
    copy->CalcBackLoss = source.CalcBackLoss;
    copy->NormNightUse = source.NormNightUse;
    copy->ExpectNF = source.ExpectNF;
    copy->ExcessNF = source.ExcessNF;
    copy->ESPB = source.ESPB;
    for (const auto& item : source.UnMetered)
        copy->UnMetered.push_back(std::make_unique<UnmeteredRec>(*item));
    for (const auto& item : source.Metered)
        copy->Metered.push_back(std::make_unique<MeteredRec>(*item));
    return copy;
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
    record->UnMetered.push_back(std::make_unique<UnmeteredRec>());
    record->Metered.push_back(std::make_unique<MeteredRec>());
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
    Zone& zone = zoneStorage();
    if (index < 0 || index >= zone.RecordCount())
        return;
    dropItemCursors(zone, *zone.Records[index]);
    zone.Records.erase(zone.Records.begin() + index);
    zone.CurrentZone = zone.FirstZone();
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
    zone.CurrentZone->UnMetered.push_back(std::make_unique<UnmeteredRec>());
    zone.CurrentUnMetered = zone.CurrentZone->UnMetered.back().get();
}

void AppendMetered()
{
    Zone& zone = zoneStorage();
    if (!zone.CurrentZone)
        return;
    zone.CurrentZone->Metered.push_back(std::make_unique<MeteredRec>());
    zone.CurrentMetered = zone.CurrentZone->Metered.back().get();
}

UnMeteredPointer UnMeteredAt(int index)
{
    const ZoneRec* record = zoneStorage().CurrentZone;
    if (!record || index < 0 || index >= int(record->UnMetered.size()))
        return nullptr;
    return record->UnMetered[index].get();
}

MeteredPointer MeteredAt(int index)
{
    const ZoneRec* record = zoneStorage().CurrentZone;
    if (!record || index < 0 || index >= int(record->Metered.size()))
        return nullptr;
    return record->Metered[index].get();
}

void RemoveUnMetered(int index)
{
    Zone& zone = zoneStorage();
    ZoneRec* record = zone.CurrentZone;
    if (!record || index < 0 || index >= int(record->UnMetered.size()))
        return;
    if (zone.CurrentUnMetered == record->UnMetered[index].get())
        zone.CurrentUnMetered = nullptr;
    record->UnMetered.erase(record->UnMetered.begin() + index);
}

void RemoveMetered(int index)
{
    Zone& zone = zoneStorage();
    ZoneRec* record = zone.CurrentZone;
    if (!record || index < 0 || index >= int(record->Metered.size()))
        return;
    if (zone.CurrentMetered == record->Metered[index].get())
        zone.CurrentMetered = nullptr;
    record->Metered.erase(record->Metered.begin() + index);
}
