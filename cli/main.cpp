// korvane-batch: the night-flow results of many zone data files, reproducible burst
// sensitivity runs, the step changes, burst log and burst alarm of each zone's excess night flow,
// nightly records from logger files and the leakage as a volume, from the command line; and the
// conversion and check of zone files.

#include "cli/uBatchAlarm.h"
#include "cli/uBatchBursts.h"
#include "cli/uBatchConvert.h"
#include "cli/uBatchHelp.h"
#include "cli/uBatchImport.h"
#include "cli/uBatchLeakage.h"
#include "cli/uBatchOutput.h"
#include "cli/uBatchResults.h"
#include "cli/uBatchSensitivity.h"
#include "cli/uBatchSteps.h"
#include "logger/uLoggerTimeZone.h"
#include "logger/uLoggerUnits.h"
#include "model/uValueText.h"
#include "workbook/uZoneFiles.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QThread>

#include <cmath>

namespace {

// Exit status for every usage error. The run functions shown return 1 when a file fails, and alarm
// returns 3 when it lists a burst, so 2 tells a bad command line apart from both.
constexpr int usageExit = 2;

// Writes three lines to the error stream in this order: the prefixed message, the trimmed usage
// summary and a pointer to --help. It returns usageExit so each caller can hand the result
// straight back as the exit code.
int usageError(const QString& message)
{
    WriteError(QStringLiteral("korvane-batch: ") + message);
    WriteError(QString::fromLatin1(BatchUsage).trimmed());
    WriteError(QStringLiteral("Try 'korvane-batch --help' for more information."));
    return usageExit;
}

// A whole number of at least 1, or nothing.
std::optional<int> positiveNumber(const QString& text)
{
    // toInt fails on empty text, fractions and values beyond int, so '1.5' gives nothing. '0' and
    // '-3' read but fall below 1, so they give nothing too, while '12' gives 12.
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < 1)
        return std::nullopt;
    return value;
}

// Every option of every command, all registered on one parser by dispatch; each command then
// refuses the options that are not its own. Options built with a value name take a value, and the
// rest are plain switches. The descriptions are empty because the help text comes from BatchHelp.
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
    QCommandLineOption replace{QStringLiteral("replace")};
    QCommandLineOption mainsLength{QStringLiteral("mains-length"), QString(), QStringLiteral("KM")};
    QCommandLineOption connections{QStringLiteral("connections"), QString(), QStringLiteral("N")};
    QCommandLineOption properties{QStringLiteral("properties"), QString(), QStringLiteral("N")};
    QCommandLineOption population{QStringLiteral("population"), QString(), QStringLiteral("N")};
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

    // The eighteen options that only import accepts; the other commands pass this list to
    // refuseOptions.
    std::vector<const QCommandLineOption*> importOnly() const
    {
        return {&inlet,   &outlet,  &pressure,    &flowUnit,    &pressureUnit, &night,
                &average, &aznp,    &monthFirst,  &dayFirst,    &timeZone,     &unit,
                &dryRun,  &replace, &mainsLength, &connections, &properties,   &population};
    }
    // The options that only leakage accepts. --ndf is left out because results accepts it too.
    std::vector<const QCommandLineOption*> leakageOnly() const
    {
        return {&by, &privatePipe, &unitCost, &currency};
    }
    // --min-bursts belongs to steps, bursts and alarm. --last is listed here as well, and
    // trendArguments then refuses it for every command but alarm.
    std::vector<const QCommandLineOption*> trendOnly() const { return {&minBursts, &last}; }
};

// A usage error for the first of `options` that is set, or nothing.
std::optional<int> refuseOptions(const QCommandLineParser& parser,
                                 const std::vector<const QCommandLineOption*>& options,
                                 const char* command)
{
    // Walks the list in order, so when several foreign options are set, only the first one in this
    // list is reported, whatever their order on the command line.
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
    // Nothing is returned when TryFloatValue fails, or for an infinity, a NaN or a negative value.
    // Zero passes only with zeroAllowed, so '0' is refused for --ndf but accepted for --unit-cost,
    // while '2.5' gives 2.5 for both.
    double value = 0;
    if (!TryFloatValue(parser.value(option), value) || !std::isfinite(value) || value < 0 ||
        (value == 0 && !zeroAllowed))
        return std::nullopt;
    return value;
}

