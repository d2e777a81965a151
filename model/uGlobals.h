#pragma once

#include "model/uUseList.h"

#include <QString>
#include <bit>
#include <cstdint>
#include <memory>
#include <vector>

// One kind of non-domestic night use that is not metered: NumOff units of Use litres/hr.
struct UnmeteredRec
{
    QString Description;
    std::int32_t NumOff = 0;
    double Use = 0;
};

// One metered non-domestic night use, in m³/hr.
struct MeteredRec
{
    QString Description;
    double Use = 0;
};

// Equal to the last bit, so that one stands for the other in the file and in every result.
inline bool SameItem(const UnmeteredRec& a, const UnmeteredRec& b)
{
    return a.NumOff == b.NumOff &&
           std::bit_cast<std::uint64_t>(a.Use) == std::bit_cast<std::uint64_t>(b.Use) &&
           a.Description == b.Description;
}

inline bool SameItem(const MeteredRec& a, const MeteredRec& b)
{
    return std::bit_cast<std::uint64_t>(a.Use) == std::bit_cast<std::uint64_t>(b.Use) &&
           a.Description == b.Description;
}

using UnMeteredPointer = UnmeteredRec*;
using MeteredPointer = MeteredRec*;

// Why a result of CalcResults has no finite real value. Such a result is stored as 0, the results
// after it are computed from that 0, and it is shown as "n/a".
enum class NoValue : std::uint8_t {
    None,
    NegativeAznp, // a negative AZNP raised to a non-whole exponent
    ZeroAznp,     // an AZNP of 0 raised to a negative exponent
    Overflow,     // too large for a double
};

// For each result of a record, why it has no real value (None when it has one). A result
// computed from one without a real value has none either, for the same reason.
struct ResultGaps
{
    NoValue CalcBackLoss = NoValue::None;
    NoValue NormNightUse = NoValue::None;
    NoValue ExpectNF = NoValue::None;
    NoValue ExcessNF = NoValue::None;
    NoValue ESPB = NoValue::None;
};

// One measurement of the zone's minimum night flow with the zone's infrastructure then.
// The zone owns its records and each record owns its two use lists; a list's order is the
// order in which its items were added. A copy copies every field and item.
struct ZoneRec
{
    double MainsLength = 0;
    std::int32_t NumConnections = 0;
    std::int32_t NumProperties = 0;
    std::int32_t Population = 0;
    QString NightFlowReference;
    QString MeasureDate;
    double AZNP = 0;
    double MeasuredMinNF = 0;
    // Results, written only by CalcResults.
    double CalcBackLoss = 0;
    double NormNightUse = 0;
    double ExpectNF = 0;
    double ExcessNF = 0;
    double ESPB = 0;
    ResultGaps Gaps;
    UseList<UnmeteredRec> UnMetered;
    UseList<MeteredRec> Metered;
};

using ZonePointer = ZoneRec*;

struct ZoneConstants
{
    QString ZoneName;
    double MainsLosses = 40;
    double ConnectionLosses = 3;
    double PropertyLosses = 1;
    double ActivePopulation = 6;
    double UnitNightUse = 10;
    double BackgroundPCF = 1.5;
    double BurstPCF = 0.5;
    double UnitESPB = 1.6;
};

// A whole zone: its constants, its records in list order, the cursors and the saved flag.
// The cursors only observe; whatever releases a record or item nulls every cursor to it.
struct Zone
{
    ZoneConstants Constants;
    std::vector<std::unique_ptr<ZoneRec>> Records;
    ZonePointer CurrentZone = nullptr;
    UnMeteredPointer CurrentUnMetered = nullptr;
    MeteredPointer CurrentMetered = nullptr;
    bool ZoneSaved = true;

    ZonePointer FirstZone() const { return Records.empty() ? nullptr : Records.front().get(); }
    int RecordCount() const { return int(Records.size()); }
};

// The zone's model operations. Each works on the zone it is given; the zone document
// (model/uZoneDocument.h) is the one owner that the program's windows share.

// Back to a zone without records, with default constants and no cursors (saved).
void ClearZone(Zone& zone);

ZonePointer ZoneAt(const Zone& zone, int index);
int IndexOfZone(const Zone& zone, const ZoneRec* record);

// A blank record: zero numbers, empty texts, one blank item in each use list.
std::unique_ptr<ZoneRec> NewBlankRecord();

// A copy of every field and item of `source`.
std::unique_ptr<ZoneRec> DuplicateRecord(const ZoneRec& source);

// The record that AppendZoneRecord adds: a copy of the last record but for its reference, or a
// blank record when the zone has none (a zone read from a file may hold none).
std::unique_ptr<ZoneRec> NewLineRecord(const Zone& zone);

void NewZone(Zone& zone);
void AppendZoneRecord(Zone& zone);
void RemoveZoneRecord(Zone& zone, int index);
// RemoveZoneRecord that hands the record over instead of releasing it (null for an index
// without a record): its item cursors are dropped and CurrentZone becomes FirstZone.
std::unique_ptr<ZoneRec> TakeZoneRecord(Zone& zone, int index);
// Puts `record` back at `index` (0 to the record count) and makes it CurrentZone.
void InsertZoneRecord(Zone& zone, int index, std::unique_ptr<ZoneRec> record);
// Puts `records` in at `index` (0 to the record count), in their order; CurrentZone stays, or
// becomes FirstZone if there was none.
void InsertZoneRecords(Zone& zone, int index, std::vector<std::unique_ptr<ZoneRec>> records);
// Appends `records` in their order; CurrentZone stays, or becomes FirstZone if there was none.
void AppendZoneRecords(Zone& zone, std::vector<std::unique_ptr<ZoneRec>> records);
// Hands over `count` records from `first` (all to the end when `count` is negative), in order,
// with their item cursors dropped; a CurrentZone among them becomes FirstZone (null when no
// record is left).
std::vector<std::unique_ptr<ZoneRec>> TakeZoneRecords(Zone& zone, int first, int count = -1);
// Releases every record, leaving the list empty; the constants stay.
void ReleaseAllRecords(Zone& zone);

void AppendUnMetered(Zone& zone);
void AppendMetered(Zone& zone);
UnMeteredPointer UnMeteredAt(const Zone& zone, int index);
MeteredPointer MeteredAt(const Zone& zone, int index);
void RemoveUnMetered(Zone& zone, int index);
void RemoveMetered(Zone& zone, int index);
