#include "ui/uImportKeeping.h"

#include "model/uZoneDocument.h"
#include "ui/uUndoCommands.h"
#include "ui/uWorkbookSteps.h"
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
    std::vector<ChannelRole> roles;
    for (const ChannelChoice& choice : ChannelsInReadingOrder(request.channels))
        roles.push_back(choice.role);
    ImportReadingKeeper keeper(std::move(roles));
    LoggerImport read = ReadLoggerNights(request, progress, &keeper);
    *kept = MakeWorkbookImport(request, keeper, 0, {});
    return read;
}

void DoImport(TZoneHistory& history, const QString& text,
              std::vector<std::unique_ptr<ZoneRec>> records,
              const std::shared_ptr<const WorkbookImport>& kept)
{
    TZoneDocument& document = history.Document();
    if (!kept || records.empty() || !ZoneKeepsReadings(document)) {
        history.Do(new AppendRecordsStep(document, text, std::move(records)));
        return;
    }
    WorkbookImport import = *kept;
    import.id = NextImportId(document.Workbook());
    import.madeAt = QDateTime::currentDateTimeUtc();
    history.Do(new ImportKeepingStep(document, text, std::move(records), std::move(import)));
}
