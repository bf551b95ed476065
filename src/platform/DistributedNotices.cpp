#include "DistributedNotices.h"

#include "platform/FileSystemCalls.h"
#include "platform/FolderEventSource.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/SafeNames.h"
#include "platform/ThreadPools.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace wf::platform {

WF_DEFINE_LOG(lcNotices, "notices")

namespace {

const QString kConnectionName = QStringLiteral("wrenfold-notices");
const QString kSignal = QStringLiteral("Posted");
constexpr qint64 kMostObjectBytes = 4096;

QString noticeFolder() { return runtimeDir() + QStringLiteral("/notices"); }
// Beside the watched folder, not in it: the watch hears one change per notice, the rename.
QString stagingFolder() { return runtimeDir() + QStringLiteral("/notices-staging"); }

// One thread, living until the process ends, when it lets the notices still queued be written.
struct NoticeWriter {
    NoticeWriter()
    {
        pool.setObjectName(QStringLiteral("noticeFiles"));
        pool.setMaxThreadCount(1);
    }
    QThreadPool pool;
};

QThreadPool *noticeWriter()
{
    static NoticeWriter writer;
    return &writer.pool;
}

} // namespace

DistributedNotices &DistributedNotices::shared()
{
    static DistributedNotices *instance = new DistributedNotices; // lives as long as the process
    return *instance;
}

DistributedNotices::DistributedNotices() = default;
DistributedNotices::~DistributedNotices() = default;

QString DistributedNotices::noticeFile(const QString &name) { return noticeFolder() + QLatin1Char('/') + name; }

QString DistributedNotices::fileFor(const QString &name) const { return m_files.value(name, noticeFile(name)); }

void DistributedNotices::alsoThroughFile(const QString &name, const QString &file)
{
    m_files.insert(name, file);
}

void DistributedNotices::watchFolderOf(const QString &file)
{
    const QString folder = deletingLastPathComponent(file);
    if (m_fileWatches.contains(folder))
        return;
    if (!QDir().mkpath(folder)) {
        qCWarning(lcNotices) << "cannot make" << folder << ": no notices through it this run";
        return;
    }
    auto watch = FolderEventSource::shared().addWatch(folder, [this](FolderEventSource::Event) {
        QMetaObject::invokeMethod(this, [this] { readChangedFiles(); }, Qt::QueuedConnection);
    });
    if (!watch) {
        qCWarning(lcNotices) << "cannot watch" << folder << ": no notices through it this run";
        return;
    }
    m_fileWatches.insert(folder, std::make_shared<FolderWatch>(std::move(*watch)));
}

bool DistributedNotices::usesBus()
{
    connectTransport();
    return bool(m_bus);
}

void DistributedNotices::connectTransport()
{
    if (m_connected)
        return;
    m_connected = true;
    const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    if (!address.isEmpty()) {
        QDBusConnection::disconnectFromBus(kConnectionName);
        m_bus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, kConnectionName));
        if (m_bus->isConnected()
            && m_bus->connect(QString(), kPath, kInterface, kSignal, this, SLOT(onPosted(QDBusMessage))))
            return;
        qCInfo(lcNotices) << "no session bus: notices go through files";
        m_bus.reset();
    }
    if (!QDir().mkpath(noticeFolder())) {
        qCWarning(lcNotices) << "cannot make" << noticeFolder() << ": no notices from other processes this run";
        return;
    }
    // The source's thread: the files are read on the GUI thread (the notices live as long as
    // the process).
    auto watch = FolderEventSource::shared().addWatch(noticeFolder(), [this](FolderEventSource::Event) {
        QMetaObject::invokeMethod(this, [this] { readChangedFiles(); }, Qt::QueuedConnection);
    });
    if (!watch) {
        qCWarning(lcNotices) << "cannot watch" << noticeFolder() << ": no notices from other processes this run";
        return;
    }
    m_watch = std::make_unique<FolderWatch>(std::move(*watch));
}

void DistributedNotices::post(const QString &name, const QString &object)
{
    connectTransport();
    if (m_bus) {
        QDBusMessage signal = QDBusMessage::createSignal(kPath, kInterface, kSignal);
        signal << name << object;
        m_bus->send(signal);
        if (!m_files.contains(name))
            return;
    }
    writeNoticeFile(name, object);
}

