// Time from a click on Start, with the default ranges of the worked example, to the window
// painted with its curve; beside it the engine's run alone. Run offscreen on a Release build.

#include "analysis/uSensitivity.h"
#include "model/uGlobals.h"
#include "tests/support/guisupport.h"
#include "ui/fmMain.h"
#include "ui/fmStats.h"
#include "ui/uApplication.h"
#include "ui/uPrompts.h"

#include <QChartView>
#include <QElapsedTimer>
#include <QLineSeries>
#include <QPushButton>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

// Sets the inputs in place on the record passed, including the first entries of UnMetered and
// Metered through edit(0).
void setWorkedExample(ZoneRec& record)
{
    record.NightFlowReference = QStringLiteral("MNF-07");
    record.AZNP = 45;
    record.MainsLength = 20;
    record.NumConnections = 1500;
    record.NumProperties = 1600;
    record.Population = 6000;
    record.MeasuredMinNF = 30;
    record.UnMetered.edit(0).NumOff = 10;
    record.UnMetered.edit(0).Use = 50;
    record.Metered.edit(0).Use = 1.2;
}

// CPU time of this thread: what the run costs, whatever else the machine is doing.
double threadCpuMs()
{
    // CLOCK_THREAD_CPUTIME_ID counts only the calling thread, so work on other threads is
    // excluded.
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

struct Sample
{
    double wall = 0;
    double cpu = 0;
};

// Takes a copy to sort. For an even count it picks the upper middle value; with 15 runs it returns
// index 7, the eighth of fifteen sorted values.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char* argv[])
{
    // The platform is set before the application object is built, because Qt chooses the platform
    // plugin at that point.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    KorvaneApplication app(argc, argv);
    Prompts::setTestMode(true);
    CreateForms();
    frmMain()->show();
    // The record is filled before RefreshView and before the statistics window is shown, so the
    // window takes its default ranges from these values.
    setWorkedExample(*TheZone().CurrentZone);
    frmMain()->RefreshView();
    ShowForm(frmStats());
    frmStats()->repaint();
    // Pending events and paints are drained so that none fall into the first timed click.
    QCoreApplication::processEvents();

    auto* start = frmStats()->findChild<QPushButton*>(QStringLiteral("StartBtn"));
    // The chart's first QLineSeries child; its point count shows whether a run drew the curve.
    auto* series = frmStats()
                       ->findChild<QChartView*>(QStringLiteral("Chart1"))
                       ->chart()
                       ->findChild<QLineSeries*>();
    constexpr int runs = 15;
    std::vector<double> clickToCurve;
    std::vector<double> clickToCurveCpu;
    std::vector<double> paintOnly;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        const double cpu = threadCpuMs();
        start->click();
        // The CPU time after the click is split off here, so paintOnly covers only the deferred
        // updates and the paint.
        const double beforePaint = threadCpuMs();
        // What the event loop does next: the chart's deferred updates, then the paint.
        QCoreApplication::processEvents();
        // repaint() paints at once instead of queueing an update, so the paint falls inside the
        // measurement.
        frmStats()->repaint();
        clickToCurve.push_back(timer.nsecsElapsed() / 1e6);
        clickToCurveCpu.push_back(threadCpuMs() - cpu);
        paintOnly.push_back(threadCpuMs() - beforePaint);
        // Each run must leave exactly SensitivityCurvePoints points and no shown message;
        // otherwise the benchmark stops with status 1.
        if (series->count() != SensitivityCurvePoints || !Prompts::shownMessages().isEmpty()) {
            std::fprintf(stderr, "the run drew no curve\n");
            return 1;
        }
        // Events left by the repaint are drained outside the timing, before the next run starts.
        QCoreApplication::processEvents();
    }

    // The same default ranges are rebuilt and passed straight to CalcValues with a separate
    // SensitivityHost, without clicking Start in the window.
    const RangeTable ranges = DefaultRangeTexts(*TheZone().CurrentZone, TheZone().Constants);
    const TextVariableTable table(ranges);
    SensitivityHost quiet;
    std::vector<double> engine;
    std::vector<double> engineCpu;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        const double cpu = threadCpuMs();
        CalcValues(table, TheZone().CurrentZone->ESPB, quiet, ProcessRandom());
        engine.push_back(timer.nsecsElapsed() / 1e6);
        engineCpu.push_back(threadCpuMs() - cpu);
    }

    const double window = median(clickToCurve);
    const double windowCpu = median(clickToCurveCpu);
    const double alone = median(engine);
    const double aloneCpu = median(engineCpu);
    std::printf("%d runs, medians; wall clock and this thread's CPU time\n", runs);
    // Beside the median, the slowest of the 15 click runs is printed.
    std::printf("Start click to curve painted: %6.1f ms wall (worst %.1f), %6.1f ms CPU "
                "(target 150 ms)\n",
                window, *std::max_element(clickToCurve.begin(), clickToCurve.end()), windowCpu);
    std::printf("  of which the updates and paint after the run:    %6.1f ms CPU\n",
                median(paintOnly));
    std::printf("engine run alone:             %6.1f ms wall,              %6.1f ms CPU\n", alone,
                aloneCpu);
    // For example, a window median of 120 ms against an engine median of 100 ms prints 1.20.
    std::printf("window / engine:              %6.2f wall,                 %6.2f CPU\n",
                window / alone, windowCpu / aloneCpu);
    DestroyForms();
    return 0;
}
