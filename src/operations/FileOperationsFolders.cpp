#include "operations/FileOperations.h"

#include "model/BulkDirectoryReader.h"
#include "model/MountTable.h"
#include "platform/DefaultsStore.h"
#include "platform/FileSystemCalls.h"
#include "platform/Paths.h"

#include <QtCore/QCoreApplication>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace wf {

QList<QUrl> FileOperations::folderContents(const QUrl &folder)
{
    const std::optional<QString> path = platform::localPath(folder);
    if (!path)
        return {};
    auto opened = BulkDirectoryReader::open(*path, BulkDirectoryReader::PathLink::Follow);
    if (!opened)
        return {};
    QList<QUrl> contents;
    BulkDirectoryReader reader;
    const auto listed = reader.readNames(opened->fd(), [&](std::string_view name, unsigned char) {
        if (name != ".DS_Store") {
            const QString child = platform::pathFromNative(name.data(), qsizetype(name.size()));
            contents.append(platform::fileUrl(platform::appendingPathComponent(*path, child)));
        }
        return true;
    });
    // A listing that broke off part-way is not the folder's contents: a caller would act on
    // a part as if it were the whole.
    if (!listed)
        return {};
    return contents;
}

bool FileOperations::isPlainFolder(const QUrl &url)
{
    const std::optional<QString> path = platform::localPath(url);
    const std::optional<QByteArray> native = path ? platform::nativePath(*path) : std::nullopt;
    if (!native)
        return false;
    const auto status = platform::FileSystemCalls::shared().statx(*native, AT_SYMLINK_NOFOLLOW, STATX_TYPE);
    return status && S_ISDIR(status->stx_mode);
}

std::optional<QString> FileOperations::volumeIdentifier(const QUrl &url)
{
    const std::optional<QString> path = platform::localPath(url);
    if (!path)
        return std::nullopt;
    const std::optional<MountedFileSystem> holding = MountTable::shared().fileSystemHolding(*path);
    if (!holding)
        return std::nullopt;
    const auto device = dev_t(holding->device);
    return QStringLiteral("%1:%2 %3").arg(major(device)).arg(minor(device)).arg(holding->mountPoint);
}

const QString CopyCollisionBehavior::settingKey = QStringLiteral("Wrenfold.settings.copyCollisionBehavior");

CopyCollisionBehavior::Value CopyCollisionBehavior::current()
{
    const QVariant value = platform::DefaultsStore::shared().value(settingKey);
    return value.typeId() == QMetaType::QString && value.toString() == QLatin1String("keepBoth") ? keepBoth : ask;
}

QString CopyCollisionBehavior::title(Value value)
{
    switch (value) {
    case keepBoth:
        return QCoreApplication::translate("CopyCollisionBehavior", "Keep both (rename to “copy”)");
    case ask:
        break;
    }
    return QCoreApplication::translate("CopyCollisionBehavior", "Ask what to do");
}

bool FileOperations::removeFolderIfEmpty(const QUrl &folder)
{
    const std::optional<QString> path = platform::localPath(folder);
    const std::optional<QByteArray> native = path ? platform::nativePath(*path) : std::nullopt;
    if (!native)
        return true;
    // O_NOFOLLOW: a link where the folder was is a folder that cannot be listed.
    auto opened = BulkDirectoryReader::open(*path);
    if (!opened)
        return true;
    bool onlyDSStore = true;
    bool hasDSStore = false;
    BulkDirectoryReader reader;
    const auto listed = reader.readNames(opened->fd(), [&](std::string_view name, unsigned char) {
        if (name == ".DS_Store") {
            hasDSStore = true;
            return true;
        }
        onlyDSStore = false;
        return false;
    });
    if (!listed)
        return true;
    if (!onlyDSStore)
        return false;
    if (hasDSStore)
        (void)::unlinkat(opened->fd(), ".DS_Store", 0);
    return ::rmdir(native->constData()) == 0;
}

} // namespace wf
