#include "logger/uLoggerImport.h"

#include "logger/uLoggerImportParts.h"

namespace {

// One wide file with every chosen column can stream by, holding one night at a time.
bool canStream(const ImportPlan& plan)
{
    return plan.layouts.size() == 1 && plan.layouts.front().kind == LoggerLayoutKind::Wide;
}

} // namespace

LoggerImport ReadLoggerNights(const LoggerImportRequest& request, const LoggerProgress& progress,
                              LoggerReadingSink* readings)
{
    ImportPlan plan = PlanLoggerImport(request);
    if (canStream(plan)) {
        try {
            ImportPlan streamed = plan;
            return StreamWideFile(request, streamed, progress, 0, readings);
        } catch (const TimesOutOfOrder&) {
            // Read again below, every reading held so that the times can be sorted.
            if (readings)
                readings->Restart();
        }
    }
    return CollectLoggerReadings(request, plan, progress, readings);
}
