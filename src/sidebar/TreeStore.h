#pragma once

#include "model/FileItem.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QUrl>

namespace wf {

/// The folder tree beside a listing: the sidebar's tree, and each side's tree in a server
/// split. A pane holds the tree of its server split.
///
/// GUI thread only.
// TODO(stand-in): the tree itself (expansion and its saving, loading children, remote icons,
// probes) comes with the folder tree; only the listed children and the tree's keys exist so far.
class TreeStore : public QObject
{
    Q_OBJECT
public:
    explicit TreeStore(QObject *parent = nullptr) : QObject(parent) { }

    /// The tree's key for a location: a file URL in canonical form (no trailing "/"); any
    /// other URL keeps its scheme, user, host and port and gets its path in canonical form
    /// ("/" when empty), without query or fragment. Pure; any thread.
    static QUrl canonicalURL(const QUrl &url);

    /// The entries listed so far under each folder (keyed by canonicalURL()).
    const QHash<QUrl, QList<FileItem>> &children() const { return m_children; }
    void setChildren(const QUrl &folder, const QList<FileItem> &entries);

Q_SIGNALS:
    void childrenChanged();

private:
    QHash<QUrl, QList<FileItem>> m_children;
};

} // namespace wf
