#pragma once

// The size of one level change fitted locally: by least squares over the records within
// LocalFitDays days of it, beside a cubic in the day (which follows the season through its bends)
// and the other changes there. A step that the season made (a straight or bending stretch cut
// into levels) gets a small size; a burst, its own.

#include "analysis/uLevelChanges.h"

#include <QtGlobal>
#include <span>
#include <vector>

inline constexpr int LocalFitDays = 45;

// The part of a change's size that has come by record t: 0 before it, 1 from its new level on,
// and along a straight line across a growth.
double ShareAt(const LevelChange& change, int t);

struct LocalSize
{
    double Size = 0;
    double Error = 0; // its standard error, in the values' noise levels
};

// The size of changes[j] in `values` (in noise levels, with their running sums `sums`); the
// difference of the levels either side when the fit cannot be made.
LocalSize LocalChangeSize(std::span<const double> values, const SeriesSums& sums,
                          std::span<const qint64> days, const std::vector<LevelChange>& changes,
                          std::size_t j);
