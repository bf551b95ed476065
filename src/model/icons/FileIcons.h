#pragma once

#include <QtCore/QList>
#include <QtCore/QUrl>
#include <QtGui/QImage>

#include <optional>

namespace wf {

/// The icons of files and folders, and the process-wide caches that keep them.
///
/// Three caches, each behind its own lock: icons by file URL (at most kPathIconLimit, the one
/// stored longest ago leaving first), application icons by content type and type icons by
/// content type. No operation holds two locks at once. Icons are QImages, since they are
/// made on the thread pools. Every function may be called from any thread.
class FileIcons
{
public:
    static constexpr qsizetype kPathIconLimit = 5000;

    /// The cached icon of a standardized file URL, or none. Looking up does not protect an
    /// entry from eviction. O(1).
    static std::optional<QImage> cachedIcon(const QUrl &url);

    /// Stores the icon of a standardized file URL, which becomes the most recently stored;
    /// storing a URL again replaces its icon and moves it to the end. When the cache is full,
    /// the URL stored longest ago is dropped first. O(1).
    static void storeIcon(const QImage &icon, const QUrl &url);

    /// Drops the cached icon of a file URL, standardizing it first. Whatever changes how one
    /// item looks calls this for it.
    static void invalidate(const QUrl &url);

    /// Empties the three caches, one lock after the other. Whatever changes how all items
    /// look calls this.
    static void clearAll();

    /// The URLs with a cached icon, the one stored longest ago first.
    static QList<QUrl> pathIconOrder();

    /// Whether the eviction order holds exactly the cached URLs, each once and pointing at its
    /// own entry (tests check it after concurrent use).
    static bool checkInvariants();
};

} // namespace wf
