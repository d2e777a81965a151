#pragma once

// The burst sensitivity analysis: 50,000 trials of the night-flow calculation with every input
// drawn from a triangular distribution over its range (Min, Best Est., Max), reduced to an
// exceedance curve, a mean, a standard deviation, the 10th, 50th and 90th percentiles, the 95 %
// limits (2.5th and 97.5th percentiles) and a ranking of the inputs by their share of the burst
// count's spread. No user-interface dependency: the window and the batch tool both drive it
// through the interfaces below.

#include "model/uErrors.h"

#include <QString>
#include <array>
#include <cstdint>
#include <random>
#include <vector>

struct ZoneRec;
struct ZoneConstants;

// ---------------------------------------------------------------------------------------------
// Rows and columns of the variable table

constexpr int SensitivityRowCount = 16;
constexpr int SensitivityTrials = 50000;
constexpr int SensitivityProgressStep = 5000;
constexpr int SensitivityCurvePoints = 100;

// Columns of a row, numbered as in the window's grid.
enum SensitivityColumn : int { ColumnMin = 1, ColumnBest = 2, ColumnMax = 3 };

// The rows drawn by one trial, in the order in which they are drawn (AZNP twice).
constexpr std::array<int, 17> SensitivityDrawOrder = {10, 4, 12, 1,  13, 2,  14, 3, 6,
                                                      7,  8, 15, 16, 11, 10, 5,  9};

// "Mains Loss Coeff." ... "Metered Use" for rows 1 to 16.
QString SensitivityRowLabel(int row);

// The grid's headings: "Variables", "Min", "Best Est.", "Max" for columns 0 to 3.
QString SensitivityColumnHeading(int column);

// ---------------------------------------------------------------------------------------------
// Cell texts

// Reads the text of one range cell: optional blanks around an optional sign, digits with an
// optional "." fraction (at least one digit) and an optional exponent ("e" or "E", optional
// sign, digits), within the range of a double; "." is the only decimal separator whatever
// the locale. Anything else, the empty text included, throws ConversionError with
// "'text' is not a valid floating point value".
double CellValue(const QString& text);

// The message CellValue throws for `text`.
QString FloatErrorMessage(const QString& text);

// Where in the variable table a fault of a run lies: the row (1 to 16) and, for an unreadable
// cell, its column (ColumnMin, ColumnBest or ColumnMax; 0 for the row as a whole). `Fault` is
// the system's text alone; the error's message puts the place in front of it, for instance
// "AZNP, Min: '' is not a valid floating point value".
struct RangePlace
{
    int Row = 0;
    int Column = 0;
    QString Fault;
};

// "AZNP, Min", or "AZNP" for a whole row.
QString RangePlaceText(int row, int column);

// A cell that cannot be read as a number.
class CellConversionError : public ConversionError, public RangePlace
{
public:
    CellConversionError(int row, int column, const QString& fault);
};

// A row whose range is too wide for a double.
class RangeOverflowError : public AnalysisError, public RangePlace
{
public:
    RangeOverflowError(int row, const QString& fault);
};

// The texts the sensitivity window writes into its grid for `record`: for each row its label
// and Min = 0.8 v, Best Est. = v, Max = 1.2 v, each with the row's number of decimals
// (rows 15 and 16 take the record's unmetered and metered use totals).
struct RangeTexts
{
    QString Label;
    QString Min;
    QString Best;
    QString Max;
};
using RangeTable = std::array<RangeTexts, SensitivityRowCount>; // index 0 holds row 1

RangeTable DefaultRangeTexts(const ZoneRec& record, const ZoneConstants& constants);

// What makes a default range overflow, naming the constant or the record's value that is too
// large, such as "The default range of Unit ESPB overflows: the zone constant UnitESPB
// (1.7e+308) is too large"; empty when every default range fits in a double.
QString DefaultRangeOverflow(const ZoneRec& record, const ZoneConstants& constants);

