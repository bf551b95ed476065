#pragma once

#include "model/FileIdentity.h"

#include <QtCore/QString>
#include <QtCore/QUrl>

#include <map>
#include <optional>
#include <variant>

namespace wf {

/// Keeps one result per file in a list built from several sources, where one file can come
/// back under several paths. A path inside a cloud-storage provider's folder wins over any
/// other path of the same file, so that the result shows the file where the person keeps it.
///
/// A value: the caller keeps one per list it builds, on one thread.
struct FileIdentityDedupe {
    /// What the caller does with the result it is inserting.
    struct Outcome {
        enum class Kind {
            new_,      ///< first time this file is seen: add the result at its index
            duplicate, ///< seen before, the earlier result stays: drop this one
            replace,   ///< seen before outside the cloud folders, now inside: replace the result at `index`
        };
        Kind kind = Kind::new_;
        int index = -1; ///< for replace: the index recorded first

        static Outcome isNew() { return {Kind::new_, -1}; }
        static Outcome duplicate() { return {Kind::duplicate, -1}; }
        static Outcome replace(int index) { return {Kind::replace, index}; }

        friend bool operator==(const Outcome &, const Outcome &) = default;
    };

    /// The index a file was first recorded at, and the path that stands for it now.
    struct Entry {
        int index = 0;
        QString path;

        friend bool operator==(const Entry &, const Entry &) = default;
    };

    /// An identity, or without one the path with its symbolic links resolved.
    using Key = std::variant<FileIdentity, QString>;

    /// What a path holds when it lies in a provider's folder: a plain substring test, so any
    /// "CloudStorage" folder counts wherever it sits.
    static constexpr QLatin1StringView kCloudStorageMarker{"/CloudStorage/"};

    std::map<Key, Entry> entries;

    /// Records one result. Without an identity the key is the URL's path with its symbolic
    /// links resolved (as written where it cannot be resolved), which reads the disk: build
    /// lists off the GUI thread.
    Outcome insert(const QUrl &url, const std::optional<FileIdentity> &identity, int index);
    /// Records one result whose path the caller resolved already (off the GUI thread): the key
    /// is `resolvedPath`, and `path` is what stands for the file. Reads nothing.
    Outcome insertResolved(const QString &path, const QString &resolvedPath, int index);

    friend bool operator==(const FileIdentityDedupe &, const FileIdentityDedupe &) = default;

private:
    Outcome record(const Key &key, const QString &path, int index);
};

} // namespace wf
