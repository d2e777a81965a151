#include "ui/uStartup.h"

#include "ui/fmMain.h"
#include "ui/uGuard.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QMetaObject>

#include <cstdio>

namespace {

constexpr int usageExit = 2;

const char* const usage = "Usage: korvane [--help] [--version] [FILE.zmd]\n";

const char* const help =
    "\n"
    "Minimum night flow analysis of a district metered zone. With FILE.zmd, a zone data file,\n"
    "the program starts with that file open.\n"
    "\n"
    "  -h, --help     Shows this help.\n"
    "  --version      Shows the version.\n";

struct Options
{
    QCommandLineOption version{QStringLiteral("version")};
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")}};
};

StartRequest usageError(const QString& error)
{
    return {StartRequest::Kind::UsageError, {}, error};
}

void print(FILE* stream, const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
}

} // namespace

StartRequest ParseCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const Options options;
    parser.addOptions({options.version, options.help});
    if (!parser.parse(arguments))
        return usageError(parser.errorText());
    if (parser.isSet(options.help))
        return {StartRequest::Kind::Help, {}, {}};
    if (parser.isSet(options.version))
        return {StartRequest::Kind::Version, {}, {}};
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1)
        return usageError(QStringLiteral("Only one zone data file can be opened at start, not %1.")
                              .arg(files.size()));
    return {StartRequest::Kind::Run, files.value(0), {}};
}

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
    case StartRequest::Kind::Run:
        break;
    }
    return 0;
}

QString ProgramVersion()
{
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
    QMetaObject::invokeMethod(
        main, [main, path] { Guarded([main, &path] { main->OpenZoneFile(path); }); },
        Qt::QueuedConnection);
    return window;
}
