// Throughput of the zone data file: writing, reading with parsing, and reading the same
// file's lines with no parsing at all. Usage: bench_core_zonefile [records] [rounds]

#include "model/uErrors.h"
#include "tests/support/zonegenerator.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// The fastest of `rounds` runs of `run`, in seconds. Whatever `run` returns is destroyed
// after the clock has stopped, so releasing a loaded zone does not count as reading it.
template <typename Run>
double bestTime(int rounds, Run run)
{
    // With rounds of zero or less the loop never runs and 1e30 is returned; otherwise the first
    // run's time always replaces it.
    double best = 1e30;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        // The result lives until the end of the loop body, after the clock is read on the next
        // line; a lambda returning a unique_ptr therefore frees its Zone outside the timing.
        [[maybe_unused]] const auto result = run();
        best = std::min(best, timer.nsecsElapsed() / 1e9);
    }
    return best;
}

// Baseline without parsing. QFile::readLine() returns a new QByteArray for each line, whose sizes
// are summed. The function aborts if the file cannot be opened.
qint64 bareReadLines(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        std::abort();
    qint64 bytes = 0;
    while (!file.atEnd())
        bytes += file.readLine().size();
    return bytes;
}

qint64 bareReadLinesIntoBuffer(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        std::abort();
    // The 64 KiB static buffer is shared by every call. readLine(buffer, size) stores at most size
    // minus one bytes per call, so a longer line is read over several calls and still counted in
    // full. The loop ends when readLine returns 0 or -1.
    static char buffer[65536];
    qint64 bytes = 0;
    qint64 length = 0;
    while ((length = file.readLine(buffer, sizeof buffer)) > 0)
        bytes += length;
    return bytes;
}

void report(const char* what, double seconds, double megabytes)
{
    // The rate is megabytes divided by seconds. For example, 12.0 MB in 0.040 s prints 40.0 ms and
    // 300.0 MB/s.
    std::printf("  %-40s %8.1f ms  %7.1f MB/s\n", what, seconds * 1e3, megabytes / seconds);
}

} // namespace

int main(int argc, char** argv)
{
    // std::atoi gives 0 for a non-numeric argument. A rounds of 0 leaves every time at 1e30.
    const int records = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    // The folder and the file written into it are removed when folder is destroyed at the end of
    // main.
    QTemporaryDir folder;
    const QString fileName = folder.filePath(QStringLiteral("bench.zmd"));

    try {
        const Zone zone = GeneratedZone(records);
        // Saving comes first because the file it writes is the one sized below and read by every
        // later measurement.
        const double write = bestTime(rounds, [&] {
            SaveZone(zone, fileName);
            return 0;
        });
        // Only the sizes of the chunks WriteZone hands to the callback are counted, so this times
        // formatting with no file I/O.
        const double format = bestTime(rounds, [&] {
            qsizetype bytes = 0;
            WriteZone(zone, [&bytes](QByteArrayView chunk) { bytes += chunk.size(); });
            return bytes;
        });
        // The saved file's size is the divisor of every rate, including the formatting rate, which
        // writes no file.
        const double megabytes = QFileInfo(fileName).size() / 1e6;
        const double bare = bestTime(rounds, [&] { return bareReadLines(fileName); });
        const double bareBuffer =
            bestTime(rounds, [&] { return bareReadLinesIntoBuffer(fileName); });
        const double read =
            bestTime(rounds, [&] { return std::make_unique<Zone>(LoadZone(fileName)); });
        FileFingerprint fingerprint;
        const double readKnown = bestTime(
            rounds, [&] { return std::make_unique<Zone>(LoadZone(fileName, fingerprint)); });
        const double check =
            bestTime(rounds, [&] { return FileChangedSince(fileName, fingerprint); });

        std::printf("zone data file: %d records, %.1f MB, best of %d rounds\n", records, megabytes,
                    rounds);
        report("write (SaveZone, committed to disk)", write, megabytes);
        report("write, formatting only (no file)", format, megabytes);
        report("read (LoadZone, parsing included)", read, megabytes);
        report("read with its fingerprint (as Open)", readKnown, megabytes);
        report("change check before a save (re-read)", check, megabytes);
        report("bare QFile::readLine() loop", bare, megabytes);
        report("bare QFile::readLine(buffer) loop", bareBuffer, megabytes);
        // For example, a read of 90 ms against a bare loop of 30 ms prints 3.00, exactly the
        // target.
        std::printf("  read / bare readLine()                   %8.2f  (target <= 3)\n",
                    read / bare);
        std::printf("  read / bare readLine(buffer)             %8.2f  (target <= 3)\n",
                    read / bareBuffer);
        std::printf("  write time / read time                   %8.2f  (target <= 1)\n",
                    write / read);
        std::printf("  formatting time / read time              %8.2f\n", format / read);
        return 0;
    } catch (const KorvaneError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
