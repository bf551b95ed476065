#pragma once

#include <QtCore/QList>
#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <QtCore/qnamespace.h>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

class QMimeData;

namespace wf {

namespace platform {
class TimeSource;
}

/// Files dropped on a pane, on their way to the drop's operation.
// TODO(stand-in): the dropped URLs, received promises and their staging folder come with drag
// and drop in the list; only the types a drop target registers exist so far.
struct PendingDrop {
    /// Every URL the drag carried, in order: local files, and server and device items.
    QList<QUrl> directURLs;
    /// The folder the drop's promised files would land in; none when it could not be made.
    std::optional<QUrl> staging;

    /// How often, and how far apart, every drop target looks for a dropped file that is not
    /// there yet (a source that writes it late): 26 × 150 ms.
    static constexpr int kPollAttempts = 26;
    static constexpr std::chrono::milliseconds kPollInterval{150};

    /// The app's private type for items dragged between its own views.
    static constexpr char kInAppItemsType[] = "application/x-wrenfold-items";
    /// The app's private type for entries dragged out of an archive.
    static constexpr char kArchiveEntriesType[] = "application/x-wrenfold-archive-entries";

    /// The MIME types a drop target accepts: "text/uri-list" and the app's private types.
    static QStringList readableTypes();

    /// The local file URLs a drag carries under "text/uri-list", in order. Linux drags bring
    /// no file promises: this is all a drop receives besides archive entries.
    static QList<QUrl> fileURLs(const QMimeData &data);

    /// Puts the actions a drag allows inside the app on `data`. A Qt drag offers one set of
    /// actions, which is the one for other applications; our own views read this one instead.
    static void writeInAppActions(QMimeData &data, Qt::DropActions actions);
    /// The actions a drag allows here: those written by writeInAppActions(), or `offered`
    /// (the drag's own) for a drag that came from elsewhere.
    static Qt::DropActions allowedActions(const QMimeData &data, Qt::DropActions offered);

    /// The URLs the drop acts on: the local files of directURLs found by existence checks
    /// (`attempts` + 1 checks, `interval` apart on `time`'s clock, off the GUI thread), in
    /// drag order, those of sandboxed applications copied out; then the server and device
    /// items unchanged. Other schemes (web pages) are left out. A staging folder that received
    /// nothing is removed. Empty: nothing to drop. GUI thread.
    // TODO(stand-in): file promises; Linux drags bring none, so nothing lands in the staging
    // folder.
    static QCoro::Task<QList<QUrl>> resolveURLs(PendingDrop drop, int attempts, std::chrono::nanoseconds interval,
                                                std::shared_ptr<platform::TimeSource> time);
};

/// A new private staging folder for a drop ("WrenfoldDrop-XXXXXX", 0700) in the staging root;
/// none when it cannot be made, and the drop goes on without one.
std::optional<QUrl> makeDropStagingFolder();

/// The end of a drag that began in one of the app's views, called once QDrag::exec() returned
/// with its `action`; `droppedOutside` when QDrag::target() was none (no window of ours took
/// it). It clears the archive-entry drag flag (ArchiveEntryPromise) whatever happened; a drag
/// another application accepted counts once for the Drawer's introduction
/// (DrawerService::noteDragOut()). Linux desktops have no trash that takes a drop and hands back
/// a delete action, so a drag never trashes. GUI thread.
void handleDragEnded(Qt::DropAction action, bool droppedOutside);

} // namespace wf
