#pragma once

#include "archives/ArchiveError.h"
#include "archives/ArchiveReader.h"
#include "platform/CancelToken.h"

#include <QtCore/QFuture>
#include <QtCore/QList>
#include <QtCore/QPromise>
#include <QtCore/QUrl>
#include <QtCore/QUuid>

#include <QCoro/QCoroTask>

#include <expected>
#include <functional>
#include <memory>
#include <thread>

namespace wf {

/// The transfer queue as the archive jobs see it. The archives stay below the file
/// operations, so the operations area installs the queue at start (and tests that run jobs
/// install it too); without one a job still runs, unlisted. GUI thread unless said otherwise.
class ArchiveJobQueue
{
public:
    enum class Kind { compress, extract };

    /// One job as the queue lists it: one item per source, each landing at its destination.
    struct Listing {
        Kind kind = Kind::compress;
        QList<QUrl> sources;
        QList<QUrl> destinations; ///< as many as sources
        QUrl destinationFolder;
    };

    /// How a job ended.
    struct Outcome {
        enum class State { completed, failed, cancelled };
        State state = State::completed;
        QString error; ///< failed: the text the items carry
        QUrl landed;   ///< completed: where the result landed
        int problems = 0; ///< completed: the entries left out (told to the person apart)
    };

    virtual ~ArchiveJobQueue() = default;

    /// Lists the job as a running operation whose item sizes are measured off the GUI
    /// thread; answers its id.
    virtual QUuid list(const Listing &listing) = 0;
    /// Where the job adds the bytes it did since the last call. Asked for on the GUI thread,
    /// called from any thread.
    virtual std::function<void(qint64 bytes)> progress(const QUuid &id) = 0;
    /// Blocks its caller while the person holds the job paused, until resumed or cancelled.
    /// Asked for on the GUI thread, called from the job's thread.
    virtual std::function<void()> pausePoint(const QUuid &id, const platform::CancelToken &token) = 0;
    /// What the island's Cancel calls.
    virtual void setCancel(const QUuid &id, std::function<void()> cancel) = 0;
    /// What the island's Retry of the ended job calls.
    virtual void setRetry(const QUuid &id, std::function<void()> retry) = 0;
    /// The job ended.
    virtual void finish(const QUuid &id, const Outcome &outcome) = 0;

    /// The queue the operations area installed, or none.
    static ArchiveJobQueue *installed();
    /// Installs the queue (not owned); nullptr lists no job.
    static void install(ArchiveJobQueue *queue);
};

/// One archive job: compressing items or extracting an archive, listed in the transfer queue
/// with progress, pause, cancel and retry. Its work runs on a thread of its own, because a
/// paused job holds its thread for as long as the person likes, which the shared pools cannot
/// give. The job writes its own activity entry (the queue writes none). GUI thread unless
/// said otherwise.
class ArchiveJob
{
public:
    /// What the work reports and asks, handed to it on its own thread.
    struct Hooks {
        std::function<void(qint64 done)> progress; ///< the bytes done so far, of the items' total
        std::function<void()> pausePoint;         ///< blocks while paused
        platform::CancelToken cancel;             ///< the island's Cancel
    };
    using Result = std::expected<QUrl, ArchiveError>;
    using Work = std::function<Result(const Hooks &hooks)>;

    /// Lists `listing` in the installed queue. A job that fails or is cancelled offers Retry,
    /// which calls `retry` (none: no Retry).
    static std::shared_ptr<ArchiveJob> list(const ArchiveJobQueue::Listing &listing, std::function<void()> retry);

    /// Runs `work` on a thread of its own with the job's hooks; the future finishes there.
    /// A job may run several pieces of work one after another (an extraction tried again with
    /// a password).
    template<typename T>
    QFuture<T> start(std::function<T(const Hooks &hooks)> work) const
    {
        QPromise<T> promise;
        QFuture<T> future = promise.future();
        promise.start();
        std::thread([promise = std::move(promise), work = std::move(work), hooks = m_hooks]() mutable {
            promise.addResult(work(hooks));
            promise.finish();
        }).detach();
        return future;
    }

    /// Ends the listed operation: completed, failed with the error's text, or cancelled (an
    /// error of the cancelled kind, or the island's Cancel). Answers `result`, a failure after
    /// the island's Cancel made a cancellation. `problems`: of a completed job, how many
    /// entries it left out.
    Result finish(Result result, int problems = 0);

    const Hooks &hooks() const { return m_hooks; }
    /// The extractor's hooks for a job's work: the archive's bytes read as the job's progress
    /// (the job lists the archive as its source), its pause point and its cancel token.
    static ExtractHooks extractHooks(const Hooks &hooks);

    /// list(), start() of `work`, finish(): the whole job. GUI thread.
    static QCoro::Task<Result> run(ArchiveJobQueue::Listing listing, Work work, std::function<void()> retry);

    /// Changes the hooks every job hands its work (a test holds a job at a chunk); an empty
    /// function goes back to the queue's own.
    static void setHooksForTesting(std::function<Hooks(const Hooks &hooks)> wrap);

private:
    ArchiveJob() = default;

    ArchiveJobQueue *m_queue = nullptr;
    QUuid m_id;
    Hooks m_hooks;
    std::function<void()> m_retry;
};

} // namespace wf
