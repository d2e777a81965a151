/*
 * Lists, as CSV after one header line, the burst-log entries that are still running and started
 * inside the alarm window, one block per file read by ForEachZoneTrend. An unreadable file sets
 * the exit code first, and a listed burst second.
 */
#include "cli/uBatchAlarm.h"

#include "cli/uBatchCsv.h"
#include "cli/uBatchOutput.h"
#include "cli/uBatchTrend.h"

int RunAlarm(const QStringList& files, const DetectionOptions& options, int lastNights)
{
    WriteOut("file,start,size_m3h,bursts\n");
    bool raised = false;
    const bool allRead = ForEachZoneTrend(files, options, [&](const ZoneTrend& trend) {
        const int nights = int(trend.Series.Points.size());
        std::string out;
        for (const BurstEntry& entry : trend.Analysis.Log) {
            // The window keeps starts from nights - lastNights up to but not including nights -
            // AlarmNightsAfter. With 30 records and lastNights 7, entries starting at points 23 to
            // 27 are listed.
            if (!entry.Running() || entry.StartPoint < nights - lastNights ||
                entry.StartPoint >= nights - AlarmNightsAfter)
                continue;
            out += trend.FileField();
            AppendCsvField(out, trend.DateAt(entry.StartPoint));
            out += ',';
            AppendCsvNumber(out, entry.Size);
            out += ',';
            AppendCsvValue(out, entry.Bursts);
            out += '\n';
            raised = true;
        }
        WriteOut(out);
    });
    if (!allRead)
        return 1;
    return raised ? AlarmRaised : 0;
}
