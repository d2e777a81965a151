// Readings of any number of files, wide, long or Standard Logger Interface, held whole: read
// and kept as the files give them, then resolved. Each channel's times are turned into
// instants in file order, sorted, freed of repeats, and merged with the other channels' into
// nights. Each reading takes 16 bytes.

#include "logger/uLoggerErrors.h"
#include "logger/uLoggerImportParts.h"
#include "logger/uLoggerText.h"

#include <QDir>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// tick checks Cancel only when its count is a multiple of this (65536), so the atomic load happens
// once per 65536 readings and not once per reading.
constexpr std::size_t ProgressReadings = 1 << 16;

// Two NaNs count as the same value, so a time given twice with no reading either time is a plain
// repeat, not a conflict.
bool sameValue(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

QString shown(const QString& fileName)
{
    return QDir::toNativeSeparators(fileName);
}

// Inlets rank 0, outlets 1, anything else 2. With stable_sort, channels of one role keep their
// plan order.
int roleRank(ChannelRole role)
{
    return role == ChannelRole::Inlet ? 0 : role == ChannelRole::Outlet ? 1 : 2;
}

// Hands the readings on to both sinks.
class BothSinks : public LoggerReadingSink
{
public:
    // The keeper always receives each batch first; the caller's sink, when given, receives the
    // same batch after it.
    BothSinks(LoggerReadingSink& first, LoggerReadingSink* second)
        : m_first(first), m_second(second)
    {}
    void Take(const LoggerReadingBatch& batch) override
    {
        m_first.Take(batch);
        if (m_second)
            m_second->Take(batch);
    }
    void Restart() override
    {
        m_first.Restart();
        if (m_second)
            m_second->Restart();
    }

private:
    LoggerReadingSink& m_first;
    LoggerReadingSink* m_second;
};

// Finds the lines of a channel's readings by reading its file again.
class FileReadingLines : public LoggerReadingLines
{
public:
    // Holds the rule's zone as its own shared pointer, so visit can convert clock times to
    // instants the same way resolve did.
    FileReadingLines(const LoggerImportRequest& request, ImportPlan& plan)
        : m_request(request), m_plan(plan), m_zone(plan.rule.zone)
    {}

    // Reads the channel's file again with no progress or Cancel (done and total 0), giving each
    // reading's instant and line in file order. When the callback returns false, the Finder throws
    // Stop out of ReadLoggerSource and it is caught here, so the read ends early and no error
    // escapes.
    void visit(int channel, int direction,
               const std::function<bool(std::int64_t, qint64)>& visit) override
    {
        struct Stop
        {};
        class Finder : public LoggerReadingSink
        {
        public:
            Finder(int channel, ReadingClock clock,
                   const std::function<bool(std::int64_t, qint64)>& visit)
                : m_channel(channel), m_clock(clock), m_visit(visit)
            {}
            void Take(const LoggerReadingBatch& batch) override
            {
                // A batch can carry other channels of the same file; only the column of the asked
                // channel is visited.
                for (std::size_t column = 0; column < batch.channels.size(); ++column) {
                    if (batch.channels[column] != m_channel)
                        continue;
                    for (std::size_t row = 0; row < batch.rows(); ++row) {
                        const std::int64_t instant =
                            m_clock.instant(batch.clocks[row], batch.offsets[row]);
                        if (!m_visit(instant, batch.lines[row]))
                            throw Stop();
                    }
                }
            }
            void Restart() override {}

        private:
            int m_channel;
            ReadingClock m_clock;
            const std::function<bool(std::int64_t, qint64)>& m_visit;
        };
        // The source is only valid once checkEveryChannelFound has passed; before that a long
        // file's channel can still be -1.
        const int source = m_plan.channels[std::size_t(channel)].source;
        Finder finder(channel, ReadingClock(*m_zone, direction), visit);
        try {
            ReadLoggerSource(m_plan, m_request.sources[std::size_t(source)], source, finder, {}, 0,
                             0);
        } catch (const Stop&) {
        }
    }

private:
    const LoggerImportRequest& m_request;
    ImportPlan& m_plan;
    std::shared_ptr<const LoggerZone> m_zone;
};

// A channel still at source -1 after every file was read was found in no file, long ones included.
// With one file the message starts with its name; with more, it lists them all.
void checkEveryChannelFound(const ImportPlan& plan)
{
    QStringList files;
    for (const LoggerFileLayout& layout : plan.layouts)
        files << shown(layout.fileName);
    for (const PlannedChannel& channel : plan.channels) {
        if (channel.source >= 0)
            continue;
        if (files.size() == 1)
            throw LoggerError(
                QStringLiteral("%1: no column '%2'").arg(files.front(), ShownText(channel.wanted)));
        throw LoggerError(QStringLiteral("No column '%1' in %2.")
                              .arg(ShownText(channel.wanted), files.join(QStringLiteral(", "))));
    }
}

// From readings as read to nights.
class Resolver
{
public:
    // m_order holds channel indices sorted flows first. The rule gets its names in that order, so
    // a reading added under position c in nights() meets rule channel c. m_steps is indexed by
    // channel, not by order position.
    Resolver(std::vector<LoggerChannelReadings>& channels, const NightOptions& options,
             const LoggerProgress& progress, LoggerReadingLines* lines)
        : m_channels(channels), m_progress(progress), m_lines(lines)
    {
        for (int i = 0; i < int(channels.size()); ++i)
            m_order.push_back(i);
        std::stable_sort(m_order.begin(), m_order.end(), [&](int a, int b) {
            return roleRank(channels[std::size_t(a)].role) <
                   roleRank(channels[std::size_t(b)].role);
        });
        std::vector<std::pair<QString, ChannelRole>> names;
        for (const int i : m_order)
            names.emplace_back(channel(i).name, channel(i).role);
        m_rule = NightRuleOf(options, names);
        m_steps.resize(channels.size());
    }

    // The order matters: resolve fills m_steps, which findIntervals needs, and findIntervals sets
    // the rule's intervals, which nights() uses to choose between EvaluateNight and
    // UnmeasuredNight.
    LoggerImport run()
    {
        for (const int i : m_order)
            resolve(i);
        LoggerImport result;
        findIntervals(result);
        result.nights = nights();
        result.warnings = m_warnings;
        return result;
    }

private:
    LoggerChannelReadings& channel(int i) { return m_channels[std::size_t(i)]; }

    // Only throws; a cancelled import leaves the readings half converted, and the caller gets
    // ImportCancelled.
    void tick(std::size_t done)
    {
        if (done % ProgressReadings == 0 && m_progress.cancel &&
            m_progress.cancel->load(std::memory_order_relaxed))
            throw ImportCancelled();
    }

    // The channel's times as instants, sorted, each once.
    void resolve(int i)
    {
        LoggerChannelReadings& readings = channel(i);
        ReadingStore& store = readings.readings;
        const int direction = ReadingDirection(store);
        ReadingClock clock(*m_rule.zone, direction);
        bool ordered = true;
        std::size_t run = 0;
        // readings.offsets is a list of runs, each with the index of its first reading. For
        // reading j the latest run starting at or before j applies. Example: runs at 0 (+60) and
        // 100 (0) give readings 0 to 99 offset +60 and readings from 100 on offset 0. With no
        // runs, every reading takes NoOffset.
        for (std::size_t j = 0; j < store.size(); ++j) {
            tick(j);
            while (run + 1 < readings.offsets.size() && readings.offsets[run + 1].first <= j)
                ++run;
            const std::int32_t offset =
                readings.offsets.empty() ? NoOffset : readings.offsets[run].offset;
            // The store's times become instants in place; the clock times as written are not kept.
            store[j].time = clock.instant(store[j].time, offset);
            ordered = ordered && (j == 0 || store[j].time >= store[j - 1].time);
        }
        // A stable sort keeps readings of equal time in file order, so removeRepeats compares each
        // repeat with the first one given.
        if (!ordered) {
            std::stable_sort(store.begin(), store.end(),
                             [](const Reading& a, const Reading& b) { return a.time < b.time; });
            m_warnings << QStringLiteral("%1: the times of '%2' are out of order%3; they were "
                                         "sorted")
                              .arg(shown(readings.fileName), ShownText(readings.name),
                                   firstOutOfOrder(i, direction));
        }
        removeRepeats(i, direction);
    }

    // The file is read again only here, when a warning is about to be given. The first line whose
    // instant is below the one before it in file order is named. With no line source, or no such
    // line found, the text is empty.
    QString firstOutOfOrder(int i, int direction)
    {
        if (!m_lines)
            return QString();
        qint64 found = 0;
        bool any = false;
        std::int64_t last = 0;
        m_lines->visit(i, direction, [&](std::int64_t instant, qint64 line) {
            if (any && instant < last) {
                found = line;
                return false;
            }
            any = true;
            last = instant;
            return true;
        });
        return found > 0 ? QStringLiteral(" (the first at line %1)").arg(found) : QString();
    }

    // Compacts the sorted store in place. A repeat with the same value is dropped and counted; one
    // with a different value fails. Steps are taken only between readings that have a value.
    // Example: times 0, 60000, 60000 (same value), 120000 give steps 60000 and 60000 and one
    // repeat; a NaN at 60000 would give a single step of 120000.
    void removeRepeats(int i, int direction)
    {
        LoggerChannelReadings& readings = channel(i);
        ReadingStore& store = readings.readings;
        std::size_t kept = 0;
        qint64 repeats = 0;
        std::int64_t last = 0;
        bool anyPresent = false;
        for (std::size_t j = 0; j < store.size(); ++j) {
            tick(j);
            if (kept > 0 && store[j].time == store[kept - 1].time) {
                if (!sameValue(store[j].value, store[kept - 1].value))
                    failGivenTwice(i, direction, j);
                ++repeats;
                continue;
            }
            if (!std::isnan(store[j].value)) {
                if (anyPresent)
                    m_steps[std::size_t(i)].add(store[j].time - last, store[j].time);
                anyPresent = true;
                last = store[j].time;
            }
            store[kept++] = store[j];
        }
        store.truncate(kept);
        if (repeats > 0)
            m_warnings << QStringLiteral("%1: %2 repeated readings of '%3' with the same value "
                                         "were read once")
                              .arg(shown(readings.fileName))
                              .arg(repeats)
                              .arg(ShownText(readings.name));
    }

    // The hint about the clocks going back is added only when no time zone was given, when every
    // conflicting repeat lies within an hour of the first, and when ClocksGoBackAround accepts the
    // time.
    [[noreturn]] void failGivenTwice(int i, int direction, std::size_t at)
    {
        const LoggerChannelReadings& readings = channel(i);
        const ReadingStore& store = readings.readings;
        const std::int64_t time = store[at].time;
        // Every time given twice with different values lies within the hour: the hour that
        // the clocks go back.
        std::int64_t lastTwice = time;
        // The store is sorted, so equal times sit side by side; lastTwice ends as the time of the
        // last conflicting pair.
        for (std::size_t j = at + 1; j < store.size(); ++j) {
            if (store[j].time == store[j - 1].time &&
                !sameValue(store[j].value, store[j - 1].value))
                lastTwice = store[j].time;
        }
        const bool clockChange = m_rule.zone->none() && lastTwice - time < MillisecondsPerHour &&
                                 ClocksGoBackAround(time);
        QString where = shown(readings.fileName) + QStringLiteral(": ");
        if (m_lines) {
            std::vector<qint64> lines;
            // Collects the first two lines whose instant is this time, then stops the read. With
            // fewer than two, the message names no lines.
            m_lines->visit(i, direction, [&](std::int64_t instant, qint64 line) {
                if (instant == time)
                    lines.push_back(line);
                return lines.size() < 2;
            });
            if (lines.size() == 2)
                where += QStringLiteral("lines %1 and %2: ").arg(lines[0]).arg(lines[1]);
        }
        QString message =
            where + QStringLiteral("the time %1 is given twice with different "
                                   "values of '%2'")
                        .arg(LoggerTimeText(m_rule.zone->clockOf(time)), ShownText(readings.name));
        if (clockChange)
            message += QStringLiteral(": if the logger keeps local time with daylight saving, "
                                      "give --time-zone (for example --time-zone "
                                      "Europe/London)");
        throw LoggerError(message);
    }

    // The most common step of the flow channels, and the pressure channel's own; a warning
    // for each channel whose readings follow another step, or steps off the interval.
    void findIntervals(LoggerImport& result)
    {
        // The flow channels' steps are pooled into one interval. flowFile is the first flow
        // channel's file, an inlet's, since m_order puts inlets first.
        StepCounts flows;
        QString flowFile;
        for (const int i : m_order) {
            if (channel(i).role != ChannelRole::Pressure) {
                flows.add(m_steps[std::size_t(i)]);
                if (flowFile.isEmpty())
                    flowFile = channel(i).fileName;
            }
        }
        const std::int64_t interval = flows.interval();
        RequireSteadyInterval(flows, flowFile, QStringLiteral("the flow readings"), interval);
        std::int64_t pressureInterval = 0;
        for (const int i : m_order) {
            const LoggerChannelReadings& readings = channel(i);
            const StepCounts& steps = m_steps[std::size_t(i)];
            const bool pressure = readings.role == ChannelRole::Pressure;
            const std::int64_t own = steps.interval();
            // The pressure channel, at most one, keeps its own interval. The off-interval check
            // for it uses that interval; flows use the pooled one.
            if (pressure) {
                pressureInterval = own;
                RequireSteadyInterval(
                    steps, readings.fileName,
                    QStringLiteral("the readings of '%1'").arg(ShownText(readings.name)), own);
            } else if (own > 0 && interval > 0 && own != interval) {
                m_warnings << QStringLiteral("%1: '%2' has a reading every %3; the interval is %4")
                                  .arg(shown(readings.fileName), ShownText(readings.name),
                                       LoggerDurationText(own), LoggerDurationText(interval));
            }
            const QString off = OffIntervalWarning(
                steps, readings.fileName, QStringLiteral("readings"), pressure ? own : interval);
            // The same warning text can come from more than one channel; it is kept once.
            if (!off.isEmpty() && !m_warnings.contains(off))
                m_warnings << off;
        }
        // Throws when the averaging time is not a whole multiple of the flow interval, so no
        // nights are made.
        SetNightIntervals(m_rule, interval, pressureInterval, flowFile);
        result.interval = interval;
        result.pressureInterval = pressureInterval;
    }

    // Every channel's readings merged in time order into nights.
    std::vector<NightResult> nights()
    {
        // A k-way merge over the sorted stores. next is indexed by position in m_order, so
        // night.add receives the rule's channel number.
        std::vector<NightResult> nights;
        std::vector<std::size_t> next(m_order.size(), 0);
        NightCalendar calendar(m_rule);
        NightReadings night;
        bool open = false;
        const auto close = [&] {
            nights.push_back(m_rule.interval > 0 ? EvaluateNight(night, m_rule)
                                                 : UnmeasuredNight(night.day()));
            open = false;
        };
        std::size_t done = 0;
        while (true) {
            std::int64_t time = std::numeric_limits<std::int64_t>::max();
            int first = -1;
            for (std::size_t c = 0; c < m_order.size(); ++c) {
                const ReadingStore& store = channel(m_order[c]).readings;
                // The strict < gives a tie to the earlier position: at one instant, flows come
                // before pressure.
                if (next[c] < store.size() && store[next[c]].time < time) {
                    time = store[next[c]].time;
                    first = int(c);
                }
            }
            if (first < 0)
                break;
            tick(++done);
            const Reading reading =
                channel(m_order[std::size_t(first)]).readings[next[std::size_t(first)]++];
            std::int64_t day = 0;
            const bool inNight = calendar.find(reading.time, day);
            // A reading outside every night, or in another night, closes the open night. Because
            // the merge runs in time order, each night is closed once and the nights come out in
            // date order.
            if (open && (!inNight || day != night.day()))
                close();
            if (!inNight)
                continue;
            // A time without any reading still makes its night, as a row of a file does.
            if (!open) {
                std::int64_t from = 0;
                std::int64_t to = 0;
                calendar.bounds(day, from, to);
                night.start(day, int(m_order.size()), from, to);
                open = true;
            }
            // A reading without a value still opens its night (above), but adds nothing to it.
            if (!std::isnan(reading.value))
                night.add(first, reading.time, reading.value);
        }
        if (open)
            close();
        return nights;
    }

    std::vector<LoggerChannelReadings>& m_channels;
    const LoggerProgress& m_progress;
    LoggerReadingLines* m_lines;
    std::vector<int> m_order; // the channels, flows first
    NightRule m_rule;
    std::vector<StepCounts> m_steps;
    QStringList m_warnings;
};

} // namespace

