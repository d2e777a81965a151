/*
 * Prints the step changes found in each file's trend as CSV, after a single header line. Each file
 * is loaded, all its records are calculated, and a trend series is built. DetectSteps then gives
 * one line per step, dated from the step's record. A file that cannot be loaded is reported on
 * standard error; the remaining files are still processed, and the exit code becomes 1.
 */
#include "uBatchSteps.h"

#include "uBatchCsv.h"
#include "uBatchOutput.h"

#include "analysis/uStepDetection.h"
#include "model/uCalc.h"
#include "model/uErrors.h"
#include "model/uGlobals.h"
#include "zonefile/uZoneFile.h"

#include <cmath>

namespace {

const char* const header = "file,date,before,after,change,bursts\n";

// One line per step; a burst count without a real value is an empty field.
std::string stepLines(const QString& fileName, const Zone& zone)
{
    const TrendSeries series = BuildTrendSeries(zone);
    std::string fileField;
    AppendCsvField(fileField, fileName);
    std::string out;
    for (const Step& step : DetectSteps(series, zone.Constants)) {
        out += fileField;
        out += ',';
        // step.Index selects a series point, and that point's Record indexes zone.Records. The
        // date is printed as written in the record.
        AppendCsvField(
            out,
            zone.Records[std::size_t(series.Points[std::size_t(step.Index)].Record)]->MeasureDate);
        for (const double value : {step.Before, step.After, step.Change}) {
            out += ',';
            AppendCsvNumber(out, value);
        }
        out += ',';
        // A non-finite burst count leaves the last field empty; the comma before it keeps the
        // column count.
        if (std::isfinite(step.Bursts))
            AppendCsvNumber(out, step.Bursts);
        out += '\n';
    }
    return out;
}

} // namespace

int RunSteps(const QStringList& files)
{
    // The header is printed even when no file can be read.
    WriteOut(header);
    int exitCode = 0;
    for (const QString& fileName : files) {
        Zone zone;
        try {
            zone = LoadZone(fileName);
        } catch (const KorvaneError& error) {
            WriteError(fileName + QStringLiteral(": ") + error.message());
            exitCode = 1;
            continue;
        }
        // Every record is calculated before the series is built from the results.
        for (const auto& record : zone.Records)
            CalcResults(*record, zone.Constants);
        WriteOut(stepLines(fileName, zone));
    }
    return exitCode;
}
