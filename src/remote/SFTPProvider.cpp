/*
 * Gives an SFTP session one thread of its own, so that the link to the server is used from a
 * single place. A session call wraps its work in a job, posts it to the worker's queue and returns
 * a future that the job fulfils, either at once or from a callback when the server's answer
 * arrives. The worker's loop starts what may start, pumps the link while answers are due and sends
 * a little traffic when idle. Signing in installs the link; a job that finds none, or a dead one,
 * hands back the answer its caller prepared for that case. The connected flag is shared between
 * the provider, the worker and the running transfers, which stop once it is false.
 */
#include "remote/SFTPProvider.h"

#include "platform/Log.h"
#include "platform/Paths.h"
#include "remote/AwaitedResult.h"
#include "remote/RemoteEditService.h"
#include "remote/RemoteFailure.h"
#include "remote/ServerActivityLog.h"
#include "remote/ssh/SFTPEntries.h"
#include "remote/ssh/SFTPLink.h"
#include "remote/ssh/SFTPSignIn.h"
#include "ui/IslandNoticeService.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLocale>
#include <QtCore/QPromise>
#include <QtCore/QUuid>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <sys/eventfd.h>
#include <unistd.h>

namespace wf {

namespace {

constexpr std::chrono::milliseconds kConnectTimeout = std::chrono::seconds(30);
constexpr std::chrono::milliseconds kKeepAliveInterval = std::chrono::seconds(45);
// Zero, or anything below it, leaves the constants above in force. Both are atomic because the
// worker's thread reads them while another may set them.
std::atomic<qint64> g_connectTimeoutForTesting{0};
std::atomic<qint64> g_keepAliveForTesting{0};

WF_DEFINE_LOG(lcSftpFiles, "sftp.files")

std::chrono::milliseconds connectTimeout()
{
    const qint64 testing = g_connectTimeoutForTesting.load();
    return testing > 0 ? std::chrono::milliseconds(testing) : kConnectTimeout;
}

std::chrono::milliseconds keepAliveInterval()
{
    const qint64 testing = g_keepAliveForTesting.load();
    return testing > 0 ? std::chrono::milliseconds(testing) : kKeepAliveInterval;
}

QString text(const char *source, const char *comment)
{
    return QCoreApplication::translate("SFTPProvider", source, comment);
}

// Notices belong to the GUI thread; the provider's thread never waits for them.
void onGuiThread(std::function<void()> work)
{
    // Without an application object the work is dropped. The queued connection puts off the work
    // even when the caller is already on the GUI thread.
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}

// An empty file of ours, so that no known_hosts file steers libssh: trust is ours to decide.
QString emptyKnownHostsFile()
{
    const QString path = platform::runtimeDir() + QStringLiteral("/sftp_empty_known_hosts");
    const QFileInfo info(path);
    // Only an empty, real file is kept. Anything else at the path is removed, a symbolic link as
    // the link itself and not its target, and NewOnly then refuses to open whatever has appeared
    // there in the meantime.
    if (!info.exists() || info.size() != 0 || info.isSymLink()) {
        QFile::remove(path);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    return path;
}

} // namespace

// Owns the provider's thread, its job queue and the link. Other threads only post jobs or shut the
// worker down; the link is touched by jobs and by the loop, both on this one thread, so it needs
// no lock.
class SFTPProvider::Worker
{
public:
    /// How a job waits for others. A short one runs as soon as it is reached; a transfer starts
    /// once fewer than kTransfersInFlight are under way; a barrier (a close) runs once every
    /// transfer before it has ended, and nothing after it starts before it.
    enum class Kind { brief, transfer, barrier };

    explicit Worker(std::atomic_bool &connected)
        : m_connected(connected), m_wakeFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), m_thread([this] { run(); })
    {
    }

