#pragma once

// Shared by the folder-listing tests: a blocking call of the asynchronous listing, raw-byte
// file making, a counting attribute layer and a fake cloud probe.

#include "model/FileItemReader.h"
#include "platform/CloudProbe.h"
#include "platform/ExtendedAttributes.h"
#include "platform/FileSystemCalls.h"

#include <QtCore/QHash>
#include <QtCore/QMap>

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

    /// The paths called for that are `root` or lie below it.
    QList<QByteArray> callsUnder(const QString &root) const
    {
        const QByteArray prefix = root.toUtf8();
        std::lock_guard guard(m_lock);
        QList<QByteArray> found;
        for (const QByteArray &path : m_paths) {
            if (path == prefix || path.startsWith(prefix + '/'))
                found.append(path);
        }
        return found;
    }
    void reset()
    {
        std::lock_guard guard(m_lock);
        m_paths.clear();
    }

private:
    void record(const QByteArray &path)
    {
        std::lock_guard guard(m_lock);
        m_paths.append(path);
    }
    mutable std::mutex m_lock;
    QList<QByteArray> m_paths;
};

/// A cloud probe that answers from tables keyed by path; an item not in the table answers
/// like the system probe (readable when it exists, never ubiquitous).
class FakeCloudProbe : public platform::CloudProbe
{
public:
    FakeCloudProbe() { platform::CloudProbe::setShared(this); }
    ~FakeCloudProbe() override { platform::CloudProbe::setShared(nullptr); }

    QHash<QByteArray, platform::CloudValues> values;
    QHash<QByteArray, bool> dataless;
    QString container;
    std::function<void()> onValuesRead;
    mutable std::atomic_int valueReads = 0;

    void setValues(const QString &path, const platform::CloudValues &v) { values.insert(path.toUtf8(), v); }
    void setDataless(const QString &path, bool d) { dataless.insert(path.toUtf8(), d); }

    std::optional<platform::CloudValues> cloudValues(const QByteArray &path) const override
    {
        ++valueReads;
        if (onValuesRead)
            onValuesRead();
        const auto it = values.constFind(path);
        if (it != values.constEnd())
            return *it;
        return CloudProbe::cloudValues(path);
    }
    std::optional<bool> isDataless(const QByteArray &path) const override
    {
        const auto it = dataless.constFind(path);
        return it != dataless.constEnd() ? std::optional<bool>(*it) : std::nullopt;
    }
    bool tracksCloudItems() const override { return true; }
    QString mobileDocumentsPath() const override { return container; }
};

inline platform::CloudValues ubiquitous(platform::CloudDownloadingStatus status)
{
    platform::CloudValues v;
    v.isUbiquitous = true;
    v.downloadingStatus = status;
    return v;
}

} // namespace wf::test
