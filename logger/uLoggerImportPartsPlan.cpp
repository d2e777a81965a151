// What an import reads: the files' layouts, the chosen channels found in them with their
// units, the order of day and month of each file, and the night rule.

#include "logger/uLoggerErrors.h"
#include "logger/uLoggerImportParts.h"
#include "logger/uLoggerText.h"

#include <QDir>

namespace {

QString shown(const QString& fileName)
{
    return QDir::toNativeSeparators(fileName);
}

// Any role but Pressure, NotUsed included, counts as a flow.
LoggerQuantity roleQuantity(ChannelRole role)
{
    return role == ChannelRole::Pressure ? LoggerQuantity::Pressure : LoggerQuantity::Flow;
}

QString roleQuantityName(ChannelRole role)
{
    return QuantityName(roleQuantity(role));
}

bool fitsRole(const LoggerUnit& unit, ChannelRole role)
{
    return unit.quantity == roleQuantity(role);
}

// The night may not run past midnight: 0 to 360 passes, 1320 to 120 fails, and so does a start
// equal to the end.
void checkOptions(const NightOptions& options)
{
    if (options.nightStart < 0 || options.nightEnd > 24 * 60 ||
        options.nightStart >= options.nightEnd)
        throw LoggerError(QStringLiteral("The night must start before it ends, within the day."));
    if (options.averageMinutes < 1)
        throw LoggerError(QStringLiteral("The averaging time must be at least one minute."));
}

// An absent unit passes; a given one must measure what the role measures.
void checkUnit(const std::optional<LoggerUnit>& unit, ChannelRole role, const QString& column)
{
    if (unit && !fitsRole(*unit, role))
        throw LoggerError(QStringLiteral("%1 is not a %2 unit (column '%3').")
                              .arg(unit->name, roleQuantityName(role), ShownText(column)));
}

// The chosen channels in the order of a row's values, each checked against the others.
std::vector<PlannedChannel> orderedChoices(const std::vector<ChannelChoice>& choices)
{
    // The outer loop over roles sets the order of a row's values: inlets, outlets, then pressure.
    // Choices marked NotUsed match no role and are dropped.
    std::vector<PlannedChannel> channels;
    for (const ChannelRole role :
         {ChannelRole::Inlet, ChannelRole::Outlet, ChannelRole::Pressure}) {
        for (const ChannelChoice& choice : choices) {
            if (choice.role != role)
                continue;
            const QString column = choice.column.trimmed();
            // Names clash across roles too, after trimming and without case: "Inlet A" and " inlet
            // a" are the same column.
            for (const PlannedChannel& other : channels) {
                if (other.wanted.compare(column, Qt::CaseInsensitive) == 0)
                    throw LoggerError(
                        QStringLiteral("The column '%1' is chosen twice.").arg(ShownText(column)));
            }
            checkUnit(choice.unit, role, column);
            checkUnit(choice.unitOverride, role, column);
            PlannedChannel channel;
            channel.wanted = channel.name = column;
            channel.role = role;
            channel.unit = choice.unit;
            channel.unitOverride = choice.unitOverride;
            channels.push_back(channel);
        }
    }
    // At least one inlet is needed; outlets are optional; a second pressure is refused.
    int inlets = 0;
    int pressures = 0;
    for (const PlannedChannel& channel : channels) {
        inlets += channel.role == ChannelRole::Inlet ? 1 : 0;
        pressures += channel.role == ChannelRole::Pressure ? 1 : 0;
    }
    if (inlets == 0)
        throw LoggerError(QStringLiteral("No inlet column is chosen."));
    if (pressures > 1)
        throw LoggerError(QStringLiteral("Only one pressure column can be chosen."));
    return channels;
}

// The unit of a wide file's column: the one chosen over the file's; else the file's; else the
// one chosen where the file gives none; never a guess.
void setColumnUnit(PlannedChannel& channel, const LoggerColumn& column, const QString& fileName,
                   QStringList& warnings)
{
    const QString quantity = roleQuantityName(channel.role);
    const QString name = ShownText(channel.name);
    // A unit chosen to replace the file's wins even over a file unit that does not fit the role;
    // only a differing file unit is warned about.
    if (channel.unitOverride) {
        if (column.unit && column.unit->name != channel.unitOverride->name)
            warnings << QStringLiteral("%1: the column '%2' is in %3 by the file; %4 is used, as "
                                       "chosen")
                            .arg(shown(fileName), name, column.unit->name,
                                 channel.unitOverride->name);
        channel.unit = channel.unitOverride;
        return;
    }
    if (column.unit) {
        if (!fitsRole(*column.unit, channel.role))
            throw LoggerError(QStringLiteral("%1: the column '%2' is in %3, which is not a %4 unit")
                                  .arg(shown(fileName), name, column.unit->name, quantity));
        if (channel.unit && channel.unit->name != column.unit->name)
            warnings << QStringLiteral("%1: the column '%2' is in %3 by the file; %4 is not used")
                            .arg(shown(fileName), name, column.unit->name, channel.unit->name);
        channel.unit = column.unit;
        return;
    }
    // A trailing bracket is the unit when the column is named without it.
    QString unitText = column.unitText;
    if (unitText.isEmpty() && !column.bracket.isEmpty() &&
        channel.wanted.compare(column.name, Qt::CaseInsensitive) != 0 &&
        channel.wanted.compare(column.header.trimmed(), Qt::CaseInsensitive) != 0)
        unitText = column.bracket;
    // Text reaching here names a unit the file's column did not resolve, so it is unknown; the
    // chosen unit is not used instead of it.
    if (!unitText.isEmpty())
        throw LoggerError(
            QStringLiteral("%1: column '%2' is in %3")
                .arg(shown(fileName), name,
                     UnknownUnitText(ShownText(unitText), roleQuantity(channel.role))));
    // Neither the file nor an option gives a unit; no unit is guessed.
    if (!channel.unit)
        throw LoggerError(QStringLiteral("%1: the unit of column '%2' is given neither in the "
                                         "file nor by an option (%3 units: %4)")
                              .arg(shown(fileName), name, quantity,
                                   KnownLoggerUnits(roleQuantity(channel.role))));
}

QString fileList(const std::vector<LoggerFileLayout>& layouts)
{
    QStringList names;
    for (const LoggerFileLayout& layout : layouts)
        names << shown(layout.fileName);
    return names.join(QStringLiteral(", "));
}

// Finds the channel among the columns of wide and Standard Logger Interface files; a long
// file's channels are found as it is read.
void findInColumns(PlannedChannel& channel, const std::vector<LoggerFileLayout>& layouts,
                   QStringList& warnings)
{
    // The loop goes on after a match, so that a second matching column, in the same file or
    // another, is refused and not silently ignored.
    const LoggerColumn* found = nullptr;
    for (int source = 0; source < int(layouts.size()); ++source) {
        const LoggerFileLayout& layout = layouts[std::size_t(source)];
        if (layout.kind == LoggerLayoutKind::Long)
            continue;
        for (const LoggerColumn& column : layout.columns) {
            if (!LoggerColumnNamed(column, channel.wanted))
                continue;
            if (found && channel.source == source)
                throw LoggerError(QStringLiteral("%1: the column '%2' is found twice")
                                      .arg(shown(layout.fileName), ShownText(channel.wanted)));
            if (found)
                throw LoggerError(QStringLiteral("The column '%1' is found in both %2 and %3.")
                                      .arg(ShownText(channel.wanted),
                                           shown(layouts[std::size_t(channel.source)].fileName),
                                           shown(layout.fileName)));
            found = &column;
            channel.source = source;
            channel.field = column.field;
            // A Standard Logger Interface channel is named with its kind: "ch1 (flow)".
            channel.name = layout.kind == LoggerLayoutKind::Sli ? column.header : column.name;
            // "Inlet A (furlongs)" chosen as Inlet A is Inlet A, in furlongs.
            if (!column.bracket.isEmpty() &&
                channel.wanted.compare(column.name, Qt::CaseInsensitive) != 0) {
                const qsizetype bracket =
                    std::max(column.name.lastIndexOf(u'('), column.name.lastIndexOf(u'['));
                channel.name = column.name.left(bracket).trimmed();
            }
        }
    }
    if (found) {
        setColumnUnit(channel, *found, layouts[std::size_t(channel.source)].fileName, warnings);
        return;
    }
    // Not found among the columns, it may still be a long file's channel; that is only known after
    // reading, and checkEveryChannelFound fails then.
    const bool anyLong = std::any_of(layouts.begin(), layouts.end(), [](const auto& layout) {
        return layout.kind == LoggerLayoutKind::Long;
    });
    if (anyLong)
        return;
    if (layouts.size() == 1)
        throw LoggerError(QStringLiteral("%1: no column '%2'")
                              .arg(shown(layouts.front().fileName), ShownText(channel.wanted)));
    throw LoggerError(
        QStringLiteral("No column '%1' in %2.").arg(ShownText(channel.wanted), fileList(layouts)));
}

// Rounds toward minus infinity, so times before the epoch fall on the day before: -1 gives day -1,
// -MillisecondsPerDay gives -1, one millisecond earlier gives -2.
std::int64_t dayOf(std::int64_t time)
{
    return time >= 0 ? time / MillisecondsPerDay : -((-time - 1) / MillisecondsPerDay) - 1;
}

// A file whose dates read both ways takes the order that puts its first night right after the
// zone's last record.
void settleDateOrder(LoggerFileLayout& layout, const std::optional<QDate>& lastRecord)
{
    // Only a layout whose dates read both ways is settled here.
    if (!layout.dateOrderOpen)
        return;
    const QDate dayFirst = LoggerDay(dayOf(layout.firstDayFirst));
    const QDate monthFirst = LoggerDay(dayOf(layout.firstMonthFirst));
    const bool dayFirstAfter = lastRecord && dayFirst > *lastRecord;
    const bool monthFirstAfter = lastRecord && monthFirst > *lastRecord;
    // With no last record date, neither reading counts as after it, so the user must choose the
    // order.
    if (!dayFirstAfter && !monthFirstAfter)
        throw LoggerError(QStringLiteral("%1: the dates can be read day first or month first: "
                                         "give --day-first or --month-first")
                              .arg(shown(layout.fileName)));
    // If only one reading falls after the last record, it is taken; if both do, the one giving the
    // earlier first day, day first on a tie.
    const bool useDayFirst = dayFirstAfter && (!monthFirstAfter || dayFirst <= monthFirst);
    layout.dateOrder = useDayFirst ? LoggerDateOrder::DayFirst : LoggerDateOrder::MonthFirst;
    layout.dateOrderOpen = false;
}

} // namespace

