#include "cli/uBatchImport.h"

#include "analysis/uMeasureDate.h"
#include "cli/uBatchCsv.h"
#include "cli/uBatchOutput.h"
#include "logger/uLoggerErrors.h"
#include "logger/uNightRecords.h"
#include "model/uGlobals.h"
#include "zonefile/uFileFingerprint.h"
#include "zonefile/uFileLock.h"
#include "zonefile/uZoneFile.h"

#include <QDir>
#include <QRegularExpression>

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

// The zone to add to: the file's, or a new zone without records when there is no file yet.
// `read` tells what the file was.
Zone existingZone(const QString& fileName, FileFingerprint& read)
{
    try {
        read = FingerprintOnDisk(fileName);
        if (read.exists)
            return LoadZone(fileName, read);
    } catch (const KorvaneError& error) {
        throw FileError(QDir::toNativeSeparators(fileName) + QStringLiteral(": ") +
                        error.message());
    }
    return Zone();
}

// Throws when another program, heedless of the lock, has changed the zone's file since it was
// read.
void checkUnchanged(const QString& fileName, const FileFingerprint& read)
{
    if (FileChangedSince(fileName, read))
        throw FileError(QStringLiteral("\"%1\" was changed by another program since it was read")
                            .arg(QDir::toNativeSeparators(fileName)));
}

// Saves the zone with the nights added, unless another program has changed its file since it
// was read: writing the lines may have taken long.
void saveZone(Zone zone, NightRecordPlan plan, const QString& fileName, const FileFingerprint& read)
{
    checkUnchanged(fileName, read);
    ApplyNightRecordPlan(zone, std::move(plan));
    WriteZoneFile(zone, fileName);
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
        FileFingerprint read;
        Zone zone = existingZone(arguments.zoneFile, read);

        LoggerImportRequest request;
        for (const QString& file : arguments.loggerFiles)
            request.sources.push_back(LoggerSource::file(file));
        request.channels = arguments.channels;
        request.options = arguments.options;
        request.lastRecordDate = LastRecordDate(zone);
        LoggerImport imported = ReadLoggerNights(request);
        MarkExistingNights(zone, imported.nights,
                           arguments.replace ? ExistingNights::Replace : ExistingNights::Keep);
        NightRecordPlan plan =
            PlanNightRecords(zone, imported.nights, RegionalDateSeparator(), arguments.facts);
        const bool save = !arguments.dryRun && (!plan.Empty() || !read.exists);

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
            checkUnchanged(arguments.zoneFile, read);
        if (!writeNights(imported.nights)) {
            ReportOutputFailure();
            if (save)
                WriteError(nothingSaved(arguments.zoneFile, arguments.replace));
            return 1;
        }
        if (save) {
            try {
                saveZone(std::move(zone), std::move(plan), arguments.zoneFile, read);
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
