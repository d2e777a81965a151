#include "cli/uBatchSteps.h"

#include "cli/uBatchCsv.h"
#include "cli/uBatchOutput.h"
#include "cli/uBatchTrend.h"

namespace {

const char* const header = "file,date,before,after,change,bursts\n";

// One line per step; a burst count without a real value is an empty field.
std::string stepLines(const ZoneTrend& trend)
{
    const std::string fileField = trend.FileField();
    std::string out;
    for (const Step& step : trend.Analysis.Steps) {
        out += fileField;
        AppendCsvField(out, trend.DateAt(step.Index));
        for (const double value : {step.Before, step.After, step.Change}) {
            out += ',';
            AppendCsvNumber(out, value);
        }
        out += ',';
        AppendCsvValue(out, step.Bursts);
        out += '\n';
    }
    return out;
}

} // namespace

int RunSteps(const QStringList& files, const DetectionOptions& options)
{
    WriteOut(header);
    const bool allRead = ForEachZoneTrend(
        files, options, [](const ZoneTrend& trend) { WriteOut(stepLines(trend)); });
    return allRead ? 0 : 1;
}
