#pragma once

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <optional>

namespace wf {

struct FileItem;

/// Download state of items in a synced cloud drive.
///
/// A file of the synced container that is not on this computer may be stored as a hidden
/// placeholder, "." + the file's name + ".icloud", a property list that records the file's
/// size; the app shows such a placeholder as the file it stands for. The type-level members
/// here serve that and may be called from any thread.
// TODO(stand-in): the observable download-state model, downloads and their watching come with
// the cloud download state.
class ICloudStatusService
{
public:
    /// The folder holding the synced containers, from the cloud probe; empty when the system
    /// has none (Linux).
    static QString mobileDocumentsPath();

    /// The synced drive's own folder: mobileDocumentsPath() + "/com~apple~CloudDocs"; empty when
    /// there is no container folder, so that no path ever lies in it (Linux).
    static QString iCloudDriveRootPath();

    /// The setting "Wrenfold.settings.showICloudDrive"; true when absent or not a bool.
    static bool showsICloudDrive();

    /// Whether the URL is the Documents folder of an application's container: a local folder
    /// named "Documents" whose grandparent is mobileDocumentsPath() and whose parent is not the
    /// drive's own folder. No file access.
    static bool isAppContainerDocuments(const QUrl &url);

    /// The real item a placeholder stands for, or nothing when the URL's last component is not a
    /// placeholder name (a leading ".", a trailing ".icloud", more than 8 characters, and an
    /// inner name other than "." or ".."). Pure.
    static std::optional<QUrl> placeholderTarget(const QUrl &url);

    /// The size a placeholder records under "NSURLFileSizeKey"; nothing when the file cannot be
    /// read, is not an XML property list, or lacks a numeric size. Blocks on disk.
    static std::optional<qint64> placeholderFileSize(const QUrl &placeholder);

    /// The record of the real item for a placeholder's record: its URL and name, the size the
    /// placeholder records (or the placeholder's own), the type of its extension (or the
    /// placeholder's), the placeholder's directory and link flags, tags and dates; not hidden,
    /// every other optional empty. Any other record comes back unchanged. Blocks on disk.
    static FileItem resolvedPlaceholderItem(const FileItem &item);

    // TODO(stand-in): the shared download-state model with its rescans, and the listing of
    // the drive's root, come with the cloud download state. Until then a rescan does nothing
    // and the root lists as empty.

    /// The shared service, made on first use. GUI thread.
    static ICloudStatusService &shared();
    /// Asks for a rescan of the download states; returns at once.
    void refresh(bool force);
    /// The items the drive's root shows. Blocks on disk: call off the GUI thread.
    static QList<FileItem> iCloudDriveRootItems(bool includeHidden);
    /// Whether a location lies in a synced cloud drive or a provider's folder: inside
    /// mobileDocumentsPath(), the CloudStorage root or a provider folder. No file access.
    static bool isCloudLocation(const QUrl &url);
};

} // namespace wf
