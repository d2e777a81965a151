#pragma once

// The night flow trend of each zone file, for the batch tool's steps, bursts and alarm commands.

#include "analysis/uStepDetection.h"
#include "model/uGlobals.h"
#include "workbook/uWorkbookData.h"

#include <QString>
#include <QStringList>
#include <functional>

struct ZoneTrend
{
    QString FileName;
    Zone Contents;
    WorkbookData Workbook; // what a Korvane zone keeps beside the zone; empty for a .zmd
    TrendSeries Series;
    TrendAnalysis Analysis;

    // The date of a series point as written in its record.
    const QString& DateAt(int point) const;
    // The file name as one CSV field followed by a comma.
    std::string FileField() const;
};

// Reads each file in turn, computes its records' results and analyses its trend with dates read
// with the regional date separator, and hands it to `use`. A file that cannot be read is reported
// on standard error as "FILE: message"; the records left out of a trend are reported there as
// "FILE: N records left out: ...". Returns false when some file could not be read.
bool ForEachZoneTrend(const QStringList& files, const DetectionOptions& options,
                      const std::function<void(const ZoneTrend&)>& use);

// Appends `value`, or nothing when it has no real value, as a CSV field.
void AppendCsvValue(std::string& line, double value);
