#pragma once

#include "analysis/uStepDetection.h"

#include <QStringList>

// `korvane-batch bursts`: the burst log of each file, as CSV on standard output, in file order
// and then in the order of each line's first night:
//   file,start,end,size_m3h,bursts,nights,kind,volume_m3
// Errors and left-out records are reported as for steps. Returns 1 when some file could not be
// read, else 0.
int RunBursts(const QStringList& files, const DetectionOptions& options);
