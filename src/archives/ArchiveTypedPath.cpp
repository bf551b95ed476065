#include "archives/ArchiveBrowser.h"

#include "model/MountTable.h"
#include "platform/FileSystemCalls.h"
#include "platform/Paths.h"

#include <sys/stat.h>

namespace wf {

namespace {

bool browsableByName(const QUrl &file)
{
    FileItem bare;
    bare.url = file;
    bare.name = platform::urlFileName(file);
    return ArchiveBrowser::canBrowse(bare);
}

} // namespace

std::optional<QUrl> ArchiveBrowser::location(const QString &typedPath)
{
    // A relative path would be looked up in the process's working directory, which is no
    // place the person named.
    if (!typedPath.startsWith(QLatin1Char('/')))
        return std::nullopt;
    const QString path = platform::canonicalPath(typedPath);
    const QUrl file = platform::fileUrl(path);
    // A dead share would block the window on the first status read.
    if (MountTable::shared().networkMountPoint(file, false)) {
        if (browsableByName(file))
            return entryURL(file, QString());
        return std::nullopt;
    }
    const std::optional<QByteArray> native = platform::nativePath(path);
    if (!native)
        return std::nullopt;
    if (const auto status = platform::FileSystemCalls::shared().statx(*native, AT_NO_AUTOMOUNT, STATX_TYPE)) {
        if (S_ISDIR(status->stx_mode) || !browsableByName(file))
            return std::nullopt;
        return entryURL(file, QString());
    }
    const QUrl entry = entryURL(file, QString());
    const std::optional<Split> parts = split(entry);
    if (!parts || !hasBrowsableExtension(parts->archive))
        return std::nullopt;
    return entry;
}

} // namespace wf
