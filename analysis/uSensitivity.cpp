// The sensitivity run. Every trial is computed in extended precision (long double); faults are
// detected from the values themselves rather than from the floating-point status flags, which
// would cost more to clear and read on every trial than the trial itself.

#include "analysis/uSensitivity.h"

#include "analysis/uSensitivityRanking.h"
#include "model/uErrors.h"
#include "model/uValueText.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>
#include <utility>

namespace {

const char* const overflowMessage = "Floating point overflow";
const char* const invalidOperationMessage = "Invalid floating point operation";

// What overflowed in a trial, named by the rows it is made of.
const char* const backgroundFactorOverflow = "AZNP / 50 raised to Background PCF is too large";
const char* const backgroundLossesOverflow = "the background losses are too large";
const char* const burstFactorOverflow = "AZNP / 50 raised to Burst PCF is too large";
const char* const divisorOverflow = "Unit ESPB times the burst pressure factor is too large";
const char* const burstOverflow = "the burst count is too large";

QString overflowIn(const char* what)
{
    return QString::fromLatin1(overflowMessage) + QStringLiteral(": ") + QString::fromLatin1(what);
}

// How a computation went: fine, dropped with its trial (division by zero, invalid operation),
// or ending the run (overflow).
enum class Fault { None, Drop, Overflow };

// One row of the table as a draw needs it. h and g are doubles, as is every value in a draw.
struct RowRange
{
    double a = 0;
    double b = 0;
    double h = 0; // b - a
    double g = 0; // c - a
    double ratio = 0;
    double hg = 0;            // h * g
    double restG = 0;         // (g - h) * g
    bool constant = false;    // Max less than 1e-10 above Min: every draw returns b
    bool wide = false;        // the products would overflow a double: form them wider
    std::exception_ptr fault; // set when the row cannot be drawn from
};

constexpr double narrowLimit = 1e150;

// `row`: the row the range belongs to, for the message of a range too wide; 0 for none.
RowRange makeRange(double a, double b, double c, int row)
{
    RowRange range;
    range.a = a;
    range.b = b;
    range.h = b - a;
    range.g = c - a;
    if (!std::isfinite(range.h) || !std::isfinite(range.g)) {
        const QString fault = overflowIn("Best Est. or Max minus Min is too large");
        range.fault = row > 0 ? std::make_exception_ptr(RangeOverflowError(row, fault))
                              : std::make_exception_ptr(AnalysisError(fault));
        return range;
    }
    range.constant = range.g < 1e-10;
    if (!range.constant) {
        range.ratio = range.h / range.g;
        range.wide = std::fabs(range.h) >= narrowLimit || std::fabs(range.g) >= narrowLimit;
        range.hg = range.h * range.g;
        range.restG = (range.g - range.h) * range.g;
    }
    return range;
}

// The inverse of the triangular distribution's cumulative distribution at u = k / 10000.
inline long double drawRange(const RowRange& r, int k)
{
    if (r.constant)
        return r.b;
    const double u = k / 10000.0;
    double offset;
    if (r.ratio > u) {
        offset = r.wide ? double(std::sqrt(static_cast<long double>(r.h) * r.g * u))
                        : std::sqrt(r.hg * u);
    } else {
        const double root =
            r.wide ? double(std::sqrt((static_cast<long double>(r.g) - r.h) * r.g * (1 - u)))
                   : std::sqrt(r.restG * (1 - u));
        offset = r.g - root;
    }
    if (!std::isfinite(offset))
        offset = 0;
    return static_cast<long double>(r.a) + offset;
}

double readCell(const VariableTable& table, int row, int column)
{
    try {
        return table.Cell(row, column);
    } catch (const CellConversionError&) {
        throw;
    } catch (const ConversionError& error) {
        throw CellConversionError(row, column, error.message());
    }
}

RowRange readRow(const VariableTable& table, int row)
{
    const double a = readCell(table, row, ColumnMin);
    const double b = readCell(table, row, ColumnBest);
    const double c = readCell(table, row, ColumnMax);
    return makeRange(a, b, c, row);
}

using Rows = std::array<RowRange, SensitivityRowCount>;

// Reads every cell once. A row that cannot be drawn from keeps its failure, raised only when a
// trial first draws from it, so the same fault ends the run at the same draw as if every
// draw read its cells.
Rows readTable(const VariableTable& table, bool& anyFault)
{
    Rows rows;
    anyFault = false;
    for (int row = 1; row <= SensitivityRowCount; ++row) {
        RowRange& range = rows[row - 1];
        try {
            range = readRow(table, row);
        } catch (...) {
            range.fault = std::current_exception();
        }
        anyFault = anyFault || range.fault;
    }
    return rows;
}

// Whether `value` (at most 2^62 in magnitude) is a whole number. Adding and taking away 2^63
// rounds away the fraction in the current rounding mode, which is cheaper than std::trunc: that
// switches the x87 control word twice.
inline bool isWhole(long double value)
{
    const long double shift = value < 0 ? -0x1p63L : 0x1p63L;
    const long double shifted = value + shift;
    return shifted - shift == value;
}

// base^exponent: whole exponents up to 2147483647 in magnitude by repeated multiplication (the
// reciprocal for a negative one), a zero base with any other exponent gives 0, otherwise
// exp(exponent * ln base).
inline long double trialPower(long double base, long double exponent, Fault& fault)
{
    fault = Fault::None;
    if (exponent == 0)
        return 1;
    const bool small = std::fabs(exponent) <= 2147483647.0L;
    const bool whole = small ? isWhole(exponent) : std::trunc(exponent) == exponent;
    if (whole && small) {
        auto remaining = static_cast<std::uint32_t>(std::fabs(exponent));
        long double product = 1;
        long double factor = base;
        for (;;) {
            if (remaining & 1u)
                product *= factor;
            remaining >>= 1;
            if (remaining == 0)
                break;
            factor *= factor;
        }
        if (std::isinf(product)) {
            fault = Fault::Overflow;
            return 0;
        }
        if (exponent > 0)
            return product;
        if (product == 0) {
            fault = Fault::Drop; // division by zero
            return 0;
        }
        const long double reciprocal = 1 / product;
        if (std::isinf(reciprocal))
            fault = Fault::Overflow;
        return reciprocal;
    }
    if (base == 0) {
        if (exponent < 0 && whole)
            fault = Fault::Drop;
        return 0;
    }
    if (base < 0) {
        fault = Fault::Drop; // no real power: invalid operation
        return 0;
    }
    const long double result = std::exp(exponent * std::log(base));
    if (std::isinf(result))
        fault = Fault::Overflow;
    return result;
}

// Draws from the precomputed rows, writing each number drawn into `numbers` at the place of the
// next valid trial. `Checked` is set when some row cannot be drawn from.
template <bool Checked, class Source>
class TrialRunner
{
public:
    TrialRunner(const Rows& rows, Source& random, DrawNumbers& numbers)
        : m_rows(rows), m_random(random)
    {
        for (std::size_t draw = 0; draw < SensitivityDrawCount; ++draw)
            m_numbers[draw] = numbers[draw].data();
    }