    ~Worker()
    {
        // Closed before the join, since a sign-in under way holds the thread: its cancelled test
        // reads this guard, and the join can't return before that job does.
        guard.closeDown();
        {
            // Set under the mutex so that the thread can't test its wait condition, miss the
            // change and then go to sleep after the wake-up has passed.
            const std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        wake();
        // Jobs still queued are not run. They are destroyed with the queue, and an unfinished
        // QPromise that goes with its job cancels the future its caller holds.
        m_thread.join();
        if (m_wakeFd >= 0)
            ::close(m_wakeFd);
    }

    void post(std::function<void()> job, Kind kind = Kind::brief)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_jobs.push_back({std::move(job), kind});
        }
        wake();
    }

    void setLink(std::unique_ptr<SFTPLink> link)
    {
        // A null link means disconnected. The old link is destroyed by this assignment, before the
        // flag below changes, which is why the loop calls noteDeadLink() ahead of dropDeadLink().
        m_link = std::move(link);
        m_connected.store(m_link != nullptr);
    }
    /// The link when it can still carry requests.
    SFTPLink *link() const { return m_link && !m_link->isDead() ? m_link.get() : nullptr; }

    // Public because the sign-in job hands it to SFTPLink::open and asks it whether the worker is
    // closing, while the destructor closes it from another thread.
    SFTPSocketGuard guard;

    /// A link whose connection died tells every caller so at once.
    void noteDeadLink()
    {
        // Only the flag changes here; the link stays. This is also called from the link's own
        // callbacks, where destroying it would pull it from under the code that is running. The
        // loop does that afterwards in dropDeadLink().
        if (m_link && m_link->isDead())
            m_connected.store(false);
    }

private:
    struct Job {
        std::function<void()> run;
        Kind kind = Kind::brief;
    };

    void wake()
    {
        // The thread sleeps in one of two places: on the condition variable when idle, or in the
        // link's pump, which is given the eventfd. Both are signalled, as the caller can't tell
        // which one applies.
        m_wake.notify_all();
        if (m_wakeFd >= 0) {
            const uint64_t one = 1;
            (void)!::write(m_wakeFd, &one, sizeof one);
        }
    }

    void dropDeadLink()
    {
        if (m_link && m_link->isDead())
            setLink(nullptr); // transfers still under way end with the link's error
    }

    // Zero without a link, so that queued transfers and barriers aren't held back after a
    // disconnect and get their answers straight away.
    std::size_t running() const { return m_link ? m_link->runningTransfers() : 0; }

    /// The first job that may run now, taken out of the queue. Mutex held.
    std::optional<Job> takeRunnable()
    {
        // The scan looks past jobs that must wait. With 16 transfers running and a transfer then a
        // brief job queued, the brief one is taken. With a transfer, a barrier and a brief job
        // queued, nothing is: the scan stops at the barrier. Nor can the barrier pass that
        // transfer, because once none is running the scan reaches the transfer first and starts
        // it.
        for (auto job = m_jobs.begin(); job != m_jobs.end(); ++job) {
            if (job->kind == Kind::brief || (job->kind == Kind::transfer && running() < kTransfersInFlight)
                || (job->kind == Kind::barrier && running() == 0)) {
                // Moved out before the erase, which destroys the element and invalidates the
                // iterator.
                Job taken = std::move(*job);
                m_jobs.erase(job);
                return taken;
            }
            if (job->kind == Kind::barrier)
                break;
        }
        return std::nullopt;
    }

