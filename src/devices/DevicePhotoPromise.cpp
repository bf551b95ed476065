#include "devices/DevicePhotoPromise.h"

#include "devices/DeviceLog.h"
#include "devices/DevicePhotosSession.h"
#include "model/FileItem.h"
#include "model/locations/RemoteUrl.h"
#include "platform/Paths.h"
#include "platform/UriListData.h"
#include "platform/X11DirectSave.h"
#include "remote/RemoteFailure.h"
#include "remote/RemoteSessionRegistry.h"

#include <QtCore/QDir>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QFutureWatcher>
#include <QtCore/QMimeData>
#include <QtCore/QMimeDatabase>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>

#include <algorithm>
#include <memory>
#include <optional>

namespace wf::DevicePhotoPromise {

namespace {

constexpr std::chrono::milliseconds kFetchLimit = std::chrono::seconds(30);

std::chrono::milliseconds &fetchLimit()
{
    static std::chrono::milliseconds limit = kFetchLimit;
    return limit;
}

const QString &uriListType()
{
    static const QString type = QStringLiteral("text/uri-list");
    return type;
}

struct Dragged {
    QUrl url;
    QString name;
    QString mimeType;
};

/// A drag's data whose "text/uri-list" is made on the first ask and kept for the later ones.
class DeviceDragData final : public QMimeData
{
public:
    DeviceDragData(QList<Dragged> items, bool offersFiles, bool offersDirectSave)
        : m_items(std::move(items))
        , m_offersFiles(offersFiles)
        , m_offersDirectSave(offersDirectSave)
    {
        QByteArrayList lines;
        for (const Dragged &item : std::as_const(m_items))
            lines << item.url.toEncoded();
        setData(QString::fromLatin1(kMimeType), lines.join('\n'));
    }

    QStringList formats() const override
    {
        QStringList types = QMimeData::formats();
        if (m_offersFiles) {
            if (!types.contains(uriListType()))
                types << uriListType();
            if (m_items.size() == 1 && !types.contains(m_items.first().mimeType))
                types << m_items.first().mimeType;
        }
        if (m_offersDirectSave)
            types << QString::fromLatin1(platform::X11DirectSave::kMimeType);
        return types;
    }

    bool hasFormat(const QString &type) const override { return formats().contains(type); }

protected:
    QVariant retrieveData(const QString &type, QMetaType wanted) const override
    {
        if (!m_offersFiles)
            return QMimeData::retrieveData(type, wanted);
        if (type == uriListType()) {
            return platform::uriListValue(copies(), wanted);
        }
        if (m_items.size() == 1 && type == m_items.first().mimeType) {
            const QList<QUrl> &files = copies();
            QFile file(files.isEmpty() ? QString() : files.first().toLocalFile());
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }
        return QMimeData::retrieveData(type, wanted);
    }

private:
    const QList<QUrl> &copies() const
    {
        if (!m_copies)
            m_copies = make();
        return *m_copies;
    }

    /// Fetches what is missing, then copies every temporary copy into a fresh folder; the
    /// reason of the first failure otherwise.
    QList<QUrl> make() const
    {
        QList<std::pair<std::shared_ptr<RemoteSession>, QString>> sources;
        for (const Dragged &item : std::as_const(m_items)) {
            // Unplugged: even a temporary copy still lying there is not handed out.
            std::shared_ptr<RemoteSession> session = RemoteSessionRegistry::shared().session(item.url);
            if (!session) {
                refuse(DeviceError::disconnected().description());
                return {};
            }
            sources.append({std::move(session), item.url.path()});
        }
        // The session answers on this thread: a blocking wait would never end, so a loop of
        // its own runs (taking no input) until every copy is there or the time is up.
        QList<QFuture<std::expected<QUrl, RemoteError>>> fetching;
        for (const auto &[session, path] : std::as_const(sources))
            fetching << session->download(path, TransferOptions());
        QEventLoop waiting;
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &waiting, &QEventLoop::quit);
        std::vector<std::unique_ptr<QFutureWatcher<std::expected<QUrl, RemoteError>>>> watchers;
        auto allDone = [&] {
            return std::ranges::all_of(fetching, [](const auto &future) { return future.isFinished(); });
        };
        for (const auto &future : std::as_const(fetching)) {
            auto watcher = std::make_unique<QFutureWatcher<std::expected<QUrl, RemoteError>>>();
            QObject::connect(watcher.get(), &QFutureWatcherBase::finished, &waiting, [&] {
                if (allDone())
                    waiting.quit();
            });
            watcher->setFuture(future);
            watchers.push_back(std::move(watcher));
        }
        if (!allDone()) {
            limit.start(fetchLimit());
            waiting.exec(QEventLoop::ExcludeUserInputEvents);
        }
        if (!allDone()) {
            refuse(QStringLiteral("the photos did not come off the device within %1 s").arg(fetchLimit().count() / 1000.0));
            return {};
        }
        QList<QString> temporaries;
        for (const auto &future : std::as_const(fetching)) {
            if (future.resultCount() == 0) {
                refuse(QStringLiteral("the download ended without an answer"));
                return {};
            }
            const std::expected<QUrl, RemoteError> answer = future.result();
            if (!answer) {
                refuse(RemoteFailure::oneLine(answer.error()));
                return {};
            }
            temporaries << answer->toLocalFile();
        }

