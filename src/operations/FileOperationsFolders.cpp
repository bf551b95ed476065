#include "operations/FileOperations.h"

#include "model/BulkDirectoryReader.h"
#include "platform/Paths.h"

#include <fcntl.h>
#include <unistd.h>

namespace wf {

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
