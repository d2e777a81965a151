#include "ui/fmStats.h"

// The sensitivity window's printout: its grid, results and chart on one page.

#include "analysis/uSensitivity.h"
#include "model/uZoneDocument.h"
#include "ui/uRangeGrid.h"
#include "ui/uStatsChart.h"

#include <QChart>
#include <QGraphicsScene>
#include <QLineSeries>
#include <QPainter>
#include <QPrinter>
#include <QTableWidget>
#include <QValueAxis>

#include <array>
#include <cmath>

namespace {

constexpr int GridRows = SensitivityRowCount + 1;
constexpr int GridColumns = 4;

} // namespace

void TfrmStats::PrintPage(QPrinter& printer) const
{
    const Zone& zone = m_document.TheZone();
    QPainter painter(&printer);
    const int W = printer.width();
    const int H = printer.height();
    QFont font(QStringLiteral("Arial"));
    font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
    font.setPointSize(10);
    painter.setFont(font);
    QPen pen(Qt::black);
    pen.setWidth(3);
    painter.setPen(pen);

    const int T0 = roundEven(H * 7.5 / 100);
    painter.drawRect(QRect(QPoint(0, T0), QPoint(W * 95 / 100, H - T0)));

    const int M = roundEven(W * 2.5 / 100);
    const int T = roundEven(H * 8.0 / 100);
    const int L = roundEven(10.0 * printer.logicalDpiY() / 72);
    const int ascent = painter.fontMetrics().ascent();
    // Positions name the top of the text, as on the printer's canvas.
    auto textAt = [&](int x, int y, const QString& text) { painter.drawText(x, y + ascent, text); };
    const ZoneRec* record = zone.CurrentZone;
    textAt(M, T,
           QStringLiteral("BURST SENSITIVITY ANALYSIS FOR ZONE : ") + zone.Constants.ZoneName);
    textAt(M, T + 2 * L,
           QStringLiteral("Reference Number : ") +
               (record ? record->NightFlowReference : QString()));
    textAt(M, T + 4 * L,
           QStringLiteral("Measurement Date : ") + (record ? record->MeasureDate : QString()));
    // The figures in the columns of the parameter table below: mean and standard deviation,
    // then the percentiles under them (a reason for no valid trial runs across the line).
    const std::array<int, GridColumns> columnX = {M, M + W * 3 / 10, M + W * 5 / 10,
                                                  M + W * 7 / 10};
    textAt(columnX[0], T + 6 * L, QStringLiteral("MEAN : ") + MeanLabel->text());
    if (StdDevCaption->isVisibleTo(this))
        textAt(columnX[1], T + 6 * L, QStringLiteral("STD DEV : ") + StdDevLabel->text());
    textAt(columnX[0], T + 8 * L, QStringLiteral("P10 : ") + P10Label->text());
    textAt(columnX[1], T + 8 * L, QStringLiteral("P50 : ") + P50Label->text());
    textAt(columnX[2], T + 8 * L, QStringLiteral("P90 : ") + P90Label->text());
    textAt(columnX[0], T + 9 * L, QStringLiteral("P2.5 : ") + P2_5Label->text());
    textAt(columnX[2], T + 9 * L, QStringLiteral("P97.5 : ") + P97_5Label->text());

    drawChart(painter, QRectF(QPointF(M, T + 10 * L), QPointF(W - 2 * M, H / 2)));

    painter.setFont(font);
    painter.setPen(pen);
    textAt(M, H / 2, QStringLiteral("SENSITIVITY PARAMETERS"));
    const int Y1 = H / 2 + 4 * L;
    for (int row = 0; row < GridRows; ++row) {
        const float offset = float((row - 1) * L * 1.5);
        const int y = roundEven(Y1 + double(offset));
        for (int column = 0; column < GridColumns; ++column) {
            const QTableWidgetItem* item = StatDataGrid->item(row, column);
            textAt(columnX[static_cast<std::size_t>(column)], y, item ? item->text() : QString());
        }
    }
}

// A copy of the chart, laid out for the target's shape at screen scale and drawn scaled into it,
// so the printout keeps the window's proportions of text to curve.
void TfrmStats::drawChart(QPainter& painter, const QRectF& target) const
{
    if (!target.isValid())
        return;
    const double screenScale = 96.0 / painter.device()->logicalDpiX();
    const QSizeF logical(target.width() * screenScale, target.height() * screenScale);

    QGraphicsScene scene;
    auto* chart = new QChart;
    auto* series = new QLineSeries(chart);
    auto* left = new QValueAxis(chart);
    auto* bottom = new QValueAxis(chart);
    configureChart(chart, series, left, bottom);
    series->replace(Series1->points());
    bottom->setRange(bottomAxis->min(), bottomAxis->max());
    bottom->setTickCount(bottomAxis->tickCount());
    scene.addItem(chart);
    chart->setGeometry(QRectF(QPointF(0, 0), logical));
    chart->layout()->activate();
    scene.render(&painter, target, QRectF(QPointF(0, 0), logical), Qt::IgnoreAspectRatio);
}
