#pragma once

// The night flow trend of a zone and the step changes in its excess night flow: the dates where
// the level of the excess changes and stays changed (a new burst, or a repair that worked).
//
// Steps are found by seeded binary segmentation on the mean: every interval of a fixed seeded
// set (halving lengths, each layer overlapping by half) proposes its best single split, the
// proposals are accepted greedily from the strongest down (each accepted step letting the two
// segments it leaves propose theirs), and the accepted steps are then checked against the final
// segments: a step stays only while it lowers the penalised cost, and each date is moved to its
// best place between its neighbours.

#include <QDate>
#include <QStringView>
#include <span>
#include <vector>

struct Zone;
struct ZoneConstants;
struct ZoneRec;

// A new level must hold for at least this many records, and the old one must have held as long.
inline constexpr int MinimumSegment = 7;
// The bursts of a step are counted at the mean AZNP of this many records either side of it.
inline constexpr int PressureRecords = 7;
// Penalty of a step: PenaltyFactor × noise² × ln(number of records).
inline constexpr double PenaltyFactor = 4.0;
// For normal noise, the median of |x(i+1) - x(i)| is sqrt(2) × 0.674490 × sigma.
inline constexpr double MedianDifferencePerSigma = 0.953873;
// And the mean of |x(i+1) - x(i)| is 2 / sqrt(pi) × sigma.
inline constexpr double MeanDifferencePerSigma = 1.128379;

// One dated record whose results have a real value, with the results the chain stored.
struct TrendPoint
{
    int Record = 0; // position in the zone's record list
    QDate Date;
    double Measured = 0; // MeasuredMinNF
    double Expected = 0; // ExpectNF: background losses plus normal night use
    double Excess = 0;   // ExcessNF
    double AZNP = 0;
};

struct TrendSeries
{
    std::vector<TrendPoint> Points; // in date order; records of one date in list order
    int Undated = 0;                // records without a date
    int BadDates = 0;               // records whose date does not read as a date
    int NoRealExcess = 0;           // records whose excess has no real value
};

struct Step
{
    int Index = 0;       // position in the series of the first record of the new level
    double Before = 0;   // mean excess of the segment before, m³/hr
    double After = 0;    // mean excess of the segment from Index on, m³/hr
    double Change = 0;   // After - Before
    double MeanAZNP = 0; // of the PressureRecords records either side
    double Bursts = 0;   // Change in equivalent service pipe bursts; NaN when it has no real value
};

// False when the last calculation of `record` found no finite real value for its excess night
// flow (it then stores 0): a pressure correction without a real value, or an overflow.
bool ExcessHasRealValue(const ZoneRec& record);

// The zone's dated records in date order, with the results stored by the last calculation.
// Dates are read by ReadMeasureDate, as the chart reads them.
TrendSeries BuildTrendSeries(const Zone& zone);

// The robust noise level of `values`: the median absolute difference of neighbouring values
// over MedianDifferencePerSigma, which a few steps do not inflate. When more than half of the
// neighbours are equal, the mean absolute difference over MeanDifferencePerSigma.
double NoiseLevel(std::span<const double> values);

// The positions where a new level starts, ascending; none for pure noise.
std::vector<int> FindChangePoints(std::span<const double> values);

// The steps of the series' excess night flow, in date order.
std::vector<Step> DetectSteps(const TrendSeries& series, const ZoneConstants& constants);