    // Keeps the numbers of the trial just run: the next trial writes after them.
    void keepNumbers() { ++m_kept; }

    // One trial: the burst count B, or the fault that ends it; for an overflow, `overflowed`
    // says what overflowed.
    Fault run(long double& burst, const char*& overflowed)
    {
        m_draw = 0;
        Fault fault = Fault::None;
        const long double aznp = draw(10);
        const long double backgroundPcf = draw(4);
        const long double backgroundFactor = trialPower(aznp / 50, backgroundPcf, fault);
        if (fault != Fault::None) {
            overflowed = backgroundFactorOverflow;
            return fault;
        }

        const long double mainsLength = draw(12);
        const long double mainsLosses = draw(1);
        const long double connections = draw(13);
        const long double connectionLosses = draw(2);
        const long double properties = draw(14);
        const long double propertyLosses = draw(3);
        const long double backgroundLosses =
            (mainsLength * mainsLosses / 1000 + connections * connectionLosses / 1000 +
             properties * propertyLosses / 1000) *
            backgroundFactor;
        if (!std::isfinite(backgroundLosses)) {
            overflowed = backgroundLossesOverflow;
            return Fault::Overflow;
        }

        const long double population = draw(6);
        const long double activePopulation = draw(7);
        const long double unitNightUse = draw(8);
        const long double unmetered = draw(15);
        const long double nightUse =
            population * activePopulation / 100 * unitNightUse / 1000 + unmetered;
        const long double metered = draw(16);
        const long double expected = (metered + nightUse) + backgroundLosses;
        const long double measured = draw(11);
        const long double excess = measured - expected;

        const long double burstAznp = draw(10);
        const long double burstPcf = draw(5);
        const long double burstFactor = trialPower(burstAznp / 50, burstPcf, fault);
        if (fault != Fault::None) {
            overflowed = burstFactorOverflow;
            return fault;
        }
        const long double unitEspb = draw(9);
        const long double divisor = unitEspb * burstFactor;
        if (!std::isfinite(divisor)) {
            overflowed = divisorOverflow;
            return Fault::Overflow;
        }
        if (divisor == 0)
            return Fault::Drop; // x / 0 divides by zero, 0 / 0 is invalid
        burst = excess / divisor;
        overflowed = burstOverflow;
        return std::isfinite(burst) ? Fault::None : Fault::Overflow;
    }

private:
    [[gnu::always_inline]] long double draw(int row)
    {
        const RowRange& range = m_rows[row - 1];
        if constexpr (Checked) {
            if (range.fault)
                std::rethrow_exception(range.fault);
        }
        const int k = m_random.NextK();
        m_numbers[m_draw++][m_kept] = static_cast<std::uint16_t>(k);
        return drawRange(range, k);
    }

