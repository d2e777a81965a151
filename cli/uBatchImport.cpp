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
void saveZone(Zone zone, const std::vector<NightResult>& nights, const QString& fileName,
              const FileFingerprint& read)
{
    checkUnchanged(fileName, read);
    AppendNightRecords(zone, nights, RegionalDateSeparator());
    WriteZoneFile(zone, fileName);
}

QString nothingSaved(const QString& fileName)
{
    return QStringLiteral("nothing was saved: the nights marked ok are not in \"%1\"")
        .arg(QDir::toNativeSeparators(fileName));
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
        MarkExistingNights(zone, imported.nights);

        const bool anyNew =
            std::any_of(imported.nights.begin(), imported.nights.end(),
                        [](const NightResult& night) { return night.status == NightStatus::Ok; });
        const bool save = !arguments.dryRun && (anyNew || !read.exists);

        if (!choosesPressure(arguments.channels) && !arguments.options.defaultAznp)
            imported.warnings << QStringLiteral("no --pressure column and no --aznp: no night "
                                                "has an AZNP");
        for (const QString& warning : imported.warnings)
            WriteError(QStringLiteral("warning: ") + warning);
        if (save)
            checkUnchanged(arguments.zoneFile, read);
        if (!writeNights(imported.nights)) {
            ReportOutputFailure();
            if (save)
                WriteError(nothingSaved(arguments.zoneFile));
            return 1;
        }
        if (save) {
            try {
                saveZone(std::move(zone), imported.nights, arguments.zoneFile, read);
            } catch (const KorvaneError& error) {
                WriteError(error.message());
                WriteError(nothingSaved(arguments.zoneFile));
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
