// Readings of any number of files, wide or long, held whole: each channel's readings are
// sorted, freed of repeats and merged with the other channels' on their times. Each reading
// takes 16 bytes.

#include "logger/uLoggerErrors.h"
#include "logger/uLoggerImportParts.h"
#include "logger/uLoggerText.h"
#include "logger/uReadingStore.h"

#include <QDir>
#include <QIODevice>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

struct Series
{
    ReadingStore readings;
    qint64 firstOutOfOrder = 0; // the line of the first reading earlier than the one above
    StepCounts steps;
    qint64 repeats = 0;
};

bool sameValue(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

QString shown(const QString& fileName)
{
    return QDir::toNativeSeparators(fileName);
}

class Collector
{
public:
    Collector(const LoggerImportRequest& request, ImportPlan& plan, const LoggerProgress& progress)
        : m_request(request), m_plan(plan), m_progress(progress), m_series(plan.channels.size())
    {
        for (const LoggerSource& source : request.sources)
            m_total += source.size();
    }

    LoggerImport run()
    {
        for (int source = 0; source < int(m_request.sources.size()); ++source)
            readSource(source);
        checkEveryChannelFound();
        for (std::size_t channel = 0; channel < m_series.size(); ++channel)
            tidy(channel);
        const std::int64_t interval = findInterval();
        SetNightInterval(m_plan, interval);
        LoggerImport result;
        result.interval = interval;
        result.nights = mergeNights();
        result.warnings = m_plan.warnings + m_warnings;
        return result;
    }

private:
    const LoggerFileLayout& layoutOf(int source) const
    {
        return m_plan.layouts[std::size_t(source)];
    }

    void take(std::size_t channel, std::int64_t time, double value, qint64 line)
    {
        Series& series = m_series[channel];
        if (series.firstOutOfOrder == 0 && !series.readings.empty() &&
            time < series.readings.back().time)
            series.firstOutOfOrder = line;
        series.readings.push_back({time, value});
    }

    template <typename ReadRecord>
    void readRecords(int source, ReadRecord read)
    {
        const LoggerSource& file = m_request.sources[std::size_t(source)];
        const LoggerFileLayout& layout = layoutOf(source);
        const auto device = file.open();
        LoggerRecordReader reader(*device, file.name(), layout.separator, layout.dataOffset,
                                  layout.dataLine);
        LoggerRecordReader::Record record;
        qint64 reported = 0;
        while (reader.next(record)) {
            if (record.offset - reported >= LoggerProgressStep) {
                reported = record.offset;
                CheckLoggerProgress(m_progress, m_done + reported, m_total);
            }
            read(record);
        }
        m_done += file.size();
        CheckLoggerProgress(m_progress, m_done, m_total);
    }

    void readSource(int source)
    {
        if (layoutOf(source).kind == LoggerLayoutKind::Long) {
            readLongSource(source);
            return;
        }
        std::vector<std::size_t> channels;
        for (std::size_t i = 0; i < m_plan.channels.size(); ++i) {
            if (m_plan.channels[i].source == source)
                channels.push_back(i);
        }
        if (channels.empty())
            return;
        WideRowReader rows(m_plan, source, m_request.options.dateOrder);
        std::vector<double> values(std::size_t(m_plan.valuesPerTime));
        std::int64_t time = 0;
        readRecords(source, [&](const LoggerRecordReader::Record& record) {
            if (!rows.read(record, time, values.data()))
                return;
            for (const std::size_t channel : channels)
                take(channel, time, values[channel], record.line);
        });
    }

    // The chosen channel that a long file's channel text names, or -1.
    int channelNamed(int source, QByteArrayView key)
    {
        // A file has few channels: a list is quicker than a hash, and needs no copy of key.
        for (const auto& [text, channel] : m_longChannels) {
            if (text == key)
                return channel;
        }
        const LoggerFileLayout& layout = layoutOf(source);
        const QString name = DecodeLoggerText(key, layout.utf8);
        int found = -1;
        for (std::size_t i = 0; i < m_plan.channels.size(); ++i) {
            PlannedChannel& channel = m_plan.channels[i];
            if (name.compare(channel.wanted, Qt::CaseInsensitive) != 0)
                continue;
            if (channel.source >= 0 && channel.source != source)
                throw LoggerError(QStringLiteral("The column '%1' is found in both %2 and %3.")
                                      .arg(channel.wanted, shown(layoutOf(channel.source).fileName),
                                           shown(layout.fileName)));
            channel.source = source;
            channel.name = name;
            if (channel.role != ChannelRole::Pressure)
                m_plan.rule.flows[i].name = name;
            found = int(i);
        }
        m_longChannels.emplace_back(key.toByteArray(), found);
        return found;
    }

    // The unit of one reading of a long file: its unit field, the value column's header, or
    // the unit chosen for the channel.
    const LoggerUnit& longUnit(int source, const LoggerFields& fields, std::size_t channel,
                               qint64 line)
    {
        const LoggerFileLayout& layout = layoutOf(source);
        const PlannedChannel& planned = m_plan.channels[channel];
        QByteArrayView text;
        if (layout.unitField >= 0 && layout.unitField < fields.count())
            text = fields.view(layout.unitField).trimmed();
        if (text.isEmpty())
            text = m_valueUnitText;
        if (text.isEmpty()) {
            if (planned.unit)
                return *planned.unit;
            throw LoggerError(LoggerLinePrefix(layout.fileName, line) +
                              QStringLiteral("the unit of channel '%1' is given neither in the "
                                             "file nor by an option")
                                  .arg(planned.name));
        }
        auto cached = std::find_if(m_units.begin(), m_units.end(),
                                   [&](const auto& unit) { return unit.first == text; });
        if (cached == m_units.end()) {
            m_units.emplace_back(text.toByteArray(),
                                 LoggerUnitNamed(DecodeLoggerText(text, layout.utf8)));
            cached = m_units.end() - 1;
        }
        const std::optional<LoggerUnit>& unit = cached->second;
        const bool pressure = planned.role == ChannelRole::Pressure;
        if (!unit || (unit->quantity == LoggerQuantity::Pressure) != pressure)
            throw LoggerError(
                LoggerLinePrefix(layout.fileName, line) +
                QStringLiteral("'%1' is not a %2 unit (channel '%3')")
                    .arg(DecodeLoggerText(text, layout.utf8),
                         pressure ? QStringLiteral("pressure") : QStringLiteral("flow"),
                         planned.name));
        return *unit;
    }

    void readLongSource(int source)
    {
        const LoggerFileLayout& layout = layoutOf(source);
        const LoggerDateOrder order = m_request.options.dateOrder;
        LoggerFields fields;
        std::int64_t time = 0;
        m_longChannels.clear();
        m_valueUnitText = layout.valueUnitText.toUtf8();
        readRecords(source, [&](const LoggerRecordReader::Record& record) {
            fields.split(record, layout.separator);
            if (!ReadRowTime(fields, layout, order, record.line, time))
                return;
            if (layout.channelField >= fields.count())
                return;
            const int channel = channelNamed(source, fields.view(layout.channelField).trimmed());
            if (channel < 0)
                return;
            const QByteArrayView text = layout.valueField < fields.count()
                                            ? fields.view(layout.valueField)
                                            : QByteArrayView();
            double value = std::numeric_limits<double>::quiet_NaN();
            switch (ReadLoggerValue(text.data(), text.data() + text.size(), layout.decimalComma,
                                    value)) {
            case LoggerValueKind::Number:
                value *= longUnit(source, fields, std::size_t(channel), record.line).toBase;
                break;
            case LoggerValueKind::Missing:
                value = std::numeric_limits<double>::quiet_NaN();
                break;
            case LoggerValueKind::Bad:
                FailBadValue(layout, record.line, text, m_plan.channels[std::size_t(channel)].name);
            }
            take(std::size_t(channel), time, value, record.line);
        });
    }

    void checkEveryChannelFound() const
    {
        QStringList files;
        for (const LoggerFileLayout& layout : m_plan.layouts)
            files << shown(layout.fileName);
        for (const PlannedChannel& channel : m_plan.channels) {
            if (channel.source >= 0)
                continue;
            if (files.size() == 1)
                throw LoggerError(
                    QStringLiteral("%1: no column '%2'").arg(files.front(), channel.wanted));
            throw LoggerError(QStringLiteral("No column '%1' in %2.")
                                  .arg(channel.wanted, files.join(QStringLiteral(", "))));
        }
    }

    // The lines of the first two readings of the channel at `time`, read again from the file.
    std::pair<qint64, qint64> linesAt(std::size_t channel, std::int64_t time)
    {
        const int source = m_plan.channels[channel].source;
        const LoggerFileLayout& layout = layoutOf(source);
        const LoggerSource& file = m_request.sources[std::size_t(source)];
        const auto device = file.open();
        LoggerRecordReader reader(*device, file.name(), layout.separator, layout.dataOffset,
                                  layout.dataLine);
        LoggerFields fields;
        LoggerRecordReader::Record record;
        std::vector<qint64> lines;
        std::int64_t readTime = 0;
        while (lines.size() < 2 && reader.next(record)) {
            fields.split(record, layout.separator);
            if (!ReadRowTime(fields, layout, m_request.options.dateOrder, record.line, readTime) ||
                readTime != time)
                continue;
            if (layout.kind == LoggerLayoutKind::Long &&
                (layout.channelField >= fields.count() ||
                 DecodeLoggerText(fields.view(layout.channelField).trimmed(), layout.utf8)
                         .compare(m_plan.channels[channel].wanted, Qt::CaseInsensitive) != 0))
                continue;
            lines.push_back(record.line);
        }
        lines.resize(2, 0);
        return {lines[0], lines[1]};
    }

    // Sorts the channel's readings, keeps one of each repeat and counts the steps.
    void tidy(std::size_t channel)
    {
        Series& series = m_series[channel];
        const PlannedChannel& planned = m_plan.channels[channel];
        const QString file = shown(layoutOf(planned.source).fileName);
        auto& readings = series.readings;
        if (series.firstOutOfOrder > 0) {
            std::sort(readings.begin(), readings.end(),
                      [](const Reading& a, const Reading& b) { return a.time < b.time; });
            m_warnings << QStringLiteral("%1: the times of '%2' are out of order (the first at "
                                         "line %3); they were sorted")
                              .arg(file, planned.name)
                              .arg(series.firstOutOfOrder);
        }
        std::size_t kept = 0;
        for (std::size_t i = 0; i < readings.size(); ++i) {
            if (kept > 0 && readings[i].time == readings[kept - 1].time) {
                if (!sameValue(readings[i].value, readings[kept - 1].value)) {
                    const auto [first, second] = linesAt(channel, readings[i].time);
                    throw LoggerError(QStringLiteral("%1: lines %2 and %3: the time %4 is given "
                                                     "twice with different values of '%5'")
                                          .arg(file)
                                          .arg(first)
                                          .arg(second)
                                          .arg(LoggerTimeText(readings[i].time), planned.name));
                }
                ++series.repeats;
                continue;
            }
            if (kept > 0)
                series.steps.add(readings[i].time - readings[kept - 1].time, readings[i].time);
            readings[kept++] = readings[i];
        }
        readings.truncate(kept);
        if (series.repeats > 0)
            m_warnings << QStringLiteral("%1: %2 repeated readings of '%3' with the same value "
                                         "were read once")
                              .arg(file)
                              .arg(series.repeats)
                              .arg(planned.name);
    }

    // The most common step of the flow channels; a warning for each channel whose own
    // readings follow another step, or steps that are no whole multiple of it.
    std::int64_t findInterval()
    {
        StepCounts flows;
        for (std::size_t channel = 0; channel < m_series.size(); ++channel) {
            if (m_plan.channels[channel].role != ChannelRole::Pressure)
                flows.add(m_series[channel].steps);
        }
        const std::int64_t interval = flows.mode();
        for (std::size_t channel = 0; channel < m_series.size(); ++channel) {
            const PlannedChannel& planned = m_plan.channels[channel];
            const QString file = layoutOf(planned.source).fileName;
            const std::int64_t own = m_series[channel].steps.mode();
            if (own > 0 && interval > 0 && own != interval)
                m_warnings << QStringLiteral("%1: '%2' has a reading every %3; the interval "
                                             "is %4")
                                  .arg(shown(file), planned.name, LoggerDurationText(own),
                                       LoggerDurationText(interval));
            const QString off = m_series[channel].steps.offIntervalWarning(file, interval);
            if (!off.isEmpty() && !m_warnings.contains(off))
                m_warnings << off;
        }
        return interval;
    }

    // Every channel's readings merged in time order, one row per time, into nights.
    std::vector<NightResult> mergeNights()
    {
        std::vector<NightResult> nights;
        std::vector<std::size_t> next(m_series.size(), 0);
        std::vector<double> values(m_series.size());
        NightReadings night;
        bool open = false;
        const auto close = [&] {
            nights.push_back(m_plan.rule.interval > 0 ? EvaluateNight(night, m_plan.rule)
                                                      : UnmeasuredNight(night.day()));
            open = false;
        };
        while (true) {
            std::int64_t time = std::numeric_limits<std::int64_t>::max();
            for (std::size_t channel = 0; channel < m_series.size(); ++channel) {
                const auto& readings = m_series[channel].readings;
                if (next[channel] < readings.size())
                    time = std::min(time, readings[next[channel]].time);
            }
            if (time == std::numeric_limits<std::int64_t>::max())
                break;
            for (std::size_t channel = 0; channel < m_series.size(); ++channel) {
                const auto& readings = m_series[channel].readings;
                const bool here =
                    next[channel] < readings.size() && readings[next[channel]].time == time;
                values[channel] = here ? readings[next[channel]++].value
                                       : std::numeric_limits<double>::quiet_NaN();
            }
            const auto day = NightDayOf(time, m_plan.rule);
            if (open && (!day || *day != night.day()))
                close();
            if (!day)
                continue;
            if (!open) {
                night.start(*day, m_plan.valuesPerTime);
                open = true;
            }
            night.append(time, values.data());
        }
        if (open)
            close();
        return nights;
    }

    const LoggerImportRequest& m_request;
    ImportPlan& m_plan;
    const LoggerProgress& m_progress;
    std::vector<Series> m_series; // one per chosen channel, in the plan's order
    std::vector<std::pair<QByteArray, int>> m_longChannels; // of the long file being read
    std::vector<std::pair<QByteArray, std::optional<LoggerUnit>>> m_units;
    QByteArray m_valueUnitText;
    QStringList m_warnings;
    qint64 m_total = 0;
    qint64 m_done = 0;
};

} // namespace

LoggerImport CollectLoggerReadings(const LoggerImportRequest& request, ImportPlan& plan,
                                   const LoggerProgress& progress)
{
    return Collector(request, plan, progress).run();
}
