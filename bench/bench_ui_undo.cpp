// Times the undo steps on a zone of 100,000 records, offscreen (QT_QPA_PLATFORM=offscreen):
//   - doing, undoing and redoing one step of each kind, the grid's refill not included, as
//     medians of wall and processor time;
//   - the heap that 1,000 Delete steps add, beside the heap the zone takes: a step keeps the
//     record it took out, so it adds only itself.
// A step stores only what it changes, so none of these may grow with the zone's size.
// Usage: bench_ui_undo [RUNS]

#include "tests/support/guisupport.h"
#include "tests/support/zonegenerator.h"
#include "ui/fmMain.h"
#include "ui/uApplication.h"
#include "ui/uPrompts.h"
#include "ui/uUndoCommands.h"
#include "ui/uZoneHistory.h"

#include <QUndoStack>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <malloc.h>
#include <vector>

namespace {

constexpr int ZoneRecords = 100000;

struct Times
{
    std::vector<double> wall;
    std::vector<double> cpu;
};

double cpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void measure(Times& times, const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = cpuMilliseconds();
    work();
    times.cpu.push_back(cpuMilliseconds() - cpuStart);
    times.wall.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
}

void report(const char* what, const Times& times)
{
    std::printf("%-40s wall %8.3f ms   cpu %8.3f ms\n", what, median(times.wall),
                median(times.cpu));
}

// Does, undoes and redoes the step `make` builds, `runs` times, and undoes it at the end.
void timeStep(const char* name, int runs, const std::function<QUndoCommand*()>& make)
{
    QUndoStack& history = *frmMain()->History();
    Times done;
    Times undone;
    Times redone;
    for (int run = 0; run < runs; ++run) {
        QUndoCommand* step = make();
        measure(done, [&] { DoZoneStep(step); });
        measure(undone, [&] { history.undo(); });
        measure(redone, [&] { history.redo(); });
        history.undo();
        history.clear(); // releases what the undone step holds, outside the measurement
    }
    std::printf("%s\n", name);
    report("  do", done);
    report("  undo", undone);
    report("  redo", redone);
}

// Bytes in use on the heap.
double heapKilobytes()
{
    return double(mallinfo2().uordblks) / 1024;
}

std::vector<std::unique_ptr<ZoneRec>> copiesOfFirstRecords(int count)
{
    std::vector<std::unique_ptr<ZoneRec>> records;
    for (int i = 0; i < count; ++i)
        records.push_back(DuplicateRecord(*ZoneAt(i)));
    return records;
}

} // namespace

int main(int argc, char* argv[])
{
    KorvaneApplication app(argc, argv);
    Prompts::setTestMode(true);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
    CreateForms();

    const double before = heapKilobytes();
    ReplaceZone(GeneratedZone(ZoneRecords));
    const double zoneKilobytes = heapKilobytes() - before;
    std::printf("zone of %d records, %d runs\n", ZoneRecords, runs);

    timeStep("Delete record 50,000", runs,
             [] { return new DeleteRecordStep(Document(), ZoneRecords / 2); });
    timeStep("New line", runs, [] { return new NewLineStep(Document()); });
    timeStep("Zone constants", runs, [] {
        ZoneConstants changed = TheZone().Constants;
        changed.MainsLosses += 1;
        return new EditConstantsStep(Document(), changed);
    });
    timeStep("Zone variables of record 50,000", runs, [] {
        RecordInputs changed = InputsOf(*ZoneAt(ZoneRecords / 2));
        changed.AZNP += 1;
        return new EditRecordStep(Document(), QStringLiteral("Edit"), ZoneRecords / 2, changed);
    });
    timeStep("Use item of record 50,000", runs, [] {
        const ItemPlace place{ZoneRecords / 2, 1};
        return new EditItemStep<UnmeteredRec>(Document(), place, UnmeteredRec{"Pool", 2, 3});
    });
    timeStep("Append 10,000 records", runs, [] {
        return new AppendRecordsStep(Document(), QStringLiteral("Import"),
                                     copiesOfFirstRecords(10000));
    });

    const double beforeSteps = heapKilobytes();
    for (int i = 0; i < 1000; ++i)
        DoZoneStep(new DeleteRecordStep(Document(), 0));
    const double stepKilobytes = heapKilobytes() - beforeSteps;
    std::printf("1,000 Delete steps add %.0f KiB to the heap; the zone takes %.0f KiB (ratio "
                "%.4f)\n",
                stepKilobytes, zoneKilobytes, stepKilobytes / zoneKilobytes);

    DestroyForms();
    return 0;
}