void DistributedNotices::writeNoticeFile(const QString &name, const QString &object)
{
    const QString target = fileFor(name);
    // Beside the watched folder, not in it: the watch hears one change per notice, the rename.
    const QString staging = m_files.contains(name) ? deletingLastPathComponent(target) + QStringLiteral("-staging") : stagingFolder();
    if (!isSafeChildName(name) || !QDir().mkpath(staging) || !QDir().mkpath(deletingLastPathComponent(target)))
        return;
    // Off the GUI thread: replacing the file frees the old one's blocks, and a disk busy with
    // a big copy can hold that up for a second. One thread writes them all, in the order they
    // were posted, so that the newest notice is the one that stays.
    (void)ThreadPools::run(noticeWriter(), [name, target, staging, text = object.toUtf8()] {
        QByteArray staged = QFile::encodeName(staging + QStringLiteral("/notice-XXXXXX"));
        const int fd = ::mkstemp(staged.data());
        if (fd < 0) {
            qCWarning(lcNotices) << "cannot post" << name << ":" << std::strerror(errno);
            return;
        }
        const bool written = ::write(fd, text.constData(), size_t(text.size())) == text.size();
        ::close(fd);
        // Replacing is the point: the notice file is ours and holds only the newest notice.
        if (!written || ::rename(staged.constData(), QFile::encodeName(target).constData()) != 0) {
            qCWarning(lcNotices) << "cannot post" << name << ":" << std::strerror(errno);
            ::unlink(staged.constData());
        }
    });
}

void DistributedNotices::observe(const QString &name, QObject *context, Handler handler)
{
    connectTransport();
    if ((!m_bus || m_files.contains(name)) && !m_seen.contains(name)) {
        if (m_files.contains(name))
            watchFolderOf(fileFor(name));
        // What is there already was posted before we listened.
        FileStamp stamp;
        if (const auto status = FileSystemCalls::shared().statx(QFile::encodeName(fileFor(name)), AT_SYMLINK_NOFOLLOW,
                                                                STATX_INO | STATX_CTIME))
            stamp = {status->stx_ino, qint64(status->stx_ctime.tv_sec) * 1'000'000'000 + status->stx_ctime.tv_nsec};
        m_seen.insert(name, stamp);
    }
    m_observers.append({name, context, std::move(handler)});
}

void DistributedNotices::onPosted(const QDBusMessage &message)
{
    const QList<QVariant> arguments = message.arguments();
    if (arguments.isEmpty() || arguments.first().typeId() != QMetaType::QString)
        return;
    std::optional<QString> object;
    if (arguments.size() > 1 && arguments.at(1).typeId() == QMetaType::QString)
        object = arguments.at(1).toString();
    deliver(arguments.first().toString(), object);
}

void DistributedNotices::readChangedFiles()
{
    for (auto seen = m_seen.begin(); seen != m_seen.end(); ++seen) {
        const QByteArray file = QFile::encodeName(fileFor(seen.key()));
        const auto status = FileSystemCalls::shared().statx(file, AT_SYMLINK_NOFOLLOW, STATX_INO | STATX_CTIME);
        if (!status)
            continue;
        const FileStamp stamp{status->stx_ino, qint64(status->stx_ctime.tv_sec) * 1'000'000'000 + status->stx_ctime.tv_nsec};
        if (stamp == seen.value())
            continue;
        seen.value() = stamp;
        const std::optional<QByteArray> text = readRegularFile(file, kMostObjectBytes);
        deliver(seen.key(), text ? std::optional<QString>(QString::fromUtf8(*text)) : std::nullopt);
    }
}

void DistributedNotices::deliver(const QString &name, const std::optional<QString> &object)
{
    m_observers.removeIf([](const Observer &observer) { return !observer.context; });
    // A handler may observe again or reset: it runs on a copy.
    const QList<Observer> observers = m_observers;
    for (const Observer &observer : observers) {
        if (observer.name == name && observer.context)
            observer.handler(object);
    }
}

void DistributedNotices::resetForTesting()
{
    if (m_bus)
        QDBusConnection::disconnectFromBus(kConnectionName);
    m_bus.reset();
    m_watch.reset();
    m_fileWatches.clear();
    m_files.clear();
    m_observers.clear();
    m_seen.clear();
    m_connected = false;
}

} // namespace wf::platform
