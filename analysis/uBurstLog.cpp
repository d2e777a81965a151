#include "analysis/uBurstLog.h"

#include "analysis/uStepDetection.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

bool matches(double fall, double size)
{
    return std::fabs(fall - size) <= RepairMatch * size;
}

int recordOf(const TrendSeries& series, int point)
{
    return point < 0 ? -1 : series.Points[std::size_t(point)].Record;
}

// The mean excess of the points [from, to), clipped to the series; NaN when none is left.
double meanExcess(const TrendSeries& series, int from, int to)
{
    from = std::max(from, 0);
    to = std::min(to, int(series.Points.size()));
    double total = 0;
    for (int i = from; i < to; ++i)
        total += series.Points[std::size_t(i)].Excess;
    return to > from ? total / (to - from) : std::numeric_limits<double>::quiet_NaN();
}

qint64 daysBetween(const TrendSeries& series, int from, int to)
{
    return series.Points[std::size_t(from)].Date.daysTo(series.Points[std::size_t(to)].Date);
}

class LogBuilder
{
public:
    explicit LogBuilder(const TrendSeries& series) : m_series(series) {}

    // `steps` are all the steps, so that the nights around each can be bounded by its
    // neighbours.
    void add(const std::vector<Step>& steps, int index)
    {
        const Step& step = steps[std::size_t(index)];
        m_local = localChange(steps, std::size_t(index));
        if (step.Change > 0)
            rise(step, index);
        else if (step.Gradual())
            drop(step, index);
        else
            fall(step, index);
    }

    std::vector<BurstEntry> finish()
    {
        const int last = int(m_series.Points.size()) - 1;
        for (const std::size_t entry : m_running)
            m_entries[entry].Nights =
                int(daysBetween(m_series, m_entries[entry].StartPoint, last)) + 1;
        for (BurstEntry& entry : m_entries) {
            entry.StartRecord = recordOf(m_series, entry.StartPoint);
            entry.GrowthEndRecord = recordOf(m_series, entry.GrowthEnd);
            entry.RepairRecord = recordOf(m_series, entry.RepairPoint);
        }
        return std::move(m_entries);
    }

private:
    // The change in the excess itself across a step: the mean of the LocalNights nights after
    // it (of a growth, or its last LocalNights where they read higher) less that of the LocalNights
    // before it, within its neighbours. A week each side
    // holds every weekday once, and the slow seasonal part hardly moves within it; the levels
    // either side are read with the slow part out, and beside a leak that runs for months the
    // slow part takes a share of its plateau, so that the rise reads smaller and the repair
    // larger than they are.
    double localChange(const std::vector<Step>& steps, std::size_t i) const
    {
        const int from = i == 0 ? 0 : steps[i - 1].EndIndex + 1;
        const int to = i + 1 < steps.size() ? steps[i + 1].Index : int(m_series.Points.size());
        const int start = steps[i].Index;
        const int end = steps[i].EndIndex + 1;
        const double before = meanExcess(m_series, std::max(from, start - LocalNights), start);
        // A growth read a little short ends before the leak is full grown: its new level is
        // read where it has held longest, before the next change.
        double after = meanExcess(m_series, end, std::min(to, end + LocalNights));
        if (steps[i].Gradual())
            after = std::max(after, meanExcess(m_series, std::max(end, to - LocalNights), to));
        return after - before;
    }

    // A fall of `size` (level sizes) and `local` (local ones, see localChange) ends the running
    // burst `entry`. A growth's size is read with more doubt than a step's: its ends blur into
    // the noise, the season moves on while it grows, and beside a leak that runs for months the
    // slow part takes a share of its plateau. So a fall ends a rising leak when either reading
    // of the two matches within RepairMatch of the larger.
    bool ends(double size, double local, std::size_t entry) const
    {
        const BurstEntry& burst = m_entries[entry];
        if (matches(size, burst.Size))
            return true;
        if (burst.Kind != BurstKind::Rising)
            return false;
        const auto near = [](double a, double b) {
            return a > 0 && b > 0 && std::fabs(a - b) <= RepairMatch * std::max(a, b);
        };
        return near(size, burst.Size) || near(local, m_localRise[entry]);
    }

    BurstEntry entryOf(BurstKind kind, const Step& step, int index) const
    {
        BurstEntry entry;
        entry.Kind = kind;
        entry.Size = step.Change;
        entry.MeanAZNP = step.MeanAZNP;
        entry.Bursts = step.Bursts;
        entry.StartStep = index;
        return entry;
    }

    void rise(const Step& step, int index)
    {
        BurstEntry entry =
            entryOf(step.Gradual() ? BurstKind::Rising : BurstKind::Burst, step, index);
        entry.StartPoint = step.Index;
        if (step.Gradual())
            entry.GrowthEnd = step.EndIndex;
        m_running.push_back(m_entries.size());
        m_entries.push_back(entry);
        m_localRise.push_back(m_local);
    }

    void drop(const Step& step, int index)
    {
        BurstEntry entry = entryOf(BurstKind::Drop, step, index);
        entry.StartPoint = step.Index;
        entry.GrowthEnd = step.EndIndex;
        entry.Nights = int(daysBetween(m_series, step.Index, step.EndIndex)) + 1;
        m_entries.push_back(entry);
        m_localRise.push_back(0);
    }

    void fall(const Step& step, int index)
    {
        const double size = -step.Change;
        const double local = -m_local;
        for (std::size_t k = 0; k < m_running.size(); ++k) {
            if (ends(size, local, m_running[k])) {
                close(k, 1, step, index);
                return;
            }
        }
        double together = 0;
        for (std::size_t count = 1; count <= m_running.size(); ++count) {
            together += m_entries[m_running[count - 1]].Size;
            if (count >= 2 && matches(size, together)) {
                close(0, count, step, index);
                return;
            }
        }
        BurstEntry entry = entryOf(BurstKind::Repair, step, index);
        entry.RepairPoint = step.Index;
        entry.RepairStep = index;
        entry.Nights = int(daysBetween(m_series, 0, step.Index));
        m_entries.push_back(entry);
        m_localRise.push_back(0);
    }

    // Closes `count` running bursts from the k-th on at the repair `step`.
    void close(std::size_t k, std::size_t count, const Step& step, int index)
    {
        for (std::size_t i = k; i < k + count; ++i) {
            BurstEntry& entry = m_entries[m_running[i]];
            entry.RepairPoint = step.Index;
            entry.RepairStep = index;
            entry.Nights = int(daysBetween(m_series, entry.StartPoint, step.Index));
        }
        m_running.erase(m_running.begin() + std::ptrdiff_t(k),
                        m_running.begin() + std::ptrdiff_t(k + count));
    }

    const TrendSeries& m_series;
    std::vector<BurstEntry> m_entries;
    std::vector<std::size_t> m_running; // entries still running, in start order
    std::vector<double> m_localRise;    // of each entry, its local change (see localChange)
    double m_local = 0;                 // that of the step being added
};

} // namespace

std::vector<BurstEntry> BuildBurstLog(const TrendSeries& series, const std::vector<Step>& steps)
{
    LogBuilder builder(series);
    for (std::size_t i = 0; i < steps.size(); ++i)
        builder.add(steps, int(i));
    return builder.finish();
}

const char* BurstKindName(BurstKind kind)
{
    switch (kind) {
    case BurstKind::Burst:
        return "burst";
    case BurstKind::Rising:
        return "rising";
    case BurstKind::Repair:
        return "repair";
    case BurstKind::Drop:
        return "drop";
    }
    return "burst";
}
