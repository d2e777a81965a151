#pragma once

#include <QObject>

#include <exception>
#include <functional>
#include <memory>
#include <vector>

class QThread;
struct LoggerProgress;

// Runs a logger read on a thread of its own, one at a time, so that the window never freezes
// on a large file. The job gets a LoggerProgress whose reports come back as Progress and
// whose cancel flag Cancel sets. The job must leave the zone and every widget alone: its
// caller hands it copies of what it needs and applies its result on the UI thread, in `done`.
class TLoggerWorker : public QObject
{
    Q_OBJECT

public:
    using Job = std::function<void(const LoggerProgress& progress)>;
    // Called on the UI thread when the job has ended: with null, or with what it threw.
    using Done = std::function<void(std::exception_ptr failure)>;

    explicit TLoggerWorker(QObject* parent = nullptr);
    // Cancels every job still running and waits for it to end.
    ~TLoggerWorker() override;

    // Starts `job`. A job still running is cancelled and its end goes unheard.
    void Start(Job job, Done done);
    // Cancels the running job: it ends with ImportCancelled, which `done` hears, even when it
    // had finished its work already.
    void Cancel();
    // Cancels the running job, whose end then goes unheard.
    void Drop();
    bool Busy() const { return m_current != nullptr; }

signals:
    // Of the running job, 0 to 100.
    void Progress(int percent);

private:
    struct Run;
    void finish(const std::shared_ptr<Run>& run, std::exception_ptr failure);
    void report(const std::shared_ptr<Run>& run, qint64 done, qint64 total);

    std::shared_ptr<Run> m_current;
    std::vector<std::shared_ptr<Run>> m_runs; // every job whose thread has not ended
};
