#pragma once

#include <QString>
#include <string>

// Standard output and standard error of the batch tool, as UTF-8.
void WriteOut(const std::string& text);
void WriteOut(const char* text);
// One line on standard error.
void WriteError(const QString& line);
// Flushes standard output; false when something could not be written.
bool FinishOutput();
// Says on standard error that standard output could not be written, once however often it is
// called.
void ReportOutputFailure();
