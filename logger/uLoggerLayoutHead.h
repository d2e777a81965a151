#pragma once

// The first lines of a logger file, where its layout is found (uLoggerLayout.cpp,
// uLoggerSli.cpp).

#include "logger/uLoggerLayout.h"

#include <QByteArray>
#include <vector>

struct LoggerHeadLine
{
    qint64 offset = 0;
    QByteArray bytes; // without the line break
};

struct LoggerHead
{
    std::vector<LoggerHeadLine> lines;
    qint64 size = 0; // bytes read
    bool utf8 = false;
};

// The lines of the first MiB of the file (at most 2,000), its byte order mark left out of the
// first; a line cut short by the end of the MiB is left out.
LoggerHead ReadLoggerHead(const LoggerSource& source);

// When the file is a Standard Logger Interface file, its layout; false otherwise.
bool ReadSliLayout(const LoggerSource& source, LoggerFileLayout& layout);
