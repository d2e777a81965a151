#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <memory>

class TfrmMain;

// The program's command line: korvane [FILE.zmd], korvane --version, korvane --help.
struct StartRequest
{
    enum class Kind { Run, Version, Help, UsageError, Summary };

    Kind kind = Kind::Run;
    QString fileName; // Run: the zone data file to open at start, or empty
    QString error;    // UsageError: what is wrong with the command line
    // Summary: the zone file is fileName; the PDF to write and the period (invalid: open).
    QString pdfName;
    QDate from;
    QDate to;
};

// Reads `arguments`, the program's name first.
StartRequest ParseCommandLine(const QStringList& arguments);

// The command line as the process received it, before Qt takes its own options out.
QStringList RawArguments(int argc, const char* const* argv);

// Prints the version, the help or the usage error and returns the process's exit status.
int AnswerWithoutWindows(const StartRequest& request);

// Whether the command line asks for a summary, which runs without a display; read before the
// application object exists, so that the offscreen platform can be chosen.
bool AsksForSummary(const QStringList& arguments);

// Writes the summary PDF that `request` asks for; returns the process's exit status.
int WriteSummary(const StartRequest& request);

// The version that --version prints and that the package carries.
QString ProgramVersion();

// Creates the program's windows and shows the main window, which the caller owns. A `fileName`
// that is not empty is then opened as the Open command opens a picked file, once the event loop
// runs, so that a failure shows the error box and leaves the new zone in place.
std::unique_ptr<TfrmMain> StartMainWindow(const QString& fileName);
