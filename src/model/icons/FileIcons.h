#pragma once

#include "model/FileItem.h"
#include "model/icons/IconImage.h"

#include <QtCore/QList>
#include <QtCore/QUrl>

#include <functional>
#include <optional>

namespace wf {

/// The icons of files and folders, and the process-wide caches that keep them.
///
/// Two caches, each behind its own lock: icons by file URL (at most kPathIconLimit, the one
/// stored longest ago leaving first) and type icons by content type. No operation holds two locks at once. Icons are IconImages (theme files or
/// QImages), since they are made on the thread pools. Every function may be called from any
/// thread.
///
/// The rules: a document shows its type's icon from the icon theme ("text-x-generic" and the
/// like), as the desktop's own file manager draws it, never its application's; a folder shows its ".directory" icon, the icon of the home or an XDG user folder,
/// a volume's drive icon, or the theme's folder icon; a folder with a custom look its
/// composed icon. Items inside a network share are judged by their names alone, and the icon
/// of a file whose content is only in the cloud is never kept.
class FileIcons
{
public:
    static constexpr qsizetype kPathIconLimit = 5000;

    /// The result of makeIcon(): the icon, and whether the caller may keep it in the path
    /// cache.
    struct MadeIcon {
        IconImage icon;
        bool cacheable = false;
    };

    /// The cached icon of a standardized file URL, or none. Looking up does not protect an
    /// entry from eviction. O(1).
    static std::optional<IconImage> cachedIcon(const QUrl &url);

    /// Stores the icon of a standardized file URL, which becomes the most recently stored;
    /// storing a URL again replaces its icon and moves it to the end. When the cache is full,
    /// the URL stored longest ago is dropped first. O(1).
    static void storeIcon(const IconImage &icon, const QUrl &url);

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

    /// The icon of a content type: for a directory the theme's folder icon (asked of the theme
    /// each time); otherwise the type's theme icon, from the type cache (made under its lock on
    /// a miss). A missing type stands for generic data. Reads no disk but the theme's index.
    static IconImage icon(const std::optional<QString> &contentType, bool isDirectory);

    /// The icon a desktop entry's "Icon=" value stands for: a theme icon by name, or an image
    /// at an absolute path (decoded as carefully as any outside image); the theme's generic
    /// program icon when neither can be used. Blocks on disk for a path.
    static std::optional<IconImage> applicationIcon(const QString &desktopIcon);

    /// The full rules for a local item, from one status read: a provider's application icon
    /// for a cloud domain's root; for a document the provider's document icon; a folder's custom look; the folder's own icon (retinted by the
    /// theme unless it is a volume's); else the icon of the item's type. Blocks on disk.
    static IconImage resolvedIcon(const QUrl &url);

    /// The rules for any file URL (standardized), never touching the path cache. Inside a
    /// network share (by the mount table's cached list) only names count: the item is a folder
    /// when `isDirectory` says so, when the URL ends with "/", when a status read says so (only
    /// with `resolveDirectory`), or else when its name has no extension; a folder's ".directory"
    /// is only looked at with `resolveDirectory`. Elsewhere the item is read once: a failed
    /// read gives the generic icon, uncacheable; a file whose content is only in the cloud
    /// gets its type's icon, uncacheable; anything else resolvedIcon().
    /// Blocks on disk outside shares.
    static MadeIcon makeIcon(const QUrl &url, bool resolveDirectory, std::optional<bool> isDirectory);

    /// The icon of a listed item, in the caller's context: items that are not local files
    /// (servers, phones, archives, virtual pages) and files only in the cloud get the icon of
    /// their type without touching the disk (a cloud-only file its cached icon, if any);
    /// anything else its cached icon, else one made with makeIcon() without resolving
    /// directories, and kept when cacheable.
    static IconImage icon(const FileItem &item);

    /// The icon of a URL, made off the GUI thread on a miss (resolving directories) and kept
    /// when cacheable. `completion` always runs on the GUI thread and never before loadIcon()
    /// has returned.
    static void loadIcon(const QUrl &url, std::function<void(const IconImage &)> completion);
};

} // namespace wf
