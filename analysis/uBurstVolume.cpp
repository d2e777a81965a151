/*
 * Turns one line of the burst log into a lost volume. It picks the nights the line ran and the
 * rate it lost at, and hands each span to BurstLostVolume, which weights every night by that day's
 * burst factor. Positions are read through the trend's points, so -1 or a position past the end
 * gives an invalid date.
 */
#include "analysis/uBurstVolume.h"

#include "analysis/uStepDetection.h"

#include <cmath>

namespace {

QDate dateAt(const TrendSeries& trend, int point)
{
    return point >= 0 && point < int(trend.Points.size()) ? trend.Points[std::size_t(point)].Date
                                                          : QDate();
}

// The last night the entry ran: the night before its repair, or the record's last night while
// it runs.
QDate lastNight(const BurstEntry& entry, const TrendSeries& trend)
{
    const QDate repair = dateAt(trend, entry.RepairPoint);
    return repair.isValid() ? repair.addDays(-1) : trend.Points.back().Date;
}

} // namespace

double BurstEntryVolume(const BurstEntry& entry, const TrendSeries& trend,
                        const LeakageSeries& leakage)
{
    if (!std::isfinite(entry.Size) || trend.Points.empty())
        return NoFigure;
    const double size = std::fabs(entry.Size);
    switch (entry.Kind) {
    case BurstKind::Burst:
        return BurstLostVolume(leakage, dateAt(trend, entry.StartPoint), lastNight(entry, trend),
                               size);
    case BurstKind::Rising: {
        const QDate start = dateAt(trend, entry.StartPoint);
        const QDate grown = dateAt(trend, entry.GrowthEnd);
        // Without a growth end after its start, a rising leak counts at full size throughout, as a
        // burst does.
        if (!grown.isValid() || grown <= start)
            return BurstLostVolume(leakage, start, lastNight(entry, trend), size);
        const QDate last = lastNight(entry, trend);
        // A leak repaired before its growth ended counts at half size on every night it ran.
        if (last < grown)
            return BurstLostVolume(leakage, start, last, size / 2);
        // The growth nights count at half size and the rest at full. For example, with size 4,
        // growth from night 0 to night 10 and a last night of 19, nights 0–9 count at 2 and nights
        // 10–19 at 4.
        return BurstLostVolume(leakage, start, grown.addDays(-1), size / 2) +
               BurstLostVolume(leakage, grown, last, size);
    }
    case BurstKind::Repair:
        return BurstLostVolume(leakage, trend.Points.front().Date, lastNight(entry, trend), size);
    case BurstKind::Drop:
        break;
    }
    return NoFigure;
}