    void run()
    {
        // The mutex is held at the top of each pass and let go around whatever runs a job or uses
        // the link. Callers can thus post during a long job, and a job may itself post.
        std::unique_lock lock(m_mutex);
        const auto woken = [this] { return m_stopping || !m_jobs.empty(); };
        while (true) {
            if (m_stopping)
                break;
            // Cleared before the queue is looked at: a job posted after this wakes the pump.
            if (m_wakeFd >= 0) {
                // Reading resets the eventfd's counter to zero. Left standing, it would keep the
                // descriptor readable and the pump would have nothing to sleep on. The descriptor
                // doesn't block, so a read with nothing posted returns at once.
                uint64_t count = 0;
                (void)!::read(m_wakeFd, &count, sizeof count);
            }
            if (std::optional<Job> job = takeRunnable()) {
                lock.unlock();
                job->run();
                // The flag falls before the link is torn down, so callers whose transfers end
                // during the teardown already find the session disconnected.
                noteDeadLink();
                dropDeadLink();
                lock.lock();
                continue;
            }
            // Jobs that can't run yet are held back only by running transfers, so they lead here.
            // The waits below are therefore reached only with an empty queue and can't spin on a
            // job that isn't ready.
            if (m_link && (m_link->isWaiting() || m_link->runningTransfers() > 0)) {
                // Answers on the pipe, a new job, or a cancel or close seen within a short while.
                lock.unlock();
                // A cancel sets a token but doesn't write to the eventfd, so the wait is kept
                // short: a cancel is noticed after about 50 ms even when the server is silent.
                m_link->pump(kPumpWait, m_wakeFd);
                noteDeadLink();
                dropDeadLink();
                lock.lock();
                continue;
            }
            // With no link there is nothing to keep alive, so the thread sleeps until a job or the
            // shutdown wakes it.
            if (!m_link) {
                m_wake.wait(lock, woken);
            } else if (!m_wake.wait_for(lock, keepAliveInterval(), woken)) {
                // Idle for a whole interval: a little traffic keeps the connection from being
                // dropped. Its answer does not matter.
                lock.unlock();
                if (m_link)
                    m_link->keepAlive();
                dropDeadLink();
                lock.lock();
            }
        }
        // The link is destroyed on the thread that used it, and outside the mutex like its other
        // uses in the loop.
        lock.unlock();
        setLink(nullptr);
    }

    // Files on their way at once on one session: enough to keep the server busy while each
    // waits for its open, reads and close; a folder's walk hands over about as many.
    static constexpr std::size_t kTransfersInFlight = 16;
    // How long a pump waits for an answer before it looks at cancels and closes again.
    static constexpr std::chrono::milliseconds kPumpWait{50};

    // Refers to the provider's own flag, so the provider has to outlive the worker.
    std::atomic_bool &m_connected;
    std::unique_ptr<SFTPLink> m_link; // the provider's thread only
    // Guards m_jobs and m_stopping, and nothing else.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    bool m_stopping = false;
    // Stays negative when no eventfd could be made. Wake-ups then go through the condition
    // variable alone, and a pump under way finds new jobs when its wait runs out.
    int m_wakeFd = -1;
    // Declared last because members are built in this order: the thread enters run() at once and
    // uses the mutex, the queue and the descriptor above.
    std::thread m_thread;
};

SFTPProvider::SFTPProvider(RemoteConnection connection)
    : m_connection(std::move(connection)), m_worker(std::make_unique<Worker>(m_connected))
{
}

SFTPProvider::~SFTPProvider()
{
    // Ended here by hand, while the provider's other members still exist: a job that is finishing
    // may yet read or write m_connected.
    m_worker.reset();
}

void SFTPProvider::setTimingsForTesting(std::chrono::milliseconds connectTimeout, std::chrono::milliseconds keepAlive)
{
    g_connectTimeoutForTesting.store(connectTimeout.count());
    g_keepAliveForTesting.store(keepAlive.count());
}

