#include "remote/SFTPProvider.h"

#include "platform/Log.h"
#include "platform/Paths.h"
#include "remote/AwaitedResult.h"
#include "remote/RemoteFailure.h"
#include "remote/ServerActivityLog.h"
#include "remote/ssh/SFTPLink.h"
#include "remote/ssh/SFTPSignIn.h"
#include "ui/IslandNoticeService.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLocale>
#include <QtCore/QPromise>
#include <QtCore/QUuid>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace wf {

namespace {

constexpr std::chrono::milliseconds kConnectTimeout = std::chrono::seconds(30);
constexpr std::chrono::milliseconds kKeepAliveInterval = std::chrono::seconds(45);
std::atomic<qint64> g_connectTimeoutForTesting{0};
std::atomic<qint64> g_keepAliveForTesting{0};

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

// Activity lines and notices belong to the GUI thread; the provider's thread never waits for them.
void onGuiThread(std::function<void()> work)
{
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}

// An empty file of ours, so that no known_hosts file steers libssh: trust is ours to decide.
QString emptyKnownHostsFile()
{
    const QString path = platform::runtimeDir() + QStringLiteral("/sftp_empty_known_hosts");
    const QFileInfo info(path);
    if (!info.exists() || info.size() != 0 || info.isSymLink()) {
        QFile::remove(path);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    return path;
}

} // namespace

class SFTPProvider::Worker
{
public:
    explicit Worker(std::atomic_bool &connected) : m_connected(connected), m_thread([this] { run(); }) {}

    ~Worker()
    {
        guard.closeDown();
        {
            const std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

    void post(std::function<void()> job)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_jobs.push_back(std::move(job));
        }
        m_wake.notify_all();
    }

    void setLink(std::unique_ptr<SFTPLink> link)
    {
        m_link = std::move(link);
        m_connected.store(m_link != nullptr);
    }
    SFTPLink *link() const { return m_link.get(); }

    SFTPSocketGuard guard;

private:
    void run()
    {
        std::unique_lock lock(m_mutex);
        const auto woken = [this] { return m_stopping || !m_jobs.empty(); };
        while (true) {
            if (!m_jobs.empty()) {
                std::function<void()> job = std::move(m_jobs.front());
                m_jobs.pop_front();
                lock.unlock();
                job();
                lock.lock();
                continue;
            }
            if (m_stopping)
                break;
            if (!m_link) {
                m_wake.wait(lock, woken);
            } else if (!m_wake.wait_for(lock, keepAliveInterval(), woken)) {
                // Idle for a whole interval: a little traffic keeps the connection from being
                // dropped. Its answer does not matter.
                lock.unlock();
                if (m_link)
                    m_link->keepAlive();
                lock.lock();
            }
        }
        lock.unlock();
        setLink(nullptr);
    }

