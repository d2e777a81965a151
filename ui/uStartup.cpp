/*
 * Turns the program's arguments into a StartRequest and then serves it. ParseCommandLine chooses
 * exactly one kind of request: help, version, a usage error, a headless summary, or a normal run
 * with an optional file. AnswerWithoutWindows handles the kinds that only print, and WriteSummary
 * handles the PDF summary. StartMainWindow handles a run, and defers opening the file until the
 * event loop turns. AsksForSummary scans the raw arguments before the parser exists, so it has to
 * accept both spellings that the parser treats alike.
 */
#include "ui/uStartup.h"

#include "model/uErrors.h"
#include "ui/fmMain.h"
#include "ui/uGuard.h"
#include "ui/uSummaryReport.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QMetaObject>

#include <cstdio>

namespace {

// The exit status that AnswerWithoutWindows returns for a usage error; help and version return 0.
constexpr int usageExit = 2;

const char* const usage = "Usage: korvane [--help] [--version] [FILE.zmd]\n"
                          "       korvane --summary ZONE --pdf OUT.pdf [--from YYYY-MM-DD] "
                          "[--to YYYY-MM-DD]\n";

const char* const help =
    "\n"
    "Minimum night flow analysis of a district metered zone. With FILE.zmd, a zone data file,\n"
    "the program starts with that file open.\n"
    "\n"
    "  -h, --help     Shows this help.\n"
    "  --version      Shows the version.\n"
    "  --summary ZONE Writes a summary of the zone file ZONE (.zmd or .kvz) to the PDF file\n"
    "                 given with --pdf, without a display; --from and --to bound the period\n"
    "                 (the whole record when left out).\n";

// One set of option objects registered with the parser; isSet and value are queried against these
// same instances later.
struct Options
{
    QCommandLineOption version{QStringLiteral("version")};
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")}};
    QCommandLineOption summary{QStringLiteral("summary"), {}, QStringLiteral("ZONE")};
    QCommandLineOption pdf{QStringLiteral("pdf"), {}, QStringLiteral("OUT.pdf")};
    QCommandLineOption from{QStringLiteral("from"), {}, QStringLiteral("YYYY-MM-DD")};
    QCommandLineOption to{QStringLiteral("to"), {}, QStringLiteral("YYYY-MM-DD")};
};

// Sets only the kind, the file and the error; pdfName and both dates stay empty or invalid.
StartRequest Request(StartRequest::Kind kind, const QString& fileName = {},
                     const QString& error = {})
{
    StartRequest request;
    request.kind = kind;
    request.fileName = fileName;
    request.error = error;
    return request;
}

// Declared ahead because summaryRequest returns it before its definition.
StartRequest usageError(const QString& error);

// --summary ZONE --pdf OUT.pdf [--from D] [--to D]
StartRequest summaryRequest(const QCommandLineParser& parser, const Options& options)
{
    // fileName carries the ZONE value, which is the file the summary reads.
    StartRequest request = Request(StartRequest::Kind::Summary, parser.value(options.summary));
    request.pdfName = parser.value(options.pdf);
    if (request.pdfName.isEmpty())
        return usageError(QStringLiteral("--summary needs --pdf OUT.pdf."));
    if (!parser.positionalArguments().isEmpty())
        return usageError(QStringLiteral("--summary takes no other file."));
    // An option that is left out keeps its date invalid, which leaves that end of the period open;
    // a value such as "1/2/3" fails ISO parsing and becomes a usage error.
    for (const auto& [option, date] :
         {std::pair{&options.from, &request.from}, std::pair{&options.to, &request.to}}) {
        if (!parser.isSet(*option))
            continue;
        *date = QDate::fromString(parser.value(*option), Qt::ISODate);
        if (!date->isValid())
            return usageError(QStringLiteral("'%1' is not a date of the form YYYY-MM-DD.")
                                  .arg(parser.value(*option)));
    }
    return request;
}

StartRequest usageError(const QString& error)
{
    return Request(StartRequest::Kind::UsageError, {}, error);
}

// Converts to the local 8-bit encoding so the console shows the text as the system expects.
void print(FILE* stream, const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
}

} // namespace