    const Rows& m_rows;
    Source& m_random;
    std::array<std::uint16_t*, SensitivityDrawCount> m_numbers{};
    std::size_t m_kept = 0; // valid trials so far
    std::size_t m_draw = 0; // draws of the current trial so far
};

struct RunState
{
    int valid = SensitivityTrials;
    long double binRange = 0;
    std::array<std::int32_t, 101> bins{};
    long double sum = 0;
    long double squareSum = 0;
    std::vector<long double> validBursts; // every valid trial's B, for the percentiles
    DrawNumbers numbers;                  // every valid trial's draws, for the ranking
};

// Files a trial without fault: bin i = round(100 B / R) when 0 <= i <= 100. An index beyond the
// 64-bit range is an invalid operation.
inline Fault fileBurst(long double burst, RunState& state)
{
    const long double scaled = 100 * burst;
    if (std::isinf(scaled))
        return Fault::Overflow;
    const long double position = scaled / state.binRange;
    if (position >= -0.5L && position <= 100.5L) {
        const long long bin = std::llrint(position);
        ++state.bins[static_cast<std::size_t>(bin)];
        state.sum += burst;
        state.squareSum += burst * burst;
        return Fault::None;
    }
    const long double index = std::nearbyint(position);
    if (index < -0x1p63L || index >= 0x1p63L)
        return Fault::Drop;
    return Fault::None;
}

template <bool Checked, class Source>
void runTrials(const Rows& rows, Source& random, SensitivityHost& host, RunState& state)
{
    TrialRunner<Checked, Source> runner(rows, random, state.numbers);
    for (int q = 1; q <= SensitivityTrials; ++q) {
        long double burst = 0;
        const char* overflowed = nullptr;
        Fault fault = runner.run(burst, overflowed);
        if (fault == Fault::None) {
            fault = fileBurst(burst, state);
            overflowed = burstOverflow;
        }
        if (fault == Fault::None) {
            state.validBursts.push_back(burst);
            runner.keepNumbers();
        } else if (fault == Fault::Drop)
            --state.valid;
        else if (fault == Fault::Overflow)
            throw AnalysisError(overflowIn(overflowed));
        if (q % SensitivityProgressStep == 0)
            host.Progress(q * 100 / SensitivityTrials);
    }
}

template <class Source>
void runTrials(const Rows& rows, bool checked, Source& random, SensitivityHost& host,
               RunState& state)
{
    if (checked)
        runTrials<true>(rows, random, host, state);
    else
        runTrials<false>(rows, random, host, state);
}

// The position, counted from 0, of the nearest-rank percentile `perMille` / 10 among `count`
// values in increasing order.
std::size_t nearestRankPosition(std::size_t count, int perMille)
{
    const auto n = static_cast<long long>(count);
    return std::size_t(std::clamp((perMille * n + 999) / 1000, 1LL, n) - 1);
}

// The percentiles, the 95 % limits and the ranking of the inputs, all from one sort of the
// valid trials' burst counts.
void reduceSpread(const Rows& rows, RunState& state, SensitivityHost& host,
                  SensitivityResult& result)
{
    const std::vector<long double>& bursts = state.validBursts;
    const std::vector<std::int32_t> order = IncreasingOrder(bursts);
    const auto percentile = [&](int perMille) {
        return bursts[std::size_t(order[nearestRankPosition(order.size(), perMille)])];
    };
    result.P10 = percentile(100);
    result.P50 = percentile(500);
    result.P90 = percentile(900);
    result.P10Text = FixedText(1, double(result.P10));
    result.P50Text = FixedText(1, double(result.P50));
    result.P90Text = FixedText(1, double(result.P90));
    host.PercentileTexts(result.P10Text, result.P50Text, result.P90Text);

    result.P2_5 = percentile(25);
    result.P97_5 = percentile(975);
    result.P2_5Text = FixedText(1, double(result.P2_5));
    result.P97_5Text = FixedText(1, double(result.P97_5));
    host.LimitTexts(result.P2_5Text, result.P97_5Text);

    for (auto& numbers : state.numbers)
        numbers.resize(bursts.size());
    result.DrawRankCorrelations = DrawRankCorrelations(
        state.numbers, bursts, order, [&](int row, std::vector<long double>& values) {
            const RowRange& range = rows[std::size_t(row - 1)];
            if (range.constant)
                return false;
            for (std::size_t k = 0; k < values.size(); ++k)
                values[k] = drawRange(range, int(k));
            return true;
        });
    result.Ranking = RankInputs(result.DrawRankCorrelations);
}

void reduce(const Rows& rows, RunState& state, SensitivityHost& host, SensitivityResult& result)
{
    const long double n = state.valid;
    long double cumulative = 0;
    result.Curve.reserve(SensitivityCurvePoints);
    for (int q = 1; q <= SensitivityCurvePoints; ++q) {
        cumulative += state.bins[static_cast<std::size_t>(q)];
        const CurvePoint point{double(state.binRange / 100 * q),
                               double(std::nearbyint((n - cumulative) / n * 100))};
        result.Curve.push_back(point);
        host.CurvePoint(point.X, point.Y);
    }

    result.Mean = state.sum / n;
    result.MeanText = FixedText(1, double(result.Mean));
    host.MeanText(result.MeanText);

    // With one trial, or when rounding leaves the variance of near-equal trials below zero,
    // there is no spread to show.
    long double variance = 0;
    if (state.valid > 1)
        variance = (state.squareSum - (state.sum / n) * (state.sum / n) * n) / (n - 1);
    result.StdDev = variance > 0 ? std::sqrt(variance) : 0;
    result.StdDevText = FixedText(1, double(result.StdDev));
    host.StdDevText(result.StdDevText);

    reduceSpread(rows, state, host, result);
}

// The values every draw from `row` lies within, when the row's cells can be read and its best
// estimate lies within Min..Max; nothing otherwise.
std::optional<std::pair<double, double>> drawBounds(const VariableTable& table, int row)
{
    try {
        const RowRange range = readRow(table, row);
        if (range.fault)
            return std::nullopt;
        if (range.constant)
            return std::pair(range.b, range.b);
        const double max = range.a + range.g;
        if (range.b < range.a || range.b > max)
            return std::nullopt;
        return std::pair(range.a, max);
    } catch (const KorvaneError&) {
        return std::nullopt;
    }
}

} // namespace

