/*
 * Runs one sensitivity analysis for a single record of a zone file and prints the result as CSV.
 * The file is loaded, the chosen record (counted from 1) is calculated, and ranges are picked in
 * order: from a --ranges file, else those a Korvane zone keeps for the record, else the window's
 * defaults. CalcValues then drives a CsvHost, which only gathers its outputs. They are printed
 * together once the run returns: either the ranking, or the range lines, summary figures and curve
 * points. Any KorvaneError becomes one line on standard error and exit code 1.
 */
#include "cli/uBatchSensitivity.h"

#include "cli/uBatchCsv.h"
#include "cli/uBatchOutput.h"

#include "analysis/uSensitivity.h"
#include "model/uCalc.h"
#include "model/uErrors.h"
#include "model/uGlobals.h"
#include "model/uValueText.h"
#include "workbook/uZoneFiles.h"
#include "zonefile/uZoneFile.h"

#include <QFile>

#include <array>

namespace {

// The index of each key matches CsvHost::percentiles: 0 to 2 are set by PercentileTexts and 3 to 4
// by LimitTexts. Each key carries its own comma, so a line reads "p10,<value>".
constexpr std::array<const char*, 5> percentileKeys = {"p10,", "p50,", "p90,", "p2.5,", "p97.5,"};

// Reads 16 lines of min,best,max; the texts are kept as written, to be read as the window reads
// its cells. Trailing empty lines are ignored.
RangeTable readRangesFile(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(fileName + QStringLiteral(": ") + file.errorString());
    // A file ending "a\nb\n" splits into three items, the last one empty. Stripping a trailing
    // '\r' lets CRLF files read the same as LF files.
    QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    for (QString& line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
    }
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    // The count must match exactly, after trailing empty lines are dropped, so that row N is
    // always line N of the file.
    if (lines.size() != SensitivityRowCount) {
        throw FileError(fileName + QStringLiteral(": %1 lines of min,best,max expected, %2 found")
                                       .arg(SensitivityRowCount)
                                       .arg(lines.size()));
    }

    RangeTable ranges;
    QStringList fields;
    for (int row = 1; row <= SensitivityRowCount; ++row) {
        // A line that SplitCsvLine rejects and a line with any other number of fields give the
        // same message. The row number given is the file's 1-based line number.
        if (!SplitCsvLine(lines[row - 1], fields) || fields.size() != 3) {
            throw FileError(
                fileName +
                QStringLiteral(": line %1: three fields min,best,max expected").arg(row));
        }
        ranges[std::size_t(row - 1)] = {SensitivityRowLabel(row), fields[0], fields[1], fields[2]};
    }
    return ranges;
}

// Gathers the run's outputs, which are printed only once the run has ended well.
class CsvHost : public SensitivityHost
{
public:
    // Points are appended in the order the run reports them, and runOutput prints them after every
    // other line.
    void CurvePoint(double x, double y) override
    {
        points += "point,";
        AppendCsvNumber(points, x);
        points += ',';
        AppendCsvNumber(points, y);
        points += '\n';
    }
    void MeanText(const QString& text) override { mean = text; }
    void StdDevText(const QString& text) override { stdDev = text; }
    void PercentileTexts(const QString& p10, const QString& p50, const QString& p90) override
    {
        percentiles[0] = p10;
        percentiles[1] = p50;
        percentiles[2] = p90;
    }
    void LimitTexts(const QString& p2_5, const QString& p97_5) override
    {
        percentiles[3] = p2_5;
        percentiles[4] = p97_5;
    }

