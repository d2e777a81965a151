#pragma once

#include <QStringList>

#include <optional>

// `korvane-batch results`: the calculation chain for every record of every file, as CSV on
// standard output in the order the files were given, `jobs` files at a time, each line ending
// with the night-day factors and the day's leakage. A Korvane zone's factors come from the day's
// kept hourly pressures where they cover it; any other night's are both the night-day factor
// setting: `ndfHours` when given, else the Korvane zone's own setting, else 24. A file that
// cannot be read is reported as "FILE: message" on standard error. Returns the exit code: 1
// when some file could not be read, else 0.
int RunResults(const QStringList& files, int jobs, std::optional<double> ndfHours = {});
