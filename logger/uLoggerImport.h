#pragma once

// Nightly minimum night flow and AZNP from logger files: the reading of the files and the
// night rule (uNightRule.h), with progress and Cancel for a worker thread. Appending the
// nights to a zone is a separate step (uNightRecords.h).

#include "logger/uLoggerErrors.h"
#include "logger/uLoggerLayout.h"
#include "logger/uLoggerSource.h"
#include "logger/uLoggerUnits.h"
#include "logger/uNightRule.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

enum class ChannelRole { NotUsed, Inlet, Outlet, Pressure };

// A column (in a long file, a channel) and what it is for. `column` is the header without
// its unit part, or the whole header, in any case. `unit` is used where the file gives none.
struct ChannelChoice
{
    QString column;
    ChannelRole role = ChannelRole::NotUsed;
    std::optional<LoggerUnit> unit;
};

struct NightOptions
{
    int nightStart = 0;    // minutes from midnight
    int nightEnd = 6 * 60; // minutes from midnight, after nightStart
    int averageMinutes = 60;
    std::optional<double> defaultAznp; // m, where a night has no pressure at its minimum
    LoggerDateOrder dateOrder = LoggerDateOrder::DayFirst;
};

struct LoggerImportRequest
{
    std::vector<LoggerSource> sources;
    std::vector<ChannelChoice> channels;
    NightOptions options;
};

struct LoggerImport
{
    std::vector<NightResult> nights; // one per night found in the data, in date order
    QStringList warnings;            // "FILE: text": sorted times, a changed interval, ...
    std::int64_t interval = 0;       // between readings, in milliseconds; 0 when unknown
};

// Reads the chosen channels of the files and applies the night rule. Throws LoggerError for
// data that cannot be used (the message names the file and, where there is one, the line),
// FileError for a file that cannot be read, ImportCancelled when `progress` is cancelled.
LoggerImport ReadLoggerNights(const LoggerImportRequest& request,
                              const LoggerProgress& progress = {});

// "1 min", "30 s", for messages.
QString LoggerDurationText(std::int64_t milliseconds);
