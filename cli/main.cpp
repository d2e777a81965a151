// korvane-batch: the night-flow results of many zone data files, reproducible burst
// sensitivity runs, the step changes, burst log and burst alarm of each zone's excess night flow,
// nightly records from logger files and the leakage as a volume, from the command line; and the
// conversion and check of zone files.

#include "cli/uBatchAlarm.h"
#include "cli/uBatchBursts.h"
#include "cli/uBatchConvert.h"
#include "cli/uBatchImport.h"
#include "cli/uBatchLeakage.h"
#include "cli/uBatchOutput.h"
#include "cli/uBatchResults.h"
#include "cli/uBatchSensitivity.h"
#include "cli/uBatchSteps.h"
#include "logger/uLoggerUnits.h"
#include "model/uValueText.h"
#include "workbook/uZoneFiles.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QThread>

#include <cmath>

namespace {

const char* const usage =
    "Usage: korvane-batch results [--jobs N] [--ndf HOURS] FILE.zmd...\n"
    "       korvane-batch sensitivity FILE.zmd [--record N] [--seed S] [--ranges RANGES.csv]\n"
    "           [--ranking]\n"
    "       korvane-batch steps FILE.zmd... [--min-bursts B]\n"
    "       korvane-batch bursts FILE.zmd... [--min-bursts B]\n"
    "       korvane-batch alarm FILE.zmd... [--last N] [--min-bursts B]\n"
    "       korvane-batch leakage FILE.zmd... [--by day|month|year] [--ndf HOURS]\n"
    "           [--private-pipe-km KM] [--unit-cost COST [--currency TEXT]]\n"
    "       korvane-batch import ZONE.zmd LOGGER.csv... --inlet COL [--inlet COL]...\n"
    "           [--outlet COL]... [--pressure COL] [--flow-unit U] [--pressure-unit U]\n"
    "           [--night HH:MM-HH:MM] [--average MINUTES] [--aznp METRES] [--month-first]\n"
    "           [--dry-run]\n"
    "       korvane-batch convert IN OUT\n"
    "       korvane-batch check FILE...\n";

const char* const help =
    "\n"
    "Minimum night flow analysis of zone data files (.zmd), printed as CSV (UTF-8, \".\" as\n"
    "the decimal separator) on standard output. Wherever a command reads a FILE.zmd, it\n"
    "reads a Korvane zone (.kvz) as well.\n"
    "\n"
    "Commands:\n"
    "  results       The results of every record of every file, one line per record:\n"
    "                file,record,reference,date,aznp,measured_min_nf,mains_length,connections,\n"
    "                properties,population,background_losses,normal_night_use,expected_nf,\n"
    "                excess_nf,espb,ndf_b,ndf_x,daily_leakage_m3\n"
    "                A result without a real value (a negative AZNP with a non-whole\n"
    "                exponent, an overflow) is an empty field. ndf_b and ndf_x are the\n"
    "                night-day factors (hours) of the background losses and the bursts:\n"
    "                a .zmd keeps no pressure readings, so both are --ndf. daily_leakage_m3\n"
    "                is the day's leakage, background losses x ndf_b + bursts x ndf_x.\n"
    "                A file that cannot be read is reported on standard error as\n"
    "                \"FILE: message\"; the other files are still processed.\n"
    "  sensitivity   The 50,000-trial burst sensitivity analysis of one record: 16 lines\n"
    "                range,ROW,LABEL,MIN,BEST,MAX, then mean,TEXT, sd,TEXT, p10,TEXT,\n"
    "                p50,TEXT, p90,TEXT, p2.5,TEXT, p97.5,TEXT, valid,N and bin_range,R,\n"
    "                then 100 lines point,X,Y of the exceedance curve (no mean, sd,\n"
    "                percentile or point lines when no trial is valid). p10, p50 and p90\n"
    "                are the burst counts that 90 %, 50 % and 10 % of the valid trials\n"
    "                exceed; p2.5 and p97.5, the 95 % limits, those that 97.5 % and 2.5 %\n"
    "                exceed.\n"
    "                With --ranking, instead: the inputs by their share of the burst\n"
    "                count's spread, largest first, one line per input: input,share\n"
    "                share is the squared Spearman rank correlation between the input's\n"
    "                draws and the burst count, in % of the sum over all inputs (AZNP,\n"
    "                drawn twice a trial, has both shares).\n"
    "  steps         The changes in the excess night flow of each file's dated records,\n"
    "                one line per step, in file order and then date order:\n"
    "                file,date,before,after,change,bursts\n"
    "                date is the first record of the new level (of a leak that grows, the\n"
    "                first where its growth exceeds the noise), as written in the file;\n"
    "                before and after are the mean excess (m3/hr) of the levels either side,\n"
    "                with the season and the weekly pattern taken out; bursts is the change in\n"
    "                equivalent service pipe bursts at the mean AZNP of the first 7 records\n"
    "                of the new level, empty when it has no real value. Dates are read as\n"
    "                day, month and four-digit year, or four-digit year, month and day,\n"
    "                joined by one separator such as / . or - used twice (2/3/2024,\n"
    "                02.03.2024 and 2024-03-02 are all 2 March), whatever the regional\n"
    "                settings.\n"
    "                Standard error says, per file, how many records were left out and why\n"
    "                (no date, a date that does not read, no real excess). An unreadable\n"
    "                file is reported as for results.\n"
    "  bursts        The burst log of each file: each rise paired with the fall that ends\n"
    "                it, one line per burst in the order of their first nights:\n"
    "                file,start,end,size_m3h,bursts,nights,kind\n"
    "                kind is burst, rising (a leak that grew over weeks), repair (of a burst\n"
    "                that began before the data) or drop (a gradual fall). end is a burst's\n"
    "                repair night (empty while it runs), the night a rising leak or a drop\n"
    "                ended its growth, a repair's own night; start is empty for a repair.\n"
    "                size_m3h is the change that began it (negative for a repair or a drop),\n"
    "                bursts the same in equivalent bursts, nights how many nights it ran\n"
    "                within the data. Reported on standard error as for steps.\n"
    "  alarm         The bursts still running that started within the last N records of\n"
    "                each file and have at least 2 records after their start, one line\n"
    "                per alarm, in file order:\n"
    "                file,start,size_m3h,bursts\n"
    "                Exit status 3 when it lists any, 0 when none, 1 when a file cannot be\n"
    "                read (the others are still listed).\n"
    "  import        One measurement record per night from logger files (CSV exports, wide\n"
    "                or long, found from the file), appended to ZONE.zmd, which is saved\n"
    "                only on success and created when it does not exist. One line per night\n"
    "                found in the data, in date order:\n"
    "                date,status,mnf,aznp,window_start,window_end,completeness,message\n"
    "                status is ok (added), excluded (the message says why) or exists (the\n"
    "                zone has a record of that date, read as steps reads it); mnf in m3/h,\n"
    "                aznp in m. Warnings go to standard error, and so does data that\n"
    "                cannot be used, as \"FILE: line N: message\"; then nothing is saved.\n"
    "                Unless --dry-run, ZONE.zmd is locked from its reading to its saving\n"
    "                (ZONE.zmd.lock beside it): another import, or the desktop program\n"
    "                saving it, waits up to 5 seconds for the lock, then fails. Should\n"
    "                another program change the file meanwhile all the same, nothing is\n"
    "                saved. The lines are written before the zone is saved, so the exit\n"
    "                status, not the lines, tells whether the zone was saved: with 1,\n"
    "                nothing was.\n"
    "  leakage       The leakage of each file's dated records as a volume, one line per\n"
    "                year (the default) or month of each file:\n"
    "                file,period,days_measured,days_estimated,days_filled,volume_m3,\n"
    "                m3_per_day,l_per_connection_day,m3_per_km_day,value,currency,\n"
    "                carl_l_per_day,uarl_l_per_day,ili,pressure_m,pressure_from\n"
    "                With --by day, one line per day, filled days included:\n"
    "                file,date,kind,aznp,l,lb,lx,ndf_b,ndf_x,daily_leakage_m3,\n"
    "                mean_pressure_m\n"
    "                A day with a record is measured when its pressure readings cover 90 %\n"
    "                of its hours, else estimated with the --ndf factor; a .zmd keeps no\n"
    "                readings, so every such day is estimated. Days between two records\n"
    "                are filled in a straight line between theirs. ili is CARL / UARL;\n"
    "                pressure_from is measured, or aznp when the period has no measured\n"
    "                day (the UARL is then overstated). period is YYYY or YYYY-MM, date\n"
    "                YYYY-MM-DD; a figure that does not exist is an empty field. Warnings\n"
    "                on the ILI's range, once per table, and records left out go to\n"
    "                standard error as \"FILE: message\"; an unreadable file as for results.\n"
    "  convert       Writes the zone of IN, a zone data file or a Korvane zone, to OUT as the\n"
    "                kind its extension names: .kvz, a Korvane zone that keeps everything,\n"
    "                or .zmd, a zone data file. What a zone data file cannot keep (logger\n"
    "                readings, pressure profiles, sensitivity ranges, burst notes, zone\n"
    "                settings) is named on standard error. An existing OUT is replaced.\n"
    "  check         The full check of each Korvane zone: every page of the database, its\n"
    "                tables and rows, and every chunk of logger readings against its\n"
    "                checksum; a zone data file is read. \"FILE: ok\" on standard output for\n"
    "                a whole file, \"FILE: problem\" on standard error for each problem.\n"
    "\n"
    "Options:\n"
    "  --jobs N             results: read and compute N files, or N parts of a large file,\n"
    "                       at a time (default: the number of cores); the output keeps\n"
    "                       the order of the files and records.\n"
    "  --record N           sensitivity: the record to analyse, counted from 1 (default 1).\n"
    "  --seed S             sensitivity: seed of the random generator (0 to 2^64-1); the\n"
    "                       same seed gives the same output. Default: the clock.\n"
    "  --ranges RANGES.csv  sensitivity: 16 lines min,best,max in row order, instead of\n"
    "                       the ranges that a Korvane zone keeps for the record or else\n"
    "                       those of the sensitivity window (20 % around each value, with\n"
    "                       each row's decimals).\n"
    "  --ranking            sensitivity: print the ranking of the inputs instead.\n"
    "  --by PERIOD          leakage: day, month or year (default year).\n"
    "  --ndf HOURS          results, leakage: the night-day factor of days without enough\n"
    "                       pressure readings, for both parts (default 24).\n"
    "  --private-pipe-km KM leakage: Lp of the UARL, the service pipe between the property\n"
    "                       boundary and the meters, in km (default 0).\n"
    "  --unit-cost COST     leakage: the value of a m3 of water, for the value column.\n"
    "  --currency TEXT      leakage: the currency of --unit-cost, for the currency column.\n"
    "  --inlet COL          import: a flow into the zone; COL is the column's header\n"
    "                       without its unit (\"Inlet A (l/s)\" is Inlet A), in any case, or\n"
    "                       a channel of a long file. Repeat for several inlets.\n"
    "  --outlet COL         import: a flow out of the zone, subtracted. Repeatable.\n"
    "  --pressure COL       import: the pressure at the average zone point, for the AZNP.\n"
    "  --flow-unit U        import: the unit of flow columns whose file gives none: l/s,\n"
    "                       m3/h or Ml/d. No unit is ever assumed.\n"
    "  --pressure-unit U    import: the same for the pressure column: m, bar, kPa or psi.\n"
    "  --night HH:MM-HH:MM  import: the night of each date (default 00:00-06:00).\n"
    "  --average MINUTES    import: the rolling average for the minimum (default 60), a\n"
    "                       whole multiple of the interval between readings.\n"
    "  --aznp METRES        import: the AZNP of nights without pressure readings at their\n"
    "                       minimum (otherwise such nights are excluded).\n"
    "  --month-first        import: read dates such as 03/25/2024 month first (day first\n"
    "                       by default; ISO dates are read as they are).\n"
    "  --dry-run            import: show the nights, write nothing.\n"
    "  --min-bursts B       steps, bursts, alarm: the smallest change reported, in\n"
    "                       equivalent bursts (default 0.5); 0 reports every change that\n"
    "                       stands clearly above the noise.\n"
    "  --last N             alarm: the number of last records in which a burst may start\n"
    "                       (default 7).\n"
    "  -h, --help           Shows this help.\n"
    "\n"
    "Exit status: 0 on success, 1 when a file, record, range or logger data cannot be read\n"
    "or used, a run fails, a check finds a problem or standard output cannot be written (import\n"
    "then saves nothing), 2 on a usage error, 3 when alarm lists a burst.\n";

constexpr int usageExit = 2;

int usageError(const QString& message)
{
    WriteError(QStringLiteral("korvane-batch: ") + message);
    WriteError(QString::fromLatin1(usage).trimmed());
    WriteError(QStringLiteral("Try 'korvane-batch --help' for more information."));
    return usageExit;
}

// A whole number of at least 1, or nothing.
std::optional<int> positiveNumber(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < 1)
        return std::nullopt;
    return value;
}

