#include "archives/ArchiveJob.h"

#include <QCoro/QCoroFuture>

#include <atomic>

namespace wf {

namespace {

ArchiveJobQueue *g_queue = nullptr;

std::function<ArchiveJob::Hooks(const ArchiveJob::Hooks &)> &hooksWrap()
{
    static std::function<ArchiveJob::Hooks(const ArchiveJob::Hooks &)> wrap;
    return wrap;
}

} // namespace

ArchiveJobQueue *ArchiveJobQueue::installed()
{
    return g_queue;
}

void ArchiveJobQueue::install(ArchiveJobQueue *queue)
{
    g_queue = queue;
}

std::shared_ptr<ArchiveJob> ArchiveJob::list(const ArchiveJobQueue::Listing &listing, std::function<void()> retry)
{
    std::shared_ptr<ArchiveJob> job(new ArchiveJob);
    job->m_queue = ArchiveJobQueue::installed();
    job->m_retry = std::move(retry);
    if (ArchiveJobQueue *queue = job->m_queue) {
        job->m_id = queue->list(listing);
        // The work reports a running total; the queue counts what was added since. One
        // piece of work after another, so the total goes on from where the last one stood.
        auto add = queue->progress(job->m_id);
        auto reported = std::make_shared<std::atomic<qint64>>(0);
        job->m_hooks.progress = [add, reported](qint64 done) {
            const qint64 before = reported->load(std::memory_order_relaxed);
            if (done > before) {
                add(done - before);
                reported->store(done, std::memory_order_relaxed);
            }
        };
        job->m_hooks.pausePoint = queue->pausePoint(job->m_id, job->m_hooks.cancel);
        queue->setCancel(job->m_id, [token = job->m_hooks.cancel] { token.cancel(); });
    }
    if (hooksWrap())
        job->m_hooks = hooksWrap()(job->m_hooks);
    return job;
}

ArchiveJob::Result ArchiveJob::finish(Result result, int problems)
{
    if (!result && m_hooks.cancel.isCancelled())
        result = std::unexpected(ArchiveError{ArchiveError::Case::cancelled, {}});
    // A queue uninstalled meanwhile (a test ending) is told nothing.
    ArchiveJobQueue *queue = m_queue;
    if (!queue || ArchiveJobQueue::installed() != queue)
        return result;
    ArchiveJobQueue::Outcome outcome;
    if (result) {
        outcome.landed = *result;
        outcome.problems = problems;
    } else if (result.error().kind == ArchiveError::Case::cancelled) {
        outcome.state = ArchiveJobQueue::Outcome::State::cancelled;
    } else {
        outcome.state = ArchiveJobQueue::Outcome::State::failed;
        outcome.error = result.error().localizedDescription();
    }
    if (outcome.state != ArchiveJobQueue::Outcome::State::completed && m_retry)
        queue->setRetry(m_id, m_retry);
    queue->finish(m_id, outcome);
    return result;
}

QCoro::Task<ArchiveJob::Result> ArchiveJob::run(ArchiveJobQueue::Listing listing, Work work, std::function<void()> retry)
{
    const std::shared_ptr<ArchiveJob> job = list(listing, std::move(retry));
    QFuture<Result> running = job->start<Result>(std::move(work));
    co_await QFuture<void>(running);
    co_return job->finish(running.result());
}

ExtractHooks ArchiveJob::extractHooks(const Hooks &hooks)
{
    ExtractHooks extractHooks;
    extractHooks.progress = [report = hooks.progress](qint64, qint64 archiveBytesRead) {
        if (report)
            report(archiveBytesRead);
    };
    extractHooks.pausePoint = hooks.pausePoint;
    extractHooks.cancel = hooks.cancel;
    return extractHooks;
}

void ArchiveJob::setHooksForTesting(std::function<Hooks(const Hooks &hooks)> wrap)
{
    hooksWrap() = std::move(wrap);
}

} // namespace wf
