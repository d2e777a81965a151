#pragma once

// The ranking of a sensitivity run's inputs by their share of the burst count's spread: the
// squared Spearman rank correlation between each draw and the burst count, over the valid
// trials, scaled so that the shares add up to 100 %.

#include "analysis/uSensitivity.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

constexpr std::size_t SensitivityDrawCount = SensitivityDrawOrder.size();

// The numbers k (0 to 9999) that a run drew for its valid trials: for each of a trial's draws
// (in SensitivityDrawOrder), one number per valid trial, in the trials' order.
using DrawNumbers = std::array<std::vector<std::uint16_t>, SensitivityDrawCount>;

// Fills `values` (10,000 entries) with the value that a draw of each number k from `row` gives;
// false, leaving them as they are, when every draw from the row gives the same value.
using RowValues = std::function<bool(int row, std::vector<long double>& values)>;

// The positions of `values` in increasing order of their values.
std::vector<std::int32_t> IncreasingOrder(const std::vector<long double>& values);

// The Spearman rank correlation of each draw with `bursts` (the valid trials' burst counts, in
// the same order as `numbers`; `order` is IncreasingOrder(bursts)): the correlation of their
// ranks, equal values sharing the mean of their ranks. The ranks are those of the drawn values,
// which depend on k alone. 0 for a draw or a burst count without any spread.
std::array<double, SensitivityDrawCount>
DrawRankCorrelations(const DrawNumbers& numbers, const std::vector<long double>& bursts,
                     const std::vector<std::int32_t>& order, const RowValues& rowValues);

// The inputs (rows 1 to 16) ranked by their share: each draw's squared correlation over the sum
// of all, in percent, with AZNP's two draws added; largest first, rows in order among equal
// shares. Empty when no draw correlates at all.
std::vector<InputShare> RankInputs(const std::array<double, SensitivityDrawCount>& correlations);