// The night-day factor setting of --ndf, when given; a usage error when it is not a number of
// hours.
std::optional<int> readNdf(const QCommandLineParser& parser, const Options& options,
                           std::optional<double>& ndfHours)
{
    // The returned optional carries only an error: both 'not set' and 'read' give nothing.
    // ndfHours is written only when the option is set, so otherwise the caller's earlier value
    // stays.
    if (!parser.isSet(options.ndf))
        return std::nullopt;
    const auto value = readAmount(parser, options.ndf, false);
    if (!value)
        return usageError(QStringLiteral("--ndf needs a number of hours above 0."));
    ndfHours = *value;
    return std::nullopt;
}

// Accepts only --jobs and --ndf; every other option is refused by name, with the command it
// belongs to.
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
    // Without --jobs the count is the machine's ideal thread count. The max at the call below
    // keeps at least one job, whatever that count is.
    int jobs = QThread::idealThreadCount();
    if (parser.isSet(options.jobs)) {
        const auto value = positiveNumber(parser.value(options.jobs));
        if (!value)
            return usageError(QStringLiteral("--jobs needs a whole number of at least 1."));
        jobs = *value;
    }
    std::optional<double> ndfHours;
    // --ndf is read after --jobs, so a bad --jobs is the error reported first.
    if (const auto failed = readNdf(parser, options, ndfHours))
        return *failed;
    return RunResults(files, std::max(jobs, 1), ndfHours);
}