struct Options
{
    QCommandLineOption jobs{QStringLiteral("jobs"), QString(), QStringLiteral("N")};
    QCommandLineOption record{QStringLiteral("record"), QString(), QStringLiteral("N")};
    QCommandLineOption seed{QStringLiteral("seed"), QString(), QStringLiteral("S")};
    QCommandLineOption ranges{QStringLiteral("ranges"), QString(), QStringLiteral("RANGES.csv")};
    QCommandLineOption inlet{QStringLiteral("inlet"), QString(), QStringLiteral("COL")};
    QCommandLineOption outlet{QStringLiteral("outlet"), QString(), QStringLiteral("COL")};
    QCommandLineOption pressure{QStringLiteral("pressure"), QString(), QStringLiteral("COL")};
    QCommandLineOption flowUnit{QStringLiteral("flow-unit"), QString(), QStringLiteral("U")};
    QCommandLineOption pressureUnit{QStringLiteral("pressure-unit"), QString(),
                                    QStringLiteral("U")};
    QCommandLineOption night{QStringLiteral("night"), QString(), QStringLiteral("HH:MM-HH:MM")};
    QCommandLineOption average{QStringLiteral("average"), QString(), QStringLiteral("MINUTES")};
    QCommandLineOption aznp{QStringLiteral("aznp"), QString(), QStringLiteral("METRES")};
    QCommandLineOption monthFirst{QStringLiteral("month-first")};
    QCommandLineOption dryRun{QStringLiteral("dry-run")};
    QCommandLineOption ranking{QStringLiteral("ranking")};
    QCommandLineOption by{QStringLiteral("by"), QString(), QStringLiteral("PERIOD")};
    QCommandLineOption ndf{QStringLiteral("ndf"), QString(), QStringLiteral("HOURS")};
    QCommandLineOption privatePipe{QStringLiteral("private-pipe-km"), QString(),
                                   QStringLiteral("KM")};
    QCommandLineOption unitCost{QStringLiteral("unit-cost"), QString(), QStringLiteral("COST")};
    QCommandLineOption currency{QStringLiteral("currency"), QString(), QStringLiteral("TEXT")};
    QCommandLineOption minBursts{QStringLiteral("min-bursts"), QString(), QStringLiteral("B")};
    QCommandLineOption last{QStringLiteral("last"), QString(), QStringLiteral("N")};
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")}};

