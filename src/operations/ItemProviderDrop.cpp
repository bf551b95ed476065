#include "operations/ItemProviderDrop.h"

#include "archives/ArchiveEntryPromise.h"
#include "operations/ChunkedCopier.h"
#include "operations/DropStaging.h"
#include "operations/FileOperations.h"
#include "operations/PasteAsFile.h"
#include "operations/PasteWaits.h"
#include "operations/PendingDrop.h"
#include "operations/RenameToFreeName.h"
#include "platform/Paths.h"
#include "platform/SafeNames.h"
#include "platform/ThreadPools.h"
#include "platform/TimeSource.h"
#include "model/locations/RemoteUrl.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QMimeData>
#include <QtCore/QPromise>
#include <QtCore/QTemporaryDir>

#include <QCoro/QCoroFuture>

#include <cerrno>
#include <unistd.h>

namespace wf {

ItemProvider::~ItemProvider() = default;

namespace {

/// Beyond this many numbered names a staging folder is not worth trying further.
constexpr int kMaxNumberedName = 10000;

/// A dragged URL: handed over as it is; it has no file of its own.
class URLItem final : public ItemProvider
{
public:
    explicit URLItem(QUrl url)
        : m_url(std::move(url))
    {
    }
    bool canLoadURL() const override { return true; }
    void loadURL(Handler done) override { done(m_url); }
    void loadFile(Handler take) override { take(std::nullopt); }

private:
    QUrl m_url;
};

/// A dragged picture or piece of text, written as a file when asked for one.
class PayloadItem final : public ItemProvider
{
public:
    explicit PayloadItem(PasteAsFile::Payload payload)
        : m_payload(std::move(payload))
    {
    }
    bool canLoadURL() const override { return false; }
    void loadURL(Handler done) override { done(std::nullopt); }
    void loadFile(Handler take) override
    {
        // Written on the pool (a picture may be large and is converted), into a private
        // folder of its own that goes, with whatever the taker left in it, once it took it.
        platform::ThreadPools::userInitiated()->start([payload = m_payload, take = std::move(take)] {
            const QString root = platform::scratchDir();
            if (root.isEmpty()) {
                take(std::nullopt);
                return;
            }
            QTemporaryDir holder(root + QStringLiteral("/WrenfoldItem-XXXXXX"));
            const std::expected<QUrl, QString> written =
                holder.isValid() ? PasteAsFile::write(payload, platform::fileUrl(holder.path()))
                                 : std::expected<QUrl, QString>(std::unexpected(QString()));
            take(written ? std::optional<QUrl>(*written) : std::nullopt);
        });
    }

private:
    PasteAsFile::Payload m_payload;
};

/// Runs `work` on the GUI thread at a later turn.
void onGuiThread(std::function<void()> work)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

/// `handler`, run for the first call only: a provider that answers twice is heard once.
ItemProvider::Handler firstCallOnly(ItemProvider::Handler handler)
{
    auto guard = std::make_shared<OneShotResume>();
    return [guard, handler = std::move(handler)](std::optional<QUrl> url) {
        if (guard->claim())
            handler(std::move(url));
    };
}

bool isReadable(const QUrl &url)
{
    const std::optional<QString> path = platform::localPath(url);
    const std::optional<QByteArray> native = path ? platform::nativePath(*path) : std::nullopt;
    return native && ::access(native->constData(), R_OK) == 0;
}

/// The item's file, moved into `staging`; `finish` gets where it landed, on any thread. GUI
/// thread.
void fetchFile(const std::shared_ptr<ItemProvider> &provider, const std::optional<QUrl> &staging,
               const ItemProvider::Handler &finish)
{
    provider->loadFile(firstCallOnly([staging, finish](std::optional<QUrl> file) {
        // The provider's file may go once this returns: it is moved (or copied) away now.
        finish(file && staging ? moveIntoStaging(*file, *staging) : std::nullopt);
    }));
}

/// The item as a local or remote URL, with no time limit: `finish` runs once, on any thread.
/// GUI thread.
void materialize(const std::shared_ptr<ItemProvider> &provider, const std::optional<QUrl> &staging,
                 ItemProvider::Handler finish)
{
    if (!provider->canLoadURL()) {
        fetchFile(provider, staging, finish);
        return;
    }
    // Held weakly: a provider keeps the handler it was given, which must not keep it in turn.
    const std::weak_ptr<ItemProvider> weak = provider;
    auto fetchLater = [weak, staging, finish] {
        onGuiThread([weak, staging, finish] {
            if (const std::shared_ptr<ItemProvider> item = weak.lock())
                fetchFile(item, staging, finish);
            else
                finish(std::nullopt);
        });
    };
    provider->loadURL(firstCallOnly([finish, fetchLater](std::optional<QUrl> url) {
        if (url && platform::localPath(*url)) {
            // The file may lie on a share that hangs: looked at on the pool.
            platform::ThreadPools::userInitiated()->start([url = *url, finish, fetchLater] {
                if (isReadable(url))
                    finish(url);
                else
                    fetchLater();
            });
            return;
        }
        if (url && isInAppRemote(*url)) {
            finish(url);
            return;
        }
        // No URL, or one of the web: the contents as a file.
        fetchLater();
    }));
}

/// The sliding window over a drop's items: at most kItemProvidersInFlight at once, results
/// in the order the items ended. GUI thread.
struct ProviderWindow : std::enable_shared_from_this<ProviderWindow> {
    QList<std::shared_ptr<ItemProvider>> providers;
    std::optional<QUrl> staging;
    std::chrono::nanoseconds timeout{};
    std::shared_ptr<platform::TimeSource> time;
    qsizetype next = 0;
    int running = 0;
    QList<QUrl> results;
    QPromise<QList<QUrl>> promise;

