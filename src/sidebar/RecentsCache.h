#pragma once

#include "model/FileItem.h"

#include <QtCore/QFuture>
#include <QtCore/QList>
#include <QtCore/QUrl>

#include <functional>

namespace wf {

/// The Recents page and its cached list of recently used files and folders.
// TODO(stand-in): the Recents list, its refresh and remove()
class RecentsCache
{
public:
    /// The page's location, the file URL "/__wrenfold__/Recents" (canonical, so no trailing "/"). The path
    /// is a name only: nothing is ever read or written there. Any thread.
    static QUrl pageURL();

    /// The files last used within `days` days, at most `limit` of them. Never fails; the
    /// future finishes on any thread.
    // TODO(stand-in): the recently-used list; until then it is empty.
    static QFuture<QList<FileItem>> recentItems(int days, int limit);

    /// Answers recentItems() instead of the stand-in's empty list (tests). An empty function
    /// goes back to it.
    using RecentItemsSource = std::function<QFuture<QList<FileItem>>(int days, int limit)>;
    static void setRecentItemsSourceForTesting(RecentItemsSource source);

    /// Reads the list again when it is out of date. GUI thread.
    // TODO(stand-in): there is no list yet; the call is only recorded.
    static void refresh();

    /// Drops `urls` from the list, for items the app moved to the Trash or deleted. GUI thread.
    // TODO(stand-in): there is no list yet; the call is only handed to a test's recorder.
    static void remove(const QList<QUrl> &urls);
    static void setRemoveForTesting(std::function<void(const QList<QUrl> &)> recorder);
};

} // namespace wf