    std::vector<const QCommandLineOption*> importOnly() const
    {
        return {&inlet, &outlet,  &pressure, &flowUnit,   &pressureUnit,
                &night, &average, &aznp,     &monthFirst, &dryRun};
    }
    std::vector<const QCommandLineOption*> leakageOnly() const
    {
        return {&by, &privatePipe, &unitCost, &currency};
    }
    std::vector<const QCommandLineOption*> trendOnly() const { return {&minBursts, &last}; }
};

// A usage error for the first of `options` that is set, or nothing.
std::optional<int> refuseOptions(const QCommandLineParser& parser,
                                 const std::vector<const QCommandLineOption*>& options,
                                 const char* command)
{
    for (const QCommandLineOption* option : options) {
        if (parser.isSet(*option))
            return usageError(QStringLiteral("--%1 applies to %2 only.")
                                  .arg(option->names().constLast(), QLatin1String(command)));
    }
    return std::nullopt;
}

// A number read from `option`: finite, above 0 or (with `zeroAllowed`) at least 0.
std::optional<double> readAmount(const QCommandLineParser& parser, const QCommandLineOption& option,
                                 bool zeroAllowed)
{
    double value = 0;
    if (!TryFloatValue(parser.value(option), value) || !std::isfinite(value) || value < 0 ||
        (value == 0 && !zeroAllowed))
        return std::nullopt;
    return value;
}

