#include "logger/uLoggerErrors.h"
#include "logger/uLoggerImportParts.h"

#include <QDir>

namespace {

QString shown(const QString& fileName)
{
    return QDir::toNativeSeparators(fileName);
}

QString roleQuantityName(ChannelRole role)
{
    return QuantityName(role == ChannelRole::Pressure ? LoggerQuantity::Pressure
                                                      : LoggerQuantity::Flow);
}

bool fitsRole(const LoggerUnit& unit, ChannelRole role)
{
    return (unit.quantity == LoggerQuantity::Pressure) == (role == ChannelRole::Pressure);
}

LoggerQuantity roleQuantity(ChannelRole role)
{
    return role == ChannelRole::Pressure ? LoggerQuantity::Pressure : LoggerQuantity::Flow;
}

void checkOptions(const NightOptions& options)
{
    if (options.nightStart < 0 || options.nightEnd > 24 * 60 ||
        options.nightStart >= options.nightEnd)
        throw LoggerError(QStringLiteral("The night must start before it ends, within the day."));
    if (options.averageMinutes < 1)
        throw LoggerError(QStringLiteral("The averaging time must be at least one minute."));
}

// The chosen channels in the order of a row's values, each checked against the others.
std::vector<PlannedChannel> orderedChoices(const std::vector<ChannelChoice>& choices)
{
    std::vector<PlannedChannel> channels;
    for (const ChannelRole role :
         {ChannelRole::Inlet, ChannelRole::Outlet, ChannelRole::Pressure}) {
        for (const ChannelChoice& choice : choices) {
            if (choice.role != role)
                continue;
            for (const PlannedChannel& other : channels) {
                if (other.wanted.compare(choice.column.trimmed(), Qt::CaseInsensitive) == 0)
                    throw LoggerError(QStringLiteral("The column '%1' is chosen twice.")
                                          .arg(choice.column.trimmed()));
            }
            if (choice.unit && !fitsRole(*choice.unit, role))
                throw LoggerError(
                    QStringLiteral("%1 is not a %2 unit (column '%3').")
                        .arg(choice.unit->name, roleQuantityName(role), choice.column.trimmed()));
            PlannedChannel channel;
            channel.wanted = channel.name = choice.column.trimmed();
            channel.role = role;
            channel.unit = choice.unit;
            channels.push_back(channel);
        }
    }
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

// The unit of a wide file's column: the file's, else the one chosen; never a guess.
void setWideUnit(PlannedChannel& channel, const LoggerColumn& column, const QString& fileName,
                 QStringList& warnings)
{
    const QString quantity = roleQuantityName(channel.role);
    if (column.unit) {
        if (!fitsRole(*column.unit, channel.role))
            throw LoggerError(QStringLiteral("%1: the column '%2' is in %3, which is not a %4 unit")
                                  .arg(shown(fileName), column.name, column.unit->name, quantity));
        if (channel.unit && channel.unit->name != column.unit->name)
            warnings << QStringLiteral("%1: the column '%2' is in %3 by the file; %4 is not used")
                            .arg(shown(fileName), column.name, column.unit->name,
                                 channel.unit->name);
        channel.unit = column.unit;
        return;
    }
    if (!column.unitText.isEmpty())
        throw LoggerError(
            QStringLiteral("%1: the unit '%2' of column '%3' is not known (%4 units: %5)")
                .arg(shown(fileName), column.unitText, column.name, quantity,
                     KnownLoggerUnits(roleQuantity(channel.role))));
    if (!channel.unit)
        throw LoggerError(QStringLiteral("%1: the unit of column '%2' is given neither in the "
                                         "file nor by an option (%3 units: %4)")
                              .arg(shown(fileName), column.name, quantity,
                                   KnownLoggerUnits(roleQuantity(channel.role))));
}

QString fileList(const std::vector<LoggerFileLayout>& layouts)
{
    QStringList names;
    for (const LoggerFileLayout& layout : layouts)
        names << shown(layout.fileName);
    return names.join(QStringLiteral(", "));
}

// Finds the channel among the wide files' columns; a long file's channels are found as it
// is read.
void findInWideFiles(PlannedChannel& channel, const std::vector<LoggerFileLayout>& layouts,
                     QStringList& warnings)
{
    const LoggerColumn* found = nullptr;
    for (int source = 0; source < int(layouts.size()); ++source) {
        const LoggerFileLayout& layout = layouts[std::size_t(source)];
        for (const LoggerColumn& column : layout.columns) {
            if (!LoggerColumnNamed(column, channel.wanted))
                continue;
            if (found && channel.source == source)
                throw LoggerError(QStringLiteral("%1: the column '%2' is found twice")
                                      .arg(shown(layout.fileName), channel.wanted));
            if (found)
                throw LoggerError(QStringLiteral("The column '%1' is found in both %2 and %3.")
                                      .arg(channel.wanted,
                                           shown(layouts[std::size_t(channel.source)].fileName),
                                           shown(layout.fileName)));
            found = &column;
            channel.source = source;
            channel.field = column.field;
            channel.name = column.name;
        }
    }
    if (found) {
        setWideUnit(channel, *found, layouts[std::size_t(channel.source)].fileName, warnings);
        return;
    }
    const bool anyLong = std::any_of(layouts.begin(), layouts.end(), [](const auto& layout) {
        return layout.kind == LoggerLayoutKind::Long;
    });
    if (anyLong)
        return;
    if (layouts.size() == 1)
        throw LoggerError(QStringLiteral("%1: no column '%2'")
                              .arg(shown(layouts.front().fileName), channel.wanted));
    throw LoggerError(
        QStringLiteral("No column '%1' in %2.").arg(channel.wanted, fileList(layouts)));
}

} // namespace

ImportPlan PlanLoggerImport(const LoggerImportRequest& request)
{
    const NightOptions& options = request.options;
    checkOptions(options);
    ImportPlan plan;
    plan.channels = orderedChoices(request.channels);
    for (const LoggerSource& source : request.sources)
        plan.layouts.push_back(ReadLoggerLayout(source, options.dateOrder));
    for (PlannedChannel& channel : plan.channels) {
        findInWideFiles(channel, plan.layouts, plan.warnings);
        if (channel.role == ChannelRole::Pressure)
            plan.rule.pressure = true;
        else
            plan.rule.flows.push_back({channel.name, channel.role == ChannelRole::Outlet});
    }
    plan.valuesPerTime = int(plan.channels.size());
    plan.rule.nightStart = options.nightStart * MillisecondsPerMinute;
    plan.rule.nightEnd = options.nightEnd * MillisecondsPerMinute;
    plan.rule.defaultAznp = options.defaultAznp;
    plan.average = options.averageMinutes * MillisecondsPerMinute;
    return plan;
}