QCoro::Task<std::expected<void, RemoteError>> SFTPProvider::connect(QString password, platform::CancelToken cancel)
{
    // Shared because the job is stored in a std::function, which must be copyable, and a QPromise
    // can only be moved.
    auto promise = std::make_shared<QPromise<std::expected<void, RemoteError>>>();
    QFuture<std::expected<void, RemoteError>> future = promise->future();
    promise->start();
    // A plain pointer is enough: jobs run only on the worker's thread, and the worker's destructor
    // joins that thread before the object goes.
    Worker *worker = m_worker.get();
    m_worker->post([worker, promise, cancel, password = std::move(password), connection = m_connection]() mutable {
        const QString key = connection.sessionKey();
        const QString name = connection.displayName();
        const int port = connection.port.value_or(22);
        ServerActivityLog::postBegin(key, name, text("Connecting to %1:%2…", "Server activity line").arg(connection.host).arg(port));

        const SFTPLink::Target target{connection.host, connection.bareHost(), port};
        const SFTPLink::Settings settings{connectTimeout(), emptyKnownHostsFile()};
        // Either the person cancelled or the provider is being destroyed; both end the sign-in as
        // cancelled.
        const auto cancelled = [worker, cancel] { return cancel.isCancelled() || worker->guard.isClosing(); };
        // A slow key tells the person why nothing seems to happen; the notice goes by its id
        // however the read ends.
        const QUuid noticeId = QUuid::createUuid();
        SFTPSlowKeyHooks hooks;
        hooks.started = [noticeId](const QString &fileName, quint32 rounds) {
            IslandNoticeService::Notice notice;
            notice.id = noticeId;
            notice.tone = IslandNoticeService::Tone::accent;
            notice.symbol = QStringLiteral("key.fill");
            notice.title = text("Unlocking your SSH key…", "Island notice while a key file is decrypted");
            notice.subtitle = text("“%1” is protected with %2 rounds, which can take a minute. You can cancel the connection.",
                                   "Island notice while a key file is decrypted; %1 is the file name, %2 the number of rounds")
                                  .arg(fileName, QLocale().toString(rounds));
            onGuiThread([notice] { IslandNoticeService::shared().show(notice); });
        };
        hooks.ended = [noticeId] { onGuiThread([noticeId] { IslandNoticeService::shared().dismissNotice(noticeId); }); };

        // Readied once for both attempts: a slow key is not derived again for the retry.
        std::optional<std::expected<SFTPCredentials, RemoteError>> credentials;
        // The credentials have three states: not read yet (empty optional), read, or failed with
        // an error. Standard algorithms are tried first and the legacy set only after
        // unsupportedEncryption, so a refused password, for instance, isn't sent a second time.
        const auto attempt = [&](SFTPAlgorithmSet algorithms) -> std::expected<void, RemoteError> {
            if (!credentials)
                credentials = sftpCredentials(connection, password, cancelled, hooks);
            if (!*credentials)
                return std::unexpected(credentials->error());
            // Reading the key can take a minute, so a cancel is looked for again before a
            // connection is opened.
            if (cancelled())
                return std::unexpected(RemoteError::cancelled());
            std::expected<std::unique_ptr<SFTPLink>, RemoteError> link =
                SFTPLink::open(target, **credentials, algorithms, settings, worker->guard);
            // An open that was cut short may report some network error. If a cancel is the cause,
            // the caller gets that instead.
            if (!link)
                return std::unexpected(cancelled() ? RemoteError::cancelled() : link.error());
            worker->setLink(std::move(*link));
            return {};
        };

        std::expected<void, RemoteError> result = attempt(SFTPAlgorithmSet::standard);
        std::optional<QString> failureLine;
        if (!result && result.error().kind() == RemoteError::Kind::unsupportedEncryption) {
            ServerActivityLog::postNote(key, name, text("Retrying with older encryption methods…", "Server activity line"));
            result = attempt(SFTPAlgorithmSet::legacy);
            if (!result && result.error().kind() == RemoteError::Kind::unsupportedEncryption)
                failureLine = text("No encryption method in common with the server.", "Server activity line");
        }
        // The line set above for two failed encryption attempts wins; other failures are described
        // by their support code. With no failure line, the log ends with the signed-in text.
        if (!result && !failureLine)
            failureLine = RemoteFailure::supportCode(result.error()).message;
        const QString endLine =
            failureLine.value_or(text("Signed in as %1.", "Server activity line; %1 is the user").arg(connection.user.value_or(QString())));
        ServerActivityLog::postEnd(key, name, endLine, !result.has_value());
        promise->addResult(std::move(result));
        promise->finish();
    });
    co_return co_await awaitedResult(std::move(future));
}

