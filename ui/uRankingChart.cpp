#include "ui/uRankingChart.h"

#include "analysis/uSensitivity.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QHorizontalBarSeries>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

// The chart is handed to the view as it is built: setChart() would release the view's first chart
// without deleting it.
TRankingChart::TRankingChart(QWidget* parent) : QChartView(new QChart, parent)
{
    setObjectName(QStringLiteral("RankingChart"));
    setAccessibleName(QStringLiteral("Ranking of the inputs"));
    setRenderHint(QPainter::Antialiasing);
    QChart* chart = this->chart();
    chart->setTitle(QStringLiteral("SHARE OF THE BURST COUNT'S SPREAD"));
    chart->legend()->hide();
    chart->setBackgroundRoundness(0);
    chart->setAnimationOptions(QChart::NoAnimation);
    m_series = new QHorizontalBarSeries(chart);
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
    // Sixteen names down the side of a narrow chart: small type, or they are cut to "...".
    QFont small = font();
    small.setPixelSize(9);
    m_inputs->setLabelsFont(small);
    m_percent->setLabelsFont(small);
    m_percent->setTitleFont(small);
    QFont title = small;
    title.setPixelSize(11);
    chart->setTitleFont(title);
    chart->setMargins(QMargins(2, 2, 2, 2));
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
    // A little room beyond the longest bar.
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
