#include "analysis/uBurstLog.h"

#include "analysis/uStepDetection.h"

#include <cmath>

namespace {

bool matches(double fall, double size)
{
    return std::fabs(fall - size) <= RepairMatch * size;
}

int recordOf(const TrendSeries& series, int point)
{
    return point < 0 ? -1 : series.Points[std::size_t(point)].Record;
}

qint64 daysBetween(const TrendSeries& series, int from, int to)
{
    return series.Points[std::size_t(from)].Date.daysTo(series.Points[std::size_t(to)].Date);
}

class LogBuilder
{
public:
    explicit LogBuilder(const TrendSeries& series) : m_series(series) {}

    void add(const Step& step, int index)
    {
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
    }

    void drop(const Step& step, int index)
    {
        BurstEntry entry = entryOf(BurstKind::Drop, step, index);
        entry.StartPoint = step.Index;
        entry.GrowthEnd = step.EndIndex;
        entry.Nights = int(daysBetween(m_series, step.Index, step.EndIndex)) + 1;
        m_entries.push_back(entry);
    }

    void fall(const Step& step, int index)
    {
        const double size = -step.Change;
        for (std::size_t k = 0; k < m_running.size(); ++k) {
            if (matches(size, m_entries[m_running[k]].Size)) {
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
};

} // namespace

std::vector<BurstEntry> BuildBurstLog(const TrendSeries& series, const std::vector<Step>& steps)
{
    LogBuilder builder(series);
    for (std::size_t i = 0; i < steps.size(); ++i)
        builder.add(steps[i], int(i));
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
