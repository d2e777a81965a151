/*
 * Bridges a logger import to the zone's workbook. ReadLoggerNightsKeeping can collect every
 * reading through an ImportReadingKeeper into a WorkbookImport. DoImport later puts a copy of it
 * into the undo step, but only when the plan makes records and the zone keeps readings.
 */
#include "ui/uImportKeeping.h"

#include "model/uZoneDocument.h"
#include "ui/uRecordSteps.h"
#include "ui/uZoneHistory.h"
#include "workbook/uImportKeeping.h"
#include "workbook/uZoneFiles.h"

bool ZoneKeepsReadings(const TZoneDocument& document)
{
    return document.FileName().isEmpty() ||
           ZoneFileKindOf(document.FileName()) == ZoneFileKind::Workbook;
}

LoggerImport ReadLoggerNightsKeeping(const LoggerImportRequest& request,
                                     const LoggerProgress& progress, WorkbookImport* kept)
{
    if (!kept)
        return ReadLoggerNights(request, progress);
    // The keeper gets the roles in the order ChannelsInReadingOrder returns the chosen channels.
    std::vector<ChannelRole> roles;
    for (const ChannelChoice& choice : ChannelsInReadingOrder(request.channels))
        roles.push_back(choice.role);
    ImportReadingKeeper keeper(std::move(roles));
    LoggerImport read = ReadLoggerNights(request, progress, &keeper);
    *kept = MakeWorkbookImport(request, keeper, 0, {});
    return read;
}

void DoImport(TZoneHistory& history, const QString& text, NightRecordPlan plan,
              const std::shared_ptr<const WorkbookImport>& kept)
{
    TZoneDocument& document = history.Document();
    std::optional<WorkbookImport> import;
    const bool makesRecords = !plan.appended.empty() || !plan.replacing.empty();
    // With nothing appended or replaced, the kept readings are dropped, so no import joins the
    // workbook without records.
    if (kept && makesRecords && ZoneKeepsReadings(document)) {
        import = *kept;
        import->id = NextImportId(document.Workbook());
        import->madeAt = QDateTime::currentDateTimeUtc();
    }
    history.Do(new ImportNightsStep(document, text, std::move(plan), std::move(import)));
}
