#include "operations/FileDropOperation.h"

#include "model/mail/MailAttachmentsService.h"
#include "network/MountTable.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"

#include <QtGui/QGuiApplication>

#include <algorithm>
#include <cmath>

namespace wf {

namespace {

/// The device of the file system holding a file URL's path; none for other URLs or when the
/// table cannot tell.
std::optional<quint64> deviceOf(const QUrl &url)
{
    const std::optional<QString> path = url.isLocalFile() ? platform::localPath(url) : std::nullopt;
    if (!path)
        return std::nullopt;
    const std::optional<MountedFileSystem> fileSystem = MountTable::shared().fileSystemHolding(*path);
    return fileSystem ? std::optional(fileSystem->device) : std::nullopt;
}

} // namespace

FileDropOperation FileDropOperation::resolve(const QList<QUrl> &urls, const QUrl &destination)
{
    return resolve(urls, destination, QGuiApplication::queryKeyboardModifiers());
}

FileDropOperation FileDropOperation::resolve(const QList<QUrl> &urls, const QUrl &destination, Qt::KeyboardModifiers keys)
{
    if (std::ranges::any_of(urls, [](const QUrl &url) { return isInMailStorage(url); }))
        return copy;
    const Qt::KeyboardModifiers counted = keys & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (counted == Qt::ShiftModifier)
        return move;
    if (counted != Qt::NoModifier)
        return copy;
    if (urls.isEmpty())
        return copy;
    const std::optional<quint64> target = deviceOf(destination);
    const bool sameVolume = std::ranges::all_of(urls, [&](const QUrl &url) { return deviceOf(url) == target; });
    return sameVolume ? move : copy;
}

std::optional<FileDropOperation> FileDropOperation::resolve(const QList<QUrl> &urls, const QUrl &destination,
                                                           Qt::KeyboardModifiers keys, Qt::DropActions allowed)
{
    if (urls.isEmpty())
        return std::nullopt;
    const bool mail = std::ranges::any_of(urls, [](const QUrl &url) { return isInMailStorage(url); });
    const bool canMove = allowed.testFlag(Qt::MoveAction) && !mail;
    const bool canCopy = allowed.testFlag(Qt::CopyAction);
    const Qt::KeyboardModifiers counted = keys & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (counted == Qt::ShiftModifier)
        return canMove ? std::optional(FileDropOperation(move)) : std::nullopt;
    if (counted == Qt::ControlModifier)
        return canCopy ? std::optional(FileDropOperation(copy)) : std::nullopt;
    if (counted != Qt::NoModifier)
        return std::nullopt;
    if (canMove && resolve(urls, destination, Qt::NoModifier) == move)
        return move;
    return canCopy ? std::optional(FileDropOperation(copy)) : std::nullopt;
}

bool FileDropOperation::springLoadingEnabled()
{
    return platform::DefaultsStore::shared().boolValue(QString::fromLatin1(kSpringingEnabledKey)).value_or(true);
}

double FileDropOperation::springLoadingDelay()
{
    const platform::DefaultsStore &defaults = platform::DefaultsStore::shared();
    const QString key = QString::fromLatin1(kSpringingDelayKey);
    std::optional<double> stored = defaults.doubleValue(key);
    if (const std::optional<qint64> whole = defaults.intValue(key); !stored && whole)
        stored = double(*whole);
    if (!stored || !std::isfinite(*stored))
        return 0.5;
    return std::clamp(*stored, 0.1, 3.0);
}

} // namespace wf