    std::atomic_bool &m_connected;
    std::unique_ptr<SFTPLink> m_link; // the provider's thread only
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_stopping = false;
    std::thread m_thread;
};

SFTPProvider::SFTPProvider(RemoteConnection connection)
    : m_connection(std::move(connection)), m_worker(std::make_unique<Worker>(m_connected))
{
}

SFTPProvider::~SFTPProvider()
{
    m_worker.reset();
}

void SFTPProvider::setTimingsForTesting(std::chrono::milliseconds connectTimeout, std::chrono::milliseconds keepAlive)
{
    g_connectTimeoutForTesting.store(connectTimeout.count());
    g_keepAliveForTesting.store(keepAlive.count());
}

QCoro::Task<std::expected<void, RemoteError>> SFTPProvider::connect(QString password, platform::CancelToken cancel)
{
    auto promise = std::make_shared<QPromise<std::expected<void, RemoteError>>>();
    QFuture<std::expected<void, RemoteError>> future = promise->future();
    promise->start();
    Worker *worker = m_worker.get();
    m_worker->post([worker, promise, cancel, password = std::move(password), connection = m_connection]() mutable {
        const QString key = connection.sessionKey();
        const QString name = connection.displayName();
        const int port = connection.port.value_or(22);
        onGuiThread([key, name, line = text("Connecting to %1:%2…", "Server activity line").arg(connection.host).arg(port)] {
            ServerActivityLog::shared().begin(key, name, line);
        });

        const SFTPLink::Target target{connection.host, connection.bareHost(), port};
        const SFTPLink::Settings settings{connectTimeout(), emptyKnownHostsFile()};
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
        const auto attempt = [&](SFTPAlgorithmSet algorithms) -> std::expected<void, RemoteError> {
            if (!credentials)
                credentials = sftpCredentials(connection, password, cancelled, hooks);
            if (!*credentials)
                return std::unexpected(credentials->error());
            if (cancelled())
                return std::unexpected(RemoteError::cancelled());
            std::expected<std::unique_ptr<SFTPLink>, RemoteError> link =
                SFTPLink::open(target, **credentials, algorithms, settings, worker->guard);
            if (!link)
                return std::unexpected(cancelled() ? RemoteError::cancelled() : link.error());
            worker->setLink(std::move(*link));
            return {};
        };

        std::expected<void, RemoteError> result = attempt(SFTPAlgorithmSet::standard);
        std::optional<QString> failureLine;
        if (!result && result.error().kind() == RemoteError::Kind::unsupportedEncryption) {
            onGuiThread([key, name, line = text("Retrying with older encryption methods…", "Server activity line")] {
                ServerActivityLog::shared().note(key, name, line);
            });
            result = attempt(SFTPAlgorithmSet::legacy);
            if (!result && result.error().kind() == RemoteError::Kind::unsupportedEncryption)
                failureLine = text("No encryption method in common with the server.", "Server activity line");
        }
        if (!result && !failureLine)
            failureLine = RemoteFailure::supportCode(result.error()).message;
        const QString endLine =
            failureLine.value_or(text("Signed in as %1.", "Server activity line; %1 is the user").arg(connection.user.value_or(QString())));
        onGuiThread([key, name, endLine, isError = !result.has_value()] { ServerActivityLog::shared().end(key, name, endLine, isError); });
        promise->addResult(std::move(result));
        promise->finish();
    });
    co_return co_await awaitedResult(std::move(future));
}

template <typename T>
RemoteSession::Result<T> SFTPProvider::channelResult()
{
    const RemoteError error = m_connected.load() ? RemoteError::notImplementedYet(RemoteScheme::sftp) : RemoteError::notConnected();
    return QtFuture::makeReadyFuture(std::expected<T, RemoteError>(std::unexpected(error)));
}

RemoteSession::Result<QList<FileItem>> SFTPProvider::list(const QString &) { return channelResult<QList<FileItem>>(); }

RemoteSession::Result<std::optional<qint64>> SFTPProvider::size(const QString &) { return channelResult<std::optional<qint64>>(); }

QFuture<std::optional<QDateTime>> SFTPProvider::modificationDate(const QString &)
{
    return QtFuture::makeReadyFuture(std::optional<QDateTime>());
}

QFuture<void> SFTPProvider::setModificationDate(const QDateTime &, const QString &) { return QtFuture::makeReadyFuture(); }

QFuture<bool> SFTPProvider::isFolder(const QString &) { return QtFuture::makeReadyFuture(false); }

RemoteSession::Result<QUrl> SFTPProvider::download(const QString &, const TransferOptions &) { return channelResult<QUrl>(); }

RemoteSession::Result<void> SFTPProvider::upload(const QUrl &, const QString &, const TransferOptions &) { return channelResult<void>(); }

RemoteSession::Result<void> SFTPProvider::download(const QString &, const QUrl &, qint64, const TransferOptions &)
{
    return channelResult<void>();
}

RemoteSession::Result<void> SFTPProvider::upload(const QUrl &, const QString &, qint64, const TransferOptions &)
{
    return channelResult<void>();
}

RemoteSession::Result<void> SFTPProvider::setPermissions(int, const QString &) { return channelResult<void>(); }

RemoteSession::Result<void> SFTPProvider::makeFolder(const QString &) { return channelResult<void>(); }

RemoteSession::Result<void> SFTPProvider::rename(const QString &, const QString &) { return channelResult<void>(); }

RemoteSession::Result<void> SFTPProvider::remove(const QString &, bool) { return channelResult<void>(); }

RemoteSession::Result<void> SFTPProvider::replace(const QString &, const QString &) { return channelResult<void>(); }

QFuture<std::optional<int>> SFTPProvider::permissions(const QString &) { return QtFuture::makeReadyFuture(std::optional<int>()); }

QFuture<void> SFTPProvider::close()
{
    m_connected.store(false);
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> future = promise->future();
    promise->start();
    Worker *worker = m_worker.get();
    m_worker->post([worker, promise] {
        worker->setLink(nullptr);
        promise->finish();
    });
    return future;
}

QFuture<std::optional<QString>> SFTPProvider::homePath()
{
    auto promise = std::make_shared<QPromise<std::optional<QString>>>();
    QFuture<std::optional<QString>> future = promise->future();
    promise->start();
    Worker *worker = m_worker.get();
    m_worker->post([worker, promise] {
        promise->addResult(worker->link() ? worker->link()->canonicalPath(QStringLiteral(".")) : std::nullopt);
        promise->finish();
    });
    return future;
}

} // namespace wf
