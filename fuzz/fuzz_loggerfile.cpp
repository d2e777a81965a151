// Feeds arbitrary bytes to the logger reader as a logger export, with its columns given roles
// by their units, and checks that every way of reading it agrees: a single wide file read from
// start to end, read in three stretches at once, and held whole must give the same nights, or
// all fail; the readings kept as they are read must give the nights again. Whatever it gives
// must keep the night rule's promises, and its nights must append to a zone as finite figures.
// The options vary with the input: the order of day and month, a time zone with daylight
// saving, a unit chosen over the file's.

#include "fuzz/fuzzsupport.h"
#include "logger/uLoggerImportParts.h"
#include "logger/uLoggerReadings.h"
#include "logger/uNightRecords.h"
#include "model/uGlobals.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Roles by unit: the first flow column an inlet, the second an outlet, the first pressure
// column the pressure; a first column without a known unit an inlet in l/s.
std::vector<ChannelChoice> channelsOf(const LoggerFileLayout& layout)
{
    std::vector<ChannelChoice> channels;
    int flows = 0;
    bool pressure = false;
    for (std::size_t i = 0; i < layout.columns.size() && i < 6; ++i) {
        const LoggerColumn& column = layout.columns[i];
        if (!column.unit) {
            if (i == 0)
                channels.push_back(
                    {column.name, ChannelRole::Inlet, LoggerUnitNamed(u"l/s"), std::nullopt});
            continue;
        }
        if (column.unit->quantity == LoggerQuantity::Pressure && !pressure) {
            channels.push_back({column.name, ChannelRole::Pressure, {}, std::nullopt});
            pressure = true;
        } else if (column.unit->quantity == LoggerQuantity::Flow && flows < 2) {
            channels.push_back({column.name,
                                flows++ == 0 ? ChannelRole::Inlet : ChannelRole::Outlet,
                                {},
                                std::nullopt});
        }
    }
    return channels;
}

// Options that vary with the input, so that the fuzzer reaches them.
NightOptions optionsFor(QByteArrayView content)
{
    unsigned sum = 0;
    for (const char c : content)
        sum = sum * 31 + static_cast<unsigned char>(c);
    NightOptions options;
    static const int averages[] = {60, 15, 30, 1, 5, 120};
    options.averageMinutes = averages[sum % 6];
    if (sum & 8)
        options.defaultAznp = 40;
    if (sum & 16)
        options.dateOrder = LoggerDateOrder::MonthFirst;
    else if (sum & 64)
        options.dateOrder = LoggerDateOrder::DayFirst;
    if (sum & 128)
        options.timeZone = "Europe/London";
    if (sum & 32) {
        options.nightStart = 60;
        options.nightEnd = 240;
    }
    return options;
}

struct Outcome
{
    bool failed = false;
    bool outOfOrder = false;
    QString message;
    QStringList nights;
    QStringList warnings;
};

QString nightText(const NightResult& night)
{
    const auto number = [](const std::optional<double>& value) {
        return value ? QString::number(*value, 'g', 17) : QStringLiteral("-");
    };
    return QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8")
        .arg(night.date.toString(Qt::ISODate))
        .arg(int(night.status))
        .arg(number(night.mnf), number(night.aznp), number(night.completeness),
             night.windowStart.toString(), night.windowEnd.toString(), night.reason);
}

template <typename Read>
Outcome outcomeOf(const LoggerImportRequest& request, Read read)
{
    Outcome outcome;
    try {
        ImportPlan plan = PlanLoggerImport(request);
        const LoggerImport import = read(plan);
        for (const NightResult& night : import.nights)
            outcome.nights << nightText(night);
        outcome.warnings = import.warnings;
    } catch (const KorvaneError& error) {
        outcome.failed = true;
        outcome.message = error.message();
    } catch (const TimesOutOfOrder&) {
        outcome.outOfOrder = true;
    }
    return outcome;
}

// In the hour that the clocks go back a window may run from 01:30+01:00 to 01:15+00:00: where
// both ends give their offsets, the instants are compared, otherwise the clock times.
bool windowEndsBeforeItStarts(const NightResult& night)
{
    if (night.windowStartOffset && night.windowEndOffset)
        return night.windowEnd.msecsSinceStartOfDay() - *night.windowEndOffset <
               night.windowStart.msecsSinceStartOfDay() - *night.windowStartOffset;
    return night.windowEnd < night.windowStart;
}

void checkPromises(const LoggerImport& import)
{
    for (std::size_t i = 0; i < import.nights.size(); ++i) {
        const NightResult& night = import.nights[i];
        if (i > 0 && !(import.nights[i - 1].date < night.date))
            FuzzFail("nights out of date order");
        if (night.completeness && !(*night.completeness >= 0 && *night.completeness <= 1))
            FuzzFail("a completeness outside 0 to 1");
        if (night.status == NightStatus::Ok &&
            (!night.mnf || !(*night.mnf > 0) || !night.aznp || !night.reason.isEmpty()))
            FuzzFail("an ok night without a positive MNF and an AZNP");
        if ((night.mnf && !std::isfinite(*night.mnf)) ||
            (night.aznp && !std::isfinite(*night.aznp)))
            FuzzFail("an MNF or an AZNP that is not finite");
        if (night.status == NightStatus::Excluded && night.reason.isEmpty())
            FuzzFail("an excluded night without a reason");
        if (night.mnf && windowEndsBeforeItStarts(night))
            FuzzFail("a window that ends before it starts");
    }
}

