// Writes the zone data files that bench_batch.sh times korvane-batch on:
//   DIR/big.zmd              one zone of 100,000 records
//   DIR/many/zone0000.zmd... 1,000 zones of 10 records each
// Usage: bench_core_makezones DIR [BIG_RECORDS] [MANY_FILES]

#include "tests/support/zonegenerator.h"

#include <QDir>
#include <cstdio>
#include <cstdlib>

// With no folder given, the usage line goes to standard error and the exit code is 2, apart from
// the code 1 used for write failures.
int main(int argc, char* argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "Usage: %s DIR [BIG_RECORDS] [MANY_FILES]\n", argv[0]);
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    // Both counts fall back to the documented defaults only when their argument is absent; a given
    // argument is taken by std::atoi, so a non-numeric one counts as 0.
    const int bigRecords = argc > 2 ? std::atoi(argv[2]) : 100000;
    const int manyFiles = argc > 3 ? std::atoi(argv[3]) : 1000;
    // Creating DIR/many also creates DIR, so this one call prepares the paths of both outputs.
    if (!QDir().mkpath(dir + QStringLiteral("/many"))) {
        std::fprintf(stderr, "cannot create %s/many\n", argv[1]);
        return 1;
    }
    try {
        WriteGeneratedZone(dir + QStringLiteral("/big.zmd"), bigRecords);
        // One ten-record zone is generated once and then saved under every name, so all the small
        // files hold the same records.
        const Zone small = GeneratedZone(10);
        for (int i = 0; i < manyFiles; ++i)
            SaveZone(small,
                     dir + QStringLiteral("/many/zone%1.zmd").arg(i, 4, 10, QLatin1Char('0')));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    std::printf("wrote %s/big.zmd (%d records) and %d files of 10 records in %s/many\n", argv[1],
                bigRecords, manyFiles, argv[1]);
    return 0;
}
