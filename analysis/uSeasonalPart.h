#pragma once

// The parts of a nightly series that the season and the day of the week explain, estimated so
// that bursts do not pull them: medians for the weekly pattern and for single odd nights, and a
// local linear smoother for the slow part, which the caller runs on the series with its level
// changes taken out.
//
// Each point has a day number (ascending; several points may share one). Windows are counted
// in days, so missing nights only make them hold fewer points.

#include <QtGlobal>
#include <span>
#include <vector>

// The weekly pattern is read from this many weeks either side of each night, so that it may
// follow the season.
inline constexpr int WeeklyPatternWeeks = 13;
// The weekly pattern and the level it is read from are read in turn this many times.
inline constexpr int WeeklyPatternRounds = 2;
// The pattern of a weekday is read every this many weeks, and along straight lines between.
inline constexpr std::size_t WeeklyPatternStride = 8;
// The level of the week around each night is read every this many nights, and along straight
// lines between.
inline constexpr std::size_t WeekLevelStride = 3;
// A night further than this many noise levels from the median of itself and its two neighbours
// is an odd night: its value is set aside and the median is used instead.
inline constexpr double OddNightLimit = 5.0;

// The median of `values`, which it reorders; the mean of the two middle values of an even count.
double MedianOf(std::vector<double>& values);
// The same, quicker for a few values.
double SmallMedianOf(std::vector<double>& values);

// The weekly pattern of each point: the median, over the same weekday of the WeeklyPatternWeeks
// weeks either side, of the point's difference from the median of the week around it (with the
// pattern last read taken out of that week); centred so that the pattern of the week around each
// point sums to 0.
std::vector<double> WeeklyPattern(std::span<const double> values, std::span<const qint64> days);

// The noise level of `values`: from the squared differences of neighbouring values, the smallest
// NoiseKeptShare of them, whose mean for normal noise is 2 × TrimmedSquareMean × sigma². Steps and
// odd nights change only the few differences they sit in, which the trimming sets aside; it is
// far steadier than a median on a year of nights. When more than that share of neighbours are
// equal, the mean absolute difference over MeanDifferencePerSigma. 0 when there are fewer than 2
// values.
inline constexpr double NoiseKeptShare = 0.9;
inline constexpr double TrimmedSquareMean = 0.623015;
double TrimmedNoise(std::span<const double> values);

// Sets each odd night (see OddNightLimit) to the median of itself and its neighbours in the
// series; a level held for 2 nights is kept. Returns how many were set.
int ReplaceOddNights(std::vector<double>& values, double noise);

// The slow part is read every this many days and joined by straight lines.
inline constexpr int SlowPartGrid = 7;

// The slow part of each point: a quadratic fitted by least squares to the points within
// `halfWidth` days, read at the point's day.
// `slow` is resized to the points; its storage is reused from one reading to the next.
void SlowPart(std::span<const double> values, std::span<const qint64> days, int halfWidth,
              std::vector<double>& slow);

// The median of the points within `halfWidth` days of each point, read every MedianGrid days
// and joined by straight lines. A burst shorter than `halfWidth` days hardly moves it.
inline constexpr int MedianGrid = 28;
std::vector<double> RunningMedian(std::span<const double> values, std::span<const qint64> days,
                                  int halfWidth);