QString NoValidTrialText(const VariableTable& table)
{
    constexpr int aznpRow = 10;
    constexpr int unitEspbRow = 9;
    QStringList reasons;
    if (const auto aznp = drawBounds(table, aznpRow)) {
        if (aznp->first == 0 && aznp->second == 0)
            reasons << QStringLiteral("AZNP is 0");
        else if (aznp->second <= 0)
            reasons << QStringLiteral("AZNP is negative");
    }
    if (const auto unitEspb = drawBounds(table, unitEspbRow))
        if (unitEspb->first == 0 && unitEspb->second == 0)
            reasons << QStringLiteral("Unit ESPB is 0");
    if (reasons.isEmpty())
        reasons << QStringLiteral("every trial divided by zero or had no real result");
    return QStringLiteral("No valid trial: ") + reasons.join(QStringLiteral(" and "));
}

long double NearestRankPercentile(std::vector<long double>& values, int percent)
{
    return NearestRankPerMille(values, 10 * percent);
}

long double NearestRankPerMille(std::vector<long double>& values, int perMille)
{
    const auto nth = values.begin() + std::ptrdiff_t(nearestRankPosition(values.size(), perMille));
    std::nth_element(values.begin(), nth, values.end());
    return *nth;
}

long double TriangularDraw(double a, double b, double c, int k)
{
    const RowRange range = makeRange(a, b, c, 0);
    if (range.fault)
        std::rethrow_exception(range.fault);
    return drawRange(range, k);
}

