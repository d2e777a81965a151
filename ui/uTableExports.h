#pragma once

#include "ui/uExport.h"

#include <vector>

class QAbstractItemModel;
struct BurstEntry;
struct LeakageTotal;
struct TrendSeries;
struct Zone;

// The tables the program exports, each row as the window lists it, with units in the headings.

// Every record of the zone with its inputs and results; a result without a real value is empty.
ExportTable MainGridTable(const Zone& zone);

// The burst log of `series`: kind, start, end of growth, repair, size, bursts, nights, AZNP.
ExportTable BurstLogTable(const std::vector<BurstEntry>& log, const TrendSeries& series);

// The leakage per month or year with its ILI; `currency` names the value's unit.
ExportTable LeakageTable(const std::vector<LeakageTotal>& totals, const QString& currency);

// Any table model as it stands: its horizontal headings and each cell's edit value where it has
// one (numbers and dates stay what they are), else its text.
ExportTable ModelTable(const QAbstractItemModel& model, const QString& sheetName);
