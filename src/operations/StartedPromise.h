#pragma once

#include <QtCore/QFuture>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class QThread;

namespace wf {

namespace platform {
class TimeSource;
class Timer;
} // namespace platform

/// A file that a drag's source writes only when told where: an entry dragged out of an
/// archive, a photo dragged out of a phone. The app's own drags offer them; a drag from another
/// program on X11 offers its file by direct save instead (operations/DirectSaveDrop.h).
class FilePromiseReceiver
{
public:
    /// What a reception ends with: the file written, or why there is none.
    using Outcome = std::expected<QUrl, QString>;

    virtual ~FilePromiseReceiver() = default;

    /// Starts writing the promised file into `folder` and returns at once; `done` is called
    /// once, from any thread, when the file is there or has failed. Called on the GUI thread.
    virtual void receive(const QUrl &folder, std::function<void(Outcome)> done) = 0;
};

/// The outcome of one promise whose reception has started, that any number of waiters on any
/// thread can wait for. It lands once: with the received file, empty when the reception
/// failed, or empty when the source stayed silent for kGiveUpAfter (the backstop, a timer of
/// the time source it was started with). Landed is final; a later finish() changes nothing.
///
/// One mutex guards the outcome, the waiters and the backstop; it is never held while a waiter
/// is called or the backstop is stopped, and no other lock is taken under it.
class StartedPromise : public std::enable_shared_from_this<StartedPromise>
{
public:
    static constexpr std::chrono::hours kGiveUpAfter{1};

    /// An outstanding promise with its backstop armed on `time`. Made on a thread with an
    /// event loop (the GUI thread), where the backstop runs and is stopped.
    static std::shared_ptr<StartedPromise> start(std::shared_ptr<platform::TimeSource> time);
    ~StartedPromise();

    StartedPromise(const StartedPromise &) = delete;
    StartedPromise &operator=(const StartedPromise &) = delete;

    /// Lands the promise with `urls`. Only the first call has an effect: it stops the backstop
    /// and calls every waiter, outside the lock, on the calling thread. Any thread.
    void finish(const QList<QUrl> &urls);

    /// Calls `waiter` with the landed files: at once, on the calling thread, when the promise
    /// has landed; otherwise from the thread that lands it. Any thread.
    void whenLanded(std::function<void(const QList<QUrl> &)> waiter);

    /// The landed files, for a coroutine: resumes on the awaiting thread's event loop.
    QCoro::Task<QList<QUrl>> urls();

    /// The landed files, or none while the promise is outstanding. Any thread.
    std::optional<QList<QUrl>> landed() const;

private:
    struct Backstop;

    StartedPromise();
    /// Stops and frees a backstop on the thread that made it.
    static void dispose(std::unique_ptr<Backstop> backstop);

    mutable std::mutex m_lock;
    std::optional<QList<QUrl>> m_landed;
    std::vector<std::function<void(const QList<QUrl> &)>> m_waiters;
    std::unique_ptr<Backstop> m_backstop;
};

using StartedPromises = QList<std::shared_ptr<StartedPromise>>;

/// The files of all `promises`, joined in the order in which they land (a promise that lands
/// empty adds nothing). Empty at once for no promises. The future finishes on the thread of
/// the last promise to land; await it from a coroutine to come back to its thread.
QFuture<QList<QUrl>> joinLandedPromises(const StartedPromises &promises);

} // namespace wf
