// Times the main window on big zones, offscreen (run it with QT_QPA_PLATFORM=offscreen):
//   - from process start to the main window shown (target 1 s, the splash not included);
//   - RefreshView on zones of 10,000 and 100,000 records (targets 20 ms and 200 ms), alone and
//     with the repaint that follows;
//   - the Open command on a generated zone data file of each size, through to the repaint.
// Usage: bench_ui_refresh [RUNS]

#include "tests/support/guisupport.h"
#include "tests/support/zonegenerator.h"
#include "ui/fmMain.h"
#include "ui/uApplication.h"
#include "ui/uPrompts.h"

#include <QAction>
#include <QTemporaryDir>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Milliseconds since the kernel started this process, from /proc (10 ms resolution).
double millisecondsSinceProcessStart()
{
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto afterName = text.rfind(')');
    if (afterName == std::string::npos)
        return -1;
    // Field 22 (starttime) is the 20th field after the command name.
    const char* field = text.c_str() + afterName + 2;
    for (int i = 0; i < 19; ++i)
        field = std::strchr(field, ' ') + 1;
    const double startTicks = std::strtod(field, nullptr);
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const double nowMs = now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
    return nowMs - startTicks * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

void paintNow()
{
    QCoreApplication::processEvents();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void report(const char* what, double ms, double targetMs)
{
    std::printf("%-46s %9.2f ms   target %6.0f ms   ratio %.2f\n", what, ms, targetMs,
                ms / targetMs);
}

void timeRefresh(int records, double targetMs, int runs)
{
    ReplaceZone(GeneratedZone(records));
    frmMain()->RefreshView(); // the grid grows to the new size once
    paintNow();
    std::vector<double> alone;
    std::vector<double> painted;
    for (int run = 0; run < runs; ++run) {
        const auto start = Clock::now();
        frmMain()->RefreshView();
        alone.push_back(millisecondsSince(start));
        paintNow();
        painted.push_back(millisecondsSince(start));
    }
    char label[80];
    std::snprintf(label, sizeof label, "RefreshView, %d records", records);
    report(label, median(alone), targetMs);
    std::snprintf(label, sizeof label, "RefreshView + repaint, %d records", records);
    report(label, median(painted), targetMs);
}

void timeOpen(const QString& folder, int records)
{
    const QString fileName = folder + QStringLiteral("/zone%1.zmd").arg(records);
    WriteGeneratedZone(fileName, records);
    const auto readStart = Clock::now();
    const Zone read = LoadZone(fileName);
    const double readMs = millisecondsSince(readStart);
    NewZone();
    frmMain()->RefreshView();
    paintNow();
    Prompts::setNextFileName(fileName);
    auto* open = frmMain()->findChild<QAction*>(QStringLiteral("actOpen"));
    const auto start = Clock::now();
    open->trigger();
    paintNow();
    const double ms = millisecondsSince(start);
    std::printf("%-46s %9.2f ms   (%d records on screen; reading the file alone %.2f ms)\n",
                qPrintable(QStringLiteral("Open command + repaint, %1 records").arg(records)), ms,
                TheZone().RecordCount(), readMs);
}

} // namespace

int main(int argc, char* argv[])
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    KorvaneApplication app(argc, argv);
    CreateForms();
    frmMain()->show();
    while (!frmMain()->windowHandle() || !frmMain()->windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    paintNow();
    report("Process start to main window shown", millisecondsSinceProcessStart(), 1000);

    Prompts::setTestMode(true); // the Open command's file dialog answers from the queue
    timeRefresh(10000, 20, runs);
    timeRefresh(100000, 200, runs);
    QTemporaryDir folder;
    timeOpen(folder.path(), 10000);
    timeOpen(folder.path(), 100000);
    DestroyForms();
    return 0;
}
