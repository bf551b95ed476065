#include "model/FileIdentityDedupe.h"

#include "platform/Paths.h"

namespace wf {

FileIdentityDedupe::Outcome FileIdentityDedupe::insert(const QUrl &url, const std::optional<FileIdentity> &identity, int index)
{
    const QString path = platform::localPath(url).value_or(url.path());
    return record(identity ? Key(*identity) : Key(platform::resolvingSymlinks(path)), path, index);
}

FileIdentityDedupe::Outcome FileIdentityDedupe::insertResolved(const QString &path, const QString &resolvedPath, int index)
{
    return record(Key(resolvedPath), path, index);
}

FileIdentityDedupe::Outcome FileIdentityDedupe::record(const Key &key, const QString &path, int index)
{
    const auto [it, inserted] = entries.try_emplace(key, Entry{index, path});
    if (inserted)
        return Outcome::isNew();
    // The stored path is compared, not the key: a file first seen outside and then inside a
    // cloud folder moves there once, and keeps the place of its first result.
    if (path.contains(kCloudStorageMarker) && !it->second.path.contains(kCloudStorageMarker)) {
        it->second.path = path;
        return Outcome::replace(it->second.index);
    }
    return Outcome::duplicate();
}

} // namespace wf
