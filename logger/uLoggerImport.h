#pragma once

// Nightly minimum night flow and AZNP from logger files: the reading of the files and the
// night rule (uNightRule.h), with progress and Cancel for a worker thread. Appending the
// nights to a zone is a separate step (uNightRecords.h).

#include "logger/uLoggerErrors.h"
#include "logger/uLoggerLayout.h"
#include "logger/uLoggerSource.h"
#include "logger/uLoggerUnits.h"
#include "logger/uNightRule.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class LoggerReadingSink;

enum class ChannelRole { NotUsed, Inlet, Outlet, Pressure };

// A column (in a long file, a channel) and what it is for. `column` is the header without
// its unit part, or the whole header, in any case. The file's unit is used where it gives
// one; `unit` fills in where it gives none; `unitOverride` replaces the file's own, to mend a
// wrong header on purpose.
struct ChannelChoice
{
    QString column;
    ChannelRole role = ChannelRole::NotUsed;
    std::optional<LoggerUnit> unit = std::nullopt;
    std::optional<LoggerUnit> unitOverride = std::nullopt;
};

struct NightOptions
{
    int nightStart = 0;    // minutes from midnight
    int nightEnd = 6 * 60; // minutes from midnight, after nightStart
    int averageMinutes = 60;
    std::optional<double> defaultAznp; // m, where a night has no pressure at its minimum
    // Day first or month first; nothing to find it from the data.
    std::optional<LoggerDateOrder> dateOrder;
    // The IANA time zone of times without an offset ("Europe/London"); empty: clock times as
    // they are written, and times with an offset in UTC.
    QByteArray timeZone;
};

struct LoggerImportRequest
{
    std::vector<LoggerSource> sources;
    std::vector<ChannelChoice> channels;
    NightOptions options;
    // The latest date of the zone's records: where the dates of a file can be read day first
    // or month first alike, the order that puts its nights right after it is taken.
    std::optional<QDate> lastRecordDate;
};

struct LoggerImport
{
    std::vector<NightResult> nights;   // one per night found in the data, in date order
    QStringList warnings;              // "FILE: text": sorted times, a changed interval, ...
    std::int64_t interval = 0;         // between flow readings, in milliseconds; 0 when unknown
    std::int64_t pressureInterval = 0; // between pressure readings; 0 when unknown or none
};

// Reads the chosen channels of the files and applies the night rule. `readings`, when given,
// receives every reading of the chosen channels as it is read (uLoggerReadings.h). Throws
// LoggerError for data that cannot be used (the message names the file and, where there is
// one, the line), FileError for a file that cannot be read, ImportCancelled when `progress` is
// cancelled.
LoggerImport ReadLoggerNights(const LoggerImportRequest& request,
                              const LoggerProgress& progress = {},
                              LoggerReadingSink* readings = nullptr);

// "1 min", "30 s", for messages.
QString LoggerDurationText(std::int64_t milliseconds);

// The time as "2024-03-01 03:15", for messages.
QString LoggerTimeText(std::int64_t time);