// For work that gets its answer by waiting on the link. It occupies the worker's thread until it
// returns, so transfers make no progress meanwhile; work that can continue from a callback goes
// through onLinkLater().
template <typename T>
QFuture<T> SFTPProvider::onLink(std::function<T(SFTPLink &)> work, T withoutLink)
{
    return onLinkLater<T>([work = std::move(work)](SFTPLink &link, std::function<void(T)> done) { done(work(link)); }, std::move(withoutLink),
                          false);
}

// The work must call `done` exactly once, now or from a later callback on the worker's thread, or
// the future never finishes or is answered twice. `withoutLink` is chosen when the job runs, not
// when it is posted, so a call made while a sign-in is still queued ahead of it can succeed.
template <typename T>
QFuture<T> SFTPProvider::onLinkLater(std::function<void(SFTPLink &, std::function<void(T)>)> work, T withoutLink, bool isTransfer)
{
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    Worker *worker = m_worker.get();
    m_worker->post(
        [worker, promise, work = std::move(work), withoutLink = std::move(withoutLink)]() mutable {
            const auto done = [worker, promise](T result) {
                // A caller that hears of a dropped connection finds the session disconnected.
                worker->noteDeadLink();
                promise->addResult(std::move(result));
                promise->finish();
            };
            if (SFTPLink *link = worker->link())
                work(*link, done);
            else
                done(std::move(withoutLink));
        },
        isTransfer ? Worker::Kind::transfer : Worker::Kind::brief);
    return future;
}

namespace {

template <typename T>
std::expected<T, RemoteError> notConnected()
{
    return std::unexpected(RemoteError::notConnected());
}

QString localPathOf(const QUrl &url)
{
    // Empty for a URL that isn't a local file; the transfers below turn that into an EINVAL error
    // before anything is sent.
    return url.isLocalFile() ? platform::localPathOrEmpty(url) : QString();
}

} // namespace

SFTPTransferHooks SFTPProvider::hooks(const TransferOptions &options)
{
    // Points into the provider, which ends the worker, and with it the transfers, before this
    // member goes. close() and a dead link both clear the flag, so either one stops a transfer
    // through `closing`.
    std::atomic_bool *connected = &m_connected;
    SFTPTransferHooks hooks;
    hooks.progress = options.progress;
    hooks.cancel = options.cancel;
    hooks.throttled = options.throttled;
    hooks.expectedSize = options.expectedSize;
    hooks.closing = [connected] { return !connected->load(); };
    return hooks;
}

RemoteSession::Result<QList<FileItem>> SFTPProvider::list(const QString &path)
{
    const QString folder = path.isEmpty() ? QStringLiteral("/") : path;
    return onLink<std::expected<QList<FileItem>, RemoteError>>(
        [connection = m_connection, folder](SFTPLink &link) -> std::expected<QList<FileItem>, RemoteError> {
            const QString key = connection.sessionKey();
            const QString name = connection.displayName();
            ServerActivityLog::postBegin(key, name, text("Listing %1…", "Server activity line; %1 is a folder path").arg(platform::displayText(folder)));
            const auto failed = [&](const RemoteError &error) {
                ServerActivityLog::postEnd(key, name, text("Couldn't list %1.", "Server activity line; %1 is a folder path").arg(platform::displayText(folder)), true);
                return std::unexpected(error);
            };
            // The whole listing is one brief job: the folder is read, then each link in it is
            // looked up in turn, and other jobs wait until it is done.
            const SFTPLink::Outcome<QList<SFTPAttributes>> entries = link.readFolder(folder);
            if (!entries)
                return failed(entries.error());
            SFTPItemBuilder builder(connection, folder);
            QList<FileItem> items;
            items.reserve(entries->size());
            for (const SFTPAttributes &entry : *entries) {
                std::optional<FileItem> item = builder.item(entry);
                if (!item)
                    continue;
                // A link to a folder opens as one; a dangling or unreadable link stays a link.
                if (item->isSymlink) {
                    // A failed lookup spoils only this entry while the link lives. If the link
                    // died, the listing fails as a whole, since the rest could no longer be
                    // resolved and would look like a complete answer.
                    const SFTPLink::Outcome<SFTPAttributes> target = link.stat(platform::urlPath(item->url));
                    if (target && target->isFolder())
                        item = builder.asFolder(std::move(*item));
                    else if (!target && link.isDead())
                        return failed(target.error());
                }
                items.append(std::move(*item));
            }
            if (builder.unsafeNames() > 0)
                qCDebug(lcSftpFiles) << "skipped" << builder.unsafeNames() << "entries whose names could leave the folder";
            // Counts the items returned, so entries the builder left out aren't included.
            ServerActivityLog::postEnd(key, name,
                                       QCoreApplication::translate("SFTPProvider", "%1: %n items", "Server activity line; %1 is a folder path",
                                                                   int(items.size()))
                                           .arg(platform::displayText(folder)),
                                       false);
            return items;
        },
        notConnected<QList<FileItem>>());
}

