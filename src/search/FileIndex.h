#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace wf {

/// One snapshot of the app's file-name index: the folders it covers and what it holds below
/// them. A value: searches copy it to other threads.
// TODO(stand-in): the on-disk index, its crawler, rows and flags; here a snapshot is the list
// of entries a test supplies.
struct FileIndex {
    struct Entry {
        QString path; ///< canonical
        bool isDirectory = false;
        qint64 size = 0; ///< files only
        std::optional<QDateTime> modified;
        friend bool operator==(const Entry &, const Entry &) = default;
    };

    QStringList roots; ///< canonical paths of the indexed folders
    QList<Entry> entries;

    friend bool operator==(const FileIndex &, const FileIndex &) = default;
};

} // namespace wf
