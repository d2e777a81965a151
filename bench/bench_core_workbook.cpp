// The ten-year zone workbook: 3,650 nightly records and ten yearly imports of three 1-minute
// channels (about 16 million readings). Prints its size a reading, and medians of wall and
// processor time for opening it, an ordinary save in place, a save that adds a year's import,
// reading a day and a year of readings back, and the full check.
//
// Usage: bench_core_workbook [FOLDER] (default: the system's temporary folder)

#include "bench/BenchTiming.h"
#include "tests/workbook/workbookgenerator.h"

#include "workbook/uReadingChunks.h"
#include "workbook/uWorkbook.h"
#include "workbook/uWorkbookReadings.h"
#include "zonefile/uZoneFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Flushes after each line so every figure shows as soon as it is measured, before the next long
// step starts.
void report(const char* what, const MedianTimes& times, const char* target = "")
{
    std::printf("%-44s %9.1f ms wall %9.1f ms CPU %s\n", what, times.wallMs, times.cpuMs, target);
    std::fflush(stdout);
}

// Counts the readings handed over in parts, ignoring the first argument of each part.
class CountReadings : public StoredReadingSink
{
public:
    void readings(int, std::span<const StoredReading> part) override { count += part.size(); }
    std::size_t count = 0;
};

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // The folder name gets a unique suffix in place of XXXXXX, and QTemporaryDir removes the
    // folder with everything in it on exit.
    QTemporaryDir dir(
        argc > 1 ? QDir(QString::fromLocal8Bit(argv[1])).filePath(QStringLiteral("kvz-XXXXXX"))
                 : QDir::temp().filePath(QStringLiteral("kvz-XXXXXX")));
    const QString file = dir.filePath(QStringLiteral("ten-years.kvz"));

    generator::GeneratedWorkbook made;
    report("generating ten years (not a Korvane figure)",
           TimeRuns(
               1, [] {}, [&] { made = generator::YearsOfReadings(10); }));
    // Adds up the pending chunk bytes before the first save, so the file's bytes per reading can
    // be set beside those of the chunks alone.
    qint64 chunkBytes = 0;
    for (const WorkbookImport& import : made.data.imports) {
        for (const ReadingChunk& chunk : import.readings.pending->chunks)
            chunkBytes += chunk.data.size();
    }
    // Kept for the save of a new import below, before the first save moves them into the file.
    WorkbookImport extraYear = made.data.imports.back();
    // The copy takes id 11, so it is added as an import separate from the one it was copied from.
    extraYear.id = 11;

    report("first save (a new file)",
           TimeRuns(
               1, [] {}, [&] { SaveWorkbook(made.zone, made.data, file); }));
    const qint64 size = QFileInfo(file).size();
    std::printf("%lld readings, %d records; file %.1f MB: %.2f bytes a reading (chunks alone "
                "%.2f)\n",
                static_cast<long long>(made.readings), made.zone.RecordCount(), size / 1e6,
                double(size) / made.readings, double(chunkBytes) / made.readings);
    const QString zmd = dir.filePath(QStringLiteral("ten-years.zmd"));
    SaveZone(made.zone, zmd);

    const int runs = 7;
    report("open as a zone data file, for comparison", TimeRuns(
                                                           runs, [] {}, [&] { LoadZone(zmd); }));
    LoadedWorkbook loaded;
    report("open (zone, records, imports, profiles)",
           TimeRuns(
               runs, [&] { loaded = LoadedWorkbook(); }, [&] { loaded = LoadWorkbook(file); }),
           "(target 1,000 ms)");

    int edit = 0;
    report("save after editing one record",
           TimeRuns(
               runs, [&] { loaded.zone.Records[std::size_t(edit++)]->AZNP += 0.5; },
               [&] { SaveWorkbook(loaded.zone, loaded.data, file); }),
           "(target 2,000 ms)");

    report("save after a year's import (525,600 x 3 readings)",
           TimeRuns(
               3, [&] { loaded.data.imports.push_back(extraYear); },
               [&] {
                   SaveWorkbook(loaded.zone, loaded.data, file);
                   loaded.data.imports.pop_back();
                   SaveWorkbook(loaded.zone, loaded.data, file);
               }),
           "(with the save that takes it out again)");

    // The day is the 181st pressure day of the fifth import, and the span from its UTC midnight to
    // 86,400,000 ms later is one day of channel 2.
    const WorkbookImport& year = loaded.data.imports[4];
    const std::int64_t day =
        QDateTime(year.pressureDays[180].date, QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    std::size_t dayReadings = 0;
    report("read one day of one channel",
           TimeRuns(
               runs, [] {},
               [&] { dayReadings = ReadChannelReadings(year, 2, day, day + 86400000).size(); }));
    CountReadings counted;
    report("read a year of readings (3 channels)",
           TimeRuns(
               3, [&] { counted.count = 0; }, [&] { ReadImportReadings(year, counted); }));
    std::printf("(%zu readings in the day, %zu in the year)\n", dayReadings, counted.count);

    QStringList problems;
    report("full check", TimeRuns(
                             1, [] {}, [&] { problems = CheckWorkbook(file); }));
    // Any problem from the full check is printed and the exit code is 1.
    if (!problems.isEmpty()) {
        std::printf("check found problems: %s\n", qPrintable(problems.join(u'\n')));
        return 1;
    }
    return 0;
}
