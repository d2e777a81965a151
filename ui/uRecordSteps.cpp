#include "ui/uRecordSteps.h"

#include <algorithm>
#include <iterator>

namespace {

// The runs of neighbouring rows in `rows` (ascending), as (first, count).
std::vector<std::pair<int, int>> runsOf(const std::vector<int>& rows)
{
    std::vector<std::pair<int, int>> runs;
    for (const int row : rows) {
        if (!runs.empty() && runs.back().first + runs.back().second == row)
            ++runs.back().second;
        else
            runs.emplace_back(row, 1);
    }
    return runs;
}

} // namespace

std::vector<std::unique_ptr<ZoneRec>> TakeRecordsAt(TZoneDocument& document,
                                                    const std::vector<int>& rows)
{
    const std::vector<std::pair<int, int>> runs = runsOf(rows);
    std::vector<std::vector<std::unique_ptr<ZoneRec>>> taken(runs.size());
    // From the last run back, so that the positions of the others hold.
    for (std::size_t run = runs.size(); run-- > 0;)
        taken[run] = document.TakeRecords(runs[run].first, runs[run].second, 0);
    std::vector<std::unique_ptr<ZoneRec>> records;
    for (auto& run : taken)
        std::move(run.begin(), run.end(), std::back_inserter(records));
    return records;
}

void PutRecordsBack(TZoneDocument& document, const std::vector<int>& rows,
                    std::vector<std::unique_ptr<ZoneRec>> records, const ZoneRec* current)
{
    std::size_t next = 0;
    for (const auto& [first, count] : runsOf(rows)) {
        std::vector<std::unique_ptr<ZoneRec>> run;
        for (int i = 0; i < count && next < records.size(); ++i)
            run.push_back(std::move(records[next++]));
        const bool holdsCurrent = std::any_of(
            run.begin(), run.end(), [&](const auto& record) { return record.get() == current; });
        document.InsertRecords(first, std::move(run), holdsCurrent ? current : nullptr);
    }
}

ImportNightsStep::ImportNightsStep(TZoneDocument& document, const QString& text,
                                   NightRecordPlan plan)
    : TZoneStep(document, text), m_replacing(std::move(plan.replacing)),
      m_removedAt(std::move(plan.removed)), m_count(int(plan.appended.size())),
      m_appended(std::move(plan.appended))
{}

void ImportNightsStep::swapReplaced()
{
    for (auto& [index, record] : m_replacing) {
        auto taken = m_document.TakeRecords(index, 1);
        std::vector<std::unique_ptr<ZoneRec>> one;
        one.push_back(std::move(record));
        m_document.InsertRecords(index, std::move(one));
        if (!taken.empty())
            record = std::move(taken.front());
    }
}

// The records are appended before any is taken out, so that the zone is never left without
// records, even for a moment.
void ImportNightsStep::redo()
{
    swapReplaced();
    m_first = m_document.RecordCount();
    m_document.InsertRecords(m_first, std::move(m_appended));
    m_appended.clear();
    m_removed = TakeRecordsAt(m_document, m_removedAt);
    m_first -= int(m_removedAt.size());
}

void ImportNightsStep::undo()
{
    PutRecordsBack(m_document, m_removedAt, std::move(m_removed));
    m_removed.clear();
    m_first += int(m_removedAt.size());
    m_appended = m_document.TakeRecords(m_first, m_count);
    swapReplaced();
}

DeleteRecordsStep::DeleteRecordsStep(TZoneDocument& document, std::vector<int> rows)
    : TZoneStep(document), m_rows(std::move(rows))
{
    std::sort(m_rows.begin(), m_rows.end());
    m_rows.erase(std::unique(m_rows.begin(), m_rows.end()), m_rows.end());
    setText(m_rows.size() == 1 ? QStringLiteral("Delete ") + RecordName(document, m_rows.front())
                               : QStringLiteral("Delete %1 records").arg(qsizetype(m_rows.size())));
}

void DeleteRecordsStep::redo()
{
    m_records = TakeRecordsAt(m_document, m_rows);
}

void DeleteRecordsStep::undo()
{
    const ZoneRec* first = m_records.empty() ? nullptr : m_records.front().get();
    PutRecordsBack(m_document, m_rows, std::move(m_records), first);
    m_records.clear();
}
