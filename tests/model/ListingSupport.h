#pragma once

// Shared by the folder-listing tests: a blocking call of the asynchronous listing, raw-byte
// file making, a counting attribute layer and a fake cloud probe.

#include "model/FileItemReader.h"
#include "platform/CloudProbe.h"
#include "platform/ExtendedAttributes.h"
#include "platform/FileSystemCalls.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QHash>
#include <QtCore/QMap>
#include <QtCore/QMultiHash>
#include <QtCore/QThread>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace wf::test {

inline FileItemReader::Listing listNow(const QString &dir, bool includeHidden = false, bool cloudKeys = false)
{
    QFuture<FileItemReader::Listing> future = FileItemReader::listFolder(QUrl::fromLocalFile(dir), includeHidden, cloudKeys);
    future.waitForFinished();
    return future.result();
}

inline QMap<QString, FileItem> byName(const QList<FileItem> &items)
{
    QMap<QString, FileItem> map;
    for (const FileItem &item : items)
        map.insert(item.name, item);
    return map;
}

/// Writes a file at a path given as raw bytes (names that are not UTF-8 included).
inline bool writeRaw(const QByteArray &path, const QByteArray &contents = {})
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, contents.constData(), size_t(contents.size())) == contents.size();
    ::close(fd);
    return ok;
}

/// Whether files in `dir` can carry user extended attributes.
inline bool userXattrsWork(const QString &dir)
{
    const QByteArray probe = (dir + QStringLiteral("/.xattr-probe")).toUtf8();
    writeRaw(probe);
    const bool ok = ::setxattr(probe.constData(), "user.wf.probe", "1", 1, 0) == 0;
    ::unlink(probe.constData());
    return ok;
}

/// Counts the calls of the attribute layer per path and passes them to the system.
class CountingAttributes : public platform::ExtendedAttributes
{
public:
    CountingAttributes() { platform::ExtendedAttributes::setShared(this); }
    ~CountingAttributes() override { platform::ExtendedAttributes::setShared(nullptr); }

    std::expected<QList<QByteArray>, int> names(const QByteArray &path, std::size_t bufferSize) override
    {
        {
            std::lock_guard guard(m_lock);
            ++m_names[path];
        }
        return ExtendedAttributes::names(path, bufferSize);
    }
    std::expected<QByteArray, int> value(const QByteArray &path, const QByteArray &name) override
    {
        {
            std::lock_guard guard(m_lock);
            ++m_values[path];
        }
        return ExtendedAttributes::value(path, name);
    }
    std::expected<QByteArray, int> valueFollowingLinks(const QByteArray &path, const QByteArray &name) override
    {
        {
            std::lock_guard guard(m_lock);
            ++m_values[path];
        }
        return ExtendedAttributes::valueFollowingLinks(path, name);
    }
    QHash<QByteArray, int> nameCalls() const
    {
        std::lock_guard guard(m_lock);
        return m_names;
    }
    QHash<QByteArray, int> valueCalls() const
    {
        std::lock_guard guard(m_lock);
        return m_values;
    }

private:
    mutable std::mutex m_lock;
    QHash<QByteArray, int> m_names;
    QHash<QByteArray, int> m_values;
};

/// Records the path of every status read and open of the file-system layer and passes them
/// to the system.
class CountingFileSystemCalls : public platform::FileSystemCalls
{
public:
    CountingFileSystemCalls() { platform::FileSystemCalls::setShared(this); }
    ~CountingFileSystemCalls() override { platform::FileSystemCalls::setShared(nullptr); }

    std::expected<struct statx, int> statx(const QByteArray &path, int flags, unsigned mask) override
    {
        record(path);
        return FileSystemCalls::statx(path, flags, mask);
    }
    std::expected<int, int> openForReading(const QByteArray &path) override
    {
        record(path);
        return FileSystemCalls::openForReading(path);
    }
    std::expected<struct statvfs, int> statvfs(const QByteArray &path) override
    {
        record(path);
        return FileSystemCalls::statvfs(path);
    }

    /// The paths called for that are `root` or lie below it.
    QList<QByteArray> callsUnder(const QString &root) const { return under(root, false); }
    /// The same, of the calls made on the GUI thread only.
    QList<QByteArray> guiThreadCallsUnder(const QString &root) const { return under(root, true); }
    void reset()
    {
        std::lock_guard guard(m_lock);
        m_paths.clear();
        m_onGuiThread.clear();
    }

private:
    void record(const QByteArray &path)
    {
        const bool onGuiThread = QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
        std::lock_guard guard(m_lock);
        m_paths.append(path);
        m_onGuiThread.append(onGuiThread);
    }
    QList<QByteArray> under(const QString &root, bool guiThreadOnly) const
    {
        const QByteArray prefix = root.toUtf8();
        std::lock_guard guard(m_lock);
        QList<QByteArray> found;
        for (qsizetype i = 0; i < m_paths.size(); ++i) {
            const QByteArray &path = m_paths[i];
            if ((!guiThreadOnly || m_onGuiThread[i]) && (path == prefix || path.startsWith(prefix + '/')))
                found.append(path);
        }
        return found;
    }
    mutable std::mutex m_lock;
    QList<QByteArray> m_paths;
    QList<bool> m_onGuiThread;
};

