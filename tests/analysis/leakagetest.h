#pragma once

// The worked example of the leakage tests and of the guide's leakage page, worked out by hand:
//
// A zone of 60 km of mains, 4,800 connections, 5,000 properties and 12,000 residents, with the
// default constants, measures a minimum night flow of 45 m³/hr at an AZNP of 50 m. The pressure
// factors are 1, so the background losses are 2.4 + 14.4 + 5.0 = 21.8 m³/hr and the normal night
// use 7.2 m³/hr: L = 37.8, Lb = 21.8 and Lx = 16.0 m³/hr.
//
// The day's hourly means are 50 m for 10 hours (00-05 and 20-23), 40.5 m for 8 (06-09 and 16-19)
// and 32 m for 6 (10-15): pressure ratios of 1, 0.81 and 0.64, whose powers 1.5 are 1, 0.729 and
// 0.512 and powers 0.5 are 1, 0.9 and 0.8. So NDFb = 10 + 5.832 + 3.072 = 18.904 hours and
// NDFx = 10 + 7.2 + 4.8 = 22 hours, and the day loses 21.8 x 18.904 + 16 x 22 = 764.1072 m³.
//
// The property share of the background losses is 5.0 / 21.8, 5.0 m³/hr, or 94.52 m³ over the
// day: the real loss is 669.5872 m³, CARL 669,587.2 l/day. The day's mean pressure is
// 1016 / 24 = 42.333 m; with 4 km of private pipe UARL = (18 x 60 + 0.8 x 4800 + 25 x 4) x 42.333
// = 5020 x 42.333 = 212,513.33 l/day, and ILI = 669,587.2 / 212,513.33 = 3.1508.
// Per connection 764.1072 x 1000 / 4800 = 159.189 l/day, per km of mains 12.735 m³/day, and at
// 1.20 a m³ the day's water is worth 916.93.

#include "analysis/uLeakage.h"
#include "model/uCalc.h"
#include "model/uGlobals.h"

#include <memory>

inline std::unique_ptr<ZoneRec> WorkedLeakageRecord(const QString& date)
{
    auto record = NewBlankRecord();
    record->NightFlowReference = QStringLiteral("Worked example");
    record->MeasureDate = date;
    record->AZNP = 50;
    record->MeasuredMinNF = 45;
    record->MainsLength = 60;
    record->NumConnections = 4800;
    record->NumProperties = 5000;
    record->Population = 12000;
    CalcResults(*record, ZoneConstants{});
    return record;
}

inline DayPressureProfile WorkedPressureDay(const QDate& date)
{
    DayPressureProfile day(date, 24);
    for (int hour = 0; hour < 24; ++hour) {
        const bool night = hour < 6 || hour >= 20;
        const bool peak = hour >= 10 && hour < 16;
        day.means[std::size_t(hour)] = night ? 50.0 : peak ? 32.0 : 40.5;
    }
    return day;
}

// A day of `hours` hours at `pressure` throughout, of which the first `missing` have no readings.
inline DayPressureProfile FlatPressureDay(const QDate& date, int hours, double pressure,
                                          int missing = 0)
{
    DayPressureProfile day(date, hours);
    for (int hour = 0; hour < hours; ++hour)
        day.means[std::size_t(hour)] = hour < missing ? NoFigure : pressure;
    return day;
}