// The night-day factor setting of --ndf; a usage error when it is not a number of hours.
std::optional<int> readNdf(const QCommandLineParser& parser, const Options& options,
                           double& ndfHours)
{
    if (!parser.isSet(options.ndf))
        return std::nullopt;
    const auto value = readAmount(parser, options.ndf, false);
    if (!value)
        return usageError(QStringLiteral("--ndf needs a number of hours above 0."));
    ndfHours = *value;
    return std::nullopt;
}

int results(const QCommandLineParser& parser, const Options& options, QStringList files)
{
    if (const auto refused = refuseOptions(parser, options.importOnly(), "import"))
        return *refused;
    if (const auto refused = refuseOptions(parser, options.leakageOnly(), "leakage"))
        return *refused;
    if (const auto refused = refuseOptions(parser, options.trendOnly(), "steps, bursts or alarm"))
        return *refused;
    for (const QCommandLineOption* option :
         {&options.record, &options.seed, &options.ranges, &options.ranking}) {
        if (parser.isSet(*option))
            return usageError(QStringLiteral("--%1 applies to sensitivity only.")
                                  .arg(option->names().constFirst()));
    }
    if (files.isEmpty())
        return usageError(QStringLiteral("results needs at least one FILE.zmd."));
    int jobs = QThread::idealThreadCount();
    if (parser.isSet(options.jobs)) {
        const auto value = positiveNumber(parser.value(options.jobs));
        if (!value)
            return usageError(QStringLiteral("--jobs needs a whole number of at least 1."));
        jobs = *value;
    }
    double ndfHours = 24;
    if (const auto failed = readNdf(parser, options, ndfHours))
        return *failed;
    return RunResults(files, std::max(jobs, 1), ndfHours);
}

