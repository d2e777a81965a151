/*
 * Shared loading for the batch trend commands. Each file is loaded, its records are calculated,
 * and its trend series is built and analysed into a ZoneTrend, which is handed to a callback. Read
 * failures and left-out records are reported on standard error, and the loop always goes on to the
 * next file.
 */
#include "cli/uBatchTrend.h"

#include "cli/uBatchCsv.h"
#include "cli/uBatchOutput.h"

#include "analysis/uMeasureDate.h"
#include "model/uCalc.h"
#include "model/uErrors.h"
#include "workbook/uZoneFiles.h"

#include <cmath>

const QString& ZoneTrend::DateAt(int point) const
{
    // Two lookups: the series point gives a record index, which selects the record in Contents.
    return Contents.Records[std::size_t(Series.Points[std::size_t(point)].Record)]->MeasureDate;
}

std::string ZoneTrend::FileField() const
{
    std::string field;
    AppendCsvField(field, FileName);
    field += ',';
    return field;
}

bool ForEachZoneTrend(const QStringList& files, const DetectionOptions& options,
                      const std::function<void(const ZoneTrend&)>& use)
{
    // Becomes false on the first read failure, but later files are still processed.
    bool allRead = true;
    for (const QString& fileName : files) {
        ZoneTrend trend;
        trend.FileName = fileName;
        try {
            LoadedWorkbook loaded = LoadZoneFile(fileName);
            trend.Contents = std::move(loaded.zone);
            trend.Workbook = std::move(loaded.data);
        } catch (const KorvaneError& error) {
            WriteError(fileName + QStringLiteral(": ") + error.message());
            allRead = false;
            continue;
        }
        for (const auto& record : trend.Contents.Records)
            CalcResults(*record, trend.Contents.Constants);
        trend.Series = BuildTrendSeries(trend.Contents);
        // The three exclusion counts are summed. For example, 1 undated record and 2 with bad
        // dates give "3 records left out".
        const int leftOut =
            trend.Series.Undated + trend.Series.BadDates + trend.Series.NoRealExcess;
        if (leftOut > 0)
            WriteError(QStringLiteral("%1: %2 left out: %3.")
                           .arg(fileName,
                                leftOut == 1 ? QStringLiteral("1 record")
                                             : QStringLiteral("%1 records").arg(leftOut),
                                LeftOutText(trend.Series, true)));
        trend.Analysis = AnalyseTrend(trend.Series, trend.Contents.Constants, options);
        // The trend is rebuilt for each file, so the reference passed to use is valid only during
        // the call.
        use(trend);
    }
    return allRead;
}

// A non-finite value appends nothing, leaving an empty field; the caller writes the separators.
void AppendCsvValue(std::string& line, double value)
{
    if (std::isfinite(value))
        AppendCsvNumber(line, value);
}
