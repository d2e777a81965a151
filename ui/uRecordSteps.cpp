/*
 * Takes records out of a zone document at sorted row lists and puts them back, grouping the rows
 * into runs of neighbours so that each run is one document call, and carries each record's
 * workbook links with it. ImportNightsStep and DeleteRecordsStep build on these helpers. Each step
 * owns, through unique_ptr, whatever records are out of the document in its current state, and
 * hands them back on the opposite call.
 */
#include "ui/uRecordSteps.h"

#include <algorithm>
#include <iterator>

namespace {

// The runs of neighbouring rows in `rows` (ascending), as (first, count).
std::vector<std::pair<int, int>> runsOf(const std::vector<int>& rows)
{
    std::vector<std::pair<int, int>> runs;
    for (const int row : rows) {
        // Example: rows 2, 3, 4, 7 and 8 give the runs (2, 3) and (7, 2).
        if (!runs.empty() && runs.back().first + runs.back().second == row)
            ++runs.back().second;
        else
            runs.emplace_back(row, 1);
    }
    return runs;
}

} // namespace

std::vector<std::unique_ptr<ZoneRec>>
TakeRecordsAt(TZoneDocument& document, const std::vector<int>& rows, RecordLinks& links)
{
    const std::vector<std::pair<int, int>> runs = runsOf(rows);
    std::vector<std::vector<std::unique_ptr<ZoneRec>>> taken(runs.size());
    std::vector<RecordLinks> takenLinks(runs.size());
    // From the last run back, so that the positions of the others hold.
    for (std::size_t run = runs.size(); run-- > 0;)
        taken[run] = document.TakeRecords(runs[run].first, runs[run].second, 0, &takenLinks[run]);
    std::vector<std::unique_ptr<ZoneRec>> records;
    links = {};
    // The runs are joined in ascending order, so the records and their links line up with `rows`.
    for (std::size_t run = 0; run < runs.size(); ++run) {
        std::move(taken[run].begin(), taken[run].end(), std::back_inserter(records));
        links.imports.insert(links.imports.end(), takenLinks[run].imports.begin(),
                             takenLinks[run].imports.end());
        std::move(takenLinks[run].ranges.begin(), takenLinks[run].ranges.end(),
                  std::back_inserter(links.ranges));
    }
    return records;
}

void PutRecordsBack(TZoneDocument& document, const std::vector<int>& rows,
                    std::vector<std::unique_ptr<ZoneRec>> records, const RecordLinks& links,
                    const ZoneRec* current)
{
    std::size_t next = 0;
    // Runs go back in ascending order at their old positions. Each earlier run is already back in
    // place, so a later run's position is right again. Links missing for a record become import 0
    // and no range.
    for (const auto& [first, count] : runsOf(rows)) {
        std::vector<std::unique_ptr<ZoneRec>> run;
        RecordLinks runLinks;
        for (int i = 0; i < count && next < records.size(); ++i, ++next) {
            run.push_back(std::move(records[next]));
            runLinks.imports.push_back(next < links.imports.size() ? links.imports[next] : 0);
            runLinks.ranges.push_back(next < links.ranges.size() ? links.ranges[next]
                                                                 : std::nullopt);
        }
        // Only the run that holds `current` is told to make it current.
        const bool holdsCurrent = std::any_of(
            run.begin(), run.end(), [&](const auto& record) { return record.get() == current; });
        document.InsertRecords(first, std::move(run), holdsCurrent ? current : nullptr, &runLinks);
    }
}

// m_count is read from plan.appended before m_appended takes it over, which holds because m_count
// is declared first. m_importId likewise follows m_import.
ImportNightsStep::ImportNightsStep(TZoneDocument& document, const QString& text,
                                   NightRecordPlan plan, std::optional<WorkbookImport> import)
    : TZoneStep(document, text), m_replacing(std::move(plan.replacing)),
      m_replacingLinks(m_replacing.size()), m_removedAt(std::move(plan.removed)),
      m_import(std::move(import)), m_importId(m_import ? m_import->id : 0),
      m_count(int(plan.appended.size())), m_appended(std::move(plan.appended))
{}

