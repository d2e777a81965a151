// Reads a zone data file just as the program's Open command does (ReadZoneFile), then computes
// every record's results as the grid's refill after it does, and prints what it read and how
// long that took. bench_memory.sh runs it under /usr/bin/time for its peak memory.
// Usage: bench_core_openzone FILE.zmd

#include "model/uCalc.h"
#include "model/uErrors.h"
#include "model/uGlobals.h"
#include "zonefile/uZoneFile.h"

#include <QElapsedTimer>
#include <QString>

#include <cstdio>

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "Usage: %s FILE.zmd\n", argv[0]);
        return 2;
    }
    Zone zone;
    QElapsedTimer timer;
    timer.start();
    try {
        ReadZoneFile(zone, QString::fromLocal8Bit(argv[1]));
    } catch (const KorvaneError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    const double readSeconds = timer.nsecsElapsed() / 1e9;
    std::size_t items = 0;
    for (const auto& record : zone.Records) {
        CalcResults(*record, zone.Constants);
        items += record->UnMetered.size() + record->Metered.size();
    }
    std::printf("%d records, %zu use items: read in %.2f s, computed in %.2f s\n",
                zone.RecordCount(), items, readSeconds, timer.nsecsElapsed() / 1e9 - readSeconds);
    return 0;
}
