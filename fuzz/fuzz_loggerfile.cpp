// Feeds arbitrary bytes to the logger reader as a logger export, with its columns given roles
// by their units, and checks that every way of reading it agrees: a single wide file read from
// start to end, read in three stretches at once, and held whole must give the same nights, or
// all fail. Whatever it gives must keep the night rule's promises, and its nights must append
// to a zone.

#include "logger/uLoggerImportParts.h"
#include "logger/uNightRecords.h"
#include "model/uGlobals.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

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
                channels.push_back({column.name, ChannelRole::Inlet, LoggerUnitNamed(u"l/s")});
            continue;
        }
        if (column.unit->quantity == LoggerQuantity::Pressure && !pressure) {
            channels.push_back({column.name, ChannelRole::Pressure, {}});
            pressure = true;
        } else if (column.unit->quantity == LoggerQuantity::Flow && flows < 2) {
            channels.push_back(
                {column.name, flows++ == 0 ? ChannelRole::Inlet : ChannelRole::Outlet, {}});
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

void checkPromises(const LoggerImport& import)
{
    for (std::size_t i = 0; i < import.nights.size(); ++i) {
        const NightResult& night = import.nights[i];
        if (i > 0 && !(import.nights[i - 1].date < night.date))
            fail("nights out of date order");
        if (night.completeness && !(*night.completeness >= 0 && *night.completeness <= 1))
            fail("a completeness outside 0 to 1");
        if (night.status == NightStatus::Ok &&
            (!night.mnf || !(*night.mnf > 0) || !night.aznp || !night.reason.isEmpty()))
            fail("an ok night without a positive MNF and an AZNP");
        if (night.status == NightStatus::Excluded && night.reason.isEmpty())
            fail("an excluded night without a reason");
        if (night.mnf && night.windowEnd < night.windowStart)
            fail("a window that ends before it starts");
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

    LoggerImport import;
    try {
        import = ReadLoggerNights(request);
    } catch (const KorvaneError&) {
    }
    checkPromises(import);
    Zone zone;
    MarkExistingNights(zone, import.nights);
    const int added = AppendNightRecords(zone, import.nights, QStringLiteral("/"));
    if (added != zone.RecordCount())
        fail("the records appended are not the ok nights");

    if (layout.kind != LoggerLayoutKind::Wide)
        return 0;
    const Outcome once =
        outcomeOf(request, [&](ImportPlan& plan) { return StreamWideFile(request, plan, {}, 1); });
    const Outcome stretched =
        outcomeOf(request, [&](ImportPlan& plan) { return StreamWideFile(request, plan, {}, 3); });
    if (once.failed != stretched.failed || once.outOfOrder != stretched.outOfOrder ||
        once.message != stretched.message || once.nights != stretched.nights ||
        once.warnings != stretched.warnings)
        fail("reading in stretches gives something else");
    if (once.outOfOrder)
        return 0;
    const Outcome held = outcomeOf(
        request, [&](ImportPlan& plan) { return CollectLoggerReadings(request, plan, {}); });
    if (once.failed != held.failed || once.nights != held.nights)
        fail("holding every reading gives something else");
    return 0;
}
