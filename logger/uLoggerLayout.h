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
// Long: one reading per row, with a channel, a timestamp, a value and perhaps a unit column.
// Any lines before the header row are a preamble. The header row is the first whose fields
// name a timestamp or date column and at least one more column. A channel's unit is in its
// header, in brackets or parentheses ("Inlet A (l/s)", "Flow [m3/h]"), or in a units row
// right under the header.
enum class LoggerLayoutKind { Wide, Long };

// One channel of a file: a column of a wide file, a channel of a long file.
struct LoggerColumn
{
    QString name;     // the header without its unit part; the channel's name in a long file
    QString header;   // the whole header text (the name again in a long file)
    QString unitText; // as the file gives it; empty when it gives none
    std::optional<LoggerUnit> unit; // what unitText names, when Korvane knows it
    QStringList firstValues;        // up to five, as written
    int field = -1;                 // a wide file's field, counted from 0
};

struct LoggerFileLayout
{
    QString fileName;
    LoggerLayoutKind kind = LoggerLayoutKind::Wide;
    char separator = ',';
    bool decimalComma = false; // "," may separate decimals (files separated by ";" or tab)
    bool utf8 = false;         // the file starts with a UTF-8 byte order mark
    qint64 headerLine = 0;     // from 1
    bool unitsRow = false;
    qint64 dataOffset = 0; // of the first line after the header (and units row)
    qint64 dataLine = 0;
    int timeField = -1;                // the timestamp; the date when clockField is not -1
    int clockField = -1;               // the time of day beside a date column
    int channelField = -1;             // long files
    int valueField = -1;               // long files
    int unitField = -1;                // long files, -1 when there is none
    QString valueUnitText;             // long files: a unit in the value column's header
    std::vector<LoggerColumn> columns; // wide files: the channels; long files: see below
};

// The layout of `source`, from its first lines. A long file's channels are found only by
// reading it all: `columns` is left empty, for FindLoggerChannels. Throws LoggerError when no
// header row is found or the first reading's time cannot be read, FileError when the file
// cannot be read.
LoggerFileLayout ReadLoggerLayout(const LoggerSource& source, LoggerDateOrder order);

// The channels of a long file, in the order of their first readings, each with its unit and
// first values; reads the whole file.
void FindLoggerChannels(const LoggerSource& source, LoggerFileLayout& layout,
                        const LoggerProgress& progress = {});

// ReadLoggerLayout and, for a long file, FindLoggerChannels: every channel of the file, for a
// window that lets the user pick columns.
LoggerFileLayout InspectLoggerFile(const LoggerSource& source, LoggerDateOrder order,
                                   const LoggerProgress& progress = {});

// Whether `column` is what `wanted` names: its name or its whole header, in any case.
bool LoggerColumnNamed(const LoggerColumn& column, QStringView wanted);

// "'TEXT' is not a time", saying how dates are read when TEXT holds a numeric date.
QString LoggerTimeErrorText(const QString& text, LoggerDateOrder order);

// "FILE: line N: " for messages.
QString LoggerLinePrefix(const QString& fileName, qint64 line);
