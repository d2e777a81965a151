#pragma once

#include "analysis/uStepDetection.h"

#include <QStringList>

// `korvane-batch alarm`: the bursts (and growing leaks) still running that started within the
// last `lastNights` records of each file, with at least AlarmNightsAfter records after their
// start, as CSV on standard output: file,start,size_m3h,bursts. Errors and left-out records are
// reported as for steps.
inline constexpr int DefaultAlarmNights = 7;
inline constexpr int AlarmNightsAfter = 2;
// Exit codes: 1 when some file could not be read (the others are still listed), else 3 when
// some burst is listed, else 0.
inline constexpr int AlarmRaised = 3;
int RunAlarm(const QStringList& files, const DetectionOptions& options, int lastNights);
