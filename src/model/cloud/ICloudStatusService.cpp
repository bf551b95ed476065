#include "model/cloud/ICloudStatusService.h"

#include "model/FileItem.h"
#include "model/cloud/CloudProvidersService.h"
#include "platform/CloudProbe.h"
#include "platform/ContentTypes.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "platform/PropertyList.h"

#include <QtCore/QFile>

#include <cmath>
#include <limits>

namespace wf {

namespace {

// A placeholder records a few keys; anything far larger is not one, and is not read whole.
constexpr qint64 kMaxPlaceholderBytes = 1 << 20;

const QString kSuffix = QStringLiteral(".icloud");

// The drive's own folder among the containers.
const QString kDriveFolderName = QStringLiteral("com~apple~CloudDocs");

} // namespace

QString ICloudStatusService::mobileDocumentsPath()
{
    const QString raw = platform::CloudProbe::shared().mobileDocumentsPath();
    return raw.isEmpty() ? QString() : platform::canonicalPath(raw);
}

QString ICloudStatusService::iCloudDriveRootPath()
{
    const QString container = mobileDocumentsPath();
    return container.isEmpty() ? QString() : container + QLatin1Char('/') + kDriveFolderName;
}

bool ICloudStatusService::showsICloudDrive()
{
    return platform::DefaultsStore::shared().boolValue(QStringLiteral("Wrenfold.settings.showICloudDrive")).value_or(true);
}

bool ICloudStatusService::isAppContainerDocuments(const QUrl &url)
{
    const QString container = mobileDocumentsPath();
    if (container.isEmpty() || !url.isLocalFile())
        return false;
    const QString path = platform::canonicalPath(url.toLocalFile());
    const QString parent = platform::deletingLastPathComponent(path);
    return platform::lastPathComponent(path) == u"Documents"
        && platform::deletingLastPathComponent(parent) == container
        && platform::lastPathComponent(parent) != kDriveFolderName;
}

std::optional<QUrl> ICloudStatusService::placeholderTarget(const QUrl &url)
{
    const QString name = url.fileName(QUrl::FullyDecoded);
    // Lengths count characters (code points), not UTF-16 units.
    if (!name.startsWith(QLatin1Char('.')) || !name.endsWith(kSuffix) || name.toUcs4().size() <= 8)
        return std::nullopt;
    const QString inner = name.mid(1, name.size() - 1 - kSuffix.size());
    if (inner == u"." || inner == u".." || inner.contains(QLatin1Char('/')))
        return std::nullopt;
    QUrl target = url.adjusted(QUrl::RemoveFilename | QUrl::StripTrailingSlash);
    target.setPath(target.path(QUrl::FullyDecoded) + QLatin1Char('/') + inner, QUrl::DecodedMode);
    return target;
}

std::optional<qint64> ICloudStatusService::placeholderFileSize(const QUrl &placeholder)
{
    const std::optional<QString> path = platform::localPath(placeholder);
    const std::optional<QByteArray> native = path ? platform::nativePath(*path) : std::nullopt;
    if (!native)
        return std::nullopt;
    QFile file(QString::fromUtf8(*native));
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxPlaceholderBytes)
        return std::nullopt;
    const std::optional<QVariant> plist = platform::PropertyList::fromXml(file.read(kMaxPlaceholderBytes));
    if (!plist || plist->typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariant size = plist->toMap().value(QStringLiteral("NSURLFileSizeKey"));
    switch (size.typeId()) {
    case QMetaType::LongLong:
        return size.toLongLong();
    case QMetaType::Double: {
        const double value = size.toDouble();
        if (!std::isfinite(value) || value < double(std::numeric_limits<qint64>::min())
            || value >= double(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(value);
    }
    default:
        return std::nullopt;
    }
}

FileItem ICloudStatusService::resolvedPlaceholderItem(const FileItem &item)
{
    const std::optional<QUrl> target = placeholderTarget(item.url);
    if (!target)
        return item;
    FileItem real;
    real.url = *target;
    real.name = target->fileName(QUrl::FullyDecoded);
    real.isDirectory = item.isDirectory;
    real.isSymlink = item.isSymlink;
    real.tagNames = item.tagNames;
    real.modifiedDate = item.modifiedDate;
    real.createdDate = item.createdDate;
    real.dateAdded = item.dateAdded;
    real.lastOpenedDate = item.lastOpenedDate;
    const std::optional<qint64> recorded = placeholderFileSize(item.url);
    real.size = recorded ? recorded : item.size;
    const std::optional<QString> type =
        platform::ContentTypes::typeForFilenameExtension(platform::ContentTypes::pathExtension(real.name));
    real.utType = type ? type : item.utType;
    real.isHidden = false;
    return real;
}

// TODO(stand-in): the download-state model and the root listing.
ICloudStatusService &ICloudStatusService::shared()
{
    static ICloudStatusService service;
    return service;
}

void ICloudStatusService::refresh(bool) { }

QList<FileItem> ICloudStatusService::iCloudDriveRootItems(bool)
{
    return {};
}

bool ICloudStatusService::isCloudLocation(const QUrl &url)
{
    const std::optional<QString> path = platform::localPath(url);
    if (!path)
        return false;
    const QString container = mobileDocumentsPath();
    return (!container.isEmpty() && platform::isSameOrInside(*path, container))
        || platform::isSameOrInside(*path, CloudProvidersService::cloudStorageRoot())
        || CloudProvidersService::isInsideProviderFolder(url);
}

} // namespace wf
