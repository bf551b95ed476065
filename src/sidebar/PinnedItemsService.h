#pragma once

#include "model/FileItem.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QUrl>

#include <functional>

namespace wf {

/// The sidebar's pinned items (favourites) and their page, All Favorites.
// TODO(stand-in): the pinned items themselves and their store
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

    /// The canonical paths of the pinned items. Observed through pinnedPathsChanged(). GUI thread.
    // TODO(stand-in): the pinned items and their store; until then only tests set paths.
    const QSet<QString> &pinnedPaths() const { return m_pinnedPaths; }
    void setPinnedPathsForTesting(QSet<QString> paths);

Q_SIGNALS:
    void pinnedPathsChanged();
    /// The pinned items changed (fileItems() answers anew); follows every pinnedPathsChanged().
    void itemsChanged();

private:
    PinnedItemsService() = default;

    QSet<QString> m_pinnedPaths;

    FileItemsSource m_fileItemsSource;
};

} // namespace wf
