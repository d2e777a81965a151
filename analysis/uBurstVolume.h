#pragma once

// The water each line of the burst log has lost, from the night-day factors of the leakage
// volumes: a burst's size counts at the day's burst factor NDFx on every night it ran.

#include "analysis/uBurstLog.h"
#include "analysis/uLeakage.h"

struct TrendSeries;

// The volume (m³) lost by `entry` of the burst log of `trend`, with the night-day factors of
// `leakage`:
// - a burst: its size on each night from its start to the night before its repair, or through
//   the record's last night while it runs;
// - a rising leak: the same, at half its size while it grows (the mean of a steady rise);
// - a repair without a start in the data: the size it fell by, from the record's first night;
// - a drop: none (NoFigure), nor for a size without a real value.
double BurstEntryVolume(const BurstEntry& entry, const TrendSeries& trend,
                        const LeakageSeries& leakage);