// The record's non-domestic use totals as the window adds them (rows 15 and 16).
double UnmeteredTotal(const ZoneRec& record);
double MeteredTotal(const ZoneRec& record);

// ---------------------------------------------------------------------------------------------
// The variable table the engine reads

class VariableTable
{
public:
    virtual ~VariableTable() = default;
    // The value of the cell in `row` (1 to 16) and `column` (ColumnMin, ColumnBest, ColumnMax).
    // Throws (ConversionError) when the cell cannot be read as a number.
    virtual double Cell(int row, int column) const = 0;
};

// The window's table: texts, converted by CellValue when they are read.
class TextVariableTable final : public VariableTable
{
public:
    TextVariableTable() = default;
    explicit TextVariableTable(const RangeTable& ranges);

    void SetText(int row, int column, const QString& text);
    const QString& Text(int row, int column) const;
    double Cell(int row, int column) const override;

private:
    std::array<std::array<QString, 3>, SensitivityRowCount> m_texts;
};

// A table of numbers, every cell readable.
class NumericVariableTable final : public VariableTable
{
public:
    void SetCell(int row, int column, double value);
    // Sets Min, Best Est. and Max of `row` at once.
    void SetRow(int row, double min, double best, double max);
    double Cell(int row, int column) const override;

private:
    std::array<std::array<double, 3>, SensitivityRowCount> m_values{};
};

// ---------------------------------------------------------------------------------------------
// The random generator: uniform integers 0 to 9999

class RandomSource
{
public:
    virtual ~RandomSource() = default;
    virtual int NextK() = 0;
};

// std::mt19937_64 mapped to 0..9999 without bias (a multiply-and-reject draw).
class StandardRandom final : public RandomSource
{
public:
    StandardRandom(); // seeded from the clock
    explicit StandardRandom(std::uint64_t seed) : m_engine(seed) {}

    void Seed(std::uint64_t seed) { m_engine.seed(seed); }
    void SeedFromClock();
    int NextK() override
    {
        constexpr std::uint64_t range = 10000;
        constexpr std::uint64_t threshold = (0 - range) % range; // 2^64 mod range
        for (;;) {
            const unsigned __int128 product = static_cast<unsigned __int128>(m_engine()) * range;
            if (static_cast<std::uint64_t>(product) >= threshold)
                return static_cast<int>(product >> 64);
        }
    }

private:
    std::mt19937_64 m_engine;
};

// A seed taken from the clock.
std::uint64_t ClockSeed();

// The generator of the process, seeded from the clock on first use; the desktop program calls it
// once at start-up so the seed is taken then.
StandardRandom& ProcessRandom();

// ---------------------------------------------------------------------------------------------
// The engine

// Receives a run's outputs. Every callback does nothing by default.
class SensitivityHost
{
public:
    virtual ~SensitivityHost() = default;
    // 10, 20, ..., 100, after every 5,000th trial.
    virtual void Progress(int /*percent*/) {}
    // The 100 points of the exceedance curve, in increasing X.
    virtual void CurvePoint(double /*x*/, double /*y*/) {}
    // Mean and standard deviation, with one decimal.
    virtual void MeanText(const QString& /*text*/) {}
    virtual void StdDevText(const QString& /*text*/) {}
    // P10, P50 and P90 of the valid trials' burst counts, with one decimal.
    virtual void PercentileTexts(const QString& /*p10*/, const QString& /*p50*/,
                                 const QString& /*p90*/)
    {}
    // The 95 % limits P2.5 and P97.5 of the same, with one decimal; delivered after the
    // percentiles.
    virtual void LimitTexts(const QString& /*p2_5*/, const QString& /*p97_5*/) {}
};

// One draw of the input on `row` (1 to 16): reads the row's three cells (which may throw
// CellConversionError or RangeOverflowError), takes exactly one number from `random` and
// returns the inverse triangular draw.
long double Z(const VariableTable& table, int row, RandomSource& random);

