#pragma once

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <functional>
#include <optional>
#include <vector>

namespace wf {

struct MountEntry;

/// What a person reads for a location: the folders of its breadcrumb, its title, its short
/// display path, and the titles of the app's virtual pages (paths under "/__wrenfold__/").
///
/// GUI thread: every call recomputes from the location and the settings, and reads the saved
/// servers (ServerStore), the connected devices (MobileDeviceService) and the provider domains
/// (CloudProvidersService); a view showing a result redraws when those announce a change.
/// No call blocks on a path that may be remote: the disk is touched only to read a local
/// volume's label at its mount point.

/// The prefix of every virtual page path.
inline constexpr char kVirtualPagePrefix[] = "/__wrenfold__/";

/// The location of a virtual page: the file URL of the prefix followed by `key` ("Recents",
/// "Free Up Space"), in canonical form. Pure; any thread.
QUrl virtualPageURL(QLatin1StringView key);

/// One row of the virtual page table.
struct VirtualPageName {
    QString key;     ///< the path component after the prefix ("Pinned")
    QString title;   ///< localized ("All Favorites")
    QString comment; ///< the translator comment of the title; empty where there is none

    friend bool operator==(const VirtualPageName &, const VirtualPageName &) = default;
};

/// The nine virtual pages in lookup order, titles localized now (the table is built on every
/// call).
QList<VirtualPageName> virtualPageNames();

/// The folders of the breadcrumb, outermost first, ending with the location. A local trail
/// starts at "/", at the drive of synced documents when it is shown (an application's Documents
/// folder appears directly below it), at a cloud-storage domain folder, or at the home Trash. An archive entry has
/// the archive browser's trail. Other locations start at their server's or device's root.
QList<QUrl> breadcrumbTrail(const QUrl &url);
/// Answers the trail of an archive entry for breadcrumbTrail(). The archive browser installs
/// it at start (ArchiveBrowser::installFileModelHooks()); until then an entry has no trail.
void setArchiveTrailSource(std::function<QList<QUrl>(const QUrl &entryUrl)> source);

/// The name of the item: "Trash" for the home Trash (its folder on disk is "files"), the last
/// path component, or at a local volume's mount point its label when it has one. Network
/// mount points keep their last path component.
QString localizedName(const QUrl &url);
/// Whether `url` is the home Trash's folder, by standardized path.
bool isHomeTrash(const QUrl &url);
/// "Trash", localized: what the home Trash is called wherever it is named.
QString homeTrashTitle();

/// The name of the root folder "/": its file system's label, else "File System" (localized).
/// Reads the mount table and /dev only, never a network mount.
QString rootVolumeTitle();
/// The root folder's name given its label: the label, else "File System" (localized). Pure.
QString rootVolumeTitle(const std::optional<QString> &label);

/// The title of a virtual page path ("/__wrenfold__/Pinned" reads "All Favorites"), followed by
/// "/" and the rest of the path below the page ("Tags/Red"). Nothing for other locations, for
/// the prefix alone and for a key in another case ("pinned").
std::optional<QString> virtualPageTitle(const QUrl &url);

/// The short display path: a virtual page's title; "iCloud Drive" and the path inside the drive
/// of synced documents; a provider's name and the path inside its domain folder; otherwise the
/// path with the home folder written "~".
QString folderDisplayName(const QUrl &url);

/// The name of the GVfs share whose folder is exactly `path` (normalized), as
/// MountTable::shareName() gives it ("team", never "smb-share:server=…"); nothing for any other
/// path. `entries`: the mount table's. Pure.
std::optional<QString> gvfsShareName(const QString &path, const std::vector<MountEntry> &entries);
/// The name of the GVfs share whose folder is `url` (a file URL), from the shared mount table;
/// nothing for any other location. What every text naming a folder uses in place of GVfs's
/// folder name ("To team", never "To smb-share:server=…"). Reads the mount table only.
std::optional<QString> mountedShareName(const QUrl &url);
/// The computer that serves the GVfs share whose folder is exactly `path` ("annsnas.local",
/// "127.0.0.1"), from the mount's source; nothing for any other path. Pure.
std::optional<QString> gvfsShareComputer(const QString &path, const std::vector<MountEntry> &entries);
/// A path inside a GVfs share with the share's folder written as its name ("team/docs"); any
/// other path as it is. Pure.
QString withShareNames(const QString &path, const std::vector<MountEntry> &entries);

/// The path with the home folder written "~" when it is the home folder or lies inside it,
/// compared on whole path components ("/home/anna" stays as it is when home is "/home/ann");
/// any other path as it is. Pure apart from reading the home folder.
QString abbreviatingWithTilde(const QString &path);
/// The same against a given home folder (canonical). Pure.
QString abbreviatingWithTilde(const QString &path, const QString &home);

/// Whether the location lies in the drive of synced documents (shown or not) or in a
/// cloud-storage domain folder, where the address bar shows the display path.
bool hasCloudDisplayPath(const QUrl &url);

/// The text as one line shows it: each control character (a line feed in a folder's name, say)
/// as its visible picture ("\u240A"), DEL as "\u2421", the C1 controls and the line and paragraph
/// separators as U+FFFD, and a bidirectional override or an isolate left open as U+FFFD
/// (platform::sentenceSafeText()), so that the line's other words keep their order. Pure.
QString onOneLine(const QString &text);

/// The title for tabs, the folder chip and workspaces.
QString locationTitle(const QUrl &url);

/// Whether a typed path under the prefix names a page the address bar may open.
bool isKnownVirtualPage(const QUrl &url);

/// The text with a leading "~" or "~/…" expanded to the home folder and "~name" or "~name/…"
/// to that user's home folder; anything else, and a user the system does not know, stays as
/// it is. Reads the password database for "~name".
QString expandingTilde(const QString &text);

/// The path for typed text: a display path ("iCloud Drive/Notes", "Google Drive/Plans"), a
/// page title or key ("All Favorites", "Pinned", "Tags/Red"), a path starting with "~" or
/// "~name", or a plain path. Names compare ignoring case and must be followed by the end or
/// "/"; surrounding whitespace is ignored.
QString resolveDisplayPath(const QString &text);

} // namespace wf
