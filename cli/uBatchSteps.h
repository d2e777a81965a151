#pragma once

#include "analysis/uStepDetection.h"

#include <QStringList>

// `korvane-batch steps`: the step changes in each file's excess night flow, as CSV on standard
// output, in file order and then date order. Dates are read as the program reads them, with the
// regional date separator. A file that cannot be read is reported as "FILE: message" on
// standard error and the other files go on; so are the records left out of a trend. Returns the
// exit code: 1 when some file could not be read, else 0.
int RunSteps(const QStringList& files, const DetectionOptions& options);
