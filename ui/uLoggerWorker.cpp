#include "ui/uLoggerWorker.h"

#include "logger/uLoggerErrors.h"
#include "logger/uLoggerSource.h"

#include <QPointer>
#include <QThread>

#include <atomic>

struct TLoggerWorker::Run
{
    std::atomic<bool> cancel{false};
    std::unique_ptr<QThread> thread;
    Done done;
};

TLoggerWorker::TLoggerWorker(QObject* parent) : QObject(parent) {}

TLoggerWorker::~TLoggerWorker()
{
    for (const auto& run : m_runs)
        run->cancel = true;
    for (const auto& run : m_runs)
        run->thread->wait();
}

void TLoggerWorker::Start(Job job, Done done)
{
    Drop();
    auto run = std::make_shared<Run>();
    run->done = std::move(done);
    // The thread holds the run only weakly: the worker owns it until the thread has ended.
    std::weak_ptr<Run> weak = run;
    run->thread.reset(QThread::create([this, weak, job = std::move(job)] {
        const std::shared_ptr<Run> self = weak.lock();
        LoggerProgress progress;
        progress.cancel = &self->cancel;
        progress.report = [this, weak](qint64 done, qint64 total) {
            QMetaObject::invokeMethod(
                this, [this, weak, done, total] { report(weak.lock(), done, total); },
                Qt::QueuedConnection);
        };
        std::exception_ptr failure;
        try {
            job(progress);
        } catch (...) {
            failure = std::current_exception();
        }
        QMetaObject::invokeMethod(
            this, [this, self, failure] { finish(self, failure); }, Qt::QueuedConnection);
    }));
    m_runs.push_back(run);
    m_current = run;
    emit Progress(0);
    run->thread->start();
}

void TLoggerWorker::Cancel()
{
    if (m_current)
        m_current->cancel = true;
}

void TLoggerWorker::Drop()
{
    Cancel();
    m_current.reset();
}

void TLoggerWorker::report(const std::shared_ptr<Run>& run, qint64 done, qint64 total)
{
    if (run && run == m_current && total > 0)
        emit Progress(int(std::min<qint64>(100, done * 100 / total)));
}

void TLoggerWorker::finish(const std::shared_ptr<Run>& run, std::exception_ptr failure)
{
    run->thread->wait();
    std::erase(m_runs, run);
    if (run != m_current)
        return;
    m_current.reset();
    // Cancel may come after the job's last look at the flag, while its result is on the way:
    // what the user saw as a read still running ends as cancelled all the same.
    if (!failure && run->cancel)
        failure = std::make_exception_ptr(ImportCancelled());
    emit Progress(100);
    // Last: `done` may start the next job, or throw what the job threw.
    run->done(failure);
}
