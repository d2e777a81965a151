#pragma once

#include <QChartView>
#include <vector>

class QBarCategoryAxis;
class QHorizontalBarSeries;
class QValueAxis;
struct InputShare;

// The inputs of a sensitivity run ranked by their share of the burst count's spread, as
// horizontal bars in percent, the largest at the top.
class TRankingChart : public QChartView
{
    Q_OBJECT

public:
    explicit TRankingChart(QWidget* parent = nullptr);

    void ShowRanking(const std::vector<InputShare>& ranking);
    void Clear();
    // The input names and shares shown, top bar first.
    QStringList Inputs() const;
    QList<double> Shares() const;

private:
    QHorizontalBarSeries* m_series = nullptr;
    QBarCategoryAxis* m_inputs = nullptr;
    QValueAxis* m_percent = nullptr;
};
