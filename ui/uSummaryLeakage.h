#pragma once

#include "model/uPressureProfile.h"

#include <QDate>
#include <QString>

#include <vector>

struct Zone;
struct ZoneSettings;

// The summary's leakage per year, as HTML: for each year of the period its days measured,
// estimated and filled, its volume in m³ and per day, its lost value when the zone has a unit
// cost, and its ILI, then once for the table where the ILI lies outside the range of its formula.
// Days outside `from` to `to` (an invalid date leaves that end open) are left out. The zone's
// results must be computed.
QString LeakageYearsHtml(const Zone& zone, const std::vector<DayPressureProfile>& pressures,
                         const ZoneSettings& settings, QDate from, QDate to);
