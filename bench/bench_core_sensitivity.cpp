// Times one 50,000-trial sensitivity run on the ranges the window fills for the worked example
// (AZNP 45, 20 km, 1500 connections, 1600 properties, 6000 residents, 30 m³/hr, ±20 %), against
// a floor loop that makes the same 850,000 draws and the same arithmetic and nothing else. The
// run also reduces its trials to the percentiles, the 95 % limits and the ranking of the inputs
// (one sort of the burst counts and one pass over each draw's numbers), which the floor does not.

#include "analysis/uSensitivity.h"
#include "model/uCalc.h"
#include "model/uGlobals.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Builds one record from the worked example, with one unmetered and one metered use item, and runs
// CalcResults so its derived fields are filled; ESPB, read below for the bin range and the run,
// comes from that call.
std::unique_ptr<ZoneRec> workedExample()
{
    auto record = std::make_unique<ZoneRec>();
    record->AZNP = 45;
    record->MainsLength = 20;
    record->NumConnections = 1500;
    record->NumProperties = 1600;
    record->Population = 6000;
    record->MeasuredMinNF = 30;
    UnmeteredRec unmetered;
    unmetered.NumOff = 10;
    unmetered.Use = 50;
    record->UnMetered.push_back(std::move(unmetered));
    MeteredRec metered;
    metered.Use = 1.2;
    record->Metered.push_back(std::move(metered));
    CalcResults(*record, ZoneConstants{});
    return record;
}

// Holds one input's triangular range, with a the least value, b the best and c the most; h is b −
// a, g is the whole width, and ratio is h / g, the share of draws that fall below the best value.
struct FloorRow
{
    double a, b, h, g, ratio, hg, restG;
    bool constant;
};

FloorRow floorRow(double a, double b, double c)
{
    FloorRow row{a, b, b - a, c - a, 0, 0, 0, false};
    // A width under 1e-10 counts as a fixed value, so the divisions below never see a zero width.
    row.constant = row.g < 1e-10;
    if (!row.constant) {
        row.ratio = row.h / row.g;
        row.hg = row.h * row.g;
        row.restG = (row.g - row.h) * row.g;
    }
    return row;
}

// Maps k, read as ten-thousandths, through the inverse of the triangular distribution; for a = 0,
// b = 5, c = 10, k = 2500 gives sqrt(50 × 0.25) ≈ 3.54 and k = 7500 gives 10 − sqrt(50 × 0.25) ≈
// 6.46.
inline long double floorDraw(const FloorRow& r, int k)
{
    if (r.constant)
        return r.b;
    const double u = k / 10000.0;
    const double offset = r.ratio > u ? std::sqrt(r.hg * u) : r.g - std::sqrt(r.restG * (1 - u));
    return static_cast<long double>(r.a) + offset;
}

// Where long double carries 64 significand bits, adding 2^63 leaves no bits for a fraction, so
// subtracting it back gives the rounded value; 3 comes back as 3, while 2.5 comes back as 2 and
// fails.
inline bool isWhole(long double value)
{
    const long double shift = value < 0 ? -0x1p63L : 0x1p63L;
    const long double shifted = value + shift;
    return shifted - shift == value;
}

// Whole exponents are raised by repeated squaring; for 5 (binary 101) the product takes base and
// base⁴, and a negative exponent returns the reciprocal; the 2147483647 bound keeps the cast to
// uint32 in range.
inline long double floorPower(long double base, long double exponent)
{
    if (exponent == 0)
        return 1;
    if (std::fabs(exponent) <= 2147483647.0L && isWhole(exponent)) {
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
        return exponent > 0 ? product : 1 / product;
    }
    // A zero base with a fractional exponent returns 0 instead of taking the log of zero.
    if (base == 0)
        return 0;
    return std::exp(exponent * std::log(base));
}

