#pragma once

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QUrl>

namespace wf {

/// The folders unfolded in place in each folder a pane listed, so that coming back to a folder,
/// in any pane or window, shows it as it was left. Kept in memory only, for the life of the
/// process, for at most kLimit folders: saving one more forgets the least recently saved.
///
/// GUI thread only. Keys are folder keys (folderKey()).
class OutlineMemory
{
public:
    static constexpr int kLimit = 500;

    /// One folder's outline: what was unfolded, and what was unfolded inside folders since
    /// folded (restored when they unfold again).
    struct Outline {
        QSet<QUrl> unfolded;
        QHash<QUrl, QSet<QUrl>> foldedAway;
        friend bool operator==(const Outline &, const Outline &) = default;
    };

    /// The one memory of the process, made empty on first use.
    static OutlineMemory &shared();

    /// The outline saved for `key`, or an empty one. Does not count as a use.
    Outline outline(const QString &key) const;
    /// Saves an outline for `key` as the most recent one; an outline with nothing unfolded
    /// and nothing folded away forgets the key instead.
    void remember(const QSet<QUrl> &unfolded, const QHash<QUrl, QSet<QUrl>> &foldedAway, const QString &key);

    /// The saved keys, least recently saved first.
    const QList<QString> &order() const { return m_order; }
    /// Forgets everything (tests).
    void clear();

private:
    QHash<QString, Outline> m_outlines;
    QList<QString> m_order;
};

} // namespace wf
