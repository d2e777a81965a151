/*
 * Builds synthetic night-flow series for the trend tests from a seeded SeriesRandom.
 * GenerateSeries walks the nights of a SeriesShape, adding the base excess, seasonal and weekly
 * night use, the planted events' level and noise for every night that is not missing. ZoneOfSeries
 * then turns the kept nights into zone records. IsolatedChanges, CloseEvents and GrowingLeaks
 * plant bursts and repairs; they track the bursts still running, so that each repair removes one
 * of them.
 */
#include "tests/support/zoneseries.h"

#include "model/uCalc.h"

#include <algorithm>
#include <cmath>
#include <numbers>

double SeriesRandom::uniform()
{
    // Shifting right by 11 keeps the top 53 bits of a 64-bit draw; scaling by 2^-53 gives a value
    // in [0, 1).
    return double(m_engine() >> 11) * 0x1.0p-53;
}

int SeriesRandom::whole(int from, int to)
{
    // There are to - from + 1 slots; min guards against rounding landing on to + 1. For example,
    // with from 3 and to 10, a draw of 0.99 gives 3 + int(7.92) = 10.
    return std::min(to, from + int(uniform() * (to - from + 1)));
}

double SeriesRandom::normal()
{
    const double u1 = 1 - uniform(); // in (0, 1]
    const double u2 = uniform();
    return std::sqrt(-2 * std::log(u1)) * std::cos(2 * std::numbers::pi * u2);
}

int PlantedEvent::NightAbove(double noise) const
{
    if (!Growing())
        return Night;
    // On night Night + k the leak has grown by (k + 1) / GrowthNights of its change.
    const int k = int(std::floor(noise * GrowthNights / std::fabs(Change)));
    return Night + std::clamp(k, 0, GrowthNights - 1);
}

int GeneratedSeries::RecordOf(int night) const
{
    // Night ascends, so this is the index of the record on `night`, or of the next kept night when
    // that night is missing.
    return int(std::lower_bound(Night.begin(), Night.end(), night) - Night.begin());
}

namespace {

// The events' part of the excess on `night`.
double levelOn(const std::vector<PlantedEvent>& events, int night)
{
    double level = 0;
    for (const PlantedEvent& event : events) {
        // The events are sorted by Night, so the first future event ends the sum.
        if (night < event.Night)
            break;
        if (event.Growing() && night < event.Night + event.GrowthNights)
            level += event.Change * (night - event.Night + 1) / event.GrowthNights;
        else
            level += event.Change;
    }
    return level;
}

std::vector<bool> missingNights(const SeriesShape& shape, SeriesRandom& random)
{
    std::vector<bool> missing(std::size_t(shape.Nights), false);
    for (int night = 0; night < shape.Nights; ++night)
        missing[std::size_t(night)] = random.chance(shape.MissingShare);
    for (int run = 0; run < shape.MissingRuns; ++run) {
        const int length = random.whole(3, 10);
        const int first = random.whole(0, std::max(0, shape.Nights - length));
        for (int night = first; night < std::min(shape.Nights, first + length); ++night)
            missing[std::size_t(night)] = true;
    }
    return missing;
}

double yearAngle(const QDate& date, int fromDay)
{
    return 2 * std::numbers::pi * (date.dayOfYear() - fromDay) / 365.25;
}

// Takes one of the running bursts at random out of `running` and returns its size.
double repairOne(SeriesRandom& random, std::vector<double>& running)
{
    // Both callers reach this only while `running` holds at least one burst.
    const std::size_t which = std::size_t(random.whole(0, int(running.size()) - 1));
    const double size = running[which];
    running.erase(running.begin() + std::ptrdiff_t(which));
    return size;
}

} // namespace

GeneratedSeries GenerateSeries(const SeriesShape& shape, std::vector<PlantedEvent> events,
                               std::uint64_t seed)
{
    std::sort(events.begin(), events.end(),
              [](const PlantedEvent& a, const PlantedEvent& b) { return a.Night < b.Night; });
    GeneratedSeries series;
    series.Shape = shape;
    series.Events = std::move(events);
    SeriesRandom random(seed);
    const std::vector<bool> missing = missingNights(shape, random);
    for (int night = 0; night < shape.Nights; ++night) {
        // The noise is drawn before the skip, so a kept night's noise does not shift with the
        // number of dropped nights.
        const double noise = random.normal();
        if (missing[std::size_t(night)])
            continue;
        const QDate date = shape.FirstNight.addDays(night);
        const double season = shape.SeasonalSwing * std::cos(yearAngle(date, shape.PeakDay));
        // dayOfWeek runs from 1 (Monday) to 7, so the shares are indexed from 0 to 6.
        const double weekly = shape.WeeklyShare[std::size_t(date.dayOfWeek() - 1)] * (1 + season);
        const double level = levelOn(series.Events, night);
        series.Night.push_back(night);
        series.Level.push_back(level);
        series.Excess.push_back(shape.BaseExcess + shape.NightUse * (season + weekly) + level +
                                shape.Noise * noise);
        series.Aznp.push_back(shape.MeanAznp + shape.AznpSwing * std::sin(yearAngle(date, 0)));
    }
    return series;
}

