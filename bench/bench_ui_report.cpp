// Times the night flow report, offscreen (run it with QT_QPA_PLATFORM=offscreen), from the Reports
// command over every row of the grid to the report window shown and painted, on zones of 3,650
// records (ten years of nights; target at most 500 ms) and of 100,000 records (target at most
// 10 s). Beside it, the time to print the report of the smaller zone to a PDF file.
// Usage: bench_ui_report [RUNS] [RECORDS...]   (default: 5 runs on 3650 and 100000 records)

#include "bench/BenchTiming.h"
#include "tests/support/guisupport.h"
#include "tests/support/zonegenerator.h"
#include "ui/fmMain.h"
#include "ui/fmReport.h"
#include "ui/uApplication.h"
#include "ui/uMainGrid.h"
#include "ui/uPrompts.h"

#include <QAction>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <cstdio>
#include <cstdlib>

namespace {

double TargetMs(int records)
{
    return records <= 3650 ? 500 : 10000;
}

void benchZone(int records, int runs)
{
    ReplaceZone(GeneratedZone(records));
    frmMain()->RefreshView();
    auto* grid = frmMain()->findChild<TMainGrid*>();
    auto* command = frmMain()->findChild<QAction*>(QStringLiteral("actReports"));
    auto* edit = frmReport()->findChild<QTextEdit*>(QStringLiteral("ReportRichEdit"));

    const MedianTimes times = TimeRuns(
        runs,
        [grid] {
            frmReport()->hide();
            QCoreApplication::processEvents();
            grid->selectAll();
        },
        [command] {
            command->trigger();
            QCoreApplication::processEvents();
            frmReport()->repaint();
        });
    const int lines = edit->document()->blockCount();
    std::printf("%6d records (%d lines): median %8.1f ms wall, %8.1f ms processor; %.2f of the "
                "%g ms target\n",
                records, lines, times.wallMs, times.cpuMs, times.wallMs / TargetMs(records),
                TargetMs(records));
}

void benchPdf(int runs)
{
    QTemporaryDir folder;
    auto* print = frmReport()->findChild<QPushButton*>(QStringLiteral("PrintBtn"));
    const QString file = folder.filePath(QStringLiteral("report.pdf"));
    const MedianTimes times = TimeRuns(
        runs,
        [&] {
            Prompts::setNextAnswer(QMessageBox::Yes);
            Prompts::setNextFileName(file);
        },
        [print] { print->click(); });
    std::printf("  printed to PDF: median %8.1f ms wall, %8.1f ms processor\n", times.wallMs,
                times.cpuMs);
}

} // namespace

int main(int argc, char* argv[])
{
    // No printer: the printout becomes a PDF file.
    qputenv("CUPS_SERVER", "/nonexistent/korvane-bench/cups.sock");
    KorvaneApplication app(argc, argv);
    Prompts::setTestMode(true);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    QList<int> sizes;
    for (int i = 2; i < argc; ++i)
        sizes << std::max(1, std::atoi(argv[i]));
    if (sizes.isEmpty())
        sizes = {3650, 100000};
    CreateForms();
    frmMain()->show();
    for (const int records : sizes) {
        benchZone(records, runs);
        if (records <= 3650)
            benchPdf(runs);
    }
    DestroyForms();
    return 0;
}
