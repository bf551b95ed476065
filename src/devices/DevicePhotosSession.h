#pragma once

#include "platform/CameraDevice.h"
#include "remote/RemoteSession.h"

#include <QtCore/QCache>
#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QPromise>
#include <QtCore/QUrl>
#include <QtGui/QImage>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace wf::platform {
class TimeSource;
class Timer;
} // namespace wf::platform

namespace wf {

/// Where a photo was taken, in degrees: north and east positive.
struct PhotoCoordinate {
    double latitude = 0;
    double longitude = 0;

    friend bool operator==(const PhotoCoordinate &, const PhotoCoordinate &) = default;

    /// The coordinate a GPS text gives ("37.33182 N, 122.03118 W", "-33.9 S 151.2 E"): the
    /// first two numbers, each with an optional N, S, E or W after it (S and W make it
    /// negative), latitude first. None for fewer than two numbers, a latitude beyond 90 or a
    /// longitude beyond 180 degrees, or both zero. Pure.
    static std::optional<PhotoCoordinate> fromGPSText(const QString &text);
};

size_t qHash(const PhotoCoordinate &coordinate, size_t seed = 0) noexcept;

/// A phone's or tablet's camera roll, served to panes like a server folder: every photo and
/// video is a file at "/photos/<album>/<name>" of "wrenfold-device://<udid>", copied off the
/// device into a temporary copy once and deleted on the device itself; every other change is
/// refused with readOnly. The device's camera comes and goes with the cable (attach(),
/// cameraRemoved()); a session lives as long as the run. GUI thread: every answer of the
/// camera is continued here, and a camera that goes away ends every call still waiting on it.
class DevicePhotosSession final : public QObject, public RemoteSession
{
    Q_OBJECT
public:
    explicit DevicePhotosSession(const QString &udid, std::shared_ptr<platform::TimeSource> time = {});
    ~DevicePhotosSession() override;

    QString udid() const { return m_udid; }

    /// Takes the device's camera: a new camera session begins (nothing is sent to it yet).
    void attach(std::shared_ptr<platform::CameraDevice> camera);
    /// The camera is gone: every download, delete and thumbnail still waiting on it ends
    /// (disconnected, or no thumbnail).
    void cameraRemoved();
    const std::shared_ptr<platform::CameraDevice> &camera() const { return m_camera; }
    bool hasCamera() const { return m_camera != nullptr; }
    /// Whether the device lets single photos be deleted (iCloud Photos off); read when a menu
    /// is built.
    bool canDeleteOneFile() const;

    /// The device's own small picture of the item at `url`, or none (an unknown item, a
    /// device that has none or went away). Callers of one item share one request.
    QCoro::Task<std::optional<QImage>> thumbnail(QUrl url);

    /// Reads where each photo among `urls` was taken, once per item, from the start of the
    /// file (the whole file for a HEIC that keeps it further in); coordinates() has them.
    QCoro::Task<> readLocations(QList<QUrl> urls);
    const QHash<QUrl, PhotoCoordinate> &coordinates() const { return m_coordinates; }

    /// The session's folder of temporary copies, <cache>/Wrenfold-device-<udid>.
    QString temporaryFolder() const;
    /// Removes what an earlier run left in <cache>/Wrenfold-device-* folders: regular files
    /// this user owns, then the folders left empty. Reads and changes the disk.
    static void removeStaleTemporaryFolders();
    /// Removes the regular files this user owns below `folder`, then the folders left empty,
    /// `folder` itself included; a link or another user's file stays, with the folders around
    /// it. True when `folder` is gone. Reads and changes the disk.
    static bool removeOwnTree(const QString &folder);
    /// Whether the item at `path` has its temporary copy already (a later download of it asks
    /// the device nothing).
    bool hasTemporaryCopy(const QString &path) const;
    /// The URL of an item path on this device.
    QUrl itemURL(const QString &path) const;
    /// Drops the temporary copy of the item at `path` once the caller has its own copy: a long
    /// import would otherwise keep every photo twice until the session closes.
    void discardTemporaryCopy(const QString &path);
    /// How many jobs were sent to the camera for downloads (tests).
    int cameraDownloads() const { return m_cameraDownloads; }

