/*
 * Writes the burst log of each readable zone file as CSV after one header line, one row per log
 * entry. Start and end become dates of the trend's records, and each is left empty when an entry
 * has no such night. Each row's volume comes from a leakage series built once per file.
 */
#include "cli/uBatchBursts.h"

#include "cli/uBatchCsv.h"
#include "cli/uBatchOutput.h"
#include "cli/uBatchTrend.h"

#include "analysis/uBurstVolume.h"

namespace {

const char* const header = "file,start,end,size_m3h,bursts,nights,kind,volume_m3\n";

// The night in the end column: a burst's repair (empty while it runs), a rising leak's or a
// drop's end of growth, a repair's own night.
int endPoint(const BurstEntry& entry)
{
    switch (entry.Kind) {
    case BurstKind::Burst:
    case BurstKind::Repair:
        return entry.RepairPoint;
    case BurstKind::Rising:
    case BurstKind::Drop:
        return entry.GrowthEnd;
    }
    // A kind outside the four cases gives -1, which leaves the end column empty.
    return -1;
}

std::string logLines(const ZoneTrend& trend)
{
    const std::string fileField = trend.FileField();
    const LeakageSeries leakage = BuildLeakageSeries(
        trend.Contents, ZonePressureDays(trend.Workbook), trend.Workbook.settings);
    std::string out;
    for (const BurstEntry& entry : trend.Analysis.Log) {
        out += fileField;
        if (entry.StartPoint >= 0)
            AppendCsvField(out, trend.DateAt(entry.StartPoint));
        out += ',';
        if (endPoint(entry) >= 0)
            AppendCsvField(out, trend.DateAt(endPoint(entry)));
        out += ',';
        AppendCsvNumber(out, entry.Size);
        out += ',';
        AppendCsvValue(out, entry.Bursts);
        out += ',';
        AppendCsvNumber(out, std::int64_t(entry.Nights));
        out += ',';
        out += BurstKindName(entry.Kind);
        out += ',';
        AppendCsvValue(out, BurstEntryVolume(entry, trend.Series, leakage));
        out += '\n';
    }
    return out;
}

} // namespace

int RunBursts(const QStringList& files, const DetectionOptions& options)
{
    WriteOut(header);
    const bool allRead =
        ForEachZoneTrend(files, options, [](const ZoneTrend& trend) { WriteOut(logLines(trend)); });
    // Any unreadable file gives 1, and the files that could be read are still written.
    return allRead ? 0 : 1;
}
