#include "operations/IntoItself.h"

#include "operations/FileOperations.h"
#include "platform/Beep.h"
#include "platform/Paths.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace wf::IntoItself {

namespace {

struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
};

std::optional<struct stat> statusOf(const QByteArray &path, bool follow)
{
    struct stat status {};
    if ((follow ? ::stat(path.constData(), &status) : ::lstat(path.constData(), &status)) != 0)
        return std::nullopt;
    return status;
}

std::optional<QByteArray> resolved(const QByteArray &path)
{
    char buffer[PATH_MAX];
    if (!::realpath(path.constData(), buffer))
        return std::nullopt;
    return QByteArray(buffer);
}

/// mountinfo's octal escapes ("\040" for a space) decoded.
QByteArray unescaped(const QByteArray &field)
{
    QByteArray out;
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int value = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out += char(value);
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

bool isSameOrBelow(const QByteArray &path, const QByteArray &folder)
{
    if (folder == "/")
        return path.startsWith('/');
    return path == folder || path.startsWith(folder + '/');
}

/// Where a resolved path lies on its file system: the device and the path from that file
/// system's own root (a bind mount of a sub-folder shows that sub-folder as its root).
std::optional<std::pair<dev_t, QByteArray>> placeOnFileSystem(const QByteArray &path, dev_t device)
{
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    if (!table.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray text = table.readAll();
    QByteArray bestPoint;
    QByteArray bestRoot;
    bool found = false;
    for (const QByteArray &line : text.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 5)
            continue;
        const QList<QByteArray> numbers = fields.at(2).split(':');
        if (numbers.size() != 2 || makedev(numbers.at(0).toUInt(), numbers.at(1).toUInt()) != device)
            continue;
        const QByteArray point = unescaped(fields.at(4));
        // The longest mount point holding the path; the last one mounted when several share it.
        if (isSameOrBelow(path, point) && (!found || point.size() >= bestPoint.size())) {
            bestPoint = point;
            bestRoot = unescaped(fields.at(3));
            found = true;
        }
    }
    if (!found)
        return std::nullopt;
    QByteArray rest = bestPoint == "/" ? path.mid(1) : path.mid(bestPoint.size() + 1);
    QByteArray place = bestRoot;
    if (!rest.isEmpty())
        place = (place.endsWith('/') ? place : place + '/') + rest;
    return std::pair(device, place);
}

} // namespace

bool liesInside(const QString &source, const QString &destinationFolder)
{
    const std::optional<QByteArray> sourceBytes = platform::nativePath(source);
    const std::optional<QByteArray> destinationBytes = platform::nativePath(destinationFolder);
    if (!sourceBytes || !destinationBytes)
        return false;
    // The source itself, not what a link there leads to: a link is copied as a link.
    const std::optional<struct stat> sourceStatus = statusOf(*sourceBytes, false);
    if (!sourceStatus || !S_ISDIR(sourceStatus->st_mode))
        return false;
    const std::optional<QByteArray> destination = resolved(*destinationBytes);
    if (!destination)
        return false;
    for (QByteArray folder = *destination;;) {
        if (const std::optional<struct stat> status = statusOf(folder, false);
            status && status->st_dev == sourceStatus->st_dev && status->st_ino == sourceStatus->st_ino)
            return true;
        if (folder == "/")
            break;
        const qsizetype slash = folder.lastIndexOf('/');
        folder = slash <= 0 ? QByteArray("/") : folder.left(slash);
    }
    // A bind mount shows a folder of the source somewhere else: on the file system itself the
    // destination is still below the source.
    const std::optional<struct stat> destinationStatus = statusOf(*destination, true);
    const std::optional<QByteArray> sourceParent = resolved(*platform::nativePath(platform::deletingLastPathComponent(source)));
    if (!destinationStatus || !sourceParent || destinationStatus->st_dev != sourceStatus->st_dev)
        return false;
    const QByteArray sourceName = *platform::nativePath(platform::lastPathComponent(source));
    const QByteArray sourcePath = *sourceParent == "/" ? '/' + sourceName : *sourceParent + '/' + sourceName;
    const auto sourcePlace = placeOnFileSystem(sourcePath, sourceStatus->st_dev);
    const auto destinationPlace = placeOnFileSystem(*destination, destinationStatus->st_dev);
    return sourcePlace && destinationPlace && isSameOrBelow(destinationPlace->second, sourcePlace->second);
}

QString refusalText(const QString &source, bool move)
{
    const QString name = platform::displayText(platform::lastPathComponent(source));
    return move ? QCoreApplication::translate("FileOperations", "“%1” can’t be moved into itself.").arg(name)
                : QCoreApplication::translate("FileOperations", "“%1” can’t be copied into itself.").arg(name);
}

void refuse(const QStringList &sources, bool move)
{
    if (sources.isEmpty())
        return;
    platform::beep();
    for (const QString &source : sources)
        FileOperations::postKeptNotice(refusalText(source, move), QString());
}

} // namespace wf::IntoItself