    // The remote session.
    Result<QList<FileItem>> list(const QString &path) override;
    Result<std::optional<qint64>> size(const QString &path) override;
    QFuture<std::optional<QDateTime>> modificationDate(const QString &path) override;
    QFuture<void> setModificationDate(const QDateTime &date, const QString &path) override;
    QFuture<bool> isFolder(const QString &path) override;
    using RemoteSession::download;
    using RemoteSession::upload;
    Result<QUrl> download(const QString &path, const TransferOptions &options) override;
    Result<void> upload(const QUrl &localFile, const QString &path, const TransferOptions &options) override;
    bool supportsResume() const override { return false; }
    Result<void> download(const QString &path, const QUrl &localFile, qint64 offset, const TransferOptions &options) override;
    Result<void> upload(const QUrl &localFile, const QString &path, qint64 offset, const TransferOptions &options) override;
    Result<void> setPermissions(int mode, const QString &path) override;
    Result<void> makeFolder(const QString &path) override;
    Result<void> rename(const QString &path, const QString &newPath) override;
    Result<void> remove(const QString &path, bool isFolder) override;
    QFuture<void> close() override;
    QFuture<std::optional<QString>> homePath() override;
    QFuture<std::optional<int>> permissions(const QString &path) override;
    bool canReplaceAtomically() const override { return false; }
    Result<void> replace(const QString &path, const QString &withPath) override;

    /// How many thumbnails a session keeps, the least recently asked going first.
    static constexpr int kThumbnailsKept = 2000;

private:
    struct PendingDownload;
    struct PendingDelete;
    struct PendingThumbnail;

    const platform::CameraFile *lookUp(const QString &path) const;
    QString pathFor(const platform::CameraFile &file) const;
    QCoro::Task<std::expected<QList<FileItem>, RemoteError>> listing();
    QCoro::Task<std::expected<void, RemoteError>> catalog();
    QCoro::Task<std::expected<void, RemoteError>> intoLocalFile(QString path, QString target, TransferOptions options);
    QCoro::Task<> readLocation(QUrl url);
    QList<FileItem> records();
    void requestOpen();
    void opened(quint64 generation, const std::expected<void, platform::CameraError> &answer);
    void catalogued(quint64 generation, const std::expected<QList<platform::CameraFile>, platform::CameraError> &answer);
    void downloaded(const QString &path, const std::shared_ptr<PendingDownload> &pending,
                    const std::expected<void, platform::CameraError> &answer);
    /// The device's answer as the session's failure; a camera found gone is dropped first.
    RemoteError failure(const platform::CameraError &error);
    void wakeCatalogWait();
    void markLocked(bool locked);
    void updateLockPoll();
    void lockPollTick();

    QString m_udid;
    std::shared_ptr<platform::TimeSource> m_time;
    std::shared_ptr<platform::CameraDevice> m_camera;
    quint64 m_generation = 0; // of the camera whose answers count
    QList<platform::CameraFile> m_catalog;
    bool m_catalogReady = false;
    bool m_opening = false;
    bool m_lastOpenLocked = false;
    std::optional<platform::CameraError> m_sessionError;
    QHash<QString, platform::CameraFile> m_files;
    QHash<QUrl, PhotoCoordinate> m_coordinates;
    QHash<QUrl, std::optional<PhotoCoordinate>> m_locations; // read once per item
    QHash<QString, QString> m_downloaded; // item path -> temporary copy
    QHash<QString, std::shared_ptr<PendingDownload>> m_downloads;
    QList<std::shared_ptr<PendingDelete>> m_deletes;
    QHash<QString, std::shared_ptr<PendingThumbnail>> m_thumbnailWaiters;
    QCache<QString, QImage> m_thumbnails;
    std::unique_ptr<platform::Timer> m_lockPoll;
    std::shared_ptr<QPromise<void>> m_catalogWake; // the catalog wait's current sleep
    int m_cameraDownloads = 0;
};

} // namespace wf