long double Z(const VariableTable& table, int row, RandomSource& random)
{
    const RowRange range = readRow(table, row);
    const int k = random.NextK();
    if (range.fault)
        std::rethrow_exception(range.fault);
    return drawRange(range, k);
}

std::int64_t SensitivityBinRange(double espb)
{
    const long double rounded = std::nearbyint(2 * static_cast<long double>(espb));
    if (!(rounded >= -0x1p63L && rounded < 0x1p63L)) {
        throw AnalysisError(QString::fromLatin1(invalidOperationMessage) +
                            QStringLiteral(": the record's burst count (%1) is too large for "
                                           "the bins of the curve")
                                .arg(espb, 0, 'g', 6));
    }
    const auto range = static_cast<std::int64_t>(rounded);
    return range < 5 ? 5 : range;
}

SensitivityResult CalcValues(const VariableTable& table, double espb, SensitivityHost& host,
                             RandomSource& random)
{
    SensitivityResult result;
    RunState state;
    state.validBursts.reserve(SensitivityTrials);
    for (auto& numbers : state.numbers)
        numbers.resize(SensitivityTrials);
    result.BinRange = SensitivityBinRange(espb);
    state.binRange = static_cast<long double>(result.BinRange);

    bool checked = false;
    const Rows rows = readTable(table, checked);
    if (auto* standard = dynamic_cast<StandardRandom*>(&random))
        runTrials(rows, checked, *standard, host, state);
    else
        runTrials(rows, checked, random, host, state);

    result.ValidTrials = state.valid;
    result.Bins = state.bins;
    if (state.valid > 0)
        reduce(rows, state, host, result);
    return result;
}
