#pragma once

#include "model/FileItem.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QUrl>

#include <functional>

namespace wf {

/// The sidebar's pinned items (favourites) and their page, All Favorites.
// TODO(stand-in): kept in memory only; their store, pinning and unpinning one item and moving
// items come with the sidebar model
class PinnedItemsService : public QObject
{
    Q_OBJECT
public:
    /// The page's location, the file URL "/__wrenfold__/Pinned" (canonical, so no trailing "/"). The path
    /// is a name only: nothing is ever read or written there. Any thread.
    static QUrl pageURL();

    /// The shared service, made on first use. GUI thread.
    static PinnedItemsService &shared();

    /// The pinned entries as records; a pinned target that is gone gives a placeholder.
    /// Never fails.
    // TODO(stand-in): the pinned items; until then there are none.
    QList<FileItem> fileItems() const;

    /// Answers fileItems() instead of the stand-in's empty list (tests). An empty function
    /// goes back to it.
    using FileItemsSource = std::function<QList<FileItem>()>;
    void setFileItemsSourceForTesting(FileItemsSource source)
    {
        m_fileItemsSource = std::move(source);
        Q_EMIT itemsChanged();
    }

    /// The pinned items in the person's order, each a canonical URL. GUI thread.
    const QList<QUrl> &items() const { return m_items; }
    /// Makes `urls` the pinned items, in order: each in its canonical form, a repeat dropped.
    /// A change is announced with "Wrenfold.sidebarLayoutDidChange". GUI thread.
    void setItems(const QList<QUrl> &urls);

    /// The canonical paths of the pinned items. Observed through pinnedPathsChanged(). GUI thread.
    const QSet<QString> &pinnedPaths() const { return m_pinnedPaths; }
    /// Pins `paths`, sorted (tests that only ask whether a path is pinned).
    void setPinnedPathsForTesting(const QSet<QString> &paths);

Q_SIGNALS:
    void pinnedPathsChanged();
    /// The pinned items changed (fileItems() answers anew); follows every pinnedPathsChanged().
    void itemsChanged();

private:
    PinnedItemsService() = default;

    QList<QUrl> m_items;
    QSet<QString> m_pinnedPaths;

    FileItemsSource m_fileItemsSource;
};

} // namespace wf
