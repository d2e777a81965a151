#pragma once

// korvane-batch run as a process, for the tests of its commands.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QtTest>
#include <charconv>

struct BatchOutcome
{
    int exitCode = -1;
    QStringList lines; // standard output, one entry per line
    QString error;     // standard error
};

// Runs the tool with `arguments`; with a `locale`, under that locale's regional settings, and with
// a `folder`, in that folder.
inline BatchOutcome RunBatch(const QStringList& arguments, const QString& locale = QString(),
                             const QString& folder = QString())
{
    QProcess process;
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    if (!locale.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LC_ALL"), locale);
        process.setProcessEnvironment(environment);
    }
    process.start(QStringLiteral(KORVANE_BINARY_DIR "/cli/korvane-batch"), arguments);
    if (!process.waitForFinished(120000))
        qFatal("korvane-batch did not finish");
    BatchOutcome outcome;
    outcome.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    outcome.lines = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n');
    if (outcome.lines.last().isEmpty())
        outcome.lines.removeLast();
    outcome.error = QString::fromUtf8(process.readAllStandardError());
    return outcome;
}

// A number as the tool writes it: the shortest text that reads back as the same double.
inline QString ShortestText(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}