// The same for known Min a, Best Est. b, Max c and a drawn k (0 to 9999).
long double TriangularDraw(double a, double b, double c, int k);

// The bin range R of a run: 2 x espb rounded to the nearest integer (ties to even), at least
// 5. Throws AnalysisError when it lies beyond the 64-bit integer range.
std::int64_t SensitivityBinRange(double espb);

// Why a run over `table` found no valid trial, as the window says it: "No valid trial: AZNP is 0",
// "No valid trial: AZNP is negative", "No valid trial: Unit ESPB is 0" (joined with "and" when
// several hold), or a general reason when none of these does. Cells that cannot be read are
// passed over.
QString NoValidTrialText(const VariableTable& table);

// The nearest-rank percentile: the value at position ceil(percent / 100 x n), counted from 1,
// of `values` sorted in increasing order, so that fewer than `percent` % of them lie below it
// and at least (100 - `percent`) % lie at or above it. Reorders `values`; none must be empty.
long double NearestRankPercentile(std::vector<long double>& values, int percent);
// The same for a share given in tenths of a percent (25 for P2.5): the value at position
// ceil(perMille / 1000 x n).
long double NearestRankPerMille(std::vector<long double>& values, int perMille);

struct CurvePoint
{
    double X = 0;
    double Y = 0;
};

// One input's share of the spread of the burst count, in percent: its squared Spearman rank
// correlation with the burst count over the valid trials, scaled so that the shares of all
// inputs add up to 100. AZNP, drawn twice a trial, has the sum of its two draws' shares.
struct InputShare
{
    int Row = 0; // 1 to 16
    double Share = 0;
};

struct SensitivityResult
{
    int ValidTrials = 0;                  // N
    std::int64_t BinRange = 0;            // R
    std::array<std::int32_t, 101> Bins{}; // counts of bins 0 to 100
    std::vector<CurvePoint> Curve;        // empty when N = 0
    long double Mean = 0;                 // S / N
    long double StdDev = 0;               // 0 when N = 1 or the variance rounds below 0
    // The burst counts that 90 %, 50 % and 10 % of the valid trials exceed, inside the bins or
    // not (NearestRankPercentile of every valid trial); 0 when N = 0.
    long double P10 = 0;
    long double P50 = 0;
    long double P90 = 0;
    // The 95 % limits: the burst counts that 97.5 % and 2.5 % of the valid trials exceed,
    // computed as the percentiles above; 0 when N = 0.
    long double P2_5 = 0;
    long double P97_5 = 0;
    QString MeanText;   // empty when N = 0
    QString StdDevText; // empty when N = 0
    QString P10Text;    // empty when N = 0
    QString P50Text;    // empty when N = 0
    QString P90Text;    // empty when N = 0
    QString P2_5Text;   // empty when N = 0
    QString P97_5Text;  // empty when N = 0
    // The Spearman rank correlation of each of a trial's 17 draws (in SensitivityDrawOrder)
    // with the burst count, over the valid trials; 0 for a draw or a burst count that does not
    // vary.
    std::array<double, SensitivityDrawOrder.size()> DrawRankCorrelations{};
    // The 16 inputs, largest share first (rows in order among equal shares); empty when fewer
    // than two trials are valid or the burst count does not vary.
    std::vector<InputShare> Ranking;
};

// One complete run of 50,000 trials on `table` for a record whose burst count is `espb`.
// Delivers the progress, then (when some trial is valid) the curve, the mean text, the
// standard deviation text and the percentile texts to `host`, and returns the same. A trial that
// divides by zero or performs an invalid operation is dropped. A floating-point overflow ends the
// run with AnalysisError (RangeOverflowError for a row's range), saying what overflowed; an
// unreadable cell ends it with the cell's CellConversionError, at the draw that would first read
// it.
SensitivityResult CalcValues(const VariableTable& table, double espb, SensitivityHost& host,
                             RandomSource& random);
