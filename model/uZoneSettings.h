#pragma once

#include <QString>

#include <map>
#include <optional>

// Settings of a zone beyond its constants, for the leakage volumes. A zone workbook (.kvz)
// keeps them; a zone data file (.zmd) has no place for them.
struct ZoneSettings
{
    // Hours of leakage at night pressure in a day, for the days without a pressure profile.
    double nightDayFactor = 24;
    // The cost of a cubic metre of water, in `currency`; none when the zone has no cost.
    std::optional<double> unitCost;
    QString currency;
    // km of service pipe between the property boundary and the customers' meters.
    double privatePipeKm = 0;
    // Settings that a later Korvane wrote and this one does not know, kept as they are.
    std::map<QString, QString> others;

    friend bool operator==(const ZoneSettings&, const ZoneSettings&) = default;
};
