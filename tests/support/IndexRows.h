#pragma once

// Builds a small file-name index from rows of paths, as the crawler would fill it.

#include "platform/Paths.h"
#include "search/FileIndex.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <gtest/gtest.h>

namespace wf::test {

struct IndexRow {
    QString path; ///< absolute, below one of the roots
    bool directory = false;
    qint64 size = 0;
    qint64 modified = 0; ///< seconds since 1970
};

/// An index of `roots` holding `rows` in order. Folders on the way to a row that no row names
/// are added as folders; a name starting with "." is flagged hidden.
inline FileIndex buildIndex(const QStringList &roots, const QList<IndexRow> &rows)
{
    FileIndex index;
    for (const QString &root : roots)
        index.addRoot(root);
    const auto exactChild = [&](const QString &name, FileIndex::Row folder) -> std::optional<FileIndex::Row> {
        for (const FileIndex::Row child : index.children(folder)) {
            if (index.name(child) == name)
                return child;
        }
        return std::nullopt;
    };
    const auto add = [&](const QString &name, FileIndex::Row parent, bool directory, qint64 size, qint64 modified) {
        quint8 flags = directory ? FileIndex::directory : 0;
        if (name.startsWith(u'.'))
            flags |= FileIndex::hidden;
        const FileIndex::Row row = index.append(platform::nativePath(name).value_or(QByteArray()), parent, flags, size, modified);
        index.link(row, parent);
        return row;
    };
    for (const IndexRow &row : rows) {
        const std::optional<FileIndex::RootMatch> root = index.root(row.path);
        if (!root) {
            ADD_FAILURE() << row.path.toStdString() << " lies under no root";
            continue;
        }
        const QStringList names = row.path.mid(root->prefix.size()).split(u'/', Qt::SkipEmptyParts);
        FileIndex::Row at = root->row;
        for (qsizetype i = 0; i + 1 < names.size(); ++i) {
            const std::optional<FileIndex::Row> existing = exactChild(names[i], at);
            at = existing ? *existing : add(names[i], at, true, 0, 0);
        }
        if (!names.isEmpty())
            add(names.last(), at, row.directory, row.size, row.modified);
    }
    return index;
}

} // namespace wf::test
