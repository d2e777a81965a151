#pragma once

// The night flow trend of a zone and the changes in its excess night flow that an engineer acts
// on: a new burst, a repair that worked, a leak that grows over weeks.
//
// On near-daily records of at least ShortestSeasonalRecord nights, the weekly pattern and the
// slow seasonal part are taken out first, with estimates that a burst does not pull, and level
// changes are then found in what is left (analysis/uLevelChanges.h, analysis/uSeasonalPart.h).
// On shorter or sparser records (typed monthly measurements) neither part can be estimated, and
// steps are found in the excess itself by seeded binary segmentation (FindChangePoints) with a
// minimum level of MinimumSegment records. Either way a change smaller than the minimum size in
// bursts is never reported.

#include "analysis/uBurstLog.h"

#include <QDate>
#include <QString>
#include <QStringView>
#include <span>
#include <vector>

struct Zone;
struct ZoneConstants;
struct ZoneRec;

// The detection of short records: a new level must hold for at least this many records, and the
// old one must have held as long.
inline constexpr int MinimumSegment = 7;
// A change is counted in bursts at the mean AZNP of the first records of the level it leads to,
// at most this many.
inline constexpr int PressureRecords = 7;
// Penalty of a step on short records: PenaltyFactor × noise² × ln(number of records).
inline constexpr double PenaltyFactor = 4.0;
// For normal noise, the median of |x(i+1) - x(i)| is sqrt(2) × 0.674490 × sigma.
inline constexpr double MedianDifferencePerSigma = 0.953873;
// And the mean of |x(i+1) - x(i)| is 2 / sqrt(pi) × sigma.
inline constexpr double MeanDifferencePerSigma = 1.128379;
// The seasonal and weekly parts are taken out on records of at least this many nights whose
// usual gap from one night to the next is at most MostUsualGap days.
inline constexpr int ShortestSeasonalRecord = 56;
inline constexpr int MostUsualGap = 2;
// The slow part is a quadratic fitted to the nights within this many days either side.
inline constexpr int SlowPartDays = 90;
// The first pass reads the series with its slow part in, and also beside the median of the
// MedianDays days around each night. A change it finds is taken out before the slow part is read
// only when its local size (see uLocalFit.h) is at least FirstPassChange noise levels and
// LocalChangeScore times its standard error.
inline constexpr int MedianDays = 30;
inline constexpr double FirstPassChange = 2.0;
inline constexpr double LocalChangeScore = 3.0;
// An abrupt change found in the last pass is kept only when its local size is at least
// SmallestChange noise levels and ConfirmScore times its standard error.
inline constexpr double ConfirmScore = 2.0;
// Level changes are found SeasonalPasses times, each time with the slow part last read taken out.
// Between two passes, the levels of the changes found and the slow part are read in turn
// BackfitRounds times, each new reading of the levels over-relaxed by Overrelaxation.
inline constexpr int SeasonalPasses = 2;
inline constexpr int BackfitRounds = 4;
inline constexpr double Overrelaxation = 1.5;
// After the last pass the levels and the slow part are read in turn this many times more, for the
// levels reported.
inline constexpr int FinalRounds = 2;
// The default smallest change reported, in equivalent service pipe bursts.
inline constexpr double DefaultMinimumBursts = 0.5;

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
    QString FirstBadDate;           // the first of them in list order, as written
    int NoRealExcess = 0;           // records whose excess has no real value
};

// A change in the level of the excess night flow. An abrupt one (a burst, a repair) starts the new
// level at Index; a gradual one grows from Index, the first record where its growth exceeds the
// noise level, to EndIndex, where it reaches the new level.
struct Step
{
    int Index = 0;       // position in the series of the first record of the new level
    int EndIndex = 0;    // Index for an abrupt change
    double Before = 0;   // mean excess of the level before, m³/hr
    double After = 0;    // mean excess of the level from the change on, m³/hr
    double Change = 0;   // After - Before
    double MeanAZNP = 0; // of the first PressureRecords records from Index on, within its level
    double Bursts = 0;   // Change in equivalent service pipe bursts; NaN when it has no real value

    bool Gradual() const { return EndIndex > Index; }
};

struct DetectionOptions
{
    // A change smaller than this many bursts is never reported.
    double MinimumBursts = DefaultMinimumBursts;
};

// What the detection found, and how.
struct TrendAnalysis
{
    std::vector<Step> Steps;
    // True when the seasonal and weekly parts were taken out; false for a record too short or
    // too sparse, whose steps were found as in the excess itself.
    bool Seasonal = false;
    double Noise = 0;  // σ of the nightly residual, m³/hr
    int OddNights = 0; // single odd nights set aside
    // The seasonal and weekly parts of each point (m³/hr, centred on 0 over the record), taken
    // out of the excess before the levels were read; empty unless Seasonal.
    std::vector<double> SeasonalPart;
    // The steps paired into bursts and their repairs.
    std::vector<BurstEntry> Log;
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

// The positions where a new level starts, ascending; none for pure noise. The detection of
// short records.
std::vector<int> FindChangePoints(std::span<const double> values);

// The level changes of the series' excess night flow, in date order.
TrendAnalysis AnalyseTrend(const TrendSeries& series, const ZoneConstants& constants,
                           const DetectionOptions& options = {});
std::vector<Step> DetectSteps(const TrendSeries& series, const ZoneConstants& constants,
                              const DetectionOptions& options = {});

// The change in equivalent service pipe bursts at `meanAznp`; NaN when it has no real value.
double BurstsOf(double change, double meanAznp, const ZoneConstants& constants);

// What was left out of the series, as "1 without a date, 2 with a date that does not read, 1
// whose excess has no real value"; with `quoteBadDate`, the first unreadable date is quoted
// after its count. Empty when nothing was left out.
QString LeftOutText(const TrendSeries& series, bool quoteBadDate);