// Has three outcomes: an error when the lookup fails, a number, or an empty value when the server
// describes the file without a size. The last still counts as success, so uploadViaTemporaryName()
// takes such a file as one to replace.
RemoteSession::Result<std::optional<qint64>> SFTPProvider::size(const QString &path)
{
    using Answer = std::expected<std::optional<qint64>, RemoteError>;
    return onLinkLater<Answer>(
        [path](SFTPLink &link, std::function<void(Answer)> done) {
            link.stat(path, true, [done](SFTPLink::Outcome<SFTPAttributes> attributes) {
                if (!attributes)
                    return done(std::unexpected(attributes.error()));
                done(attributes->size ? std::optional<qint64>(qint64(*attributes->size)) : std::nullopt);
            });
        },
        notConnected<std::optional<qint64>>(), false);
}

QFuture<std::optional<QDateTime>> SFTPProvider::modificationDate(const QString &path)
{
    using Answer = std::optional<QDateTime>;
    return onLinkLater<Answer>(
        [path](SFTPLink &link, std::function<void(Answer)> done) {
            link.stat(path, true, [done](SFTPLink::Outcome<SFTPAttributes> attributes) {
                // A failed lookup and a missing date read the same to the caller: no date.
                if (!attributes || !attributes->mtime)
                    return done(std::nullopt);
                done(QDateTime::fromSecsSinceEpoch(qint64(*attributes->mtime)));
            });
        },
        std::nullopt, false);
}

QFuture<void> SFTPProvider::setModificationDate(const QDateTime &date, const QString &path)
{
    // A read-only server refuses quietly: the date is a courtesy, not part of the copy.
    const QFuture<bool> done = onLinkLater<bool>(
        [date, path](SFTPLink &link, std::function<void(bool)> done) {
            // SFTP version 3 sets the access and modification times as a pair, so the access time
            // is sent too, as now.
            link.setTimes(path, QDateTime::currentSecsSinceEpoch(), date.toSecsSinceEpoch(),
                          [done](SFTPLink::Outcome<void> set) { done(set.has_value()); });
        },
        false, false);
    // Drops the answer but not the wait: the future still finishes only when the server has
    // replied, so an upload that awaits it doesn't rename the file before then.
    return QFuture<void>(done);
}

QFuture<bool> SFTPProvider::isFolder(const QString &path)
{
    return onLink<bool>(
        [path](SFTPLink &link) {
            const SFTPLink::Outcome<SFTPAttributes> attributes = link.stat(path);
            if (attributes && attributes->permissions)
                return attributes->isFolder();
            // A folder some servers will not describe can still be listed.
            return link.opensAsFolder(path);
        },
        false);
}

