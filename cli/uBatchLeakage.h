#pragma once

#include "analysis/uLeakage.h"

#include <QStringList>

#include <optional>

enum class LeakageTable { Day, Month, Year };

// The zone settings given on the command line. Each one given wins over the zone's own, which
// a zone workbook keeps; a zone data file has none, so the defaults stand in for them.
struct LeakageSettingsGiven
{
    std::optional<double> nightDayFactor;
    std::optional<double> privatePipeKm;
    std::optional<double> unitCost;
    std::optional<QString> currency;
};

ZoneSettings WithSettingsGiven(ZoneSettings settings, const LeakageSettingsGiven& given);

struct LeakageOptions
{
    QStringList files;
    LeakageTable by = LeakageTable::Year;
    LeakageSettingsGiven given;
};

// `korvane-batch leakage`: each file's leakage as CSV on standard output, one line per day,
// month or year, in the order the files were given. A zone workbook's days are measured from the
// hourly mean pressures it keeps, where they cover the day. The warnings on each table's ILI and
// the records left out go to standard error as "FILE: message". Returns the exit code: 1 when some
// file could not be read, else 0.
int RunLeakage(const LeakageOptions& options);
