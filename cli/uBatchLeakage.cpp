/*
 * Prints a CSV table of each zone file's leakage. Each file is loaded and its records' results are
 * computed. A leakage series is then built with the command-line settings laid over the zone's
 * own, and it gives either one line per day or one line per month or year total. The header is
 * written once before any file, so all files share one table. A file that cannot be loaded is
 * named on standard error and skipped, while the others still print. Notes on records left out and
 * on the ILI go to standard error, headed by the file name.
 */
#include "cli/uBatchLeakage.h"

#include "cli/uBatchCsv.h"
#include "cli/uBatchOutput.h"

#include "analysis/uLeakageTotals.h"
#include "analysis/uMeasureDate.h"
#include "model/uCalc.h"
#include "model/uErrors.h"
#include "model/uGlobals.h"
#include "workbook/uZoneFiles.h"

#include <cmath>

namespace {

const char* const dayHeader = "file,date,kind,aznp,l,lb,lx,ndf_b,ndf_x,daily_leakage_m3,"
                              "mean_pressure_m\n";
const char* const periodHeader =
    "file,period,days_measured,days_estimated,days_filled,volume_m3,m3_per_day,"
    "l_per_connection_day,m3_per_km_day,value,currency,carl_l_per_day,uarl_l_per_day,ili,"
    "pressure_m,pressure_from\n";

// A figure, or an empty field when there is none.
void appendFigure(std::string& out, double value)
{
    // The comma comes first, so every figure follows the field before it; a value that is not
    // finite leaves its field empty.
    out += ',';
    if (std::isfinite(value))
        AppendCsvNumber(out, value);
}

// A count is always written, so a zero count shows as 0 and not as an empty field.
void appendCount(std::string& out, int value)
{
    out += ',';
    AppendCsvNumber(out, std::int64_t(value));
}

std::string dayLines(const std::string& fileField, const LeakageSeries& series)
{
    std::string out;
    for (const LeakageDay& day : series.Days) {
        const bool filled = day.Kind == LeakageDayKind::Filled;
        out += fileField;
        out += ',';
        AppendCsvField(out, day.Date.toString(Qt::ISODate));
        out += ',';
        AppendCsvField(out, LeakageDayKindName(day.Kind));
        // A filled day shows no AZNP of its own, just as it shows no factors below.
        appendFigure(out, filled ? NoFigure : day.Aznp);
        appendFigure(out, day.Night.L);
        appendFigure(out, day.Night.Lb);
        appendFigure(out, day.Night.Lx);
        // A filled day's factors are only a line between its neighbours': not shown.
        appendFigure(out, filled ? NoFigure : day.NdfB);
        appendFigure(out, filled ? NoFigure : day.NdfX);
        appendFigure(out, day.Volume);
        appendFigure(out, day.MeanPressure);
        out += '\n';
    }
    return out;
}

std::string periodLines(const std::string& fileField, const std::vector<LeakageTotal>& totals,
                        const ZoneSettings& settings)
{
    std::string out;
    for (const LeakageTotal& total : totals) {
        out += fileField;
        out += ',';
        AppendCsvField(out, LeakagePeriodText(total));
        appendCount(out, total.DaysMeasured);
        appendCount(out, total.DaysEstimated);
        appendCount(out, total.DaysFilled);
        appendFigure(out, total.VolumeM3);
        appendFigure(out, total.M3PerDay);
        appendFigure(out, total.LitresPerConnectionDay);
        appendFigure(out, total.M3PerKmDay);
        // A total without a value also gets an empty currency field below, which keeps the later
        // columns in place.
        appendFigure(out, total.Value ? *total.Value : NoFigure);
        out += ',';
        if (total.Value)
            AppendCsvField(out, settings.currency);
        appendFigure(out, total.CarlLitresPerDay);
        appendFigure(out, total.UarlLitresPerDay);
        appendFigure(out, total.Ili);
        appendFigure(out, total.Pressure);
        // The last column tells whether the period's pressure came from the AZNP or from measured
        // pressures.
        out += total.PressureFromAznp ? ",aznp\n" : ",measured\n";
    }
    return out;
}

// One file's table, with its notes on standard error.
std::string fileLines(const QString& fileName, LoadedWorkbook& loaded,
                      const LeakageOptions& options)
{
    Zone& zone = loaded.zone;
    // The results must be computed before the series is built, because the series is made from the
    // records.
    for (const auto& record : zone.Records)
        CalcResults(*record, zone.Constants);
    const ZoneSettings settings = WithSettingsGiven(loaded.data.settings, options.given);
    // A zone data file keeps no pressure readings: every day with a record is estimated.
    const LeakageSeries series = BuildLeakageSeries(zone, ZonePressureDays(loaded.data), settings);
    if (series.RecordsLeftOut > 0)
        WriteError(fileName + QStringLiteral(": %1 of %2 records left out: no readable date, or "
                                             "no real background losses or night use")
                                  .arg(series.RecordsLeftOut)
                                  .arg(zone.RecordCount()));
    if (series.Days.empty())
        WriteError(fileName + QStringLiteral(": no record to compute the leakage of"));

    // The file name is quoted once here and then put at the head of every line of this file.
    std::string fileField;
    AppendCsvField(fileField, fileName);
    if (options.by == LeakageTable::Day)
        return dayLines(fileField, series);
    const std::vector<LeakageTotal> totals = LeakageTotals(
        series, options.by == LeakageTable::Month ? LeakagePeriod::Month : LeakagePeriod::Year,
        settings);
    // ILI warnings apply only to the period totals, so the day table never gets them.
    for (const QString& warning : CheckIliRange(totals).Warnings())
        WriteError(fileName + QStringLiteral(": ") + warning);
    return periodLines(fileField, totals, settings);
}

} // namespace

// The settings come in by value, so the zone's own settings stay as they were loaded.
ZoneSettings WithSettingsGiven(ZoneSettings settings, const LeakageSettingsGiven& given)
{
    if (given.nightDayFactor)
        settings.nightDayFactor = *given.nightDayFactor;
    if (given.privatePipeKm)
        settings.privatePipeKm = *given.privatePipeKm;
    if (given.unitCost)
        settings.unitCost = *given.unitCost;
    if (given.currency)
        settings.currency = *given.currency;
    return settings;
}

int RunLeakage(const LeakageOptions& options)
{
    // The header matches the chosen table and is written only once, even when no file can be read.
    WriteOut(options.by == LeakageTable::Day ? dayHeader : periodHeader);
    int exitCode = 0;
    for (const QString& fileName : options.files) {
        LoadedWorkbook loaded;
        try {
            loaded = LoadZoneFile(fileName);
        } catch (const KorvaneError& error) {
            WriteError(fileName + QStringLiteral(": ") + error.message());
            exitCode = 1;
            continue;
        }
        // A file that loads but gives no days still prints nothing here except its notes on
        // standard error.
        WriteOut(fileLines(fileName, loaded, options));
    }
    return exitCode;
}