Zone ZoneOfSeries(const GeneratedSeries& series)
{
    Zone zone;
    zone.Constants.ZoneName = QStringLiteral("Generated zone");
    for (std::size_t i = 0; i < series.Night.size(); ++i) {
        auto record = NewBlankRecord();
        record->NightFlowReference = QStringLiteral("N%1").arg(series.Night[i] + 1);
        record->MeasureDate = series.DateOf(series.Night[i]).toString(QStringLiteral("dd/MM/yyyy"));
        record->AZNP = series.Aznp[i];
        record->MainsLength = 20;
        record->NumConnections = 1500;
        record->NumProperties = 1600;
        record->Population = 6000;
        CalcResults(*record, zone.Constants);
        // The first CalcResults gives ExpectNF for this AZNP; the measured flow is set on top of
        // it, then the record is recalculated.
        record->MeasuredMinNF = record->ExpectNF + series.Excess[i];
        CalcResults(*record, zone.Constants);
        zone.Records.push_back(std::move(record));
    }
    zone.CurrentZone = zone.FirstZone();
    return zone;
}

std::vector<PlantedEvent> IsolatedChanges(SeriesRandom& random, int nights, double noise,
                                          double from, double to, int spacing)
{
    std::vector<PlantedEvent> events;
    std::vector<double> running;
    for (int night = spacing + random.whole(0, 30); night <= nights - spacing;
         night += random.whole(spacing, 45)) {
        // A repair is forced once four bursts are running and is impossible when none is;
        // otherwise its chance is 0.45.
        const bool repair = !running.empty() && (running.size() >= 4 || random.chance(0.45));
        if (repair) {
            events.push_back({night, -repairOne(random, running)});
        } else {
            running.push_back(noise * random.uniform(from, to));
            events.push_back({night, running.back()});
        }
    }
    return events;
}

std::vector<PlantedEvent> CloseEvents(SeriesRandom& random, int nights, double noise)
{
    std::vector<PlantedEvent> events;
    std::vector<double> running;
    const auto size = [&] { return noise * random.uniform(5, 8); };
    for (int night = 21 + random.whole(0, 20); night + 6 <= nights - 21;
         night += random.whole(21, 50)) {
        const int second = night + random.whole(2, 6);
        // With three or more bursts running, no third burst can be added; with none running, kinds
        // 1 and 2 fall back to a short burst.
        const int kind = random.whole(0, running.size() >= 3 ? 1 : 2);
        if (kind == 0 || running.empty()) { // a short burst
            const double burst = size();
            events.push_back({night, burst});
            events.push_back({second, -burst});
        } else if (kind == 1) { // a repair, then a new burst
            events.push_back({night, -repairOne(random, running)});
            running.push_back(size());
            events.push_back({second, running.back()});
        } else { // two bursts
            running.push_back(size());
            events.push_back({night, running.back()});
            running.push_back(size());
            events.push_back({second, running.back()});
        }
    }
    return events;
}

std::vector<PlantedEvent> GrowingLeaks(SeriesRandom& random, int nights, double noise)
{
    std::vector<PlantedEvent> events;
    for (int night = 30 + random.whole(0, 30); night < nights - 70;) {
        const PlantedEvent leak{night, noise * random.uniform(5, 10), random.whole(14, 42)};
        events.push_back(leak);
        const int repair = night + leak.GrowthNights + random.whole(20, 60);
        // A leak whose repair would land in the last 14 nights stays unrepaired, and no more leaks
        // are planted.
        if (repair >= nights - 14)
            break;
        events.push_back({repair, -leak.Change});
        night = repair + random.whole(30, 60);
    }
    return events;
}

double BurstFlowAt(double aznp)
{
    const ZoneConstants constants;
    return double(constants.UnitESPB * PressureFactor(aznp, constants.BurstPCF));
}
