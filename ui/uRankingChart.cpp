#include "ui/uRankingChart.h"

#include "analysis/uSensitivity.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QHorizontalBarSeries>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

TRankingChart::TRankingChart(QWidget* parent) : QChartView(parent)
{
    setObjectName(QStringLiteral("RankingChart"));
    setAccessibleName(QStringLiteral("Ranking of the inputs"));
    setRenderHint(QPainter::Antialiasing);
    auto* chart = new QChart;
    chart->setTitle(QStringLiteral("SHARE OF THE BURST COUNT'S SPREAD"));
    chart->legend()->hide();
    chart->setBackgroundRoundness(0);
    chart->setAnimationOptions(QChart::NoAnimation);
    m_series = new QHorizontalBarSeries(chart);
    m_series->setLabelsVisible(true);
    m_series->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    m_series->setLabelsFormat(QStringLiteral("@value %"));
    m_series->setLabelsPrecision(3);
    chart->addSeries(m_series);
    m_inputs = new QBarCategoryAxis(chart);
    m_percent = new QValueAxis(chart);
    m_percent->setTitleText(QStringLiteral("Share (%)"));
    m_percent->setLabelFormat(QStringLiteral("%.0f"));
    m_percent->setRange(0, 100);
    chart->addAxis(m_inputs, Qt::AlignLeft);
    chart->addAxis(m_percent, Qt::AlignBottom);
    m_series->attachAxis(m_inputs);
    m_series->attachAxis(m_percent);
    setChart(chart); // the view owns the chart
}

void TRankingChart::ShowRanking(const std::vector<InputShare>& ranking)
{
    Clear();
    // The bars are drawn from the bottom up: the largest share goes last, so it stands on top.
    auto* shares = new QBarSet(QStringLiteral("Share"));
    shares->setColor(QColor(0x30, 0x60, 0xA0));
    shares->setBorderColor(Qt::black);
    QStringList names;
    double largest = 0;
    for (auto input = ranking.rbegin(); input != ranking.rend(); ++input) {
        names << SensitivityRowLabel(input->Row);
        // One decimal, as the window's other figures.
        *shares << std::round(input->Share * 10) / 10;
        largest = std::max(largest, input->Share);
    }
    m_inputs->append(names);
    m_series->append(shares);
    // Room for the label at the end of the longest bar.
    m_percent->setRange(0, std::min(100.0, std::ceil((largest * 1.2 + 1) / 10) * 10));
}

void TRankingChart::Clear()
{
    m_series->clear();
    m_inputs->clear();
    m_percent->setRange(0, 100);
}

QStringList TRankingChart::Inputs() const
{
    QStringList names = m_inputs->categories();
    std::reverse(names.begin(), names.end());
    return names;
}

QList<double> TRankingChart::Shares() const
{
    QList<double> shares;
    if (m_series->count() == 0)
        return shares;
    const QBarSet* set = m_series->barSets().constFirst();
    for (int i = set->count() - 1; i >= 0; --i)
        shares << set->at(i);
    return shares;
}
