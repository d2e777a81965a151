#pragma once

// The level changes of a near-daily excess night flow with its weekly pattern and slow seasonal
// part taken out: the weekly pattern first, then the noise level, then the odd nights, and then
// the level changes and the slow part in turn (SeasonalPasses times), the slow part being read
// from the series with the changes last found taken out, so that a burst does not pull it.

#include "analysis/uLevelChanges.h"

#include <QtGlobal>
#include <functional>
#include <span>
#include <vector>

struct SeasonalLevels
{
    std::vector<LevelChange> Changes;
    // The excess with the weekly pattern and the slow part taken out (the slow part centred on 0
    // over the record) and the odd nights set aside, m³/hr.
    std::vector<double> Adjusted;
    std::vector<double> SeasonalPart; // what was taken out, m³/hr
    double Noise = 0;                 // m³/hr
    int OddNights = 0;
};

// Removes changes of `adjusted` (whose noise level is `noise`) that are too small to report.
using SizeCheck = std::function<void(std::span<const double> adjusted, double noise,
                                     std::vector<LevelChange>& changes)>;

SeasonalLevels FindSeasonalLevels(std::span<const double> excess, std::span<const qint64> days,
                                  const SizeCheck& dropSmall);
