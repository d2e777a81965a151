#pragma once

// A zone of daily records whose excess night flow steps by planted amounts on planted days, with
// normal noise around it; for the trend tests and benchmarks.

#include "model/uCalc.h"
#include "model/uGlobals.h"

#include <QDate>
#include <QString>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

// Normal noise from a fully specified generator (Box-Muller on mt19937_64), so that a seed gives
// the same series on every platform.
class NoiseSource
{
public:
    explicit NoiseSource(std::uint64_t seed) : m_engine(seed) {}

    double operator()()
    {
        const double u1 = (double(m_engine() >> 11) + 1) * 0x1.0p-53; // in (0, 1]
        const double u2 = double(m_engine() >> 11) * 0x1.0p-53;
        return std::sqrt(-2 * std::log(u1)) * std::cos(2 * std::numbers::pi * u2);
    }

private:
    std::mt19937_64 m_engine;
};

struct PlantedStep
{
    int Day;       // the first day of the new level, counted from 0
    double Change; // m³/hr
};

inline const QDate SteppedZoneStart(2015, 1, 1);

inline QString DayText(int day)
{
    return SteppedZoneStart.addDays(day).toString(QStringLiteral("dd/MM/yyyy"));
}

// `days` daily records from SteppedZoneStart on. The excess night flow is `baseExcess` plus the
// planted steps so far plus `noise` times a standard normal draw; the AZNP swings by 2 m over
// each year, so the expected night flow moves with it.
inline Zone SteppedZone(int days, const std::vector<PlantedStep>& steps, double noise,
                        std::uint64_t seed, double baseExcess = 2.0)
{
    Zone zone;
    zone.Constants.ZoneName = QStringLiteral("Stepped zone");
    NoiseSource random(seed);
    double level = baseExcess;
    std::size_t next = 0;
    for (int day = 0; day < days; ++day) {
        while (next < steps.size() && steps[next].Day == day)
            level += steps[next++].Change;
        auto record = NewBlankRecord();
        record->NightFlowReference = QStringLiteral("D%1").arg(day + 1);
        record->MeasureDate = DayText(day);
        record->AZNP = 45 + 2 * std::sin(2 * std::numbers::pi * day / 365.25);
        record->MainsLength = 20;
        record->NumConnections = 1500;
        record->NumProperties = 1600;
        record->Population = 6000;
        CalcResults(*record, zone.Constants);
        record->MeasuredMinNF = record->ExpectNF + level + noise * random();
        CalcResults(*record, zone.Constants);
        zone.Records.push_back(std::move(record));
    }
    zone.CurrentZone = zone.FirstZone();
    return zone;
}

// Steps on every 400th day: up 1.8 m³/hr twice, then down 3, and so on.
inline std::vector<PlantedStep> StepsEvery400Days(int days)
{
    std::vector<PlantedStep> steps;
    for (int day = 400, k = 0; day < days; day += 400, ++k)
        steps.push_back({day, k % 3 == 2 ? -3.0 : 1.8});
    return steps;
}