int sensitivity(const QCommandLineParser& parser, const Options& options, QStringList files)
{
    if (parser.isSet(options.jobs))
        return usageError(QStringLiteral("--jobs applies to results only."));
    if (const auto refused = refuseOptions(parser, options.importOnly(), "import"))
        return *refused;
    if (const auto refused = refuseOptions(parser, options.leakageOnly(), "leakage"))
        return *refused;
    if (parser.isSet(options.ndf))
        return usageError(QStringLiteral("--ndf applies to results and leakage only."));
    if (const auto refused = refuseOptions(parser, options.trendOnly(), "steps, bursts or alarm"))
        return *refused;
    if (files.size() != 1)
        return usageError(QStringLiteral("sensitivity needs exactly one FILE.zmd."));
    SensitivityOptions run;
    run.file = files.constFirst();
    if (parser.isSet(options.record)) {
        const auto value = positiveNumber(parser.value(options.record));
        if (!value)
            return usageError(QStringLiteral("--record needs a record number of at least 1."));
        run.record = *value;
    }
    if (parser.isSet(options.seed)) {
        bool ok = false;
        const QString text = parser.value(options.seed);
        const qulonglong seed = text.toULongLong(&ok);
        if (!ok || text.startsWith(u'-') || text.startsWith(u'+'))
            return usageError(QStringLiteral("--seed needs a whole number from 0 to 2^64-1."));
        run.seed = seed;
    }
    run.rangesFile = parser.value(options.ranges);
    if (parser.isSet(options.ranges) && run.rangesFile.isEmpty())
        return usageError(QStringLiteral("--ranges needs a file name."));
    run.ranking = parser.isSet(options.ranking);
    return RunSensitivity(run);
}

