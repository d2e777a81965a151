#pragma once

// Night flow series shaped like a real district metered zone, for the tests and the benchmark of
// the trend's burst detection. The excess night flow of each night is
//
//   base + customer night use × (seasonal swing + weekly share × (1 + seasonal swing))
//        + the planted bursts, repairs and growing leaks so far + noise × a standard normal draw,
//
// so that the weekly pattern grows and shrinks with the season, as customers' night use does.
// Nights can be missing, alone or in runs, as when a logger fails. Every draw comes from a fully
// specified generator, so a seed gives the same series on every platform.

#include "model/uGlobals.h"

#include <QDate>
#include <array>
#include <cstdint>
#include <random>
#include <vector>

// Uniform and normal draws from mt19937_64 alone (the standard distributions differ between
// libraries).
class SeriesRandom
{
public:
    explicit SeriesRandom(std::uint64_t seed) : m_engine(seed) {}

    double uniform(); // in [0, 1)
    double uniform(double from, double to) { return from + (to - from) * uniform(); }
    int whole(int from, int to); // from to `to`, both included
    bool chance(double share) { return uniform() < share; }
    double normal(); // Box-Muller

private:
    std::mt19937_64 m_engine;
};

struct SeriesShape
{
    int Nights = 365;
    QDate FirstNight{2023, 1, 2};
    double Noise = 0.6;          // σ of the nightly residual, m³/h
    double BaseExcess = 2.0;     // the excess with no burst and no night use above the expected
    double NightUse = 12;        // customers' night use that swings with the season, m³/h
    double SeasonalSwing = 0.15; // ± share of NightUse over the year
    int PeakDay = 200;           // day of the year on which night use peaks
    // Extra night use on each weekday, Monday first, as a share of NightUse: Friday and Saturday
    // nights run higher.
    std::array<double, 7> WeeklyShare{0, 0, 0, 0, 0.12, 0.15, 0.02};
    double MissingShare = 0; // share of single nights without a record
    int MissingRuns = 0;     // runs of 3 to 10 nights without a record
    double MeanAznp = 45;    // m; the AZNP swings by ±AznpSwing over the year
    double AznpSwing = 2;
};

// A change in the level of the excess from Night on (counted from 0). A growing leak rises
// linearly over GrowthNights nights: Change / GrowthNights more on each of them.
struct PlantedEvent
{
    int Night = 0;
    double Change = 0; // m³/h
    int GrowthNights = 0;

    bool Growing() const { return GrowthNights > 0; }
    // The first night on which the growth exceeds `noise`; Night for an abrupt change.
    int NightAbove(double noise) const;
};

struct GeneratedSeries
{
    SeriesShape Shape;
    std::vector<PlantedEvent> Events; // in night order
    // One entry per record, in date order.
    std::vector<int> Night; // counted from Shape.FirstNight
    std::vector<double> Excess;
    std::vector<double> Level; // the planted events' part of Excess
    std::vector<double> Aznp;

    // The first record on or after `night`; the record count when there is none.
    int RecordOf(int night) const;
    QDate DateOf(int night) const { return Shape.FirstNight.addDays(night); }
};

GeneratedSeries GenerateSeries(const SeriesShape& shape, std::vector<PlantedEvent> events,
                               std::uint64_t seed);

// A zone of one record per generated night: dated dd/MM/yyyy, with the generated AZNP and a
// measured flow whose computed excess is the generated one.
Zone ZoneOfSeries(const GeneratedSeries& series);

// Planted events of the kinds the detection must tell apart, drawn at random over `nights`
// nights with `noise` as σ. Bursts are repaired at their own size, so the level never falls below
// the base.
//   - Isolated changes: abrupt rises and falls of `from` to `to` σ, at least `spacing` nights
//     from each other and from the ends.
std::vector<PlantedEvent> IsolatedChanges(SeriesRandom& random, int nights, double noise,
                                          double from = 3, double to = 6, int spacing = 7);
//   - Close events: pairs of abrupt changes of at least 5 σ, 2 to 6 nights apart (a short burst,
//     a repair and a new burst, or two bursts), the pairs at least 21 nights from each other.
std::vector<PlantedEvent> CloseEvents(SeriesRandom& random, int nights, double noise);
//   - Growing leaks: growth over 14 to 42 nights to 5 to 10 σ, each repaired abruptly 20 to 60
//     nights after its growth ended, or still running at the end.
std::vector<PlantedEvent> GrowingLeaks(SeriesRandom& random, int nights, double noise);

// The flow of one equivalent service pipe burst at `aznp` with the default zone constants.
double BurstFlowAt(double aznp);
