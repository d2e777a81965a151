#pragma once

#include "logger/uLoggerImport.h"
#include "logger/uNightRecords.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

struct ImportArguments
{
    QString zoneFile;
    QStringList loggerFiles;
    std::vector<ChannelChoice> channels;
    NightOptions options;
    NightRecordFacts facts; // written into every record the run adds or replaces
    bool replace = false;   // a night replaces the zone's imported records of its date
    bool dryRun = false;
};

// `korvane-batch import`: one record per night of logger data, appended to the zone file,
// which is saved only on success (and not at all on a dry run). Prints one CSV line per
// night on standard output, warnings and failures on standard error (among the warnings: new
// records with a mains length of 0). Returns the exit code:
// 0, or 1 when the data or a file cannot be used.
int RunImport(const ImportArguments& arguments);

// "HH:MM-HH:MM" as minutes from midnight; the end may be 24:00 and must follow the start.
std::optional<std::pair<int, int>> ParseNightWindow(const QString& text);
