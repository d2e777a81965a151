/*
 * Writes the batch tool's output. Standard output is written without flushing until FinishOutput
 * is called. Each message on standard error is flushed at once, so it is not held back behind
 * buffered output.
 */
#include "cli/uBatchOutput.h"

#include <cstdio>
#include <cstring>

void WriteOut(const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
}

void WriteOut(const char* text)
{
    std::fwrite(text, 1, std::strlen(text), stdout);
}

void WriteError(const QString& line)
{
    const QByteArray utf8 = (line + u'\n').toUtf8();
    std::fwrite(utf8.constData(), 1, std::size_t(utf8.size()), stderr);
    std::fflush(stderr);
}

bool FinishOutput()
{
    return std::fflush(stdout) == 0 && !std::ferror(stdout);
}

void ReportOutputFailure()
{
    static bool reported = false;
    if (!reported)
        WriteError(QStringLiteral("korvane-batch: standard output could not be written."));
    reported = true;
}
