#pragma once

#include <QStringList>

// `korvane-batch convert IN OUT`: reads a zone file of either kind and writes it as the kind
// OUT's extension names (.kvz or .zmd). What a zone data file cannot keep is named on standard
// error. Returns the exit code: 1 when IN cannot be read or OUT cannot be written, else 0.
int RunConvert(const QString& in, const QString& out);

// `korvane-batch check FILE...`: the full check of each workbook (every page, row and chunk
// of readings) and the reading of each zone data file. "FILE: ok" on standard output for a
// whole file, "FILE: problem" on standard error for each problem. Returns 1 when any file has
// a problem, else 0.
int RunCheck(const QStringList& files);
