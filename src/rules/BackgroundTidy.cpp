/*
 * Coordinates processes that work on the same folder rules, through per-folder lock files and
 * change notices. A lock is a flock() on a file named after the folder's path, held as long as its
 * RulesLock lives. A notice carries the sender's pid and a serial and travels by bus and by file;
 * the copy that arrives second is dropped, and the first goes to the handlers registered under its
 * name. The handlers, the subscriptions and the record of heard notices share one process-wide
 * state.
 */
#include "rules/BackgroundTidy.h"

#include "platform/DistributedNotices.h"
#include "platform/Fnv1a.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "rules/RuleStore.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QSet>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

namespace wf {

WF_DEFINE_LOG(lcRulesLocks, "rules.locks")

namespace {

struct Observers {
    QList<std::pair<QString, BackgroundTidy::Handler>> handlers;
    /// The notices' observers live while this does; resetForTesting() lets them go.
    std::unique_ptr<QObject> context;
    // Names already subscribed to, so that further handlers for a name share one subscription.
    QSet<QString> listening;
    /// Notices already handled, as "name pid serial": the bus and the file both carry each one.
    QSet<QString> heard;
    int repeatsDropped = 0;
    // The last serial posted. resetForTesting() leaves it alone: starting again at 1 would repeat
    // keys still in `heard`, and new notices would be dropped as repeats.
    quint64 serial = 0;
};

Observers &observers()
{
    static Observers state;
    return state;
}

QString noticeFile(BackgroundTidy::Change change)
{
    return platform::dataDir() + QStringLiteral("/RulesNotices/")
         + (change == BackgroundTidy::Change::rules ? QStringLiteral("rules") : QStringLiteral("history"));
}

void routeThroughFiles()
{
    for (const BackgroundTidy::Change change : {BackgroundTidy::Change::rules, BackgroundTidy::Change::history})
        platform::DistributedNotices::shared().alsoThroughFile(BackgroundTidy::notificationName(change), noticeFile(change));
}

void deliver(const QString &name, bool fromSelf)
{
    const auto list = observers().handlers; // a handler may observe again
    for (const auto &[observed, handler] : list) {
        if (observed == name)
            handler(fromSelf);
    }
}

void handleNotice(const QString &name, const std::optional<QString> &object)
{
    // A missing or unreadable payload gives an empty object. Such a notice is still delivered, as
    // one from another process and without the repeat check.
    const QJsonObject info = object ? QJsonDocument::fromJson(object->toUtf8()).object() : QJsonObject();
    const QJsonValue pid = info.value(QStringLiteral("pid"));
    const QJsonValue serial = info.value(QStringLiteral("serial"));
    // Only a whole number counts as a pid: 12.5 makes toInteger() return 0, which differs from
    // 12.5.
    const bool hasPid = pid.isDouble() && pid.toDouble() == double(pid.toInteger());
    if (hasPid && serial.isDouble()) {
        Observers &state = observers();
        const QString key = name + u' ' + QString::number(pid.toInteger()) + u' ' + QString::number(serial.toInteger());
        if (state.heard.contains(key)) {
            ++state.repeatsDropped;
            return;
        }
        // Bounds the memory: once 4097 keys are held, the next new notice empties the set first. A
        // second copy of an earlier notice arriving after that is delivered again.
        if (state.heard.size() > 4096)
            state.heard.clear();
        state.heard.insert(key);
    }
    deliver(name, hasPid && pid.toInteger() == QCoreApplication::applicationPid());
}

// Closes the descriptor on every early return of lock(); release() hands it on and leaves -1, so
// that it is not closed twice.
struct Descriptor {
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    int release() { return std::exchange(fd, -1); }
};

} // namespace

// ---- Locks --------------------------------------------------------------------------------

RulesLock::RulesLock(RulesLock &&other) noexcept : m_fd(std::exchange(other.m_fd, -1)) { }

RulesLock &RulesLock::operator=(RulesLock &&other) noexcept
{
    // Without this check, assigning a lock to itself would move its descriptor into `gone` and
    // release it.
    if (this != &other) {
        // Takes over the lock held so far and releases it at the end of this block, once the new
        // descriptor is in place.
        RulesLock gone(std::move(*this));
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

RulesLock::~RulesLock()
{
    // A moved-from lock holds -1 and releases nothing. The lock file itself stays on disk for the
    // next taker.
    if (m_fd >= 0) {
        ::flock(m_fd, LOCK_UN);
        ::close(m_fd);
    }
}

QString BackgroundTidy::locksFolder()
{
    return platform::dataDir() + QStringLiteral("/RulesLocks");
}

QString BackgroundTidy::pathHash(const QByteArray &bytes)
{
    // Hexadecimal without padding, so at most 16 digits and no character that a file name cannot
    // hold.
    return QString::number(platform::fnv1a64(bytes), 16);
}

QString BackgroundTidy::lockFilePath(const QUrl &folder)
{
    const QString path = ruleStore::folderPath(folder);
    // The real bytes: two folders whose names differ only in bytes that are not UTF-8 get
    // locks of their own.
    const QByteArray bytes = platform::nativePath(path).value_or(path.toUtf8());
    return locksFolder() + u'/' + pathHash(bytes) + QStringLiteral(".lock");
}

std::expected<RulesLock, BackgroundTidy::LockFailure> BackgroundTidy::lock(const QUrl &folder, bool exclusive)
{
    // A failure here is not checked; it surfaces as the failed open() below.
    QDir().mkpath(locksFolder());
    const std::optional<QByteArray> file = platform::nativePath(lockFilePath(folder));
    // O_NOFOLLOW: a link planted where the lock file goes is refused, never opened.
    Descriptor descriptor{file ? ::open(file->constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600) : -1};
    if (descriptor.fd < 0) {
        qCInfo(lcRulesLocks) << "no lock file for" << folder << ":" << std::strerror(errno);
        return std::unexpected(LockFailure::noLockFile);
    }
    // Never waits: a conflicting lock gives `busy` at once. Shared locks coexist, an exclusive one
    // stands alone. Since each call opens the file anew, two locks within this process conflict
    // just as those of two processes do.
    if (::flock(descriptor.fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0)
        return std::unexpected(LockFailure::busy);
    return RulesLock(descriptor.release());
}

// ---- Notices ------------------------------------------------------------------------------

QString BackgroundTidy::notificationName(Change change)
{
    return QLatin1String(platform::kBundleIdentifier) + QStringLiteral(".folderRules.")
         + (change == Change::rules ? QStringLiteral("rules") : QStringLiteral("history"));
}

void BackgroundTidy::post(Change change)
{
    routeThroughFiles();
    // The pid lets a receiver tell its own notices from others, and the serial tells one post from
    // the next.
    const QJsonObject info{{QStringLiteral("pid"), qint64(QCoreApplication::applicationPid())},
                           {QStringLiteral("serial"), qint64(++observers().serial)}};
    platform::DistributedNotices::shared().post(notificationName(change),
                                                QString::fromUtf8(QJsonDocument(info).toJson(QJsonDocument::Compact)));
}

void BackgroundTidy::observe(Change change, Handler handler)
{
    observe(notificationName(change), std::move(handler));
}

void BackgroundTidy::observe(const QString &name, Handler handler)
{
    Observers &state = observers();
    state.handlers.append({name, std::move(handler)});
    // Handlers for other names are only kept in the list; just the two change notices get a
    // subscription.
    if (name != rulesChangedNotice() && name != historyChangedNotice())
        return;
    if (!state.context)
        state.context = std::make_unique<QObject>();
    if (state.listening.contains(name))
        return;
    state.listening.insert(name);
    routeThroughFiles();
    platform::DistributedNotices::shared().observe(name, state.context.get(),
                                                   [name](const std::optional<QString> &object) { handleNotice(name, object); });
}

void BackgroundTidy::postForTesting(const QString &name, bool postedByThisProcess)
{
    // Goes straight to the handlers, past the payload parsing and the repeat check.
    deliver(name, postedByThisProcess);
}

void BackgroundTidy::resetForTesting()
{
    Observers &state = observers();
    state.handlers.clear();
    state.context.reset();
    // Must be emptied along with the context, or the next observe() would take the name as
    // subscribed and hear nothing.
    state.listening.clear();
    // What was heard stays heard: a notice of before the reset may still arrive the other way.
    state.repeatsDropped = 0;
}

int BackgroundTidy::repeatsDroppedForTesting()
{
    return observers().repeatsDropped;
}

} // namespace wf