StartRequest ParseCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    // With this mode "-summary" reads as "--summary", which is why AsksForSummary looks for both
    // spellings.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const Options options;
    parser.addOptions(
        {options.version, options.help, options.summary, options.pdf, options.from, options.to});
    // Unknown options and options that lack a value fail here, and the parser's own message
    // becomes the error.
    if (!parser.parse(arguments))
        return usageError(parser.errorText());
    // Help wins over version, and version wins over summary, whatever else is given.
    if (parser.isSet(options.help))
        return Request(StartRequest::Kind::Help);
    if (parser.isSet(options.version))
        return Request(StartRequest::Kind::Version);
    if (parser.isSet(options.summary))
        return summaryRequest(parser, options);
    // Without --summary, any of these options is an error; names().first() yields "pdf", "from" or
    // "to" for the message.
    for (const QCommandLineOption* alone : {&options.pdf, &options.from, &options.to})
        if (parser.isSet(*alone))
            return usageError(
                QStringLiteral("--%1 belongs to --summary.").arg(alone->names().first()));
    const QStringList files = parser.positionalArguments();
    // For example, "a.zmd b.zmd" gives "not 2".
    if (files.size() > 1)
        return usageError(QStringLiteral("Only one zone data file can be opened at start, not %1.")
                              .arg(files.size()));
    // value(0) gives an empty string when there is no file, so the program starts with no file
    // open.
    return Request(StartRequest::Kind::Run, files.value(0));
}

// Every argument is kept, the program name at index 0 included, each decoded from the local 8-bit
// encoding.
QStringList RawArguments(int argc, const char* const* argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

int AnswerWithoutWindows(const StartRequest& request)
{
    switch (request.kind) {
    case StartRequest::Kind::Version:
        print(stdout, QStringLiteral("korvane %1\n").arg(ProgramVersion()));
        return 0;
    case StartRequest::Kind::Help:
        print(stdout, QLatin1String(usage) + QLatin1String(help));
        return 0;
    case StartRequest::Kind::UsageError:
        print(stderr, QStringLiteral("korvane: ") + request.error + u'\n' + QLatin1String(usage));
        return usageExit;
    // These kinds print nothing here; the caller goes on to the summary or the windows.
    case StartRequest::Kind::Run:
    case StartRequest::Kind::Summary:
        break;
    }
    return 0;
}

bool AsksForSummary(const QStringList& arguments)
{
    // A plain list search, since it runs before any parser or application object exists.
    return arguments.contains(QStringLiteral("--summary")) ||
           arguments.contains(QStringLiteral("-summary"));
}

int WriteSummary(const StartRequest& request)
{
    // A KorvaneError is reported on stderr with exit status 1; any other exception leaves this
    // function.
    try {
        WriteSummaryPdf(request.fileName, request.pdfName, request.from, request.to);
    } catch (const KorvaneError& error) {
        print(stderr, QStringLiteral("korvane: ") + error.message() + u'\n');
        return 1;
    }
    return 0;
}

QString ProgramVersion()
{
    // The text comes from the KORVANE_VERSION macro, fixed when the program is built.
    return QStringLiteral(KORVANE_VERSION);
}

std::unique_ptr<TfrmMain> StartMainWindow(const QString& fileName)
{
    auto window = std::make_unique<TfrmMain>();
    window->show();
    if (fileName.isEmpty())
        return window;
    // The open dialog gives whole paths; so does the start-up, whatever the working folder.
    const QString path = QFileInfo(fileName).absoluteFilePath();
    TfrmMain* main = window.get();
    // Queued, so the call runs once the event loop starts. The raw pointer relies on the caller
    // keeping the returned window alive until then. path is copied into the outer lambda, so the
    // inner reference stays valid for the call.
    QMetaObject::invokeMethod(
        main, [main, path] { Guarded([main, &path] { main->OpenZoneFile(path); }); },
        Qt::QueuedConnection);
    return window;
}
