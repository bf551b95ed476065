#include "operations/ImageRotation.h"

#include "model/icons/FileIcons.h"
#include "operations/FileMetadataCopy.h"
#include "operations/HeifRotation.h"
#include "operations/RotationMetadata.h"
#include "operations/UndoSentinel.h"
#include "platform/AlertService.h"
#include "platform/Beep.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"
#include "platform/UndoManager.h"

#include <QtCore/QBuffer>
#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QMimeDatabase>
#include <QtCore/QPointer>
#include <QtCore/QRandomGenerator>
#include <QtGui/QColorSpace>
#include <QtGui/QImageReader>
#include <QtGui/QImageWriter>
#include <QtGui/QTransform>

#include <QCoro/QCoroFuture>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wf {

WF_DEFINE_LOG(lcImageRotation, "imagerotation")

namespace {

std::function<void(const QString &)> &beforeReplaceHook()
{
    static std::function<void(const QString &)> hook;
    return hook;
}

QString tr(const char *text, const char *comment = nullptr)
{
    return QCoreApplication::translate("ImageRotation", text, comment);
}

/// What identifies the version of a file that was read: another program's change or
/// replacement since shows in one of these.
struct Version {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    struct timespec modified {};

    bool operator==(const Version &other) const
    {
        return device == other.device && inode == other.inode && size == other.size
            && modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
    }
};

Version versionOf(const struct stat &status)
{
    return Version{status.st_dev, status.st_ino, status.st_size, status.st_mtim};
}

enum class Outcome { turned, refused, severalPictures };

struct Work {
    Outcome outcome = Outcome::refused;
    QByteArray original; ///< the bytes read, for the undo step
};

bool writeAll(int fd, const QByteArray &bytes)
{
    qsizetype at = 0;
    while (at < bytes.size()) {
        const ssize_t wrote = ::write(fd, bytes.constData() + at, std::size_t(bytes.size() - at));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        at += wrote;
    }
    return true;
}

/// Puts `bytes` in the place of the file at `path` (no link in its last component): a hidden
/// file beside it, with its mode, owner and extended attributes, flushed, then renamed over
/// it. This is the one place where replacing is the point, so a plain rename is right. With
/// `expected`, a file that is no longer that version is left alone. Pool thread.
bool replaceContents(const QString &path, const QByteArray &bytes, const std::optional<Version> &expected)
{
    const std::optional<QByteArray> native = platform::nativePath(path);
    const std::optional<QByteArray> hidden = platform::nativePath(platform::appendingPathComponent(
        platform::deletingLastPathComponent(path),
        QStringLiteral(".wrenfold-partial-%1").arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'))));
    if (!native || !hidden)
        return false;
    const int original = ::open(native->constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (original < 0)
        return false;
    struct stat status {};
    const int out = ::fstat(original, &status) == 0
        ? ::open(hidden->constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600)
        : -1;
    bool done = out >= 0 && writeAll(out, bytes);
    if (done) {
        (void)::fchown(out, status.st_uid, status.st_gid);
        done = ::fchmod(out, status.st_mode & 07777) == 0;
        copyExtendedAttributes(original, out);
        done = done && ::fsync(out) == 0;
    }
    ::close(original);
    if (out >= 0)
        ::close(out);
    if (done && expected) {
        if (const auto &hook = beforeReplaceHook())
            hook(path);
        struct stat now {};
        done = ::lstat(native->constData(), &now) == 0 && versionOf(now) == *expected;
        if (!done)
            qCInfo(lcImageRotation) << path << "changed while it was turned; left as it is";
    }
    done = done && ::rename(hidden->constData(), native->constData()) == 0;
    if (!done && out >= 0)
        (void)::unlink(hidden->constData());
    return done;
}

/// Where `wanted` differs from `current`, of the same length, in one run of at most two bytes
/// (what a new orientation value changes): that run's start and length.
std::optional<std::pair<qsizetype, qsizetype>> smallChange(const QByteArray &current, const QByteArray &wanted)
{
    if (current.size() != wanted.size())
        return std::nullopt;
    const auto first = std::mismatch(current.cbegin(), current.cend(), wanted.cbegin());
    if (first.first == current.cend())
        return std::nullopt;
    const auto last = std::mismatch(current.crbegin(), current.crend(), wanted.crbegin());
    const qsizetype from = first.first - current.cbegin();
    const qsizetype to = current.size() - (last.first - current.crbegin());
    if (to - from > 2)
        return std::nullopt;
    return std::pair{from, to - from};
}

enum class InPlace { unsuitable, written, refused };

/// Writes the bytes of `wanted` that differ from `current` (the file's bytes as read) into the
/// file itself, with one write and a flush, when they are one run of at most two bytes: the
/// file keeps its inode, and with it its birth time and its hard links. Unsuitable for a
/// larger change or a file that cannot be opened for writing: then it is replaced. With
/// `expected`, a file that is no longer that version is left alone (refused). Pool thread.
InPlace writeInPlace(const QString &path, const QByteArray &current, const QByteArray &wanted, const std::optional<Version> &expected)
{
    const std::optional<std::pair<qsizetype, qsizetype>> change = smallChange(current, wanted);
    const std::optional<QByteArray> native = platform::nativePath(path);
    if (!change || !native)
        return InPlace::unsuitable;
    const int fd = ::open(native->constData(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return InPlace::unsuitable;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size != current.size()) {
        ::close(fd);
        return expected ? InPlace::refused : InPlace::unsuitable;
    }
    if (expected) {
        if (const auto &hook = beforeReplaceHook())
            hook(path);
        if (::fstat(fd, &status) != 0 || versionOf(status) != *expected) {
            qCInfo(lcImageRotation) << path << "changed while it was turned; left as it is";
            ::close(fd);
            return InPlace::refused;
        }
    }
    const auto &[at, length] = *change;
    ssize_t wrote;
    do {
        wrote = ::pwrite(fd, wanted.constData() + at, std::size_t(length), off_t(at));
    } while (wrote < 0 && errno == EINTR);
    const bool written = wrote == length;
    if (written && ::fsync(fd) != 0)
        qCWarning(lcImageRotation) << path << "was turned but could not be flushed:" << std::strerror(errno);
    ::close(fd);
    return written ? InPlace::written : InPlace::refused;
}

/// Puts `wanted` in the place of the file whose bytes were `current`: in the file itself when
/// only its orientation value changes, else by replacing it. Pool thread.
bool writeTurned(const QString &path, const QByteArray &current, const QByteArray &wanted, const std::optional<Version> &expected)
{
    switch (writeInPlace(path, current, wanted, expected)) {
    case InPlace::written: return true;
    case InPlace::refused: return false;
    case InPlace::unsuitable: break;
    }
    return replaceContents(path, wanted, expected);
}

/// Reads, turns and writes back the picture at `path`. Pool thread.
Work turn(const QString &linkedPath, bool clockwise)
{
    Work work;
    // A link is followed: the picture it points to is turned and the link stays a link.
    const QString path = platform::resolvingSymlinks(linkedPath);
    const std::optional<QByteArray> native = platform::nativePath(path);
    if (!native)
        return work;
    // Only a regular file is opened: a FIFO would block the read for ever.
    struct stat status {};
    if (::stat(native->constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return work;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || ::fstat(file.handle(), &status) != 0 || !S_ISREG(status.st_mode))
        return work;
    const Version read = versionOf(status);
    work.original = file.readAll();
    file.close();

    // Qt has no HEIF codec: libheif turns it, by its rotation property where it has one.
    if (HeifRotation::isHeif(work.original)) {
        if (const std::optional<QByteArray> rotated = HeifRotation::turnedByRotation(work.original, clockwise)) {
            if (writeTurned(path, work.original, *rotated, read))
                work.outcome = Outcome::turned;
            return work;
        }
        const HeifRotation::Encoded encoded = HeifRotation::reencoded(work.original, clockwise, ImageRotation::kDecodeLimitBytes);
        if (encoded.outcome == HeifRotation::Outcome::severalPictures)
            work.outcome = Outcome::severalPictures;
        else if (encoded.outcome == HeifRotation::Outcome::turned && replaceContents(path, encoded.bytes, read))
            work.outcome = Outcome::turned;
        return work;
    }

    QBuffer input(&work.original);
    input.open(QIODevice::ReadOnly);
    QImageReader reader(&input);
    // The picture as it is shown: an orientation tag is applied, and the file is written
    // without one, so the turn is seen from where the person saw it.
    reader.setAutoTransform(true);
    const QByteArray format = reader.format();
    if (format.isEmpty())
        return work;
    if (reader.imageCount() > 1 || (format == "png" && RotationMetadata::isAnimatedPng(work.original))) {
        work.outcome = Outcome::severalPictures;
        return work;
    }
    // A JPEG is turned by its orientation tag where it can be: nothing of the photo is encoded
    // again, and every other byte stays as the camera wrote it.
    if (format == "jpeg" || format == "jpg") {
        if (const std::optional<QByteArray> tagged = RotationMetadata::turnedByOrientation(work.original, clockwise)) {
            if (writeTurned(path, work.original, *tagged, read))
                work.outcome = Outcome::turned;
            return work;
        }
    }
    const QSize declared = reader.size();
    if (!declared.isValid() || qint64(declared.width()) * declared.height() * 4 > ImageRotation::kDecodeLimitBytes)
        return work;
    reader.setAllocationLimit(int(ImageRotation::kDecodeLimitBytes / (1024 * 1024)));
    QImage image = reader.read();
    if (image.isNull())
        return work;

    const QByteArray &writeFormat = format;
    if (!QImageWriter::supportedImageFormats().contains(writeFormat)) {
        qCInfo(lcImageRotation) << path << "is" << format << "which cannot be written";
        return work;
    }
    image = image.transformed(QTransform().rotate(clockwise ? 90 : -90));
    // The original's own profile goes back with its other metadata; one Qt wrote would be a
    // second.
    image.setColorSpace(QColorSpace());
    QByteArray turned;
    QBuffer output(&turned);
    output.open(QIODevice::WriteOnly);
    QImageWriter writer(&output, writeFormat);
    // Qt reads "quality" as the compression level of lossless formats: only lossy ones get it.
    if (writeFormat == "jpeg" || writeFormat == "jpg" || writeFormat == "webp")
        writer.setQuality(92);
    if (!writer.write(image)) {
        qCInfo(lcImageRotation) << path << writer.errorString();
        return work;
    }
    // The pixels alone would lose the camera, the date, the place and the profile.
    const std::optional<QByteArray> carried = RotationMetadata::carried(writeFormat, work.original, turned, image.size());
    if (!carried) {
        qCInfo(lcImageRotation) << path << "has metadata that could not be carried over; left as it is";
        return work;
    }
    if (replaceContents(path, *carried, read))
        work.outcome = Outcome::turned;
    return work;
}

QCoro::Task<> restore(QUrl url, QByteArray original, bool clockwise, QPointer<platform::UndoManager> undoManager);

void registerStep(const QPointer<platform::UndoManager> &undoManager, platform::UndoManager::Context context,
                  std::function<void()> handler)
{
    if (!undoManager)
        return;
    platform::UndoManager *manager = undoManager.data();
    manager->registerUndo(&UndoSentinel::shared(), std::move(handler), context);
    // A late undo or redo registration takes the name of the step it answers.
    if (context == platform::UndoManager::Context::normal)
        manager->setActionName(tr("Rotate", "Undo action name"));
}

/// The undo of a rotation: the original bytes back, then the redo that turns it again.
QCoro::Task<> restore(QUrl url, QByteArray original, bool clockwise, QPointer<platform::UndoManager> undoManager)
{
    const platform::UndoManager::Context context =
        undoManager ? undoManager->currentContext() : platform::UndoManager::Context::normal;
    const QString path = platform::localPathOrEmpty(url);
    // The person asked for that file back: no check for a change since.
    QFuture<bool> writing = platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [path, original] {
        const QString target = platform::resolvingSymlinks(path);
        // A turn that changed only the orientation value is taken back the same way.
        QFile file(target);
        const QByteArray current = file.open(QIODevice::ReadOnly) && file.size() == original.size() ? file.readAll() : QByteArray();
        return writeTurned(target, current, original, std::nullopt);
    });
    const bool restored = co_await writing;
    if (!restored) {
        platform::beep();
        co_return;
    }
    FileIcons::invalidate(url);
    registerStep(undoManager, context, [url, clockwise, undoManager] {
        ImageRotation::rotate(url, clockwise, undoManager.data());
    });
}

} // namespace

bool ImageRotation::canRotate(const QUrl &url)
{
    const std::optional<QString> path = platform::localPath(url);
    if (!path)
        return false;
    // The extension alone: the file is not read on the GUI thread.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(*path, QMimeDatabase::MatchExtension);
    if (!type.isValid() || type.isDefault())
        return false;
    auto isImage = [](const QString &name) { return name.startsWith(QLatin1String("image/")); };
    const QStringList ancestors = type.allAncestors();
    return isImage(type.name()) || std::any_of(ancestors.cbegin(), ancestors.cend(), isImage);
}

QCoro::Task<> ImageRotation::rotate(QUrl url, bool clockwise, platform::UndoManager *undoManager)
{
    const QPointer<platform::UndoManager> undo(undoManager);
    const platform::UndoManager::Context context =
        undoManager ? undoManager->currentContext() : platform::UndoManager::Context::normal;
    if (!canRotate(url)) {
        platform::beep();
        co_return;
    }
    const QString path = platform::localPathOrEmpty(url);
    QFuture<Work> turning =
        platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [path, clockwise] { return turn(path, clockwise); });
    const Work work = co_await turning;
    switch (work.outcome) {
    case Outcome::refused:
        platform::beep();
        co_return;
    case Outcome::severalPictures: {
        // A beep alone would leave the person guessing why nothing turned.
        platform::Alert alert;
        alert.style = platform::Alert::Style::Warning;
        alert.title = tr("“%1” can’t be rotated").arg(platform::displayText(platform::lastPathComponent(path)));
        alert.message = tr("It holds several pictures, such as the frames of an animation or the pages of a document. "
                           "Rotating it would keep only the first one, so it was left as it is.");
        alert.buttons = {tr("OK")};
        alert.cancelButton = 0;
        QFuture<int> asked = platform::AlertService::shared().ask(alert);
        co_await asked;
        co_return;
    }
    case Outcome::turned:
        break;
    }
    FileIcons::invalidate(url);
    registerStep(undo, context, [url, original = work.original, clockwise, undo] {
        restore(url, original, clockwise, undo);
    });
}

void ImageRotation::setBeforeReplaceForTesting(std::function<void(const QString &)> hook)
{
    beforeReplaceHook() = std::move(hook);
}

} // namespace wf
