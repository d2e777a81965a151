#pragma once

#include <QStringList>

// `korvane-batch results`: the calculation chain for every record of every file, as CSV on
// standard output in the order the files were given, `jobs` files at a time. A file that cannot
// be read is reported as "FILE: message" on standard error. Returns the exit code: 1 when some
// file could not be read, else 0.
int RunResults(const QStringList& files, int jobs);
