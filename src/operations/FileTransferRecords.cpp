#include "operations/FileTransferRecords.h"

#include "model/locations/LocationNames.h"
#include "model/MountTable.h"
#include "platform/Paths.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>

#include <algorithm>

namespace wf {

QString verb(FileTransferKind kind)
{
    switch (kind) {
    case FileTransferKind::move:
        return QCoreApplication::translate("FileTransferKind", "Moving", "Transfer verb shown while moving files");
    case FileTransferKind::copy:
        return QCoreApplication::translate("FileTransferKind", "Copying", "Transfer verb shown while copying files");
    case FileTransferKind::delete_:
        return QCoreApplication::translate("FileTransferKind", "Deleting", "Transfer verb shown while deleting files");
    case FileTransferKind::emptyTrash:
        return QCoreApplication::translate("FileTransferKind", "Emptying the Trash",
                                           "Transfer verb shown while the Trash is being emptied");
    case FileTransferKind::upload:
        return QCoreApplication::translate("FileTransferKind", "Uploading",
                                           "Transfer verb shown while a file goes up to make a share link");
    case FileTransferKind::compress:
        return QCoreApplication::translate("FileTransferKind", "Compressing",
                                           "Transfer verb shown while compressing items into an archive");
    case FileTransferKind::extract:
        return QCoreApplication::translate("FileTransferKind", "Extracting", "Transfer verb shown while extracting an archive");
    }
    return QString();
}

int FileTransferOperation::completedCount() const
{
    return int(std::count_if(items.cbegin(), items.cend(),
                             [](const FileTransferItem &item) { return item.status == FileTransferItemStatus::completed; }));
}

qint64 FileTransferOperation::latestBytesPerSecond() const
{
    return samples.isEmpty() ? 0 : samples.constLast().bytesPerSecond;
}

qint64 FileTransferOperation::averageBytesPerSecond() const
{
    constexpr qsizetype kWindow = 8;
    const qsizetype count = std::min(kWindow, samples.size());
    if (count == 0)
        return 0;
    double weighted = 0;
    double weights = 0;
    for (qsizetype k = 1; k <= count; ++k) {
        weighted += double(samples.at(samples.size() - count + k - 1).bytesPerSecond) * double(k);
        weights += double(k);
    }
    return qint64(weighted / weights); // truncates toward zero
}

std::optional<double> FileTransferOperation::estimatedSecondsRemaining() const
{
    qint64 total = 0;
    qint64 written = 0;
    for (const FileTransferItem &item : items) {
        total += item.totalBytes;
        written += item.bytesTransferred;
    }
    if (total <= 0)
        return std::nullopt;
    const qint64 rate = averageBytesPerSecond();
    if (rate <= 0)
        return std::nullopt;
    const qint64 remaining = total - written;
    return remaining <= 0 ? 0.0 : double(remaining) / double(rate);
}

std::optional<double> FileTransferOperation::verificationFraction() const
{
    if (status != FileTransferStatus::running)
        return std::nullopt;
    for (const FileTransferItem &item : items) {
        if (item.status != FileTransferItemStatus::verifying)
            continue;
        if (item.totalBytes <= 0)
            return 0.0;
        return std::min(1.0, double(item.bytesVerified) / double(item.totalBytes));
    }
    return std::nullopt;
}

namespace {

// Components of an absolute canonical path, the leading "/" counted as one: "/a/b" has 3.
qsizetype componentCount(const QString &path)
{
    return 1 + path.split(QLatin1Char('/'), Qt::SkipEmptyParts).size();
}

} // namespace

QString transferLocationLabel(const QUrl &folder)
{
    QStringList parts{localizedName(folder)};
    const std::optional<QString> path = platform::localPath(folder);
    if (!path)
        return parts.constFirst();

    const QString parent = platform::deletingLastPathComponent(*path);
    if (*path != QLatin1String("/") && parent != QLatin1String("/")
        && parent != platform::canonicalPath(QDir::homePath()) && componentCount(parent) > 3)
        parts.prepend(localizedName(platform::fileUrl(parent)));

    // The volume comes from the mount table, never from the folder, so that a label for a
    // dead network share does not wait on it.
    if (const std::optional<MountedFileSystem> volume = MountTable::shared().fileSystemHolding(*path);
        volume && volume->mountPoint != QLatin1String("/")) {
        const QString name = localizedName(platform::fileUrl(volume->mountPoint));
        if (!name.isEmpty() && !parts.contains(name))
            parts.prepend(name);
    }
    return parts.join(QStringLiteral(" \u203A "));
}

} // namespace wf
