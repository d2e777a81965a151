// korvane-batch: the night-flow results of many zone data files, reproducible burst
// sensitivity runs, the step changes in each zone's excess night flow and nightly records
// from logger files, from the command line.

#include "logger/uLoggerTimeZone.h"
#include "logger/uLoggerUnits.h"
#include "model/uValueText.h"
#include "uBatchImport.h"
#include "uBatchOutput.h"
#include "uBatchResults.h"
#include "uBatchSensitivity.h"
#include "uBatchSteps.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QThread>

#include <cmath>

namespace {

const char* const usage =
    "Usage: korvane-batch results [--jobs N] FILE.zmd...\n"
    "       korvane-batch sensitivity FILE.zmd [--record N] [--seed S] [--ranges RANGES.csv]\n"
    "       korvane-batch steps FILE.zmd...\n"
    "       korvane-batch import ZONE.zmd LOGGER.csv... --inlet COL [--inlet COL]...\n"
    "           [--outlet COL]... [--pressure COL] [--flow-unit U] [--pressure-unit U]\n"
    "           [--unit COL=U]... [--night HH:MM-HH:MM] [--average MINUTES] [--aznp METRES]\n"
    "           [--time-zone NAME] [--day-first | --month-first] [--dry-run]\n";

const char* const help =
    "\n"
    "Minimum night flow analysis of zone data files (.zmd), printed as CSV (UTF-8, \".\" as\n"
    "the decimal separator) on standard output.\n"
    "\n"
    "Commands:\n"
    "  results       The results of every record of every file, one line per record:\n"
    "                file,record,reference,date,aznp,measured_min_nf,mains_length,connections,\n"
    "                properties,population,background_losses,normal_night_use,expected_nf,\n"
    "                excess_nf,espb\n"
    "                A result without a real value (a negative AZNP with a non-whole\n"
    "                exponent, an overflow) is an empty field.\n"
    "                A file that cannot be read is reported on standard error as\n"
    "                \"FILE: message\"; the other files are still processed.\n"
    "  sensitivity   The 50,000-trial burst sensitivity analysis of one record: 16 lines\n"
    "                range,ROW,LABEL,MIN,BEST,MAX, then mean,TEXT, sd,TEXT, p10,TEXT,\n"
    "                p50,TEXT, p90,TEXT, valid,N and bin_range,R, then 100 lines point,X,Y\n"
    "                of the exceedance curve (no mean, sd, p10, p50, p90 or point lines\n"
    "                when no trial is valid). p10, p50 and p90 are the burst counts that\n"
    "                90 %, 50 % and 10 % of the valid trials exceed.\n"
    "  steps         The step changes in the excess night flow of each file's dated\n"
    "                records, one line per step, in file order and then date order:\n"
    "                file,date,before,after,change,bursts\n"
    "                date is the first record of the new level, as written in the file;\n"
    "                before and after are the mean excess (m3/hr) of the levels either\n"
    "                side; bursts is the change in equivalent service pipe bursts, empty\n"
    "                when it has no real value. Dates are read as day, month and\n"
    "                four-digit year joined by the regional date separator; records\n"
    "                without one are left out. An unreadable file is reported as for\n"
    "                results.\n"
    "  import        One measurement record per night from logger files (CSV exports: wide,\n"
    "                long, headerless long or Standard Logger Interface, found from the\n"
    "                file; only regular files), appended to ZONE.zmd, which is saved\n"
    "                only on success and created when it does not exist. One line per night\n"
    "                found in the data, in date order:\n"
    "                date,status,mnf,aznp,window_start,window_end,completeness,message\n"
    "                status is ok (added), excluded (the message says why) or exists (the\n"
    "                zone has a record of that date); mnf in m3/h and aznp in m as the\n"
    "                rule gives them (records hold them rounded to three decimals); a\n"
    "                window time in the hour that the clocks repeat carries its offset\n"
    "                (01:17+01:00). Warnings go to standard error, and so does data that\n"
    "                cannot be used, as\n"
    "                \"FILE: line N: message\"; then nothing is saved.\n"
    "\n"
    "Options:\n"
    "  --jobs N             results: read and compute N files, or N parts of a large file,\n"
    "                       at a time (default: the number of cores); the output keeps\n"
    "                       the order of the files and records.\n"
    "  --record N           sensitivity: the record to analyse, counted from 1 (default 1).\n"
    "  --seed S             sensitivity: seed of the random generator (0 to 2^64-1); the\n"
    "                       same seed gives the same output. Default: the clock.\n"
    "  --ranges RANGES.csv  sensitivity: 16 lines min,best,max in row order, instead of\n"
    "                       the ranges of the sensitivity window (20 % around each value,\n"
    "                       with each row's decimals).\n"
    "  --inlet COL          import: a flow into the zone; COL is the column's header\n"
    "                       without its unit (\"Inlet A (l/s)\" is Inlet A), in any case, or\n"
    "                       a channel of a long file. Repeat for several inlets.\n"
    "  --outlet COL         import: a flow out of the zone, subtracted. Repeatable.\n"
    "  --pressure COL       import: the pressure at the average zone point, for the AZNP.\n"
    "  --flow-unit U        import: the unit of flow columns whose file gives none: l/s,\n"
    "                       l/min, l/h, m3/h, m3/d, Ml/d, gpm, MGD, igpm, MIGD or ft3/s.\n"
    "                       A unit the file gives wins; no unit is ever assumed.\n"
    "  --pressure-unit U    import: the same for the pressure column: m, bar, mbar, kPa,\n"
    "                       psi or ft.\n"
    "  --unit COL=U         import: column COL is in U, whatever its file says (to mend a\n"
    "                       wrong header). Repeatable. Units match in any case, except\n"
    "                       that Ml/d, MGD and MIGD need their capital M and mbar its\n"
    "                       small m.\n"
    "  --night HH:MM-HH:MM  import: the night of each date (default 00:00-06:00).\n"
    "  --average MINUTES    import: the rolling average for the minimum (default 60), a\n"
    "                       whole multiple of the interval between readings.\n"
    "  --aznp METRES        import: the AZNP of nights without pressure readings in the\n"
    "                       window of their minimum (otherwise such nights are excluded).\n"
    "  --time-zone NAME     import: the loggers keep the local time of NAME, an IANA time\n"
    "                       zone such as Europe/London, with its daylight saving. Times\n"
    "                       with an offset (Z, +01:00) are converted to it; without the\n"
    "                       option they are converted to UTC, and other times are taken\n"
    "                       as written.\n"
    "  --day-first          import: read dates such as 03/04/2024 day first.\n"
    "  --month-first        import: read them month first. Without either, each file's\n"
    "                       order is found from its dates; where they read both ways\n"
    "                       alike, the order that puts its nights right after the zone's\n"
    "                       last dated record. ISO dates are read as they are.\n"
    "  --dry-run            import: show the nights, write nothing.\n"
    "  -h, --help           Shows this help.\n"
    "\n"
    "Exit status: 0 on success, 1 when a file, record, range or logger data cannot be read\n"
    "or used or a run fails, 2 on a usage error.\n";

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
    QCommandLineOption dayFirst{QStringLiteral("day-first")};
    QCommandLineOption timeZone{QStringLiteral("time-zone"), QString(), QStringLiteral("NAME")};
    QCommandLineOption unit{QStringLiteral("unit"), QString(), QStringLiteral("COL=U")};
    QCommandLineOption dryRun{QStringLiteral("dry-run")};
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")}};

