#pragma once

#include "analysis/uLeakage.h"

#include <QStringList>

enum class LeakageTable { Day, Month, Year };

struct LeakageOptions
{
    QStringList files;
    LeakageTable by = LeakageTable::Year;
    ZoneSettings settings;
};

// `korvane-batch leakage`: each file's leakage as CSV on standard output, one line per day,
// month or year, in the order the files were given. The warnings on each table's ILI and the
// records left out go to standard error as "FILE: message". Returns the exit code: 1 when some
// file could not be read, else 0.
int RunLeakage(const LeakageOptions& options);