/// A cloud probe that answers from tables keyed by path; an item not in the table answers
/// like the system probe (readable when it exists, never ubiquitous). Unlike the system probe
/// it supports eviction (unless told otherwise), records the downloads and evictions asked of
/// it, and lets a test publish progress for files. The tables may be changed while pool
/// threads read them.
class FakeCloudProbe : public platform::CloudProbe
{
public:
    FakeCloudProbe() { platform::CloudProbe::setShared(this); }
    ~FakeCloudProbe() override { platform::CloudProbe::setShared(nullptr); }

    QHash<QByteArray, platform::CloudValues> values;
    QHash<QByteArray, bool> dataless;
    QString container;
    bool eviction = true;
    std::function<void()> onValuesRead;
    /// Called for each request, on the requesting thread, before it is recorded.
    std::function<void(const QByteArray &)> onStartDownloading;
    std::function<void(const QByteArray &)> onEvict;
    mutable std::atomic_int valueReads = 0;

    void setValues(const QString &path, const platform::CloudValues &v)
    {
        std::lock_guard guard(m_lock);
        values.insert(path.toUtf8(), v);
    }
    void setDataless(const QString &path, bool d)
    {
        std::lock_guard guard(m_lock);
        dataless.insert(path.toUtf8(), d);
    }

    std::optional<platform::CloudValues> cloudValues(const QByteArray &path) const override
    {
        ++valueReads;
        if (onValuesRead)
            onValuesRead();
        {
            std::lock_guard guard(m_lock);
            const auto it = values.constFind(path);
            if (it != values.constEnd())
                return *it;
        }
        return CloudProbe::cloudValues(path);
    }
    std::optional<bool> isDataless(const QByteArray &path) const override
    {
        std::lock_guard guard(m_lock);
        const auto it = dataless.constFind(path);
        return it != dataless.constEnd() ? std::optional<bool>(*it) : std::nullopt;
    }
    bool tracksCloudItems() const override { return true; }
    QString mobileDocumentsPath() const override { return container; }
    bool supportsEviction() const override { return eviction; }

    bool startDownloading(const QByteArray &path) override
    {
        if (onStartDownloading)
            onStartDownloading(path);
        std::lock_guard guard(m_lock);
        m_downloads.append(path);
        return true;
    }
    bool evict(const QByteArray &path) override
    {
        if (onEvict)
            onEvict(path);
        std::lock_guard guard(m_lock);
        m_evictions.append(path);
        return true;
    }
    QList<QByteArray> downloads() const
    {
        std::lock_guard guard(m_lock);
        return m_downloads;
    }
    QList<QByteArray> evictions() const
    {
        std::lock_guard guard(m_lock);
        return m_evictions;
    }

    std::optional<quint64> addProgressSubscriber(const QByteArray &path, PublishingHandler handler) override
    {
        std::lock_guard guard(m_lock);
        const quint64 token = ++m_lastToken;
        m_subscribers.insert(token, {path, std::move(handler)});
        return token;
    }
    void removeProgressSubscriber(quint64 token) override
    {
        std::lock_guard guard(m_lock);
        m_subscribers.remove(token);
    }
    /// How many subscriptions follow the file now.
    int subscriberCount(const QString &path) const
    {
        std::lock_guard guard(m_lock);
        return int(std::count_if(m_subscribers.cbegin(), m_subscribers.cend(),
                                 [&](const Subscriber &s) { return s.path == path.toUtf8(); }));
    }
    /// Publishes a progress for the file to every subscriber, as another process would.
    void publish(const QString &path, const std::shared_ptr<platform::PublishedProgress> &progress)
    {
        QList<PublishingHandler> handlers;
        {
            std::lock_guard guard(m_lock);
            for (const Subscriber &s : std::as_const(m_subscribers))
                if (s.path == path.toUtf8())
                    handlers.append(s.handler);
        }
        for (const PublishingHandler &handler : handlers) {
            std::function<void()> ended = handler(progress);
            std::lock_guard guard(m_lock);
            m_unpublishers.insert(path.toUtf8(), std::move(ended));
        }
    }
    /// Ends the progresses published for the file.
    void unpublish(const QString &path)
    {
        QList<std::function<void()>> ended;
        {
            std::lock_guard guard(m_lock);
            ended = m_unpublishers.values(path.toUtf8());
            m_unpublishers.remove(path.toUtf8());
        }
        for (const auto &call : ended)
            call();
    }

private:
    struct Subscriber {
        QByteArray path;
        PublishingHandler handler;
    };
    mutable std::mutex m_lock;
    QList<QByteArray> m_downloads;
    QList<QByteArray> m_evictions;
    quint64 m_lastToken = 0;
    QHash<quint64, Subscriber> m_subscribers;
    QMultiHash<QByteArray, std::function<void()>> m_unpublishers;
};

inline platform::CloudValues ubiquitous(platform::CloudDownloadingStatus status)
{
    platform::CloudValues v;
    v.isUbiquitous = true;
    v.downloadingStatus = status;
    return v;
}

} // namespace wf::test