// A replaced record leaves with its links to the workbook, and comes back with them.
void ImportNightsStep::swapReplaced()
{
    for (std::size_t i = 0; i < m_replacing.size(); ++i) {
        auto& [index, record] = m_replacing[i];
        RecordLinks taken;
        // Taking and inserting at the same index leaves every other position unchanged. The first
        // swap inserts the replacement with the empty links the constructor made.
        auto out = m_document.TakeRecords(index, 1, {}, &taken);
        std::vector<std::unique_ptr<ZoneRec>> one;
        one.push_back(std::move(record));
        m_document.InsertRecords(index, std::move(one), nullptr, &m_replacingLinks[i]);
        if (!out.empty())
            record = std::move(out.front());
        m_replacingLinks[i] = std::move(taken);
    }
}

std::vector<int> ImportNightsStep::importedPositions() const
{
    std::vector<int> positions;
    for (const auto& [index, record] : m_replacing) {
        // Removed positions below the replaced one shift it down. Example: a record replaced at 5
        // with records removed at 2 and 7 ends at 5 - 1 = 4.
        const auto removedBefore =
            std::lower_bound(m_removedAt.begin(), m_removedAt.end(), index) - m_removedAt.begin();
        positions.push_back(index - int(removedBefore));
    }
    for (int i = 0; i < m_count; ++i)
        positions.push_back(m_first + i);
    std::sort(positions.begin(), positions.end());
    return positions;
}

// The records are appended before any is taken out, so that the zone is never left without
// records, even for a moment.
void ImportNightsStep::redo()
{
    swapReplaced();
    // Appending at the end leaves the positions in m_removedAt valid for the removal that follows.
    m_first = m_document.RecordCount();
    m_document.InsertRecords(m_first, std::move(m_appended));
    m_appended.clear();
    m_removed = TakeRecordsAt(m_document, m_removedAt, m_removedLinks);
    // Every removed record sits before the appended ones, so those shift down by the removed
    // count. Example: 10 records with 3 appended give m_first 10, and 2 removed make it 8.
    m_first -= int(m_removedAt.size());
    if (m_import) {
        m_import->records = importedPositions();
        m_document.AddImport(std::move(*m_import));
        m_import.reset();
    }
}

void ImportNightsStep::undo()
{
    // Undo runs redo's steps in reverse order: the import, the removed records, the appended
    // records, then the replaced ones.
    if (m_importId != 0)
        m_import = m_document.TakeImport(m_importId);
    PutRecordsBack(m_document, m_removedAt, std::move(m_removed), m_removedLinks);
    m_removed.clear();
    m_first += int(m_removedAt.size());
    m_appended = m_document.TakeRecords(m_first, m_count);
    swapReplaced();
}

DeleteRecordsStep::DeleteRecordsStep(TZoneDocument& document, std::vector<int> rows)
    : TZoneStep(document), m_rows(std::move(rows))
{
    std::sort(m_rows.begin(), m_rows.end());
    // The rows are made ascending and distinct, as TakeRecordsAt needs them.
    m_rows.erase(std::unique(m_rows.begin(), m_rows.end()), m_rows.end());
    setText(m_rows.size() == 1 ? QStringLiteral("Delete ") + RecordName(document, m_rows.front())
                               : QStringLiteral("Delete %1 records").arg(qsizetype(m_rows.size())));
}

void DeleteRecordsStep::redo()
{
    m_records = TakeRecordsAt(m_document, m_rows, m_links);
}

void DeleteRecordsStep::undo()
{
    const ZoneRec* first = m_records.empty() ? nullptr : m_records.front().get();
    PutRecordsBack(m_document, m_rows, std::move(m_records), m_links, first);
    m_records.clear();
}
