#pragma once

// The burst log of a zone: each rise of the excess night flow paired with the fall that ends it.
//
// Changes are taken in date order. A rise starts a burst (a growing leak when it is gradual), which
// runs until a fall closes it: the earliest running burst whose size the fall matches within
// RepairMatch closes; failing that, when the fall is as large as the earliest k running bursts
// together (k from 2 up, within RepairMatch), all k close. A fall that matches nothing is a repair
// of a burst that began before the data. A gradual fall is a drop, which closes nothing.
// A leak that grew over weeks also closes when the fall matches its rise read in the excess itself
// over the LocalNights nights either side of each (the levels are read with the season out, and
// the season takes a share of a long plateau).

#include <QDate>
#include <vector>

struct Step;
struct TrendSeries;
struct ZoneConstants;

inline constexpr double RepairMatch = 0.3;
inline constexpr int LocalNights = 7;

enum class BurstKind {
    Burst,  // an abrupt rise, with its repair or still running
    Rising, // a leak that grew over weeks, with its repair or still running
    Repair, // a fall that matches no running burst: a repair of one that began before the data
    Drop,   // a gradual fall
};

struct BurstEntry
{
    BurstKind Kind = BurstKind::Burst;
    // Positions in the series (TrendSeries::Points); -1 where there is none.
    int StartPoint = -1;  // its first night; none for a repair
    int GrowthEnd = -1;   // of a rising leak or a drop: the night its growth ended
    int RepairPoint = -1; // the night of the repair (the first night without the burst); none
                          // while it runs and for a drop
    // The same nights' positions in the zone's record list.
    int StartRecord = -1;
    int GrowthEndRecord = -1;
    int RepairRecord = -1;

    double Size = 0;     // the change that began it, m³/hr; a repair or a drop is negative
    double MeanAZNP = 0; // of the first nights (at most 7) of the level it led to
    double Bursts = 0;   // Size in equivalent service pipe bursts; NaN when it has no real value
    // The nights it ran within the data: from its start (for a repair, from the first night of
    // the data) to its repair, or through the last night while it runs; a drop's nights of fall.
    int Nights = 0;
    int StartStep = -1;  // the step that began it; for a repair, the fall
    int RepairStep = -1; // the step that ended it

    bool Running() const
    {
        return (Kind == BurstKind::Burst || Kind == BurstKind::Rising) && RepairPoint < 0;
    }
    // The night its line is listed under: its start, or a repair's night.
    int FirstPoint() const { return StartPoint >= 0 ? StartPoint : RepairPoint; }
};

// The log of the steps found in `series`, in the order of their first nights.
std::vector<BurstEntry> BuildBurstLog(const TrendSeries& series, const std::vector<Step>& steps);

// "burst", "rising", "repair" or "drop".
const char* BurstKindName(BurstKind kind);
