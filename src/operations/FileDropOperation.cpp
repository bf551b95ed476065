#include "operations/FileDropOperation.h"

#include "model/mail/MailAttachmentsService.h"
#include "operations/FileOperations.h"
#include "platform/DefaultsStore.h"

#include <QtGui/QGuiApplication>

#include <algorithm>
#include <cmath>

namespace wf {

namespace {

constexpr Qt::KeyboardModifiers kCountedKeys = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

FileDropOperation::KeyReader &keyReader()
{
    static FileDropOperation::KeyReader reader;
    return reader;
}

bool fromMailStorage(const QList<QUrl> &urls)
{
    return std::ranges::any_of(urls, [](const QUrl &url) { return isInMailStorage(url); });
}

} // namespace

void FileDropOperation::setKeyReader(KeyReader reader)
{
    keyReader() = std::move(reader);
}

Qt::KeyboardModifiers FileDropOperation::currentKeys()
{
    const KeyReader &reader = keyReader();
    return reader ? reader() : QGuiApplication::queryKeyboardModifiers();
}

bool FileDropOperation::isSameVolume(const QList<QUrl> &urls, const QUrl &destination)
{
    if (urls.isEmpty())
        return false;
    const std::optional<QString> target = FileOperations::volumeIdentifier(destination);
    return std::ranges::all_of(urls, [&](const QUrl &url) { return FileOperations::volumeIdentifier(url) == target; });
}

FileDropOperation FileDropOperation::resolve(const QList<QUrl> &urls, const QUrl &destination)
{
    return resolve(urls, destination, currentKeys());
}

FileDropOperation FileDropOperation::resolve(const QList<QUrl> &urls, const QUrl &destination, Qt::KeyboardModifiers keys)
{
    if (fromMailStorage(urls))
        return copy;
    const Qt::KeyboardModifiers counted = keys & kCountedKeys;
    if (counted == Qt::ShiftModifier)
        return move;
    if (counted != Qt::NoModifier)
        return copy;
    return isSameVolume(urls, destination) ? move : copy;
}

std::optional<FileDropOperation> FileDropOperation::resolve(const QList<QUrl> &urls, const QUrl &destination,
                                                           Qt::DropActions allowed)
{
    return resolve(urls, destination, currentKeys(), allowed);
}

std::optional<FileDropOperation> FileDropOperation::resolve(const QList<QUrl> &urls, const QUrl &destination,
                                                           Qt::KeyboardModifiers keys, Qt::DropActions allowed)
{
    const bool canMove = allowed.testFlag(Qt::MoveAction);
    const bool canCopy = allowed.testFlag(Qt::CopyAction);
    const std::optional<FileDropOperation> copyIfAllowed = canCopy ? std::optional(FileDropOperation(copy)) : std::nullopt;
    const std::optional<FileDropOperation> moveIfAllowed = canMove ? std::optional(FileDropOperation(move)) : std::nullopt;
    // Mail is looked at before the keys: no key turns a mail item into a move.
    if (fromMailStorage(urls))
        return copyIfAllowed;
    const Qt::KeyboardModifiers counted = keys & kCountedKeys;
    if (counted == Qt::ShiftModifier)
        return moveIfAllowed;
    if (counted == Qt::ControlModifier)
        return copyIfAllowed;
    if (counted != Qt::NoModifier)
        return std::nullopt;
    if (canMove && isSameVolume(urls, destination))
        return move;
    return copyIfAllowed ? copyIfAllowed : moveIfAllowed;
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
