#pragma once

// The look of the sensitivity window's exceedance chart and the fonts of the window, shared by
// the window and its printout.

#include <QFont>
#include <QList>
#include <QPointF>
#include <QString>

class QChart;
class QLineSeries;
class QValueAxis;

QFont pixelFont(const QString& family, int pixels);
QFont segoe(int pixels);
// Nearest integer, ties to the even one.
int roundEven(double value);
// The chart's look, shared by the window and its printout.
void configureChart(QChart* chart, QLineSeries* series, QValueAxis* left, QValueAxis* bottom);
// The bottom axis spans the curve, rounded out to readable ticks.
void fitBottomAxis(QValueAxis* bottom, const QList<QPointF>& points);
