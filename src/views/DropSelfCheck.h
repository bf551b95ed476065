#pragma once

#include <QtCore/QFuture>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QUrl>

namespace wf {

/// Whether `destination` is one of the dragged `urls` or lies below one of them, by their
/// canonical paths as written ("/a/b" is inside "/a", "/ab" is not). False for an empty list
/// and for URLs that are no file URLs. Pure.
bool dropTargetIsInsideDraggedItems(const QUrl &destination, const QList<QUrl> &urls);

/// The self-drop test of one drag: the lexical test above, and the same test on the paths
/// with their symbolic links resolved, so that a folder dragged onto a link into itself (or
/// onto a folder reached through such a link) is refused too. Paths on a network mount are
/// resolved off the GUI thread: until that answer is in, only the lexical test holds for them.
/// Resolved paths are kept until forget() (the drag left, or acceptance wants a fresh look).
/// GUI thread.
class DropSelfCheck
{
public:
    bool holds(const QUrl &destination, const QList<QUrl> &urls);
    void forget()
    {
        m_resolved.clear();
        m_pending.clear();
    }

private:
    /// The path with its links resolved; for one on a network mount, the path itself until
    /// its resolution off the GUI thread has come back.
    QString resolved(const QString &path);

    QHash<QString, QString> m_resolved;
    QHash<QString, QFuture<QString>> m_pending;
};

} // namespace wf
