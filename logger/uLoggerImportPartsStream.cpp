// A single wide file, read as it streams by: the rows come in time order, so each night is
// complete once a row after it arrives, and memory holds one night. The interval is the most
// common step of the whole file, which is known only at its end: each night is evaluated
// with the most common step so far, and the few nights where that differs from the final one
// are read once more from their place in the file.
//
// A large file is read in stretches on several threads, each holding one night. Where two
// stretches meet, a night cut in two is read once more whole. Should the stretches not join
// cleanly (a quoted field with a line break across the cut) or one of them fail, the file is
// read from start to end on one thread instead, so that errors name the first bad line.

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
               int stretches)
        : m_source(request.sources.front()), m_plan(plan), m_layout(plan.layouts.front()),
          m_progress(progress), m_order(request.options.dateOrder), m_stretches(stretches)
    {}

    LoggerImport run()
    {
        StreamPart whole = readInStretches();
        const std::int64_t interval = whole.steps.mode();
        SetNightInterval(m_plan, interval);
        LoggerImport result;
        result.nights = std::move(whole.nights);
        for (std::size_t i = 0; i < whole.spans.size(); ++i) {
            if (interval == 0)
                result.nights[i] = UnmeasuredNight(whole.spans[i].day);
            else if (whole.spans[i].interval != interval)
                result.nights[i] = evaluateAgain(whole.spans[i]);
        }
        result.interval = interval;
        result.warnings = m_plan.warnings;
        if (whole.repeats > 0)
            result.warnings << QStringLiteral("%1: %2 repeated rows with the same values were "
                                              "read once (the first at line %3)")
                                   .arg(QDir::toNativeSeparators(m_layout.fileName))
                                   .arg(whole.repeats)
                                   .arg(whole.firstRepeat);
        const QString off = whole.steps.offIntervalWarning(m_layout.fileName, interval);
        if (!off.isEmpty())
            result.warnings << off;
        return result;
    }

private:
    StreamPartReader partReader() const { return StreamPartReader(m_source, m_plan, m_order); }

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
            if (!device->seek(nominal))
                return {m_layout.dataOffset};
            const QByteArray line = device->readLine(LeastStretch);
            if (!line.endsWith('\n'))
                return {m_layout.dataOffset};
            if (nominal + line.size() > starts.back() && nominal + line.size() < size)
                starts.push_back(nominal + line.size());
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
        partReader().read(whole, [&](qint64 done) { CheckLoggerProgress(m_progress, done, size); });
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
        night.start(span.day, m_plan.valuesPerTime);
        partReader().readNight(span, night);
        return EvaluateNight(night, m_plan.rule);
    }

    const LoggerSource& m_source;
    ImportPlan& m_plan;
    const LoggerFileLayout& m_layout;
    const LoggerProgress& m_progress;
    LoggerDateOrder m_order;
    int m_stretches;
};

} // namespace

LoggerImport StreamWideFile(const LoggerImportRequest& request, ImportPlan& plan,
                            const LoggerProgress& progress, int stretches)
{
    return WideStream(request, plan, progress, stretches).run();
}
