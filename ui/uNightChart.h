#pragma once

#include <QTime>
#include <QWidget>

#include <optional>
#include <utility>

class QAbstractItemView;
class QChart;
class QChartView;
class QLabel;
class QSortFilterProxyModel;
class TLoggerNightModel;
struct NightResult;

// A small chart of one night of the import window's preview, from what the preview kept of it:
// the net flow, its rolling mean over the averaging time and the pressure over the night, the
// window of the minimum night flow shaded, and where the readings are missing or flat.
class TNightChart : public QWidget
{
    Q_OBJECT

public:
    using Span = std::pair<QTime, QTime>;

    explicit TNightChart(QWidget* parent = nullptr);

    // Shows the night that is current in `list`, whose rows are those of `nights` through
    // `view`, each time it changes, by mouse or keys.
    void Follow(QAbstractItemView* list, QSortFilterProxyModel* view, TLoggerNightModel* nights);

    // `dateText` is the date as the list writes it.
    void ShowNight(const NightResult& night, const QString& dateText = QString());
    void Clear();

    // What the chart shows, on the zone's clock, for tests.
    QString Caption() const;
    std::optional<Span> Shown() const;
    std::optional<Span> MnfWindow() const;
    QList<Span> Missing() const;
    std::optional<Span> Flat() const;
    // The lowest point of the rolling mean, in m³/h.
    std::optional<double> LeastRollingMean() const;
    QChart* Chart() const;

private:
    void showCurrent();

    QLabel* m_caption = nullptr;
    QChartView* m_view = nullptr;
    QAbstractItemView* m_list = nullptr;
    QSortFilterProxyModel* m_filter = nullptr;
    TLoggerNightModel* m_nights = nullptr;
};
