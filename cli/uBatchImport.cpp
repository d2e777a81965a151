#include "cli/uBatchImport.h"

#include "analysis/uMeasureDate.h"
#include "cli/uBatchCsv.h"
#include "cli/uBatchOutput.h"
#include "logger/uLoggerErrors.h"
#include "logger/uNightRecords.h"
#include "model/uGlobals.h"
#include "workbook/uImportKeeping.h"
#include "workbook/uImportedRecords.h"
#include "workbook/uZoneFiles.h"
#include "zonefile/uFileFingerprint.h"
#include "zonefile/uFileLock.h"
#include "zonefile/uZoneFile.h"

#include <QDir>
#include <QRegularExpression>

#include <algorithm>
#include <map>
#include <set>

namespace {

const char* const ImportHeader =
    "date,status,mnf,aznp,window_start,window_end,completeness,message\n";

const char* statusText(NightStatus status)
{
    switch (status) {
    case NightStatus::Ok:
        return "ok";
    case NightStatus::Excluded:
        return "excluded";
    case NightStatus::Exists:
        return "exists";
    case NightStatus::Replaced:
        return "replaced";
    }
    return "";
}

void appendOptional(std::string& line, const std::optional<double>& value)
{
    if (value)
        AppendCsvNumber(line, *value);
    line += ',';
}

void appendClock(std::string& line, const QTime& time, const std::optional<std::int64_t>& offset)
{
    if (time.isValid())
        line += LoggerWindowTimeText(time, offset).toStdString();
    line += ',';
}

std::string nightLine(const NightResult& night)
{
    std::string line = night.date.toString(Qt::ISODate).toStdString();
    line += ',';
    line += statusText(night.status);
    line += ',';
    appendOptional(line, night.mnf);
    appendOptional(line, night.aznp);
    appendClock(line, night.windowStart, night.windowStartOffset);
    appendClock(line, night.windowEnd, night.windowEndOffset);
    appendOptional(line, night.completeness);
    AppendCsvField(line, night.reason);
    line += '\n';
    return line;
}

// Writes the lines and flushes them: false when standard output failed.
bool writeNights(const std::vector<NightResult>& nights)
{
    std::string out = ImportHeader;
    for (const NightResult& night : nights)
        out += nightLine(night);
    WriteOut(out);
    return FinishOutput();
}

bool choosesPressure(const std::vector<ChannelChoice>& channels)
{
    return std::any_of(channels.begin(), channels.end(), [](const ChannelChoice& choice) {
        return choice.role == ChannelRole::Pressure;
    });
}

// The zone to add to, as its file holds it: a zone data file, or a workbook with what it keeps
// beside the zone. A file that does not exist yet is made as its extension names.
struct ZoneToImportInto
{
    Zone zone;
    WorkbookData data;
    bool workbook = false;
    FileFingerprint read; // of a zone data file; a workbook has its save counter
};

ZoneToImportInto existingZone(const QString& fileName)
{
    ZoneToImportInto into;
    try {
        into.read = FingerprintOnDisk(fileName);
        if (!into.read.exists) {
            into.workbook = ZoneFileKindForName(fileName) == ZoneFileKind::Workbook;
            return into;
        }
        into.workbook = ZoneFileKindOf(fileName) == ZoneFileKind::Workbook;
        if (into.workbook) {
            LoadedWorkbook loaded = LoadWorkbook(fileName);
            into.zone = std::move(loaded.zone);
            into.data = std::move(loaded.data);
        } else {
            into.zone = LoadZone(fileName, into.read);
        }
    } catch (const KorvaneError& error) {
        if (into.workbook)
            throw; // the workbook's message names the file
        throw FileError(QDir::toNativeSeparators(fileName) + QStringLiteral(": ") +
                        error.message());
    }
    return into;
}

// Throws when another program, heedless of the lock, has changed the zone's file since it was
// read.
void checkUnchanged(const QString& fileName, const ZoneToImportInto& into)
{
    const bool changed = !into.read.exists ? FingerprintOnDisk(fileName).exists
                         : into.workbook   ? WorkbookChangedSince(fileName, into.data.saveCount)
                                           : FileChangedSince(fileName, into.read);
    if (changed)
        throw FileError(QStringLiteral("\"%1\" was changed by another program since it was read")
                            .arg(QDir::toNativeSeparators(fileName)));
}

// The positions in `data` after `plan` is carried out on the zone it was made in, whose
// `recordCount` records it holds: the removed and replaced records leave their imports and
// ranges, and the records after a removed one move down. Returns the positions of the records
// the plan appends or puts in place of others, which are the new import's.
std::vector<int> followPlan(WorkbookData& data, const NightRecordPlan& plan, int recordCount)
{
    std::set<int> leaving(plan.removed.begin(), plan.removed.end());
    for (const auto& replaced : plan.replacing)
        leaving.insert(replaced.first);
    const auto after = [&](int position) {
        const auto removedBefore =
            std::lower_bound(plan.removed.begin(), plan.removed.end(), position) -
            plan.removed.begin();
        return position - int(removedBefore);
    };
    for (WorkbookImport& import : data.imports) {
        std::vector<int> kept;
        for (const int position : import.records) {
            if (!leaving.count(position))
                kept.push_back(after(position));
        }
        import.records = std::move(kept);
    }
    std::map<int, RecordRanges> ranges;
    for (auto& [position, range] : data.ranges) {
        if (!leaving.count(position))
            ranges.emplace(after(position), std::move(range));
    }
    data.ranges = std::move(ranges);

    std::vector<int> made;
    for (const auto& replaced : plan.replacing)
        made.push_back(after(replaced.first));
    const int first = recordCount - int(plan.removed.size());
    for (int i = 0; i < int(plan.appended.size()); ++i)
        made.push_back(first + i);
    std::sort(made.begin(), made.end());
    return made;
}

// Saves the zone with the nights' records, unless another program has changed its file since
// it was read: writing the lines may have taken long. A workbook keeps the import's readings
// with the records it made.
void saveZone(ZoneToImportInto into, NightRecordPlan plan, const QString& fileName,
              const LoggerImportRequest& request, ImportReadingKeeper* keeper)
{
    checkUnchanged(fileName, into);
    if (!into.workbook) {
        ApplyNightRecordPlan(into.zone, std::move(plan));
        WriteZoneFile(into.zone, fileName);
        return;
    }
    std::vector<int> records = followPlan(into.data, plan, into.zone.RecordCount());
    ApplyNightRecordPlan(into.zone, std::move(plan));
    into.data.imports.push_back(
        MakeWorkbookImport(request, *keeper, NextImportId(into.data), std::move(records)));
    SaveWorkbook(into.zone, into.data, fileName);
}

// Without a mains length the background losses are 0, and the whole night flow above the
// night use counts as bursts.
bool addsNoMainsLength(const NightRecordPlan& plan)
{
    const auto none = [](const ZoneRec& record) { return record.MainsLength == 0; };
    return std::any_of(plan.appended.begin(), plan.appended.end(),
                       [&](const auto& record) { return none(*record); }) ||
           std::any_of(plan.replacing.begin(), plan.replacing.end(),
                       [&](const auto& replaced) { return none(*replaced.second); });
}

QString nothingSaved(const QString& fileName, bool replace)
{
    return QStringLiteral("nothing was saved: the nights marked %1 are not in \"%2\"")
        .arg(replace ? QStringLiteral("ok or replaced") : QStringLiteral("ok"),
             QDir::toNativeSeparators(fileName));
}

} // namespace

