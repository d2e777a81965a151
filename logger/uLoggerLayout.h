#pragma once

#include "logger/uLoggerParse.h"
#include "logger/uLoggerSource.h"
#include "logger/uLoggerUnits.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// How a logger file is laid out, found from the file itself.
//
// Wide: a timestamp column (or a date and a time column), then one column per channel.
// Long: one reading per row, with a channel, a timestamp, a value and perhaps a unit and a
// quality column; or, without a header row, date,time,label,value,unit[,quality].
// Standard Logger Interface: "text", "ch" and "time" lines, then records of values alone.
//
// The data starts at the first line whose time field (or date and time fields) read as a date
// and time, with the lines after it reading too. The header is the nearest line above it that
// is not blank; a row of units may come between. The lines above the header are a preamble.
// A channel's unit is in its header, in brackets or parentheses ("Inlet A (l/s)",
// "Flow [m3/h]"), in the units row, or in a long file's unit column.
enum class LoggerLayoutKind { Wide, Long, Sli };

// One channel of a file: a column of a wide file, a channel of a long file.
struct LoggerColumn
{
    QString name;     // the header without its unit part; the channel's name in a long file
    QString header;   // the whole header text (the name again in a long file)
    QString unitText; // as the file gives it; empty when it gives none
    std::optional<LoggerUnit> unit; // what unitText names, when Korvane knows it
    // A trailing bracket that holds no unit Korvane knows ("Inlet A (gpm)", "Flow (DMA 12)"):
    // part of the name, unless the column is named without it, when it is the unit.
    QString bracket;
    QStringList aliases;     // other names it may be chosen by ("flow" for ch1)
    QStringList firstValues; // up to five, as written
    int field = -1;          // a wide file's field, counted from 0
};

struct LoggerFileLayout
{
    QString fileName;
    LoggerLayoutKind kind = LoggerLayoutKind::Wide;
    char separator = ',';
    bool decimalComma = false; // "," may separate decimals (files separated by ";" or tab)
    bool utf8 = false;         // the file starts with a UTF-8 byte order mark
    qint64 headerLine = 0;     // from 1; 0 when there is no header row
    bool unitsRow = false;
    qint64 dataOffset = 0; // of the first line after the header (and units row)
    qint64 dataLine = 0;
    int timeField = -1;                // the timestamp; the date when clockField is not -1
    int clockField = -1;               // the time of day beside a date column
    int channelField = -1;             // long files
    int valueField = -1;               // long files
    int unitField = -1;                // long files, -1 when there is none
    int qualityField = -1;             // long files, -1 when there is none
    QString valueUnitText;             // long files: a unit in the value column's header
    std::vector<LoggerColumn> columns; // wide files: the channels; long files: see below
    // How day and month are read in dates such as 03/04/2024. When the file alone cannot
    // tell (`dateOrderOpen`: every date reads both ways, as steadily), the first reading's
    // time in each order lets the zone's last record decide.
    LoggerDateOrder dateOrder = LoggerDateOrder::DayFirst;
    bool dateOrderOpen = false;
    std::int64_t firstDayFirst = 0;
    std::int64_t firstMonthFirst = 0;
};

// The layout of `source`, from its first lines; the order of day and month as given, or
// found from the file's dates. A long file's channels are found only by reading it all:
// `columns` is left empty, for FindLoggerChannels. Throws LoggerError when no reading or no
// header row is found, FileError when the file cannot be read.
LoggerFileLayout ReadLoggerLayout(const LoggerSource& source,
                                  std::optional<LoggerDateOrder> order = {});

// The channels of a long file, in the order of their first readings, each with its unit and
// first values; reads the whole file.
void FindLoggerChannels(const LoggerSource& source, LoggerFileLayout& layout,
                        const LoggerProgress& progress = {});

// ReadLoggerLayout and, for a long file, FindLoggerChannels: every channel of the file, for a
// window that lets the user pick columns.
LoggerFileLayout InspectLoggerFile(const LoggerSource& source,
                                   std::optional<LoggerDateOrder> order = {},
                                   const LoggerProgress& progress = {});

// Whether `column` is what `wanted` names: its name, its whole header, its header without a
// trailing bracket, or an alias, in any case.
bool LoggerColumnNamed(const LoggerColumn& column, QStringView wanted);

// "'TEXT' is not a time", saying how dates are read when TEXT holds a numeric date.
QString LoggerTimeErrorText(const QString& text, LoggerDateOrder order);

// "FILE: line N: " for messages.
QString LoggerLinePrefix(const QString& fileName, qint64 line);

// Settles the order of day and month of a file, from its dates (uLoggerDateOrder.cpp).
void FindLoggerDateOrder(const LoggerSource& source, LoggerFileLayout& layout);
