// Feeds arbitrary zone data files to the leakage volumes and their totals, with hourly pressures
// made up from each record (some hours missing, some days short or long). Whatever the records
// hold, every record must be in a day or left out, the days must follow each other, the totals
// must count every day once, and no figure may be NaN.

#include "analysis/uLeakageTotals.h"
#include "fuzz/fuzzsupport.h"

#include <cmath>

namespace {

// A day of pressures for each record with a readable date, shaped by the record's own figures.
std::vector<DayPressureProfile> madeUpPressures(const Zone& zone)
{
    std::vector<DayPressureProfile> days;
    int index = 0;
    for (const auto& record : zone.Records) {
        ++index;
        DayPressureProfile day(QDate::fromString(record->MeasureDate, QStringLiteral("d/M/yyyy")),
                               23 + index % 3);
        for (int hour = 0; hour < day.hours; ++hour) {
            const bool missing = (hour * 7 + index) % 11 == 0;
            day.means[std::size_t(hour)] = missing ? NoFigure
                                                   : record->AZNP * (1 - 0.02 * hour) -
                                                         record->MeasuredMinNF * (index % 4 == 0);
        }
        days.push_back(std::move(day));
    }
    return days;
}

void checkLeakage(const Zone& zone, const std::vector<DayPressureProfile>& pressures)
{
    ZoneSettings settings;
    settings.unitCost = 1.5;
    settings.privatePipeKm = 2;
    const LeakageSeries series = BuildLeakageSeries(zone, pressures, settings);
    int records = 0;
    for (std::size_t i = 0; i < series.Days.size(); ++i) {
        const LeakageDay& day = series.Days[i];
        records += day.Records;
        if (i > 0 && series.Days[i - 1].Date.daysTo(day.Date) != 1)
            FuzzFail("the days do not follow each other");
        if ((day.Kind == LeakageDayKind::Filled) != (day.Records == 0))
            FuzzFail("a filled day with records, or a recorded day without");
        if (std::isnan(day.Volume) || std::isnan(day.RealLoss) || std::isnan(day.NdfX))
            FuzzFail("a day's figure is NaN");
        if (!(day.Volume >= 0))
            FuzzFail("a negative volume");
    }
    if (records + series.RecordsLeftOut != zone.RecordCount())
        FuzzFail("records were lost or counted twice");
    if (!series.Days.empty() &&
        (series.Days.front().Records == 0 || series.Days.back().Records == 0))
        FuzzFail("a filled day before the first record or after the last");

    for (const LeakagePeriod period : {LeakagePeriod::Month, LeakagePeriod::Year}) {
        const std::vector<LeakageTotal> totals = LeakageTotals(series, period, settings);
        std::size_t days = 0;
        for (const LeakageTotal& total : totals) {
            days += std::size_t(total.Days());
            if (std::isnan(total.VolumeM3) || std::isnan(total.CarlLitresPerDay) ||
                std::isnan(total.Pressure) || (total.Value && std::isnan(*total.Value)))
                FuzzFail("a total is NaN");
        }
        if (days != series.Days.size())
            FuzzFail("the totals do not count every day once");
        CheckIliRange(totals).Warnings();
    }
    if (!series.Days.empty()) {
        const double volume = BurstLostVolume(series, series.Days.front().Date, QDate(), 1.0);
        if (std::isnan(volume))
            FuzzFail("a burst volume is NaN");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::optional<Zone> zone = CalculatedFuzzZone(data, size);
    if (!zone)
        return 0;
    checkLeakage(*zone, {});
    checkLeakage(*zone, madeUpPressures(*zone));
    return 0;
}
