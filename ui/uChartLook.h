#pragma once

#include <QChart>
#include <QFont>
#include <QGraphicsLayout>
#include <QLegend>

// The look the program's charts share: white and square, with no margin around the plot, a
// bold 11-point title and the legend underneath, on screen and on paper alike.
inline void SetPlainChartLook(QChart& chart)
{
    chart.setBackgroundBrush(Qt::white);
    chart.setBackgroundRoundness(0);
    chart.layout()->setContentsMargins(0, 0, 0, 0);
    chart.setPlotAreaBackgroundBrush(Qt::white);
    chart.setPlotAreaBackgroundVisible(true);
    QFont titleFont = chart.titleFont();
    titleFont.setPointSize(11);
    titleFont.setBold(true);
    chart.setTitleFont(titleFont);
    chart.legend()->setAlignment(Qt::AlignBottom);
}
