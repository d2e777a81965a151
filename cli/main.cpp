// korvane-batch: the night-flow results of many zone data files, reproducible burst
// sensitivity runs and the step changes in each zone's excess night flow, from the command line.

#include "uBatchOutput.h"
#include "uBatchResults.h"
#include "uBatchSensitivity.h"
#include "uBatchSteps.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QThread>

#include <csignal>
#include <unistd.h>

namespace {

const char* const usage =
    "Usage: korvane-batch results [--jobs N] FILE.zmd...\n"
    "       korvane-batch sensitivity FILE.zmd [--record N] [--seed S] [--ranges RANGES.csv]\n"
    "       korvane-batch steps FILE.zmd...\n";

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
    "  -h, --help           Shows this help.\n"
    "\n"
    "Exit status: 0 on success, 1 when a file, record or range cannot be read or a run\n"
    "fails, 2 on a usage error.\n";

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
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")}};
};

int results(const QCommandLineParser& parser, const Options& options, QStringList files)
{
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

int dispatch(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const Options options;
    parser.addOptions({options.jobs, options.record, options.seed, options.ranges, options.help});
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
    return usageError(QStringLiteral("unknown command '%1'.").arg(command));
}

// A large zone file is mapped into memory while it is read: should another program cut it
// short meanwhile, reading past its new end raises SIGBUS. Say so and fail instead of
// crashing.
extern "C" void onBusError(int)
{
    static const char message[] = "korvane-batch: a zone file was cut short by another program "
                                  "while it was being read.\n";
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, message, sizeof message - 1);
    _exit(1);
}

void failOnBusError()
{
    struct sigaction action = {};
    action.sa_handler = onBusError;
    sigemptyset(&action.sa_mask);
    sigaction(SIGBUS, &action, nullptr);
}

} // namespace

int main(int argc, char* argv[])
{
    failOnBusError();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("korvane-batch"));
    const int exitCode = dispatch(QCoreApplication::arguments());
    if (!FinishOutput()) {
        WriteError(QStringLiteral("korvane-batch: standard output could not be written."));
        return 1;
    }
    return exitCode;
}