// Each column goes to the kept channel of the same plan index, row by row, so a channel's readings
// stay in the order its file gives them.
void LoggerReadingKeeper::Take(const LoggerReadingBatch& batch)
{
    for (std::size_t column = 0; column < batch.channels.size(); ++column) {
        LoggerChannelReadings& channel = m_channels[std::size_t(batch.channels[column])];
        for (std::size_t row = 0; row < batch.rows(); ++row)
            channel.add(batch.clocks[row], batch.offsets[row], batch.value(row, column));
    }
}

// Empties the readings and offset runs so a second read of the files starts from nothing; names,
// files and roles are left as they are.
void LoggerReadingKeeper::Restart()
{
    for (LoggerChannelReadings& channel : m_channels) {
        channel.readings.truncate(0);
        channel.offsets.clear();
    }
}

// The Resolver holds a reference to this by-value vector, which lives until run returns.
LoggerImport NightsFromReadings(std::vector<LoggerChannelReadings> channels,
                                const NightOptions& options, const LoggerProgress& progress,
                                LoggerReadingLines* lines)
{
    return Resolver(channels, options, progress, lines).run();
}

// Progress runs over all files: each file reports `done` (the sizes of the files before it) plus
// its own bytes, out of the total. Example: files of 100 and 300 bytes; halfway through the second
// reads 250 of 400.
LoggerImport CollectLoggerReadings(const LoggerImportRequest& request, ImportPlan& plan,
                                   const LoggerProgress& progress, LoggerReadingSink* readings)
{
    std::vector<LoggerChannelReadings> channels(plan.channels.size());
    LoggerReadingKeeper keeper(channels);
    BothSinks sinks(keeper, readings);
    qint64 total = 0;
    for (const LoggerSource& source : request.sources)
        total += source.size();
    qint64 done = 0;
    for (int source = 0; source < int(request.sources.size()); ++source) {
        const LoggerSource& file = request.sources[std::size_t(source)];
        ReadLoggerSource(plan, file, source, sinks, progress, done, total);
        done += file.size();
    }
    // Comes before the copy below, which indexes layouts by planned.source and would index -1 for
    // a channel never found.
    checkEveryChannelFound(plan);
    for (std::size_t i = 0; i < channels.size(); ++i) {
        const PlannedChannel& planned = plan.channels[i];
        // Taken after reading, since reading a long file sets the source and name of its channels.
        channels[i].name = planned.name;
        channels[i].fileName = plan.layouts[std::size_t(planned.source)].fileName;
        channels[i].role = planned.role;
    }
    FileReadingLines lines(request, plan);
    LoggerImport result =
        NightsFromReadings(std::move(channels), request.options, progress, &lines);
    // The plan's warnings come before those of resolving.
    result.warnings = plan.warnings + result.warnings;
    return result;
}