// In this order: the lock and every check; the lines, written and flushed; then the save. The
// lines are out before the zone is saved, so a failure of either leaves no saved night that
// the lines did not show, and the exit status tells whether the zone was saved.
int RunImport(const ImportArguments& arguments)
{
    try {
        std::optional<FileLock> lock;
        if (!arguments.dryRun)
            lock.emplace(arguments.zoneFile);
        ZoneToImportInto into = existingZone(arguments.zoneFile);
        const Zone& zone = into.zone;

        LoggerImportRequest request;
        for (const QString& file : arguments.loggerFiles)
            request.sources.push_back(LoggerSource::file(file));
        request.channels = arguments.channels;
        request.options = arguments.options;
        request.lastRecordDate = LastRecordDate(zone);
        std::optional<ImportReadingKeeper> keeper;
        if (into.workbook && !arguments.dryRun) {
            std::vector<ChannelRole> roles;
            for (const ChannelChoice& choice : ChannelsInReadingOrder(request.channels))
                roles.push_back(choice.role);
            keeper.emplace(std::move(roles));
        }
        LoggerImport imported = ReadLoggerNights(request, {}, keeper ? &*keeper : nullptr);
        const std::vector<bool> byImport = ImportedRecords(zone, into.data, into.workbook);
        MarkExistingNights(zone, imported.nights,
                           arguments.replace ? ExistingNights::Replace : ExistingNights::Keep,
                           &byImport);
        NightRecordPlan plan = PlanNightRecords(zone, imported.nights, RegionalDateSeparator(),
                                                arguments.facts, &byImport);
        const bool save = !arguments.dryRun && (!plan.Empty() || !into.read.exists);

        if (!choosesPressure(arguments.channels) && !arguments.options.defaultAznp)
            imported.warnings << QStringLiteral("no --pressure column and no --aznp: no night "
                                                "has an AZNP");
        if (addsNoMainsLength(plan))
            imported.warnings << QStringLiteral(
                "the new records have a mains length of 0: their background losses are 0 and "
                "their burst counts too high (give --mains-length KM)");
        for (const QString& warning : imported.warnings)
            WriteError(QStringLiteral("warning: ") + warning);
        if (save)
            checkUnchanged(arguments.zoneFile, into);
        if (!writeNights(imported.nights)) {
            ReportOutputFailure();
            if (save)
                WriteError(nothingSaved(arguments.zoneFile, arguments.replace));
            return 1;
        }
        if (save) {
            try {
                saveZone(std::move(into), std::move(plan), arguments.zoneFile, request,
                         keeper ? &*keeper : nullptr);
            } catch (const KorvaneError& error) {
                WriteError(error.message());
                WriteError(nothingSaved(arguments.zoneFile, arguments.replace));
                return 1;
            }
        }
        return 0;
    } catch (const KorvaneError& error) {
        WriteError(error.message());
        return 1;
    }
}

std::optional<std::pair<int, int>> ParseNightWindow(const QString& text)
{
    static const QRegularExpression form(
        QStringLiteral("^\\s*(\\d{1,2}):(\\d{2})\\s*-\\s*(\\d{1,2}):(\\d{2})\\s*$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const int startHour = match.captured(1).toInt();
    const int startMinute = match.captured(2).toInt();
    const int endHour = match.captured(3).toInt();
    const int endMinute = match.captured(4).toInt();
    if (startHour > 23 || startMinute > 59 || endMinute > 59 || endHour > 24 ||
        (endHour == 24 && endMinute != 0))
        return std::nullopt;
    const int start = startHour * 60 + startMinute;
    const int end = endHour * 60 + endMinute;
    if (start >= end)
        return std::nullopt;
    return std::pair(start, end);
}
