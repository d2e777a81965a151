#pragma once

// The window of the minimum night flow: of the windows of k consecutive net-flow readings that
// count (runs[w] >= k: all k present, one interval apart), the one whose mean is least; on a
// tie the earliest. A window's mean is the sum of its k readings, added from the earliest in
// double precision, divided by k: the figure a spreadsheet gives, to the last bit. A mean that
// is not a number (readings that overflow) is least only when every mean is.

#include <cstddef>
#include <vector>

struct LeastWindow
{
    bool found = false;
    std::size_t first = 0; // the index of the window's first reading
    double mean = 0;
};

// Adds up only the windows that can be least, found from running sums with a bound on their
// rounding errors, so that a night of 1-second readings with a 60-minute window costs little
// more than one pass. Gives exactly what LeastWindowByWindow gives.
LeastWindow FindLeastWindow(const std::vector<double>& values, const std::vector<int>& runs, int k);

// Adds up every window in full: the rule as written.
LeastWindow LeastWindowByWindow(const std::vector<double>& values, const std::vector<int>& runs,
                                int k);
