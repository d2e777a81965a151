/*
 * Compares workbook data while ignoring where readings live and the save counter, gives new import
 * ids, merges the imports' pressure days and lists what a zone data file would drop.
 */
#include "workbook/uWorkbookData.h"

#include <algorithm>

bool SameImport(const WorkbookImport& a, const WorkbookImport& b)
{
    return a.id == b.id && a.madeAt == b.madeAt && a.files == b.files && a.channels == b.channels &&
           a.options == b.options && a.records == b.records && a.pressureDays == b.pressureDays &&
           a.readings.fingerprint == b.readings.fingerprint;
}

bool SameWorkbookData(const WorkbookData& a, const WorkbookData& b)
{
    // The four-iterator std::equal is false when the import counts differ.
    return std::equal(a.imports.begin(), a.imports.end(), b.imports.begin(), b.imports.end(),
                      SameImport) &&
           a.ranges == b.ranges && a.burstNotes == b.burstNotes && a.settings == b.settings;
}

// An empty list gives 1; ids 1 and 4 give 5, so ids below the largest are not reused.
std::int64_t NextImportId(const WorkbookData& data)
{
    std::int64_t largest = 0;
    for (const WorkbookImport& import : data.imports)
        largest = std::max(largest, import.id);
    return largest + 1;
}

std::vector<DayPressureProfile> ZonePressureDays(const WorkbookData& data)
{
    // Imports are walked in the order made, so a later import's profile for a date overwrites an
    // earlier one; the map then yields dates in order, and the profiles are copied out before
    // returning.
    std::map<QDate, const DayPressureProfile*> days;
    for (const WorkbookImport& import : data.imports) {
        for (const DayPressureProfile& day : import.pressureDays)
            days[day.date] = &day;
    }
    std::vector<DayPressureProfile> profiles;
    profiles.reserve(days.size());
    for (const auto& [date, day] : days)
        profiles.push_back(*day);
    return profiles;
}

QStringList WhatZoneDataFileLoses(const WorkbookData& data)
{
    QStringList lost;
    // A count of 1 gives the singular text as is; any other count fills %1 of the plural, so 3
    // gives "3 imports".
    const auto count = [](std::size_t n, const char* one, const char* many) {
        return n == 1 ? QString::fromLatin1(one) : QString::fromLatin1(many).arg(n);
    };
    if (!data.imports.empty())
        lost << QStringLiteral("the logger readings and settings of %1")
                    .arg(count(data.imports.size(), "1 import", "%1 imports"));
    std::size_t days = 0;
    for (const WorkbookImport& import : data.imports)
        days += import.pressureDays.size();
    if (days > 0)
        lost << QStringLiteral("the pressure profiles of %1").arg(count(days, "1 day", "%1 days"));
    if (!data.ranges.empty())
        lost << QStringLiteral("the sensitivity ranges of %1")
                    .arg(count(data.ranges.size(), "1 record", "%1 records"));
    if (!data.burstNotes.empty())
        lost << QStringLiteral("notes on %1")
                    .arg(count(data.burstNotes.size(), "1 burst", "%1 bursts"));
    // Settings count as lost only where they differ from a default-constructed ZoneSettings, or,
    // for cost, when any unit cost or currency is set.
    const ZoneSettings defaults;
    if (data.settings.nightDayFactor != defaults.nightDayFactor)
        lost << QStringLiteral("the night-day factor");
    if (data.settings.unitCost || !data.settings.currency.isEmpty())
        lost << QStringLiteral("the unit cost of water");
    if (data.settings.privatePipeKm != defaults.privatePipeKm)
        lost << QStringLiteral("the length of private service pipe");
    if (!data.settings.others.empty())
        lost << QStringLiteral("%1 of a later Korvane")
                    .arg(count(data.settings.others.size(), "1 setting", "%1 settings"));
    return lost;
}
