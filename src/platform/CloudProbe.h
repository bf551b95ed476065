#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <optional>

namespace wf::platform {

/// How much of a cloud item is on this computer.
enum class CloudDownloadingStatus { notDownloaded, downloaded, current };

/// What the system knows about an item's place in a synced cloud drive. Every value is empty
/// where the system gives none.
struct CloudValues {
    std::optional<bool> isUbiquitous;
    std::optional<CloudDownloadingStatus> downloadingStatus;
    std::optional<bool> isUploading;
    std::optional<bool> hasUnresolvedConflicts;
    std::optional<QString> downloadingError;
    std::optional<QString> uploadingError;

    friend bool operator==(const CloudValues &, const CloudValues &) = default;
};

/// The system's view of synced cloud drives: which items are synced, which are only stubs on
/// disk, and where the synced container folder is.
///
/// Linux has no synced-drive layer in the file system, so the system probe answers "nothing
/// here": no item is ubiquitous, no file system can tell that a file is a stub, and there is no
/// container folder. The code around it stays whole, and tests drive it with a fake probe.
/// Any thread.
class CloudProbe
{
public:
    virtual ~CloudProbe();

    /// The process's probe, or the one a test installed.
    static CloudProbe &shared();
    /// Replaces the process's probe (not owned); nullptr goes back to the system's.
    static void setShared(CloudProbe *probe);

    /// The cloud values of an item (a link is not followed); empty when the item cannot be read.
    /// The system probe only checks that the item exists (one lstat).
    virtual std::optional<CloudValues> cloudValues(const QByteArray &path) const;

    /// Whether the item is a stub whose content is elsewhere; empty when that cannot be told.
    /// The system probe always answers empty: no Linux file system marks such files.
    virtual std::optional<bool> isDataless(const QByteArray &path) const;

    /// Whether this probe can ever report a synced item or a stub. The system probe cannot, so
    /// that per-item work on hot paths (icons) may skip asking it; a probe that overrides
    /// cloudValues() or isDataless() to report such items answers true.
    virtual bool tracksCloudItems() const;

    /// The folder that holds the synced containers, without a trailing "/"; empty when the
    /// system has none (Linux).
    virtual QString mobileDocumentsPath() const;
};

} // namespace wf::platform
