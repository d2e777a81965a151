// A single wide file, read as it streams by: the rows come in time order, so each night is
// complete once a row after it arrives, and memory holds one night. The intervals are found
// from the steps of the whole file, which are known only at its end: each night is evaluated
// with the intervals so far, and the few nights where those differ from the final ones are
// read once more from their place in the file.
//
// A large file is read in stretches on several threads, each holding one night. Where two
// stretches meet, a night cut in two is read once more whole. Should the stretches not join
// cleanly (a quoted field with a line break across the cut, a cut in the hour that the clocks
// repeat) or one of them fail, the file is read from start to end on one thread instead, so
// that errors name the first bad line. A caller that receives the readings gets them in
// order: the file is then read on one thread.

#include "logger/uLoggerErrors.h"
#include "logger/uLoggerImportParts.h"
#include "logger/uLoggerStreamPart.h"

#include <QDir>
#include <QIODevice>
#include <QThread>

#include <atomic>
#include <thread>

namespace {

// A stretch of the file is worth a thread from this size on.
constexpr qint64 LeastStretch = 4 << 20;

class WideStream
{
public:
    WideStream(const LoggerImportRequest& request, ImportPlan& plan, const LoggerProgress& progress,
               int stretches, LoggerReadingSink* readings)
        : m_source(request.sources.front()), m_plan(plan), m_layout(plan.layouts.front()),
          m_progress(progress), m_stretches(readings ? 1 : stretches), m_readings(readings)
    {}

    LoggerImport run()
    {
        StreamPart whole = readInStretches();
        std::int64_t interval = 0;
        std::int64_t pressureInterval = 0;
        IntervalsOf(whole.channels, m_plan, interval, pressureInterval);
        QStringList warnings = m_plan.warnings;
        checkIntervals(whole, interval, pressureInterval, warnings);
        SetNightIntervals(m_plan.rule, interval, pressureInterval, m_layout.fileName);
        LoggerImport result;
        result.nights = std::move(whole.nights);
        for (std::size_t i = 0; i < whole.spans.size(); ++i) {
            const NightSpan& span = whole.spans[i];
            if (interval == 0)
                result.nights[i] = UnmeasuredNight(span.day);
            else if (span.interval != interval || span.pressureInterval != pressureInterval)
                result.nights[i] = evaluateAgain(span);
        }
        result.interval = interval;
        result.pressureInterval = pressureInterval;
        result.warnings = warnings;
        if (whole.repeats > 0)
            result.warnings << QStringLiteral("%1: %2 repeated rows with the same values were "
                                              "read once (the first at line %3)")
                                   .arg(QDir::toNativeSeparators(m_layout.fileName))
                                   .arg(whole.repeats)
                                   .arg(whole.firstRepeat);
        return result;
    }

private:
    StreamPartReader partReader() const { return StreamPartReader(m_source, m_plan); }

    // Fails for readings that follow no interval; warns of channels and steps off it.
    void checkIntervals(const StreamPart& whole, std::int64_t interval,
                        std::int64_t pressureInterval, QStringList& warnings) const
    {
        const QString& file = m_layout.fileName;
        StepCounts flows;
        for (std::size_t i = 0; i < whole.channels.size(); ++i) {
            if (m_plan.channels[i].role != ChannelRole::Pressure)
                flows.add(whole.channels[i].steps);
        }
        RequireSteadyInterval(flows, file, QStringLiteral("the flow readings"), interval);
        for (std::size_t i = 0; i < whole.channels.size(); ++i) {
            const PlannedChannel& channel = m_plan.channels[i];
            const StepCounts& steps = whole.channels[i].steps;
            if (channel.role == ChannelRole::Pressure) {
                RequireSteadyInterval(steps, file,
                                      QStringLiteral("the readings of '%1'").arg(channel.name),
                                      pressureInterval);
                continue;
            }
            const std::int64_t own = steps.interval();
            if (own > 0 && interval > 0 && own != interval)
                warnings << QStringLiteral("%1: '%2' has a reading every %3; the interval is %4")
                                .arg(QDir::toNativeSeparators(file), channel.name,
                                     LoggerDurationText(own), LoggerDurationText(interval));
        }
        const QString off = OffIntervalWarning(flows, file, QStringLiteral("readings"), interval);
        if (!off.isEmpty())
            warnings << off;
        if (m_plan.rule.pressure) {
            const QString pressureOff = OffIntervalWarning(
                whole.channels.back().steps, file, QStringLiteral("readings"), pressureInterval);
            if (!pressureOff.isEmpty() && !warnings.contains(pressureOff))
                warnings << pressureOff;
        }
    }