// Accepts only --record, --seed, --ranges and --ranking, and works on exactly one zone file. Unset
// options leave SensitivityOptions at its own defaults.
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
        // The sign check refuses '+5' and '-1' outright, whatever toULongLong makes of them, so
        // the accepted values are digit-only numbers from 0 to 2^64-1.
        const qulonglong seed = text.toULongLong(&ok);
        if (!ok || text.startsWith(u'-') || text.startsWith(u'+'))
            return usageError(QStringLiteral("--seed needs a whole number from 0 to 2^64-1."));
        run.seed = seed;
    }
    // value() is empty when --ranges is unset, so an absent option leaves rangesFile empty. Only
    // the option given with an empty value, such as --ranges=, is an error.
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
    // Returns the optional itself rather than its value, because this helper's own result is the
    // error-or-nothing that steps, bursts and alarm unwrap.
    if (const auto refused = refuseOptions(parser, options.importOnly(), "import"))
        return refused;
    // Everything that belongs to results, sensitivity or leakage is refused here with one message
    // form. --ndf is added to the list because leakageOnly leaves it out.
    std::vector<const QCommandLineOption*> others = options.leakageOnly();
    others.insert(others.end(), {&options.jobs, &options.record, &options.seed, &options.ranges,
                                 &options.ranking, &options.ndf});
    for (const QCommandLineOption* option : others) {
        if (parser.isSet(*option))
            return usageError(QStringLiteral("--%1 does not apply to %2.")
                                  .arg(option->names().constFirst(), command));
    }
    // --last is refused here for steps and bursts; alarm reads it itself after this helper
    // returns.
    if (parser.isSet(options.last) && command != QLatin1String("alarm"))
        return usageError(QStringLiteral("--last applies to alarm only."));
    if (files.isEmpty())
        return usageError(QStringLiteral("%1 needs at least one FILE.zmd.").arg(command));
    // Unlike readAmount, this allows zero and fractions, so '0' and '1.5' both pass. Without the
    // option, detection keeps its default MinimumBursts.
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
    // Starts from a default DetectionOptions, which only --min-bursts changes, inside
    // trendArguments.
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
    // Defaults to DefaultAlarmNights, 7; --last replaces it with any whole number of at least 1.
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
    // An unset option leaves `unit` empty, and importNights copies that empty default into every
    // channel of the quantity.
    if (!parser.isSet(option))
        return std::nullopt;
    // `unit` is written before the check, but on a wrong quantity the error ends the import, so
    // the stored value is never used. A known unit of the other quantity fails the same way as an
    // unknown name, and the message lists the known units of the needed quantity.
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
    // Each option overwrites only its own field, so anything not given keeps the NightOptions
    // default.
    if (parser.isSet(options.night)) {
        const auto window = ParseNightWindow(parser.value(options.night));
        if (!window)
            return usageError(QStringLiteral("--night needs HH:MM-HH:MM, the start before the "
                                             "end within the day."));
        night.nightStart = window->first;
        night.nightEnd = window->second;
    }
    if (parser.isSet(options.average)) {
        // 24 * 60 = 1440, the minutes in a day: '1440' passes, while '1441' and '0' fail.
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
    // Both switches together are refused before either is applied. Giving neither leaves dateOrder
    // at its default.
    if (parser.isSet(options.monthFirst) && parser.isSet(options.dayFirst))
        return usageError(QStringLiteral("--day-first and --month-first cannot both be given."));
    if (parser.isSet(options.monthFirst))
        night.dateOrder = LoggerDateOrder::MonthFirst;
    if (parser.isSet(options.dayFirst))
        night.dateOrder = LoggerDateOrder::DayFirst;
    if (parser.isSet(options.timeZone)) {
        // The name is trimmed and checked as UTF-8 bytes, and those bytes are what is stored; the
        // message echoes the text as given.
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
    // Several --unit options may be given, and each is applied in turn, so a later one for the
    // same column overwrites an earlier one.
    for (const QString& text : parser.values(options.unit)) {
        // Splits at the last '=', so a column name may itself hold '=': 'a=b=U' gives column 'a=b'
        // and unit 'U'.
        const qsizetype equals = text.lastIndexOf(u'=');
        // With no '=', equals is -1. The max turns left(-1), which would return the whole text,
        // into left(0), an empty column, which the check below refuses.
        const QString column = text.left(std::max<qsizetype>(equals, 0)).trimmed();
        const QString unitText = text.mid(equals + 1).trimmed();
        if (equals < 0 || column.isEmpty() || unitText.isEmpty())
            return usageError(QStringLiteral("--unit needs COLUMN=UNIT."));
        // Columns are matched trimmed and case-insensitively against the channels already built
        // from --inlet, --outlet and --pressure, so this must run after they are filled.
        const auto chosen = std::find_if(channels.begin(), channels.end(), [&](const auto& c) {
            return c.column.trimmed().compare(column, Qt::CaseInsensitive) == 0;
        });
        if (chosen == channels.end())
            return usageError(QStringLiteral("--unit names '%1', which is not an --inlet, "
                                             "--outlet or --pressure column.")
                                  .arg(column));
        // A pressure column needs a pressure unit, and an inlet or outlet column needs a flow
        // unit. A unit of the wrong quantity is refused like an unknown one.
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

// The zone facts that --mains-length, --connections, --properties and --population set.
std::optional<int> readRecordFacts(const QCommandLineParser& parser, const Options& options,
                                   NightRecordFacts& facts)
{
    // Mains length may be 0 but not negative or non-finite; the counts below may be 0 as well.
    if (parser.isSet(options.mainsLength)) {
        const auto value = readAmount(parser, options.mainsLength, true);
        if (!value)
            return usageError(QStringLiteral("--mains-length needs a length in km, 0 or more."));
        facts.mainsLength = *value;
    }
    // Each pair links an option to the field it fills, so the three counts share one parse and one
    // message that names the option.
    for (const auto& [option, field] : {std::pair(&options.connections, &facts.connections),
                                        std::pair(&options.properties, &facts.properties),
                                        std::pair(&options.population, &facts.population)}) {
        if (!parser.isSet(*option))
            continue;
        bool ok = false;
        // The text is trimmed before toInt, and any negative number is refused. Unlike
        // positiveNumber, '0' passes.
        const int value = parser.value(*option).trimmed().toInt(&ok);
        if (!ok || value < 0)
            return usageError(QStringLiteral("--%1 needs a whole number, 0 or more.")
                                  .arg(option->names().constFirst()));
        *field = value;
    }
    return std::nullopt;
}

int importNights(const QCommandLineParser& parser, const Options& options, QStringList files)
{
    // Import refuses the options of every other command. --ranking is checked on its own because
    // it belongs to sensitivity alone.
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
    // The first positional is the zone file and every later one is a logger file. takeFirst
    // removes the zone file before the rest become loggerFiles.
    if (files.size() < 2)
        return usageError(QStringLiteral("import needs ZONE.zmd and at least one LOGGER file."));
    ImportArguments run;
    run.zoneFile = files.takeFirst();
    run.loggerFiles = files;
    // At least one --inlet is required. --outlet may be absent or repeated, and --pressure may be
    // absent or given once.
    if (!parser.isSet(options.inlet))
        return usageError(QStringLiteral("import needs at least one --inlet column."));
    if (parser.values(options.pressure).size() > 1)
        return usageError(QStringLiteral("--pressure can be given once only."));
    // --flow-unit and --pressure-unit become the default unit of every flow or pressure channel;
    // --unit then overrides single columns.
    std::optional<LoggerUnit> flowUnit;
    std::optional<LoggerUnit> pressureUnit;
    if (const auto failed = readUnit(parser, options.flowUnit, LoggerQuantity::Flow, flowUnit))
        return *failed;
    if (const auto failed =
            readUnit(parser, options.pressureUnit, LoggerQuantity::Pressure, pressureUnit))
        return *failed;
    // Channels are built in the order inlets, outlets, pressure, and each keeps its untrimmed
    // name. A name matching any earlier one, trimmed and ignoring case, is refused even across
    // roles, so one column cannot be both inlet and outlet.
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
    // Runs after the channels exist, since it looks columns up among them. The night options and
    // zone facts follow and do not depend on the channels.
    if (const auto failed = readUnitOverrides(parser, options, run.channels))
        return *failed;
    if (const auto failed = readNightOptions(parser, options, run.options))
        return *failed;
    if (const auto failed = readRecordFacts(parser, options, run.facts))
        return *failed;
    run.replace = parser.isSet(options.replace);
    run.dryRun = parser.isSet(options.dryRun);
    return RunImport(run);
}

int leakage(const QCommandLineParser& parser, const Options& options, const QStringList& files)
{
    // Leakage accepts only --by, --ndf, --private-pipe-km, --unit-cost and --currency.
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
    // The period names are matched exactly and case-sensitively. Without --by, the LeakageOptions
    // default table stays.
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
    // --ndf is read straight into the night-day factor of the given facts, which stays empty when
    // the option is unset.
    if (const auto failed = readNdf(parser, options, run.given.nightDayFactor))
        return *failed;
    // Private pipe length and unit cost may both be 0, but not negative or non-finite.
    if (parser.isSet(options.privatePipe)) {
        const auto value = readAmount(parser, options.privatePipe, true);
        if (!value)
            return usageError(QStringLiteral("--private-pipe-km needs a length in km, 0 or more."));
        run.given.privatePipeKm = *value;
    }
    if (parser.isSet(options.unitCost)) {
        const auto value = readAmount(parser, options.unitCost, true);
        if (!value)
            return usageError(QStringLiteral("--unit-cost needs a cost per m3, 0 or more."));
        run.given.unitCost = *value;
    }
    // --unit-cost is read before this check, so --currency is refused unless a cost was given in
    // the same run, whatever order the two options had on the command line.
    if (parser.isSet(options.currency)) {
        if (!run.given.unitCost)
            return usageError(QStringLiteral("--currency needs --unit-cost."));
        run.given.currency = parser.value(options.currency);
    }
    return RunLeakage(run);
}

// convert and check take no options.
std::optional<int> refuseAnyOption(const QCommandLineParser& parser, const QString& command)
{
    // optionNames lists the options as they were given. Help never gets here because dispatch
    // handles it first, so any name left in the list refuses convert and check.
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
    // Needs exactly two positionals, IN and OUT. Only OUT's name is checked here; IN's kind is
    // left to the loader in RunConvert.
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
    // With ParseAsLongOptions, '-jobs 4' is read as '--jobs 4' rather than as a run of
    // single-letter options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // All options are registered whatever the command, because the command is itself a positional
    // argument, known only after parsing.
    const Options options;
    parser.addOptions(
        {options.jobs,         options.record,      options.seed,        options.ranges,
         options.inlet,        options.outlet,      options.pressure,    options.flowUnit,
         options.pressureUnit, options.night,       options.average,     options.aznp,
         options.monthFirst,   options.dryRun,      options.ranking,     options.by,
         options.ndf,          options.privatePipe, options.unitCost,    options.currency,
         options.minBursts,    options.last,        options.dayFirst,    options.timeZone,
         options.unit,         options.replace,     options.mainsLength, options.connections,
         options.properties,   options.population,  options.help});
    // Parsing fails on an unknown option or on one that lacks its value, and the parser's own text
    // becomes the usage message.
    if (!parser.parse(arguments))
        return usageError(parser.errorText());
    // Help is checked before the command, so --help works with any command or none. It writes
    // usage and help to standard output and exits 0.
    if (parser.isSet(options.help)) {
        WriteOut(BatchUsage);
        WriteOut(BatchHelp);
        return 0;
    }

    // The first positional names the command; the rest are passed on as its files.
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
    // Anything not matched above, including a misspelt command, is a usage error naming the text
    // given.
    return usageError(QStringLiteral("unknown command '%1'.").arg(command));
}

} // namespace

int main(int argc, char* argv[])
{
    // The application object must exist before arguments() is read, and it keeps argc and argv for
    // the whole run.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("korvane-batch"));
    const int exitCode = dispatch(QCoreApplication::arguments());
    // Output is finished only after the command has run. If that fails, the exit code becomes 1,
    // replacing even a usage error's 2 or an alarm's 3.
    if (!FinishOutput()) {
        ReportOutputFailure();
        return 1;
    }
    return exitCode;
}
