#pragma once

#include <QString>

class QChart;
struct LeakageSeries;

// Fills `chart` with the daily leakage volume of `series` on a date axis written in
// `dateFormat`: a line through every day, with the measured and the estimated days marked apart
// (round and square marks, told apart in black and white too) and the filled days on the line
// alone. The volume axis starts at 0. The same for the window and the printed page.
void FillLeakageChart(QChart& chart, const LeakageSeries& series, const QString& dateFormat);