    void fill()
    {
        while (running < kItemProvidersInFlight && next < providers.size()) {
            ++running;
            const std::shared_ptr<ProviderWindow> self = shared_from_this();
            resolveOneBounded(providers[next++], staging, timeout, time,
                              [self](std::optional<QUrl> url) { self->ended(std::move(url)); });
        }
        if (running == 0) {
            promise.addResult(results);
            promise.finish();
        }
    }

    void ended(std::optional<QUrl> url)
    {
        --running;
        if (url)
            results << *url;
        fill();
    }
};

/// One item's race between its answer and its time limit.
struct BoundedRace {
    OneShotResume once;
    std::unique_ptr<platform::Timer> limit;
    std::function<void(std::optional<QUrl>)> done;
};

} // namespace

QList<std::shared_ptr<ItemProvider>> ItemProvider::fromMimeData(const QMimeData &mime)
{
    QList<std::shared_ptr<ItemProvider>> providers;
    // Asking a drag of archive entries for its files would extract them for nothing: the zone
    // takes entries as entries (copiesOfArchiveEntries()).
    if (ArchiveEntryPromise::carriesEntries(mime))
        return providers;
    for (const QUrl &url : mime.urls()) {
        if (url.isValid())
            providers << std::make_shared<URLItem>(url);
    }
    if (!providers.isEmpty())
        return providers;
    if (std::optional<PasteAsFile::Payload> payload = PasteAsFile::payload(&mime))
        providers << std::make_shared<PayloadItem>(std::move(*payload));
    return providers;
}

void resolveOneBounded(std::shared_ptr<ItemProvider> provider, std::optional<QUrl> staging,
                       std::chrono::nanoseconds timeout, std::shared_ptr<platform::TimeSource> time,
                       std::function<void(std::optional<QUrl>)> done)
{
    auto race = std::make_shared<BoundedRace>();
    race->done = std::move(done);
    race->limit = time->makeTimer();
    race->limit->start(timeout, [race] {
        // The timer goes with this call, and with it its hold on the race.
        const std::unique_ptr<platform::Timer> ending = std::move(race->limit);
        if (race->once.claim())
            race->done(std::nullopt);
    });
    materialize(provider, staging, [race](std::optional<QUrl> url) {
        // Late: the limit answered already; a fetched file stays in the staging folder.
        if (!race->once.claim())
            return;
        onGuiThread([race, url = std::move(url)] {
            race->limit.reset();
            race->done(url);
        });
    });
}

QCoro::Task<QList<QUrl>> resolveItemProviders(QList<std::shared_ptr<ItemProvider>> providers,
                                              std::chrono::nanoseconds timeout,
                                              std::shared_ptr<platform::TimeSource> time)
{
    if (providers.isEmpty())
        co_return QList<QUrl>();
    PreparingTicket ticket(time);
    ticket.arm();
    auto window = std::make_shared<ProviderWindow>();
    window->providers = std::move(providers);
    window->staging = makeDropStagingFolder();
    window->timeout = timeout;
    window->time = time;
    window->promise.start();
    QFuture<QList<QUrl>> all = window->promise.future();
    window->fill();
    const QList<QUrl> urls = co_await all;
    // Nothing was fetched into it: rmdir leaves a folder that something landed in.
    if (const std::optional<QString> path = window->staging ? platform::localPath(*window->staging) : std::nullopt)
        QDir().rmdir(*path);
    ticket.finish();
    co_return urls;
}

std::optional<QUrl> moveIntoStaging(const QUrl &file, const QUrl &staging,
                                    const std::function<void(const QString &, const QString &)> &beforeRename)
{
    const std::optional<QString> from = platform::localPath(file);
    const std::optional<QString> folder = platform::localPath(staging);
    if (!from || !folder)
        return std::nullopt;
    const QString name = platform::lastPathComponent(*from);
    if (!platform::isSafeChildName(name))
        return std::nullopt;
    // "photo.jpg", then "photo 2.jpg", "photo 3.jpg"; "notes", then "notes 2".
    auto numbered = [&](int n) {
        return platform::appendingPathComponent(*folder, DropStaging::numberedName(name, n, file));
    };
    const QString plain = platform::appendingPathComponent(*folder, name);
    // Several items land here at once: no look first, the rename itself claims the name, and a
    // taken one (EEXIST) moves on to the next number rather than replacing another's file.
    const std::expected<QString, platform::PosixError> moved = renameToFreeName(
        *from, plain,
        [&](const QSet<QString> &tried) {
            const int n = int(tried.size()) + 1;
            return n > kMaxNumberedName ? QString() : numbered(n);
        },
        beforeRename);
    if (moved)
        return platform::fileUrl(*moved);
    if (moved.error().code == EEXIST)
        return std::nullopt;
    // Another file system (or a rename refused): a copy, which is named only once complete
    // and only where nothing is.
    ChunkedCopier::Hooks hooks;
    int n = 1;
    hooks.freeName = [&](const QString &) -> std::optional<QString> {
        if (++n > kMaxNumberedName)
            return std::nullopt;
        return numbered(n);
    };
    const std::expected<ChunkedCopier::Result, CopyError> copied =
        FileOperations::isPlainFolder(file) ? ChunkedCopier::copyFolder(*from, plain, false, hooks)
                                            : ChunkedCopier::copy(*from, plain, false, hooks);
    if (!copied)
        return std::nullopt;
    return platform::fileUrl(copied->landedAt);
}

} // namespace wf