    // Where the stretches start: just after a line break, one per core for a large file.
    std::vector<qint64> stretchStarts(qint64 size) const
    {
        std::vector<qint64> starts = {m_layout.dataOffset};
        const qint64 data = size - m_layout.dataOffset;
        const int count =
            m_stretches > 0
                ? m_stretches
                : int(std::min<qint64>(QThread::idealThreadCount(), data / LeastStretch));
        if (count < 2)
            return starts;
        const auto device = m_source.open();
        for (int i = 1; i < count; ++i) {
            const qint64 nominal = m_layout.dataOffset + data * i / count;
            // The rest of the line the cut falls in, read in one piece: the file is read
            // unbuffered, and a line is at most LoggerMaxRecord long.
            if (!device->seek(nominal))
                return {m_layout.dataOffset};
            QByteArray piece;
            qsizetype lineEnd = -1;
            while (lineEnd < 0 && piece.size() <= qsizetype(LoggerMaxRecord)) {
                const QByteArray more = device->read(64 * 1024);
                if (more.isEmpty())
                    break;
                lineEnd = more.indexOf('\n');
                if (lineEnd >= 0)
                    lineEnd += piece.size();
                piece += more;
            }
            if (lineEnd < 0)
                return {m_layout.dataOffset};
            const qint64 start = nominal + lineEnd + 1;
            if (start > starts.back() && start < size)
                starts.push_back(start);
        }
        return starts;
    }

    // The whole file, from start to end on this thread.
    StreamPart readAtOnce(qint64 size)
    {
        StreamPart whole;
        whole.begin = m_layout.dataOffset;
        whole.end = size;
        whole.firstLine = m_layout.dataLine;
        partReader().read(
            whole, [&](qint64 done) { CheckLoggerProgress(m_progress, done, size); }, m_readings);
        CheckLoggerProgress(m_progress, size, size);
        return whole;
    }

    StreamPart readInStretches()
    {
        const qint64 size = m_source.size();
        const std::vector<qint64> starts = stretchStarts(size);
        if (starts.size() == 1)
            return readAtOnce(size);

        std::vector<StreamPart> parts(starts.size());
        std::vector<std::atomic<qint64>> done(starts.size());
        std::atomic<bool> stop = false; // when one stretch fails, the others need not go on
        const auto readStretch = [&](std::size_t i) {
            StreamPart& part = parts[i];
            part.begin = starts[i];
            part.end = i + 1 < starts.size() ? starts[i + 1] : size;
            part.firstLine = 1; // counted from the stretch's start until all are read
            try {
                partReader().read(part, [&](qint64 position) {
                    done[i] = position - part.begin;
                    if (stop)
                        throw ImportCancelled();
                    if (i > 0) {
                        if (m_progress.cancel && *m_progress.cancel)
                            throw ImportCancelled();
                        return;
                    }
                    qint64 all = m_layout.dataOffset;
                    for (const auto& count : done)
                        all += count;
                    CheckLoggerProgress(m_progress, all, size);
                });
            } catch (...) {
                part.failure = std::current_exception();
                stop = true;
            }
        };
        std::vector<std::thread> threads;
        for (std::size_t i = 1; i < starts.size(); ++i)
            threads.emplace_back(readStretch, i);
        readStretch(0);
        for (std::thread& thread : threads)
            thread.join();

        if (m_progress.cancel && *m_progress.cancel)
            throw ImportCancelled();
        // A stretch that starts inside a quoted field can fail in any way, times out of order
        // included: read at once, which fails, if at all, at the first failure in the file.
        for (const StreamPart& part : parts) {
            if (part.failure)
                return readAtOnce(size);
        }
        std::optional<StreamPart> joined = JoinStreamParts(parts, m_layout.dataLine);
        if (!joined)
            return readAtOnce(size);
        CheckLoggerProgress(m_progress, size, size);
        return std::move(*joined);
    }

    NightResult evaluateAgain(const NightSpan& span)
    {
        NightReadings night;
        std::int64_t from = 0;
        std::int64_t to = 0;
        NightCalendar(m_plan.rule).bounds(span.day, from, to);
        night.start(span.day, m_plan.valuesPerTime, from, to);
        partReader().readNight(span, night);
        return EvaluateNight(night, m_plan.rule);
    }

    const LoggerSource& m_source;
    ImportPlan& m_plan;
    const LoggerFileLayout& m_layout;
    const LoggerProgress& m_progress;
    int m_stretches;
    LoggerReadingSink* m_readings;
};

} // namespace

LoggerImport StreamWideFile(const LoggerImportRequest& request, ImportPlan& plan,
                            const LoggerProgress& progress, int stretches,
                            LoggerReadingSink* readings)
{
    return WideStream(request, plan, progress, stretches, readings).run();
}