    std::vector<const QCommandLineOption*> importOnly() const
    {
        return {&inlet, &outlet,     &pressure, &flowUnit, &pressureUnit, &night, &average,
                &aznp,  &monthFirst, &dayFirst, &timeZone, &unit,         &dryRun};
    }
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

int results(const QCommandLineParser& parser, const Options& options, QStringList files)
{
    if (const auto refused = refuseOptions(parser, options.importOnly(), "import"))
        return *refused;
    for (const QCommandLineOption* option : {&options.record, &options.seed, &options.ranges}) {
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
    return RunResults(files, std::max(jobs, 1));
}

int sensitivity(const QCommandLineParser& parser, const Options& options, QStringList files)
{
    if (parser.isSet(options.jobs))
        return usageError(QStringLiteral("--jobs applies to results only."));
    if (const auto refused = refuseOptions(parser, options.importOnly(), "import"))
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
    return RunSensitivity(run);
}

int steps(const QCommandLineParser& parser, const Options& options, const QStringList& files)
{
    if (const auto refused = refuseOptions(parser, options.importOnly(), "import"))
        return *refused;
    for (const QCommandLineOption* option :
         {&options.jobs, &options.record, &options.seed, &options.ranges}) {
        if (parser.isSet(*option))
            return usageError(
                QStringLiteral("--%1 does not apply to steps.").arg(option->names().constFirst()));
    }
    if (files.isEmpty())
        return usageError(QStringLiteral("steps needs at least one FILE.zmd."));
    return RunSteps(files);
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
    if (parser.isSet(options.monthFirst) && parser.isSet(options.dayFirst))
        return usageError(QStringLiteral("--day-first and --month-first cannot both be given."));
    if (parser.isSet(options.monthFirst))
        night.dateOrder = LoggerDateOrder::MonthFirst;
    if (parser.isSet(options.dayFirst))
        night.dateOrder = LoggerDateOrder::DayFirst;
    if (parser.isSet(options.timeZone)) {
        const QByteArray zone = parser.value(options.timeZone).trimmed().toUtf8();
        if (!LoggerZoneKnown(zone))
            return usageError(QStringLiteral("--time-zone needs a time zone such as "
                                             "Europe/London; '%1' is not known.")
                                  .arg(parser.value(options.timeZone)));
        night.timeZone = zone;
    }
    return std::nullopt;
}

// --unit COL=U: the unit of a chosen column, over what its file says.
std::optional<int> readUnitOverrides(const QCommandLineParser& parser, const Options& options,
                                     std::vector<ChannelChoice>& channels)
{
    for (const QString& text : parser.values(options.unit)) {
        const qsizetype equals = text.lastIndexOf(u'=');
        const QString column = text.left(std::max<qsizetype>(equals, 0)).trimmed();
        const QString unitText = text.mid(equals + 1).trimmed();
        if (equals < 0 || column.isEmpty() || unitText.isEmpty())
            return usageError(QStringLiteral("--unit needs COLUMN=UNIT."));
        const auto chosen = std::find_if(channels.begin(), channels.end(), [&](const auto& c) {
            return c.column.trimmed().compare(column, Qt::CaseInsensitive) == 0;
        });
        if (chosen == channels.end())
            return usageError(QStringLiteral("--unit names '%1', which is not an --inlet, "
                                             "--outlet or --pressure column.")
                                  .arg(column));
        const LoggerQuantity quantity =
            chosen->role == ChannelRole::Pressure ? LoggerQuantity::Pressure : LoggerQuantity::Flow;
        const auto unit = LoggerUnitNamed(unitText);
        if (!unit || unit->quantity != quantity)
            return usageError(
                QStringLiteral("--unit %1: %2").arg(text, UnknownUnitText(unitText, quantity)));
        chosen->unitOverride = unit;
    }
    return std::nullopt;
}

int importNights(const QCommandLineParser& parser, const Options& options, QStringList files)
{
    if (const auto refused =
            refuseOptions(parser, {&options.jobs, &options.record, &options.seed, &options.ranges},
                          "results "
                          "or sensitivity"))
        return *refused;
    if (files.size() < 2)
        return usageError(QStringLiteral("import needs ZONE.zmd and at least one LOGGER file."));
    ImportArguments run;
    run.zoneFile = files.takeFirst();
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
                {column, role, role == ChannelRole::Pressure ? pressureUnit : flowUnit, {}});
        }
    }
    if (const auto failed = readUnitOverrides(parser, options, run.channels))
        return *failed;
    if (const auto failed = readNightOptions(parser, options, run.options))
        return *failed;
    run.dryRun = parser.isSet(options.dryRun);
    return RunImport(run);
}

int dispatch(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const Options options;
    parser.addOptions({options.jobs, options.record, options.seed, options.ranges, options.inlet,
                       options.outlet, options.pressure, options.flowUnit, options.pressureUnit,
                       options.night, options.average, options.aznp, options.monthFirst,
                       options.dayFirst, options.timeZone, options.unit, options.dryRun,
                       options.help});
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
    if (command == QLatin1String("import"))
        return importNights(parser, options, positional);
    return usageError(QStringLiteral("unknown command '%1'.").arg(command));
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("korvane-batch"));
    const int exitCode = dispatch(QCoreApplication::arguments());
    if (!FinishOutput()) {
        WriteError(QStringLiteral("korvane-batch: standard output could not be written."));
        return 1;
    }
    return exitCode;
}