NightRule NightRuleOf(const NightOptions& options,
                      const std::vector<std::pair<QString, ChannelRole>>& channels)
{
    NightRule rule;
    // Flows keep the order given, each marked as an outlet or not. A pressure name is stored as
    // shown text; a later pressure would replace an earlier one, but orderedChoices allows only
    // one.
    for (const auto& [name, role] : channels) {
        if (role == ChannelRole::Pressure) {
            rule.pressure = true;
            rule.pressureName = ShownText(name);
        } else {
            rule.flows.push_back({ShownText(name), role == ChannelRole::Outlet});
        }
    }
    rule.nightStart = options.nightStart * MillisecondsPerMinute;
    rule.nightEnd = options.nightEnd * MillisecondsPerMinute;
    rule.defaultAznp = options.defaultAznp;
    rule.average = options.averageMinutes * MillisecondsPerMinute;
    // A zone is made only for a given name; an unknown name throws LoggerError from here, as the
    // header states.
    if (!options.timeZone.isEmpty())
        rule.zone = std::make_shared<LoggerZone>(options.timeZone);
    return rule;
}

void SetNightIntervals(NightRule& rule, std::int64_t interval, std::int64_t pressureInterval,
                       const QString& fileName)
{
    // An interval of 0 (unknown) skips the check. Example: 60 minutes is 3,600,000 ms; a 15 minute
    // interval gives 4 readings a window, while a 7 minute one (420,000 ms) leaves a remainder and
    // throws. The pressure interval is not checked.
    if (interval > 0 && rule.average % interval != 0) {
        const QString file =
            fileName.isEmpty() ? QString() : shown(fileName) + QStringLiteral(": ");
        throw LoggerError(file + QStringLiteral("the averaging time of %1 minutes is not a whole "
                                                "multiple of the interval of %2 between readings")
                                     .arg(rule.average / MillisecondsPerMinute)
                                     .arg(LoggerDurationText(interval)));
    }
    rule.interval = interval;
    rule.pressureInterval = pressureInterval;
    rule.windowReadings = interval > 0 ? int(rule.average / interval) : 0;
}

ImportPlan PlanLoggerImport(const LoggerImportRequest& request)
{
    const NightOptions& options = request.options;
    // Options and choices are checked before any file is read, so a bad choice fails without
    // opening the files.
    checkOptions(options);
    ImportPlan plan;
    plan.channels = orderedChoices(request.channels);
    for (const LoggerSource& source : request.sources) {
        plan.layouts.push_back(ReadLoggerLayout(source, options.dateOrder));
        settleDateOrder(plan.layouts.back(), request.lastRecordDate);
    }
    std::vector<std::pair<QString, ChannelRole>> names;
    // Channels are looked for only once every layout is read, since a column can be in any file.
    // The names are collected after findInColumns because it rewrites channel.name to the file's
    // own.
    for (PlannedChannel& channel : plan.channels) {
        findInColumns(channel, plan.layouts, plan.warnings);
        names.emplace_back(channel.name, channel.role);
    }
    plan.rule = NightRuleOf(options, names);
    plan.valuesPerTime = int(plan.channels.size());
    return plan;
}
