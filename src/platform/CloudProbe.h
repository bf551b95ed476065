#pragma once

#include "platform/PublishedProgress.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <optional>

namespace wf::platform {

/// How much of a cloud item is on this computer.
enum class CloudDownloadingStatus { notDownloaded, downloaded, current };

/// What the system knows about an item's place in a synced cloud drive. Every value is empty
/// where the system gives none.
struct CloudValues {
    std::optional<bool> isUbiquitous;
    std::optional<CloudDownloadingStatus> downloadingStatus;
    std::optional<bool> isUploading{};
    std::optional<bool> hasUnresolvedConflicts{};
    std::optional<QString> downloadingError{};
    std::optional<QString> uploadingError{};

    friend bool operator==(const CloudValues &, const CloudValues &) = default;
};

/// The system's view of synced cloud drives: which items are synced, which are only stubs on
/// disk, where the synced container folder is, and the requests that move an item's content
/// down from its cloud or back up to it, with the progress other processes publish for files.
///
/// Linux has no synced-drive layer in the file system, so the system probe answers "nothing
/// here": no item is ubiquitous, no file system can tell that a file is a stub, there is no
/// container folder, nothing can be evicted and no progress is ever published. The code around
/// it stays whole, and tests drive it with a fake probe. Any thread.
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

    /// Whether evict() can ever take effect. When it cannot, a removal of a download fails at
    /// once instead of waiting for an eviction that never comes. The system probe answers false.
    virtual bool supportsEviction() const;

    /// Asks the system to bring an item's content down. Returns whether the request was
    /// accepted; callers go on either way. The system probe accepts nothing.
    virtual bool startDownloading(const QByteArray &path);

    /// Asks the system to drop an item's local content, keeping it in its cloud. Returns
    /// whether the request was accepted. The system probe accepts nothing.
    virtual bool evict(const QByteArray &path);

    /// Called by the probe, on a thread of its choosing, when a process publishes a progress
    /// for the file; returns what the probe calls, on a thread of its choosing, when that
    /// progress ends.
    using PublishingHandler = std::function<std::function<void()>(std::shared_ptr<PublishedProgress>)>;

    /// Follows the progress that processes publish for a file, from now until the token is
    /// removed. Nothing when the probe cannot follow progress (the system probe: nothing is
    /// ever published on Linux).
    virtual std::optional<quint64> addProgressSubscriber(const QByteArray &path, PublishingHandler handler);
    /// Stops following; the handler is not called again. An unknown token is ignored.
    virtual void removeProgressSubscriber(quint64 token);
};

} // namespace wf::platform