RemoteSession::Result<QUrl> SFTPProvider::download(const QString &path, const TransferOptions &options)
{
    using Answer = std::expected<QUrl, RemoteError>;
    return onLinkLater<Answer>(
        [path, hooks = hooks(options)](SFTPLink &link, std::function<void(Answer)> done) mutable {
            // Made when the transfer's turn comes, not when the caller asks, so a long queue
            // doesn't leave empty copies lying about.
            const std::expected<QUrl, platform::PosixError> made = RemoteEditService::temporaryURL(path);
            if (!made)
                return done(std::unexpected(RemoteError::localFile(made.error().code, RemoteEditService::temporaryRoot())));
            // A failed copy is no use to anyone: it goes the moment the failure is known, not
            // once a slow server has answered the reads still under way.
            auto removed = std::make_shared<bool>(false);
            // Both this hook and the completion below may see the same failure. The first one
            // finds the flag false, sets it and removes the copy; the second finds it true and
            // leaves the path alone. If the hook never runs, the completion does the removal. On
            // success the copy is the caller's.
            hooks.failed = [removed, copy = *made] {
                if (!std::exchange(*removed, true))
                    RemoteEditService::removeTemporaryCopy(copy);
            };
            link.download(path, localPathOf(*made), 0, hooks, [done, removed, copy = *made](SFTPLink::Outcome<void> downloaded) {
                if (!downloaded) {
                    if (!std::exchange(*removed, true))
                        RemoteEditService::removeTemporaryCopy(copy);
                    return done(std::unexpected(downloaded.error()));
                }
                done(copy);
            });
        },
        notConnected<QUrl>(), true);
}

RemoteSession::Result<void> SFTPProvider::upload(const QUrl &localFile, const QString &path, const TransferOptions &options)
{
    return upload(localFile, path, 0, options);
}

RemoteSession::Result<void> SFTPProvider::download(const QString &path, const QUrl &localFile, qint64 offset, const TransferOptions &options)
{
    using Answer = std::expected<void, RemoteError>;
    return onLinkLater<Answer>(
        [path, local = localPathOf(localFile), url = localFile, offset, hooks = hooks(options)](SFTPLink &link, std::function<void(Answer)> done) {
            if (local.isEmpty())
                return done(std::unexpected(RemoteError::localFile(EINVAL, url.toDisplayString())));
            // No failure hook is set here, so this code doesn't remove a partial local file, and a
            // later call can continue it from its offset.
            link.download(path, local, offset, hooks, done);
        },
        notConnected<void>(), true);
}

RemoteSession::Result<void> SFTPProvider::upload(const QUrl &localFile, const QString &path, qint64 offset, const TransferOptions &options)
{
    using Answer = std::expected<void, RemoteError>;
    return onLinkLater<Answer>(
        [path, local = localPathOf(localFile), url = localFile, offset, hooks = hooks(options)](SFTPLink &link, std::function<void(Answer)> done) {
            if (local.isEmpty())
                return done(std::unexpected(RemoteError::localFile(EINVAL, url.toDisplayString())));
            // Writes straight to the given path. Keeping the old file whole until the new one is
            // complete is the work of uploadViaTemporaryName(), which passes a temporary name
            // here.
            link.upload(local, path, offset, hooks, done);
        },
        notConnected<void>(), true);
}

RemoteSession::Result<void> SFTPProvider::setPermissions(int mode, const QString &path)
{
    // The mask keeps the nine access bits and the set-user, set-group and sticky bits, and drops
    // the file type.
    return onLink<std::expected<void, RemoteError>>(
        [mode, path](SFTPLink &link) { return link.setPermissions(path, quint32(mode) & 07777); }, notConnected<void>());
}

RemoteSession::Result<void> SFTPProvider::makeFolder(const QString &path)
{
    return onLink<std::expected<void, RemoteError>>(
        [path](SFTPLink &link) -> std::expected<void, RemoteError> {
            // libssh always sends a mode; 0777 under the server's umask is what a server makes
            // of none. A server that refuses it may take a private folder.
            const SFTPLink::Outcome<void> first = link.makeFolder(path, 0777);
            // A refusal isn't examined: any failure on a living link leads to the second try, and
            // if that fails too, its error is the one returned.
            if (first || link.isDead())
                return first;
            return link.makeFolder(path, 0700);
        },
        notConnected<void>());
}

