#include "uBatchImport.h"

#include "analysis/uMeasureDate.h"
#include "logger/uLoggerErrors.h"
#include "logger/uNightRecords.h"
#include "model/uGlobals.h"
#include "uBatchCsv.h"
#include "uBatchOutput.h"
#include "zonefile/uZoneFile.h"

#include <QDir>
#include <QFileInfo>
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

void writeNights(const std::vector<NightResult>& nights)
{
    std::string out = ImportHeader;
    for (const NightResult& night : nights)
        out += nightLine(night);
    WriteOut(out);
}

bool choosesPressure(const std::vector<ChannelChoice>& channels)
{
    return std::any_of(channels.begin(), channels.end(), [](const ChannelChoice& choice) {
        return choice.role == ChannelRole::Pressure;
    });
}

// The zone to add to: the file's, or a new zone without records when there is no file yet.
Zone existingZone(const QString& fileName, bool& exists)
{
    exists = QFileInfo::exists(fileName);
    if (exists) {
        try {
            return LoadZone(fileName);
        } catch (const KorvaneError& error) {
            throw FileError(QDir::toNativeSeparators(fileName) + QStringLiteral(": ") +
                            error.message());
        }
    }
    return Zone();
}

void saveZone(Zone zone, const std::vector<NightResult>& nights, const QString& fileName)
{
    ReplaceZone(std::move(zone));
    AppendNightRecords(TheZone(), nights, RegionalDateSeparator());
    WriteZoneFile(fileName);
}

} // namespace

int RunImport(const ImportArguments& arguments)
{
    try {
        bool exists = false;
        Zone zone = existingZone(arguments.zoneFile, exists);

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
        if (!arguments.dryRun && (anyNew || !exists))
            saveZone(std::move(zone), imported.nights, arguments.zoneFile);

        if (!choosesPressure(arguments.channels) && !arguments.options.defaultAznp)
            imported.warnings << QStringLiteral("no --pressure column and no --aznp: no night "
                                                "has an AZNP");
        for (const QString& warning : imported.warnings)
            WriteError(QStringLiteral("warning: ") + warning);
        writeNights(imported.nights);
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
