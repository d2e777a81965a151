#pragma once

// A zone of daily records with each day's hourly mean pressures, shaped like a real district
// metered zone: night use that rises in summer and at weekends, background losses at a pressure
// that swings over the year, bursts that come and go, noise on every figure, days the logger
// missed (no record: filled), hours it missed (most days a few, some days too many: estimated),
// and the local clock changes of the United Kingdom (days of 23 and 25 hours). For the leakage
// tests and benchmark.

#include "analysis/uLeakage.h"
#include "tests/support/steppedzone.h" // NoiseSource

#include <QTimeZone>
#include <cmath>
#include <numbers>

struct LeakageZoneData
{
    Zone zone;
    std::vector<DayPressureProfile> pressures;
};

// The pressure at the average zone point at local hour `hour` of a day whose night pressure is
// `aznp`: highest at night, dipping with the morning and evening demand.
inline double DiurnalPressure(double aznp, int hour)
{
    static const double shape[24] = {1.00, 1.00, 1.00, 1.00, 1.00, 0.98, 0.92, 0.84,
                                     0.80, 0.83, 0.86, 0.87, 0.86, 0.87, 0.88, 0.87,
                                     0.85, 0.82, 0.79, 0.81, 0.86, 0.92, 0.96, 0.99};
    return aznp * shape[hour];
}

// The local hours of `date` in `timeZone` in their order: 0 to 23, less the hour the clocks skip
// or with the hour they repeat.
inline std::vector<int> LocalHours(const QDate& date, const QTimeZone& timeZone)
{
    std::vector<int> hours;
    const QDateTime start = date.startOfDay(timeZone);
    const int count = HoursInDay(date, timeZone);
    for (int i = 0; i < count; ++i)
        hours.push_back(start.addSecs(3600 * i).time().hour());
    return hours;
}

// `days` days from `start`. About one day in 40 has no record, in runs of up to 4; about one
// day in 25 has no pressure readings and one in 30 has too few of them.
inline LeakageZoneData GeneratedLeakageZone(const QDate& start, int days, std::uint64_t seed)
{
    LeakageZoneData data;
    data.zone.Constants.ZoneName = QStringLiteral("Generated leakage zone");
    const QTimeZone london("Europe/London");
    NoiseSource noise(seed);
    std::mt19937_64 chance(seed + 1);
    const auto oneIn = [&](int n) { return chance() % std::uint64_t(n) == 0; };
    double burstFlow = 3;
    int missingRun = 0;
    for (int i = 0; i < days; ++i) {
        const QDate date = start.addDays(i);
        const double season = std::sin(2 * std::numbers::pi * (date.dayOfYear() - 80) / 365.25);
        const double aznp = 48 + 3 * season + 0.5 * noise();
        if (oneIn(200))
            burstFlow += 2.5; // a new burst
        if (burstFlow > 3 && oneIn(60))
            burstFlow -= 2.5; // one found and mended

        if (missingRun == 0 && oneIn(40))
            missingRun = 1 + int(chance() % 4);
        const bool recorded = missingRun == 0 || i == 0 || i == days - 1;
        if (missingRun > 0)
            --missingRun;
        if (recorded) {
            auto record = NewBlankRecord();
            record->NightFlowReference = QStringLiteral("Logger %1").arg(i + 1);
            record->MeasureDate = date.toString(QStringLiteral("dd/MM/yyyy"));
            record->AZNP = aznp;
            record->MainsLength = 64.5;
            record->NumConnections = 4800 + i / 30;
            record->NumProperties = 5100 + i / 30;
            const bool weekend = date.dayOfWeek() >= 6;
            record->Population = 12500 + int(400 * season) + (weekend ? 900 : 0);
            CalcResults(*record, data.zone.Constants);
            record->MeasuredMinNF = record->ExpectNF + burstFlow + 0.4 * noise();
            CalcResults(*record, data.zone.Constants);
            data.zone.Records.push_back(std::move(record));
        }

        if (oneIn(25))
            continue; // the logger sent nothing that day
        const std::vector<int> hours = LocalHours(date, london);
        DayPressureProfile day(date, int(hours.size()));
        const int missing = oneIn(30) ? 4 + int(chance() % 6) : int(chance() % 3);
        for (std::size_t i = 0; i < hours.size(); ++i)
            day.means[i] = DiurnalPressure(aznp, hours[i]) + 0.3 * noise();
        for (int m = 0; m < missing; ++m)
            day.means[std::size_t(chance() % std::uint64_t(day.hours))] = NoFigure;
        data.pressures.push_back(std::move(day));
    }
    data.zone.CurrentZone = data.zone.FirstZone();
    return data;
}