    std::string points;
    QString mean;
    QString stdDev;
    std::array<QString, percentileKeys.size()> percentiles;
};

// Echoes the ranges actually used, one "range,N,label,min,best,max" line per row, with the texts
// as read rather than parsed values.
std::string rangeLines(const RangeTable& ranges)
{
    std::string out;
    for (int row = 1; row <= SensitivityRowCount; ++row) {
        const RangeTexts& texts = ranges[std::size_t(row - 1)];
        out += "range,";
        AppendCsvNumber(out, std::int64_t(row));
        for (const QString* text : {&texts.Label, &texts.Min, &texts.Best, &texts.Max}) {
            out += ',';
            AppendCsvField(out, *text);
        }
        out += '\n';
    }
    return out;
}

// The ranking as CSV input,share, the shares in percent with one decimal; a note on standard
// error when there is none.
std::string rankingOutput(const SensitivityResult& result)
{
    std::string out = "input,share\n";
    for (const InputShare& share : result.Ranking) {
        AppendCsvField(out, SensitivityRowLabel(share.Row));
        out += ',';
        AppendCsvField(out, FixedText(1, share.Share));
        out += '\n';
    }
    // Only the header is printed when there is no ranking. The note tells apart a run with no
    // valid trial from one where every trial gave the same burst count.
    if (result.Ranking.empty())
        WriteError(result.ValidTrials == 0
                       ? QStringLiteral("No ranking: no trial is valid.")
                       : QStringLiteral("No ranking: the burst count is the same in every trial."));
    return out;
}

// With ranking, the function returns early, so no range, summary or point lines are printed.
std::string runOutput(const RangeTable& ranges, double espb, std::uint64_t seed, bool ranking)
{
    CsvHost host;
    StandardRandom random(seed);
    // CalcValues may throw. The host's gathered texts are printed only after it returns, so a
    // failed run prints nothing on standard output.
    const SensitivityResult result = CalcValues(TextVariableTable(ranges), espb, host, random);
    if (ranking)
        return rankingOutput(result);

    std::string out = rangeLines(ranges);
    // The mean, sd and percentile lines are left out when no trial is valid. The valid, bin_range
    // and point lines are always printed.
    if (result.ValidTrials > 0) {
        out += "mean,";
        AppendCsvField(out, host.mean);
        out += "\nsd,";
        AppendCsvField(out, host.stdDev);
        out += '\n';
        for (std::size_t i = 0; i < host.percentiles.size(); ++i) {
            out += percentileKeys[i];
            AppendCsvField(out, host.percentiles[i]);
            out += '\n';
        }
    }
    out += "valid,";
    AppendCsvNumber(out, std::int64_t(result.ValidTrials));
    out += "\nbin_range,";
    AppendCsvNumber(out, result.BinRange);
    out += '\n';
    out += host.points;
    return out;
}

// The window's ranges for the record, which must fit in a double.
RangeTable defaultRanges(const ZoneRec& record, const ZoneConstants& constants,
                         const SensitivityOptions& options)
{
    // A non-empty text means some default range does not fit in a double. The thrown error names
    // the file and record.
    const QString overflow = DefaultRangeOverflow(record, constants);
    if (!overflow.isEmpty()) {
        throw AnalysisError(QStringLiteral("%1, record %2: %3")
                                .arg(options.file)
                                .arg(options.record)
                                .arg(overflow));
    }
    return DefaultRangeTexts(record, constants);
}

// The ranges that a Korvane zone keeps for the record.
RangeTable rangesKept(const RecordRanges& texts)
{
    RangeTable ranges;
    for (int row = 1; row <= SensitivityRowCount; ++row) {
        const auto& [min, best, max] = texts[std::size_t(row - 1)];
        ranges[std::size_t(row - 1)] = {SensitivityRowLabel(row), min, best, max};
    }
    return ranges;
}

// A fault of a row read from --ranges names its file and line: line N holds row N.
QString messageOf(const KorvaneError& error, const SensitivityOptions& options)
{
    // Only a fault that carries a RangePlace, and only when the ranges came from a file, is placed
    // at a file line. Faults in kept or default ranges keep their plain message.
    const auto* place = dynamic_cast<const RangePlace*>(&error);
    if (!place || options.rangesFile.isEmpty())
        return error.message();
    return QStringLiteral("%1, line %2 (%3): %4")
        .arg(options.rangesFile)
        .arg(place->Row)
        .arg(RangePlaceText(place->Row, place->Column), place->Fault);
}

} // namespace

int RunSensitivity(const SensitivityOptions& options)
{
    // Declared outside the try block so the loaded zone and its kept data outlive it.
    Zone zone;
    WorkbookData kept;
    try {
        LoadedWorkbook loaded = LoadZoneFile(options.file);
        zone = std::move(loaded.zone);
        kept = std::move(loaded.data);
    } catch (const KorvaneError& error) {
        WriteError(options.file + QStringLiteral(": ") + error.message());
        return 1;
    }
    // The record is counted from 1, so the last valid value is RecordCount().
    if (options.record > zone.RecordCount()) {
        WriteError(options.file + QStringLiteral(": there is no record %1; the file holds %2")
                                      .arg(options.record)
                                      .arg(zone.RecordCount()));
        return 1;
    }

    try {
        ZoneRec& record = *zone.Records[std::size_t(options.record - 1)];
        // The record is calculated before ESPB and the default ranges are read from it.
        CalcResults(record, zone.Constants);
        // Kept ranges are keyed by the 0-based record index.
        const auto keptRanges = kept.ranges.find(options.record - 1);
        const RangeTable ranges = !options.rangesFile.isEmpty() ? readRangesFile(options.rangesFile)
                                  : keptRanges != kept.ranges.end()
                                      ? rangesKept(keptRanges->second)
                                      : defaultRanges(record, zone.Constants, options);
        // Without a given seed the clock supplies one.
        WriteOut(runOutput(ranges, record.ESPB, options.seed ? *options.seed : ClockSeed(),
                           options.ranking));
    } catch (const KorvaneError& error) {
        WriteError(messageOf(error, options));
        return 1;
    }
    return 0;
}