// The trials alone: draws, the trial's formulas, binning and the two sums.
long double floorLoop(const std::array<FloorRow, 16>& rows, StandardRandom& random,
                      long double binRange, std::array<int, 101>& bins)
{
    // Rows are numbered from 1 as in the table, and each call consumes one draw, so the order of
    // the calls fixes which draw feeds which input.
    auto z = [&](int row) { return floorDraw(rows[std::size_t(row - 1)], random.NextK()); };
    long double sum = 0;
    long double squareSum = 0;
    // Each trial makes 17 draws, with row 10 drawn twice, so 50,000 trials make the 850,000 draws.
    for (int q = 1; q <= SensitivityTrials; ++q) {
        const long double aznp = z(10);
        const long double backgroundPcf = z(4);
        const long double f1 = floorPower(aznp / 50, backgroundPcf);
        const long double l12 = z(12), l1 = z(1), l13 = z(13), l2 = z(2), l14 = z(14), l3 = z(3);
        const long double bl = (l12 * l1 / 1000 + l13 * l2 / 1000 + l14 * l3 / 1000) * f1;
        const long double l6 = z(6), l7 = z(7), l8 = z(8), l15 = z(15);
        const long double nu = l6 * l7 / 100 * l8 / 1000 + l15;
        const long double l16 = z(16);
        const long double e = (l16 + nu) + bl;
        const long double x = z(11) - e;
        const long double aznp2 = z(10);
        const long double burstPcf = z(5);
        const long double f2 = floorPower(aznp2 / 50, burstPcf);
        const long double b = x / (z(9) * f2);
        const long double position = 100 * b / binRange;
        // Positions from −0.5 to 100.5 round to bins 0 to 100 of the 101-slot array; trials
        // outside that span add nothing to the bins or the sums.
        if (position >= -0.5L && position <= 100.5L) {
            ++bins[std::size_t(std::llrint(position))];
            sum += b;
            squareSum += b * b;
        }
    }
    // The sums go into the checksum printed at the end, so the loop's results stay in use.
    return sum + squareSum;
}

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Processor time of this process; steadier than the wall clock on a busy machine.
double processorMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main()
{
    const auto record = workedExample();
    // The table holds the default ranges for this record; rows 1 to 16 supply the least, best and
    // most values taken into the floor rows.
    const TextVariableTable table(DefaultRangeTexts(*record, ZoneConstants{}));
    std::array<FloorRow, 16> rows{};
    for (int row = 1; row <= 16; ++row)
        rows[std::size_t(row - 1)] = floorRow(
            table.Cell(row, ColumnMin), table.Cell(row, ColumnBest), table.Cell(row, ColumnMax));
    const long double binRange = static_cast<long double>(SensitivityBinRange(record->ESPB));

    constexpr int repeats = 21;
    std::vector<double> runTimes;
    std::vector<double> floorTimes;
    std::vector<double> runCpuTimes;
    std::vector<double> floorCpuTimes;
    SensitivityHost host;
    long double checksum = 0;
    SensitivityResult last;
    for (int i = 0; i < repeats; ++i) {
        // The run and the floor loop of one repeat share the seed 1000 + i, so both see the same
        // draw sequence, and each repeat uses a different one.
        StandardRandom runRandom(1000 + i);
        auto start = Clock::now();
        double cpuStart = processorMilliseconds();
        last = CalcValues(table, record->ESPB, host, runRandom);
        runCpuTimes.push_back(processorMilliseconds() - cpuStart);
        runTimes.push_back(millisecondsSince(start));

        StandardRandom floorRandom(1000 + i);
        std::array<int, 101> bins{};
        start = Clock::now();
        cpuStart = processorMilliseconds();
        checksum += floorLoop(rows, floorRandom, binRange, bins);
        floorCpuTimes.push_back(processorMilliseconds() - cpuStart);
        floorTimes.push_back(millisecondsSince(start));
    }

    // With 21 repeats the median is the 11th time once sorted.
    const double run = median(runTimes);
    const double floor = median(floorTimes);
    std::printf("sensitivity run (50,000 trials, worked example +-20 %%): %.2f ms (median of %d)\n",
                run, repeats);
    std::printf("floor loop (850,000 draws, same arithmetic):           %.2f ms\n", floor);
    std::printf("ratio run / floor: %.3f (target <= 1.3)\n", run / floor);
    const double runCpu = median(runCpuTimes);
    const double floorCpu = median(floorCpuTimes);
    std::printf("processor time: run %.2f ms, floor %.2f ms, ratio %.3f\n", runCpu, floorCpu,
                runCpu / floorCpu);
    std::printf("last run: N = %d, R = %lld, mean %s, sd %s (checksum %.3Lf)\n", last.ValidTrials,
                static_cast<long long>(last.BinRange), qPrintable(last.MeanText),
                qPrintable(last.StdDevText), checksum);
    return 0;
}