// steps, bursts and alarm: the files and the detection options, or a usage error.
std::optional<int> trendArguments(const QCommandLineParser& parser, const Options& options,
                                  const QStringList& files, const QString& command,
                                  DetectionOptions& detection)
{
    if (const auto refused = refuseOptions(parser, options.importOnly(), "import"))
        return refused;
    std::vector<const QCommandLineOption*> others = options.leakageOnly();
    others.insert(others.end(), {&options.jobs, &options.record, &options.seed, &options.ranges,
                                 &options.ranking, &options.ndf});
    for (const QCommandLineOption* option : others) {
        if (parser.isSet(*option))
            return usageError(QStringLiteral("--%1 does not apply to %2.")
                                  .arg(option->names().constFirst(), command));
    }
    if (parser.isSet(options.last) && command != QLatin1String("alarm"))
        return usageError(QStringLiteral("--last applies to alarm only."));
    if (files.isEmpty())
        return usageError(QStringLiteral("%1 needs at least one FILE.zmd.").arg(command));
    if (parser.isSet(options.minBursts)) {
        double value = 0;
        if (!TryFloatValue(parser.value(options.minBursts), value) || !std::isfinite(value) ||
            value < 0)
            return usageError(QStringLiteral("--min-bursts needs a number of bursts, 0 or more."));
        detection.MinimumBursts = value;
    }
    return std::nullopt;
}

int steps(const QCommandLineParser& parser, const Options& options, const QStringList& files)
{
    DetectionOptions detection;
    if (const auto failed = trendArguments(parser, options, files, "steps", detection))
        return *failed;
    return RunSteps(files, detection);
}

int bursts(const QCommandLineParser& parser, const Options& options, const QStringList& files)
{
    DetectionOptions detection;
    if (const auto failed = trendArguments(parser, options, files, "bursts", detection))
        return *failed;
    return RunBursts(files, detection);
}

int alarm(const QCommandLineParser& parser, const Options& options, const QStringList& files)
{
    DetectionOptions detection;
    if (const auto failed = trendArguments(parser, options, files, "alarm", detection))
        return *failed;
    int last = DefaultAlarmNights;
    if (parser.isSet(options.last)) {
        const auto value = positiveNumber(parser.value(options.last));
        if (!value)
            return usageError(QStringLiteral("--last needs a whole number of at least 1."));
        last = *value;
    }
    return RunAlarm(files, detection, last);
}

// The unit that `option` gives, checked against the quantity; nothing when it is not set.
std::optional<int> readUnit(const QCommandLineParser& parser, const QCommandLineOption& option,
                            LoggerQuantity quantity, std::optional<LoggerUnit>& unit)
{
    if (!parser.isSet(option))
        return std::nullopt;
    unit = LoggerUnitNamed(parser.value(option));
    if (!unit || unit->quantity != quantity)
        return usageError(QStringLiteral("--%1 needs a %2 unit: %3.")
                              .arg(option.names().constFirst(), QuantityName(quantity),
                                   KnownLoggerUnits(quantity)));
    return std::nullopt;
}

std::optional<int> readNightOptions(const QCommandLineParser& parser, const Options& options,
                                    NightOptions& night)
{
    if (parser.isSet(options.night)) {
        const auto window = ParseNightWindow(parser.value(options.night));
        if (!window)
            return usageError(QStringLiteral("--night needs HH:MM-HH:MM, the start before the "
                                             "end within the day."));
        night.nightStart = window->first;
        night.nightEnd = window->second;
    }
    if (parser.isSet(options.average)) {
        const auto value = positiveNumber(parser.value(options.average));
        if (!value || *value > 24 * 60)
            return usageError(QStringLiteral("--average needs a whole number of minutes from 1 "
                                             "to 1440."));
        night.averageMinutes = *value;
    }
    if (parser.isSet(options.aznp)) {
        double value = 0;
        if (!TryFloatValue(parser.value(options.aznp), value) || !std::isfinite(value) || value < 0)
            return usageError(QStringLiteral("--aznp needs a pressure in metres, 0 or more."));
        night.defaultAznp = value;
    }
    if (parser.isSet(options.monthFirst))
        night.dateOrder = LoggerDateOrder::MonthFirst;
    return std::nullopt;
}

