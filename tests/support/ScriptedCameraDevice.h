#pragma once

// A phone's camera that answers as a test says: its files, what an open answers, whether
// transfers answer at once or wait until the test lets them go, and a log of what it was asked.
// Answers come as finished futures on the GUI thread, like a worker's that already ran.

#include "platform/CameraDevice.h"

#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtCore/QPromise>
#include <QtCore/QStringList>

#include <functional>

namespace wf::test {

class ScriptedCameraDevice final : public platform::CameraDevice
{
public:
    template <typename T>
    using Answer = std::expected<T, platform::CameraError>;

    platform::CameraInfo cameraInfo {QStringLiteral("usb:001,009"), QStringLiteral("Apple iPhone"), QString()};
    QList<platform::CameraFile> files;
    QHash<QString, QByteArray> contents; ///< by file name; a download writes them
    Answer<void> openAnswer;             ///< every open answers this
    std::optional<platform::CameraError> catalogFailure;
    std::optional<platform::CameraError> transferFailure; ///< of downloads, reads and deletes
    std::optional<QImage> thumbnailImage;                  ///< none: the camera has no thumbnail
    std::optional<platform::CameraError> readStartFailure;
    qint64 readStartLimit = -1; ///< at most so many bytes from readStart() (-1: as asked)
    /// One file's own failure, by name: its download writes half its bytes, then fails.
    QHash<QString, platform::CameraError> downloadFailures;
    /// One file's own failure when it is deleted, by name.
    QHash<QString, platform::CameraError> removeFailures;
    /// Called as each download is asked for, with the file's name.
    std::function<void(const QString &name)> onDownload;
    bool deletable = true;
    bool holdOpens = false;     ///< opens wait for release()
    bool holdTransfers = false; ///< downloads, deletes and thumbnails wait for release()
    QStringList calls;

    int count(const QString &call) const { return int(calls.count(call)); }
    /// Answers every call that waits.
    void release()
    {
        const auto held = std::exchange(m_held, {});
        for (const auto &answer : held)
            answer();
    }
    int heldCount() const { return int(m_held.size()); }

    platform::CameraInfo info() const override { return cameraInfo; }
    bool hasOpenSession() const override { return m_open; }
    bool canDeleteOneFile() const override { return m_open && deletable; }

    Result<void> openSession() override
    {
        calls << QStringLiteral("open");
        return answer<void>(holdOpens, [this]() -> Answer<void> {
            m_open = openAnswer.has_value();
            return openAnswer;
        });
    }
    Result<QList<platform::CameraFile>> mediaFiles() override
    {
        calls << QStringLiteral("mediaFiles");
        return answer<QList<platform::CameraFile>>(false, [this]() -> Answer<QList<platform::CameraFile>> {
            if (catalogFailure)
                return std::unexpected(*catalogFailure);
            return files;
        });
    }
    Result<QImage> thumbnail(const platform::CameraFile &file) override
    {
        calls << QStringLiteral("thumbnail ") + file.name;
        return answer<QImage>(holdTransfers, [this]() -> Answer<QImage> {
            if (!thumbnailImage)
                return std::unexpected(platform::CameraError::notSupported());
            return *thumbnailImage;
        });
    }
    Result<void> download(const platform::CameraFile &file, const QString &path, platform::CancelToken) override
    {
        calls << QStringLiteral("download ") + file.name;
        if (onDownload)
            onDownload(file.name);
        return answer<void>(holdTransfers, [this, file, path]() -> Answer<void> {
            if (transferFailure)
                return std::unexpected(*transferFailure);
            QFile out(path);
            if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
                return std::unexpected(platform::CameraError::failed(QStringLiteral("cannot write")));
            const QByteArray bytes = contents.value(file.name);
            if (const auto failure = downloadFailures.constFind(file.name); failure != downloadFailures.cend()) {
                out.write(bytes.left(bytes.size() / 2));
                return std::unexpected(*failure);
            }
            out.write(bytes);
            return {};
        });
    }
    Result<QByteArray> readStart(const platform::CameraFile &file, qint64 bytes) override
    {
        calls << QStringLiteral("readStart ") + file.name;
        return answer<QByteArray>(false, [this, file, bytes]() -> Answer<QByteArray> {
            if (readStartFailure)
                return std::unexpected(*readStartFailure);
            if (transferFailure)
                return std::unexpected(*transferFailure);
            return contents.value(file.name).left(readStartLimit >= 0 ? qMin(bytes, readStartLimit) : bytes);
        });
    }
    Result<void> remove(const platform::CameraFile &file) override
    {
        calls << QStringLiteral("remove ") + file.name;
        return answer<void>(holdTransfers, [this, file]() -> Answer<void> {
            if (transferFailure)
                return std::unexpected(*transferFailure);
            if (const auto failure = removeFailures.constFind(file.name); failure != removeFailures.cend())
                return std::unexpected(*failure);
            return {};
        });
    }
    QFuture<void> closeSession() override
    {
        calls << QStringLiteral("close");
        m_open = false;
        return QtFuture::makeReadyFuture();
    }

private:
    template <typename T>
    Result<T> answer(bool hold, std::function<Answer<T>()> work)
    {
        auto promise = std::make_shared<QPromise<Answer<T>>>();
        promise->start();
        Result<T> future = promise->future();
        auto finish = [promise, work] {
            promise->addResult(work());
            promise->finish();
        };
        if (hold)
            m_held.append(finish);
        else
            finish();
        return future;
    }

    bool m_open = false;
    QList<std::function<void()>> m_held;
};

/// Cameras a test says are attached: each scan answers `cameras`, and device() hands out the
/// scripted camera made for a port (made on first ask, kept).
class ScriptedCameraBrowser final : public platform::CameraBrowser
{
public:
    QList<platform::CameraInfo> cameras;
    QHash<QString, std::shared_ptr<ScriptedCameraDevice>> devices; // by port
    int scans = 0;

    QFuture<QList<platform::CameraInfo>> scan() override
    {
        ++scans;
        return QtFuture::makeReadyFuture(cameras);
    }
    std::shared_ptr<platform::CameraDevice> device(const platform::CameraInfo &camera) override
    {
        std::shared_ptr<ScriptedCameraDevice> &made = devices[camera.port];
        if (!made)
            made = std::make_shared<ScriptedCameraDevice>();
        made->cameraInfo = camera;
        return made;
    }
};

/// A camera file in an album folder ("100APPLE"), or at the top when `folderName` is empty.
inline platform::CameraFile cameraFile(const QString &folderName, const QString &name, qint64 size,
                                       const QString &mimeType = QStringLiteral("image/jpeg"))
{
    platform::CameraFile file;
    file.folder = folderName.isEmpty() ? QStringLiteral("/") : QStringLiteral("/DCIM/") + folderName;
    file.folderName = folderName;
    file.name = name;
    file.size = size;
    file.mimeType = mimeType;
    file.date = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    return file;
}

} // namespace wf::test
