#pragma once

// The place of each growth read again once all changes are known. Its first and last records of
// growth are searched around where it was found, fitted by least squares over the records within
// LocalFitDays days of the search beside a quadratic in the day (the slow part's own shape, over
// a window about as long) and the other changes there. A growth found with part of the season in
// it, or bent by a slow part that had not yet seen it, is put back where it began and ended.
// An abrupt rise is tried as a growth too, over a wider search: where the slow part took most of a
// growth, the passes see only a small step in its middle. It becomes a growth only when that fits
// better by RampPenalty.

#include "analysis/uLevelChanges.h"

#include <QtGlobal>
#include <span>
#include <vector>

// The first and last records of a growth are searched this many records either side of where
// they were found.
inline constexpr int RampRefitReach = 15;

// Moves each growth of `changes` to its best first and last records in `values` (in noise levels,
// with the slow part in; `days` their day numbers), and turns the abrupt rises that fit clearly
// better as a growth into one; the changes stay in order and apart.
void RefitRamps(std::span<const double> values, std::span<const qint64> days,
                std::vector<LevelChange>& changes);