int importNights(const QCommandLineParser& parser, const Options& options, QStringList files)
{
    if (const auto refused =
            refuseOptions(parser, {&options.jobs, &options.record, &options.seed, &options.ranges},
                          "results "
                          "or sensitivity"))
        return *refused;
    if (const auto refused = refuseOptions(parser, {&options.ranking}, "sensitivity"))
        return *refused;
    if (const auto refused = refuseOptions(parser, options.leakageOnly(), "leakage"))
        return *refused;
    if (parser.isSet(options.ndf))
        return usageError(QStringLiteral("--ndf applies to results and leakage only."));
    if (const auto refused = refuseOptions(parser, options.trendOnly(), "steps, bursts or alarm"))
        return *refused;
    if (files.size() < 2)
        return usageError(QStringLiteral("import needs ZONE.zmd and at least one LOGGER file."));
    ImportArguments run;
    run.zoneFile = files.takeFirst();
    // Written as a zone data file, a workbook would lose its readings and its kind.
    if (ZoneFileKindForName(run.zoneFile) == ZoneFileKind::Workbook || IsSqliteFile(run.zoneFile))
        return usageError(QStringLiteral("import writes a zone data file (.zmd) only; import "
                                         "into one and convert it to a Korvane zone."));
    run.loggerFiles = files;
    if (!parser.isSet(options.inlet))
        return usageError(QStringLiteral("import needs at least one --inlet column."));
    if (parser.values(options.pressure).size() > 1)
        return usageError(QStringLiteral("--pressure can be given once only."));
    std::optional<LoggerUnit> flowUnit;
    std::optional<LoggerUnit> pressureUnit;
    if (const auto failed = readUnit(parser, options.flowUnit, LoggerQuantity::Flow, flowUnit))
        return *failed;
    if (const auto failed =
            readUnit(parser, options.pressureUnit, LoggerQuantity::Pressure, pressureUnit))
        return *failed;
    for (const auto& [option, role] : {std::pair(&options.inlet, ChannelRole::Inlet),
                                       std::pair(&options.outlet, ChannelRole::Outlet),
                                       std::pair(&options.pressure, ChannelRole::Pressure)}) {
        for (const QString& column : parser.values(*option)) {
            if (column.trimmed().isEmpty())
                return usageError(
                    QStringLiteral("--%1 needs a column name.").arg(option->names().constFirst()));
            for (const ChannelChoice& other : run.channels) {
                if (other.column.trimmed().compare(column.trimmed(), Qt::CaseInsensitive) == 0)
                    return usageError(
                        QStringLiteral("the column '%1' is given twice.").arg(column.trimmed()));
            }
            run.channels.push_back(
                {column, role, role == ChannelRole::Pressure ? pressureUnit : flowUnit});
        }
    }
    if (const auto failed = readNightOptions(parser, options, run.options))
        return *failed;
    run.dryRun = parser.isSet(options.dryRun);
    return RunImport(run);
}

