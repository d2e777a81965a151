// Times the night flow trend window, offscreen (run it with QT_QPA_PLATFORM=offscreen), on daily
// zones of 3,650 records (ten years; target: open, and redraw a zoom, in at most 100 ms each) and
// of 100,000 records (which must stay usable):
//   - open: from the command to the window painted, with the steps found;
//   - zoom: one wheel notch in or out, redrawn and painted;
//   - pan: a drag step of 40 pixels, redrawn and painted.
// Usage: bench_ui_trend [RUNS]
//        bench_ui_trend --save FILE.zmd   (writes the ten-year zone with its planted steps)

#include "analysis/uStepDetection.h"
#include "bench/BenchTiming.h"
#include "tests/support/guisupport.h"
#include "tests/support/steppedzone.h"
#include "ui/fmMain.h"
#include "ui/fmTrend.h"
#include "ui/uApplication.h"
#include "ui/uPrompts.h"
#include "ui/uTrendChart.h"
#include "zonefile/uZoneFile.h"

#include <QAction>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr double TargetMs = 100;

const std::vector<PlantedStep> TenYearSteps{{400, 2.4},   {520, -2.4},  {1100, 3.5},
                                            {1130, -3.5}, {1800, 1.6},  {2300, -1.6},
                                            {2900, 4.8},  {3000, -2.4}, {3400, -2.4}};

void report(const char* what, int runs, const std::function<void()>& prepare,
            const std::function<void()>& work)
{
    const MedianTimes times = TimeRuns(runs, prepare, work);
    std::printf("  %-8s median %7.1f ms wall, %7.1f ms processor; %.2f of the %g ms target\n", what,
                times.wallMs, times.cpuMs, times.wallMs / TargetMs, TargetMs);
}

void paint()
{
    QCoreApplication::processEvents();
    frmTrend()->repaint();
}

void benchZone(int days, const std::vector<PlantedStep>& planted, int runs)
{
    ReplaceZone(SteppedZone(days, planted, 0.6, 7));
    frmMain()->RefreshView();
    auto* command = frmMain()->findChild<QAction*>(QStringLiteral("actTrend"));
    TTrendChart* chart = frmTrend()->Chart();

    std::printf("%d daily records, %zu steps planted:\n", days, planted.size());
    report(
        "open", runs, [] { frmTrend()->hide(); },
        [command] {
            command->trigger();
            paint();
        });
    std::printf("  (%zu steps found)\n", frmTrend()->Steps().size());

    bool in = true;
    report(
        "zoom", runs, [] {},
        [&] {
            const double middle = (chart->VisibleFrom() + chart->VisibleTo()) / 2;
            chart->ZoomBy(in ? 0.8 : 1.25, middle);
            in = !in;
            paint();
        });
    chart->ShowPeriod(chart->WholeFrom(), (chart->WholeFrom() + chart->WholeTo()) / 2);
    int direction = 1;
    report(
        "pan", runs, [] {},
        [&] {
            const double shift = 40 * (chart->VisibleTo() - chart->VisibleFrom()) /
                                 chart->chart()->plotArea().width();
            chart->ShowPeriod(chart->VisibleFrom() + direction * shift,
                              chart->VisibleTo() + direction * shift);
            direction = -direction;
            paint();
        });
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc == 3 && QByteArray(argv[1]) == "--save") {
        Zone zone = SteppedZone(3650, TenYearSteps, 0.6, 7);
        zone.Constants.ZoneName = QStringLiteral("Ten years, planted steps");
        SaveZone(zone, QString::fromLocal8Bit(argv[2]));
        return 0;
    }
    KorvaneApplication app(argc, argv);
    Prompts::setTestMode(true);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    CreateForms();
    frmMain()->show();
    benchZone(3650, TenYearSteps, runs);
    benchZone(100000, StepsEvery400Days(100000), runs);
    DestroyForms();
    return 0;
}