RemoteSession::Result<void> SFTPProvider::rename(const QString &path, const QString &newPath)
{
    using Answer = std::expected<void, RemoteError>;
    return onLinkLater<Answer>(
        [path, newPath](SFTPLink &link, std::function<void(Answer)> done) {
            // A plain rename never replaces on a version 3 server; the name is looked at before,
            // and after a refusal, so that a taken name reads as taken.
            link.stat(newPath, false, [&link, path, newPath, done](SFTPLink::Outcome<SFTPAttributes> before) {
                // A successful lookup means the name is taken, and nothing is renamed. Any failed
                // lookup, whatever its reason, goes on to the rename, which then decides.
                if (before)
                    return done(std::unexpected(RemoteError::alreadyExists(newPath)));
                link.rename(path, newPath, [&link, newPath, done](SFTPLink::Outcome<void> renamed) {
                    // The second lookup is for a refusal only. If the name was free before but
                    // exists now, another client took it in between, and the answer becomes
                    // alreadyExists. Otherwise the rename's own error stands. A dead link can't be
                    // asked, so its error is passed on.
                    if (renamed || link.isDead())
                        return done(renamed);
                    link.stat(newPath, false, [done, newPath, renamed](SFTPLink::Outcome<SFTPAttributes> after) {
                        done(after ? Answer(std::unexpected(RemoteError::alreadyExists(newPath))) : renamed);
                    });
                });
            });
        },
        notConnected<void>(), false);
}

RemoteSession::Result<void> SFTPProvider::remove(const QString &path, bool isFolder)
{
    using Answer = std::expected<void, RemoteError>;
    return onLinkLater<Answer>(
        [path, isFolder](SFTPLink &link, std::function<void(Answer)> done) {
            // Removing a folder holds the thread until the server answers; removing a file
            // continues from a callback, so several can be under way at once.
            if (isFolder)
                return done(link.removeFolder(path));
            link.removeFile(path, done);
        },
        notConnected<void>(), false);
}

RemoteSession::Result<void> SFTPProvider::replace(const QString &, const QString &)
{
    // Answered without a job or a link. uploadViaTemporaryName() asks canReplaceAtomically()
    // before it calls this, and otherwise renames the old file aside.
    return QtFuture::makeReadyFuture(std::expected<void, RemoteError>(
        std::unexpected(RemoteError::other(0, text("SFTP servers can't replace a file in one step.", "Error of a replace")))));
}

QFuture<std::optional<int>> SFTPProvider::permissions(const QString &path)
{
    return onLink<std::optional<int>>(
        [path](SFTPLink &link) -> std::optional<int> {
            const SFTPLink::Outcome<SFTPAttributes> attributes = link.stat(path);
            if (!attributes || !attributes->permissions)
                return std::nullopt;
            // Servers send the file type in the same number: 0100644 becomes 0644, and 0104755
            // becomes 04755, which setPermissions() can take as it is.
            return int(*attributes->permissions & 07777);
        },
        std::nullopt);
}

QFuture<void> SFTPProvider::close()
{
    // A running transfer sees this before its next chunk and stops.
    m_connected.store(false);
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> future = promise->future();
    promise->start();
    Worker *worker = m_worker.get();
    // As a barrier it waits for the transfers posted before it, then drops the link. Jobs posted
    // after it find no link and get their not-connected answers until a new sign-in installs one.
    m_worker->post(
        [worker, promise] {
            worker->setLink(nullptr);
            promise->finish();
        },
        Worker::Kind::barrier);
    return future;
}

QFuture<std::optional<QString>> SFTPProvider::homePath()
{
    // The server resolves "." against the folder a session starts in, which is usually the user's
    // home.
    return onLink<std::optional<QString>>([](SFTPLink &link) { return link.canonicalPath(QStringLiteral(".")); }, std::nullopt);
}

void SFTPProvider::setStallTimeForTesting(std::chrono::milliseconds stall, qsizetype listingBound)
{
    SFTPLink::setLimitsForTesting(stall, listingBound);
}

} // namespace wf
