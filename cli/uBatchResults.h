#pragma once

#include <QStringList>

// `korvane-batch results`: the calculation chain for every record of every file, as CSV on
// standard output in the order the files were given, `jobs` files at a time, each line ending
// with the night-day factors and the day's leakage; a zone data file keeps no pressure readings,
// so both factors are `ndfHours`. A file that cannot be read is reported as "FILE: message" on
// standard error. Returns the exit code: 1 when some file could not be read, else 0.
int RunResults(const QStringList& files, int jobs, double ndfHours = 24);