int leakage(const QCommandLineParser& parser, const Options& options, const QStringList& files)
{
    if (const auto refused = refuseOptions(parser, options.importOnly(), "import"))
        return *refused;
    if (const auto refused = refuseOptions(parser, {&options.jobs}, "results"))
        return *refused;
    if (const auto refused = refuseOptions(
            parser, {&options.record, &options.seed, &options.ranges, &options.ranking},
            "sensitivity"))
        return *refused;
    if (const auto refused = refuseOptions(parser, options.trendOnly(), "steps, bursts or alarm"))
        return *refused;
    if (files.isEmpty())
        return usageError(QStringLiteral("leakage needs at least one FILE.zmd."));
    LeakageOptions run;
    run.files = files;
    if (parser.isSet(options.by)) {
        const QString by = parser.value(options.by);
        if (by == QLatin1String("day"))
            run.by = LeakageTable::Day;
        else if (by == QLatin1String("month"))
            run.by = LeakageTable::Month;
        else if (by == QLatin1String("year"))
            run.by = LeakageTable::Year;
        else
            return usageError(QStringLiteral("--by needs day, month or year."));
    }
    if (const auto failed = readNdf(parser, options, run.settings.nightDayFactor))
        return *failed;
    if (parser.isSet(options.privatePipe)) {
        const auto value = readAmount(parser, options.privatePipe, true);
        if (!value)
            return usageError(QStringLiteral("--private-pipe-km needs a length in km, 0 or more."));
        run.settings.privatePipeKm = *value;
    }
    if (parser.isSet(options.unitCost)) {
        const auto value = readAmount(parser, options.unitCost, true);
        if (!value)
            return usageError(QStringLiteral("--unit-cost needs a cost per m3, 0 or more."));
        run.settings.unitCost = *value;
    }
    if (parser.isSet(options.currency)) {
        if (!run.settings.unitCost)
            return usageError(QStringLiteral("--currency needs --unit-cost."));
        run.settings.currency = parser.value(options.currency);
    }
    return RunLeakage(run);
}

// convert and check take no options.
std::optional<int> refuseAnyOption(const QCommandLineParser& parser, const QString& command)
{
    const QStringList names = parser.optionNames();
    if (names.isEmpty())
        return std::nullopt;
    return usageError(
        QStringLiteral("--%1 does not apply to %2.").arg(names.constFirst(), command));
}

int convert(const QCommandLineParser& parser, const QStringList& files)
{
    if (const auto refused = refuseAnyOption(parser, QStringLiteral("convert")))
        return *refused;
    if (files.size() != 2)
        return usageError(QStringLiteral("convert needs IN and OUT."));
    if (!ZoneFileKindForName(files[1]))
        return usageError(QStringLiteral("convert needs OUT ending in .kvz or .zmd."));
    return RunConvert(files[0], files[1]);
}

int check(const QCommandLineParser& parser, const QStringList& files)
{
    if (const auto refused = refuseAnyOption(parser, QStringLiteral("check")))
        return *refused;
    if (files.isEmpty())
        return usageError(QStringLiteral("check needs at least one FILE."));
    return RunCheck(files);
}

int dispatch(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const Options options;
    parser.addOptions(
        {options.jobs,         options.record,      options.seed,     options.ranges,
         options.inlet,        options.outlet,      options.pressure, options.flowUnit,
         options.pressureUnit, options.night,       options.average,  options.aznp,
         options.monthFirst,   options.dryRun,      options.ranking,  options.by,
         options.ndf,          options.privatePipe, options.unitCost, options.currency,
         options.minBursts,    options.last,        options.help});
    if (!parser.parse(arguments))
        return usageError(parser.errorText());
    if (parser.isSet(options.help)) {
        WriteOut(usage);
        WriteOut(help);
        return 0;
    }

    QStringList positional = parser.positionalArguments();
    if (positional.isEmpty())
        return usageError(QStringLiteral("no command given."));
    const QString command = positional.takeFirst();
    if (command == QLatin1String("results"))
        return results(parser, options, positional);
    if (command == QLatin1String("sensitivity"))
        return sensitivity(parser, options, positional);
    if (command == QLatin1String("steps"))
        return steps(parser, options, positional);
    if (command == QLatin1String("bursts"))
        return bursts(parser, options, positional);
    if (command == QLatin1String("alarm"))
        return alarm(parser, options, positional);
    if (command == QLatin1String("import"))
        return importNights(parser, options, positional);
    if (command == QLatin1String("leakage"))
        return leakage(parser, options, positional);
    if (command == QLatin1String("convert"))
        return convert(parser, positional);
    if (command == QLatin1String("check"))
        return check(parser, positional);
    return usageError(QStringLiteral("unknown command '%1'.").arg(command));
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("korvane-batch"));
    const int exitCode = dispatch(QCoreApplication::arguments());
    if (!FinishOutput()) {
        ReportOutputFailure();
        return 1;
    }
    return exitCode;
}