        // A fresh folder: copies of two drags, or of two photos of one name, never meet.
        QDir().mkpath(dragFolder());
        QTemporaryDir folder(dragFolder() + QStringLiteral("/drag-XXXXXX"));
        if (!folder.isValid()) {
            refuse(QStringLiteral("no folder for the copies: %1").arg(folder.errorString()));
            return {};
        }
        folder.setAutoRemove(false);
        QList<QUrl> files;
        for (int index = 0; index < temporaries.size(); ++index) {
            QString target = folder.path() + u'/' + m_items[index].name;
            for (int n = 2; QFileInfo::exists(target); ++n)
                target = folder.path() + u'/' + QString::number(n) + u'-' + m_items[index].name;
            // Copied, not moved: the temporary copy still serves previews and later drags.
            if (!QFile::copy(temporaries[index], target)) {
                refuse(QStringLiteral("could not copy %1 for the drag").arg(m_items[index].name));
                DevicePhotosSession::removeOwnTree(folder.path());
                return {};
            }
            files << QUrl::fromLocalFile(target);
        }
        return files;
    }

    static void refuse(const QString &reason)
    {
        qCWarning(lcDevice) << "no files for the drag of device photos:" << reason;
    }

    QList<Dragged> m_items;
    bool m_offersFiles = false;
    bool m_offersDirectSave = false;
    mutable std::optional<QList<QUrl>> m_copies;
};

/// Fetches the photo at `url` and copies it to `path`, never over a file there; `done` says
/// whether it is there.
void writeWhereAsked(const QUrl &url, const QString &path, std::function<void(bool)> done)
{
    const std::shared_ptr<RemoteSession> session = RemoteSessionRegistry::shared().session(url);
    if (!session) {
        qCWarning(lcDevice) << "no photo for the direct-save drop:" << DeviceError::disconnected().description();
        done(false);
        return;
    }
    auto *watcher = new QFutureWatcher<std::expected<QUrl, RemoteError>>;
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, path, done = std::move(done)] {
        watcher->deleteLater();
        const QFuture<std::expected<QUrl, RemoteError>> future = watcher->future();
        const std::optional<std::expected<QUrl, RemoteError>> answer =
            future.resultCount() > 0 ? std::optional(future.result()) : std::nullopt;
        if (!answer || !*answer) {
            qCWarning(lcDevice) << "no photo for the direct-save drop:"
                                << (answer ? RemoteFailure::oneLine(answer->error()) : QStringLiteral("no answer"));
            done(false);
            return;
        }
        // Copied, not moved: the temporary copy still serves previews and later drags.
        done(QFile::copy((*answer)->toLocalFile(), path));
    });
    watcher->setFuture(session->download(url.path(), TransferOptions()));
}

} // namespace

QMimeData *make(const QList<const FileItem *> &items)
{
    QList<Dragged> dragged;
    qint64 total = 0;
    bool allFetched = true;
    bool offersFiles = true;
    for (const FileItem *item : items) {
        if (!item || !isDeviceLocation(item->url))
            continue;
        dragged.append({item->url, item->name.isEmpty() ? QStringLiteral("Photo") : item->name, mimeTypeOf(*item)});
        if (item->isDirectory) {
            offersFiles = false;
            continue;
        }
        const std::shared_ptr<RemoteSession> session = RemoteSessionRegistry::shared().session(item->url);
        const auto *photos = dynamic_cast<const DevicePhotosSession *>(session.get());
        if (!photos || !photos->hasTemporaryCopy(item->url.path()))
            allFetched = false;
        if (item->size)
            total += *item->size;
        else
            total = kMostOfferedAsFiles + 1; // unknown: too much to wait for
    }
    if (dragged.isEmpty())
        return nullptr;
    const bool asFiles = offersFiles && (allFetched || total <= kMostOfferedAsFiles);
    // Too large to wait for, one photo is written only where a program that asks for it names,
    // off the device while that program waits and this one goes on (X11 only).
    const bool directSave = offersFiles && !asFiles && dragged.size() == 1
        && platform::X11DirectSave::offer(dragged.first().name, [url = dragged.first().url](const QString &path, std::function<void(bool)> done) {
               writeWhereAsked(url, path, std::move(done));
           });
    return new DeviceDragData(std::move(dragged), asFiles, directSave);
}

QString mimeTypeOf(const FileItem &item)
{
    if (item.utType && !item.utType->isEmpty() && *item.utType != u"application/octet-stream")
        return *item.utType;
    static const QMimeDatabase database;
    const QList<QMimeType> byName = database.mimeTypesForFileName(item.name);
    if (!byName.isEmpty())
        return byName.first().name();
    return QStringLiteral("application/octet-stream");
}

QString dragFolder()
{
    return platform::cacheDir() + QStringLiteral("/WrenfoldDrag");
}

void removeStaleDragFolders()
{
    DevicePhotosSession::removeOwnTree(dragFolder());
}

void setFetchLimitForTesting(std::chrono::milliseconds limit)
{
    fetchLimit() = limit.count() > 0 ? limit : kFetchLimit;
}

} // namespace wf::DevicePhotoPromise