// The readings kept as they were read give the nights again. The kept channels are in the
// import's order (inlets, outlets, pressure); their names are found again from the plan.
void checkKeptReadings(const LoggerImportRequest& request, std::vector<LoggerChannelReadings> kept,
                       const LoggerImport& import)
{
    ImportPlan plan;
    try {
        plan = PlanLoggerImport(request);
    } catch (const KorvaneError&) {
        FuzzFail("a file read once cannot be planned again");
    }
    for (std::size_t i = 0; i < kept.size(); ++i) {
        kept[i].name = plan.channels[i].wanted;
        kept[i].fileName = request.sources.front().name();
        kept[i].role = plan.channels[i].role;
    }
    QStringList again;
    try {
        for (const NightResult& night : NightsFromReadings(std::move(kept), request.options).nights)
            again << nightText(night);
    } catch (const KorvaneError&) {
        FuzzFail("kept readings fail where the file did not");
    }
    QStringList first;
    for (const NightResult& night : import.nights)
        first << nightText(night);
    // The reasons name the channels by the file's names or the chosen ones: compare the rest.
    const auto figures = [](QStringList texts) {
        for (QString& text : texts)
            text = text.section(u' ', 0, 6);
        return texts;
    };
    if (figures(first) != figures(again)) {
        std::fprintf(stderr, "read:\n%s\nkept:\n%s\n", qPrintable(first.join(u'\n')),
                     qPrintable(again.join(u'\n')));
        FuzzFail("kept readings give other nights");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray content(reinterpret_cast<const char*>(data), qsizetype(size));
    LoggerImportRequest request;
    request.sources.push_back(LoggerSource::bytes(QStringLiteral("fuzz.csv"), content));
    request.options = optionsFor(content);
    LoggerFileLayout layout;
    try {
        layout = InspectLoggerFile(request.sources.front(), request.options.dateOrder);
    } catch (const KorvaneError&) {
        return 0; // a rejected file is fine; a crash, a hang or a leak is not
    }
    request.channels = channelsOf(layout);
    if (!request.channels.empty() && (request.options.averageMinutes & 1))
        request.channels.front().unitOverride = LoggerUnitNamed(u"gpm");
    if (request.options.nightStart > 0)
        request.lastRecordDate = QDate(2024, 3, 2);

    LoggerImport import;
    std::vector<LoggerChannelReadings> kept(request.channels.size());
    LoggerReadingKeeper keeper(kept);
    bool read = false;
    try {
        import = ReadLoggerNights(request, {}, &keeper);
        read = true;
    } catch (const KorvaneError&) {
    }
    checkPromises(import);
    Zone zone;
    MarkExistingNights(zone, import.nights);
    const int added = AppendNightRecords(zone, import.nights, QStringLiteral("/"));
    if (added != zone.RecordCount())
        FuzzFail("the records appended are not the ok nights");
    for (const auto& record : zone.Records) {
        if (!std::isfinite(record->AZNP) || !std::isfinite(record->MeasuredMinNF))
            FuzzFail("a record with a figure that is not finite");
    }
    // The same nights again, replacing: every record came from the import, so each ok night
    // replaces its own record in place (or, where its date does not read back, is added again).
    std::vector<NightResult> again = import.nights;
    MarkExistingNights(zone, again, ExistingNights::Replace);
    NightRecordPlan plan = PlanNightRecords(zone, again, QStringLiteral("/"));
    const int appendedAgain = int(plan.appended.size());
    if (!plan.removed.empty() || int(plan.replacing.size()) + appendedAgain != added)
        FuzzFail("nights imported again do not replace their own records");
    ApplyNightRecordPlan(zone, std::move(plan));
    if (zone.RecordCount() != added + appendedAgain)
        FuzzFail("replacing changed the number of records");
    if (read)
        checkKeptReadings(request, std::move(kept), import);

    if (layout.kind != LoggerLayoutKind::Wide)
        return 0;
    const Outcome once =
        outcomeOf(request, [&](ImportPlan& plan) { return StreamWideFile(request, plan, {}, 1); });
    const Outcome stretched =
        outcomeOf(request, [&](ImportPlan& plan) { return StreamWideFile(request, plan, {}, 3); });
    if (once.failed != stretched.failed || once.outOfOrder != stretched.outOfOrder ||
        once.message != stretched.message || once.nights != stretched.nights ||
        once.warnings != stretched.warnings)
        FuzzFail("reading in stretches gives something else");
    if (once.outOfOrder)
        return 0;
    const Outcome held = outcomeOf(
        request, [&](ImportPlan& plan) { return CollectLoggerReadings(request, plan, {}); });
    if (once.failed != held.failed || once.nights != held.nights)
        FuzzFail("holding every reading gives something else");
    return 0;
}
