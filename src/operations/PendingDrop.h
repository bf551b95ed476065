#pragma once

#include "operations/StartedPromise.h"

#include <QtCore/QList>
#include <QtCore/QPoint>
#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <QtCore/qnamespace.h>

#include <QCoro/QCoroTask>

class QMimeData;
class QPixmap;

#include <chrono>
#include <memory>
#include <optional>

class QMimeData;

namespace wf {

namespace platform {
class TimeSource;
}

/// What a drop brought, captured inside the drop callback while the drag's data is still
/// valid, on its way to the URLs the drop acts on.
struct PendingDrop {
    /// Every URL the drag carried, in order: local files, and server, device and web items.
    QList<QUrl> directURLs;
    /// The drag's file promises, already being received into `staging`.
    StartedPromises promises;
    /// The folder the drop's promised files land in; none when it could not be made.
    std::optional<QUrl> staging;

    /// How often, and how far apart, every drop target looks for a dropped file that is not
    /// there yet (a source that writes it late): 26 × 150 ms.
    static constexpr int kPollAttempts = 26;
    static constexpr std::chrono::milliseconds kPollInterval{150};

    /// The app's private type for items dragged between its own views.
    static constexpr char kInAppItemsType[] = "application/x-wrenfold-items";

    /// The MIME types a drop target accepts: "text/uri-list", the app's private types (its
    /// items, and archive entries under ArchiveEntryPromise's type) and another program's file
    /// offered by direct save on X11 (platform::X11DirectSave).
    static QStringList readableTypes();

    /// The file URLs a drag carries under "text/uri-list", in order; none for a drag of archive
    /// entries (ArchiveEntryPromise::carriesEntries()), whose list is never asked for here.
    /// Besides these, a drop receives only archive entries and, on X11, a file offered by direct
    /// save (both through ArchiveEntryPromise::entryURLs()). A file of this computer
    /// comes in its canonical form; one that names another computer, or no file on this one
    /// (platform::isRefusedFileUrl()), is kept as it is, so that the drop refuses it by name
    /// (takeOtherComputerURLs()) rather than leaving it out unseen or failing in the transfer.
    /// A file on a server the app has a session with (sftp, ftp, ftps) is kept as it is: the
    /// drop hands it to the remote transfers.
    static QList<QUrl> fileURLs(const QMimeData &data);
    /// Removes from `urls` the file URLs that name another computer or no file on this one
    /// (platform::isRefusedFileUrl()) and answers them, in order.
    static QList<QUrl> takeOtherComputerURLs(QList<QUrl> &urls);

    /// Whether a drag of these file URLs (fileURLs()) would take nothing: it carries some, and
    /// every one names another computer or no file on this one. Such a drag is refused while it
    /// hovers, so that its source hears no action whatever it would do after a move.
    static bool takesNothing(const QList<QUrl> &urls);
    /// Tells the person, once per drag, why a drag that takesNothing() is refused: the drop
    /// that would have named them never comes. Nothing for any other drag. GUI thread.
    static void tellWhyRefused(const QList<QUrl> &urls);

    /// What a drop that was taken answers the program the drag came from, for `done`, the
    /// action the drop carries out. The answer leaves as the drop returns, for the whole drag
    /// at once: a drag with a URL the drop leaves out (refused by name, or of a scheme it does
    /// not take) answers no action, and so does a move of a drag from another program, whose
    /// items are not in place yet when the answer leaves (a source that deletes its items
    /// after a move would delete them under the transfer). A drag of the app's own views
    /// (writeInAppActions()) hears `done`: its source deletes nothing.
    static Qt::DropAction answerToSource(const QMimeData &data, Qt::DropAction done);

    /// Puts the actions a drag allows inside the app on `data`. A Qt drag offers one set of
    /// actions, which is the one for other applications; our own views read this one instead.
    static void writeInAppActions(QMimeData &data, Qt::DropActions actions);
    /// The actions a drag allows here: those written by writeInAppActions(), or `offered`
    /// (the drag's own) for a drag that came from elsewhere.
    static Qt::DropActions allowedActions(const QMimeData &data, Qt::DropActions offered);

    /// Starts receiving every promise of `receivers` into `folder` and answers one started
    /// promise per receiver, in order, each with its one-hour backstop on `time`. Returns as
    /// soon as every reception has started; none for no receivers. Without a folder (the
    /// staging folder could not be made) every promise lands empty at once. Drops from other
    /// programs bring no receivers on Linux; the app's own drags do. GUI thread.
    static StartedPromises receivePromises(const QList<std::shared_ptr<FilePromiseReceiver>> &receivers,
                                           const std::optional<QUrl> &folder,
                                           std::shared_ptr<platform::TimeSource> time);
    /// Receives every promise of `receivers` into `folder` and answers the files of all of
    /// them in the order they landed; empty at once for no receivers. GUI thread.
    static QCoro::Task<QList<QUrl>> collectPromises(QList<std::shared_ptr<FilePromiseReceiver>> receivers,
                                                    std::optional<QUrl> folder,
                                                    std::shared_ptr<platform::TimeSource> time);

    /// The URLs the drop acts on, in this order:
    /// 1. the files its promises landed, in the order they landed;
    /// 2. the local files of directURLs whose names no promise landed (a source that offers a
    ///    file both ways is taken from the promise), in the order they were found: each round,
    ///    one job on the user-initiated pool looks (lstat) for every file still missing, then
    ///    the drop waits `interval` on `time`'s clock, `attempts` + 1 rounds at most;
    /// 3. copies of those that lie in a sandboxed application's folder
    ///    (isSandboxedContainerItem()), made in a second staging folder; both staging folders
    ///    are recorded under the application's name when it is known;
    /// 4. the server and device items of directURLs, unchanged.
    /// Other schemes (web pages) are left out; file URLs of another computer are left out with
    /// one notice naming them. The preparing row shows when this takes longer
    /// than 150 ms. A staging folder that received nothing is removed. Empty: nothing to drop.
    /// GUI thread.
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
/// Keeps, from now on, the widget any drag is over (ours or another application's) and every
/// object above it from deferred deletion until the drag leaves it or drops there: Qt's drag
/// code sends the next move, leave or drop to that widget through a bare pointer, while a
/// sidebar rebuilt after a mount or a pane springing into a folder replaces it by
/// deleteLater(). What was put off is deleted once the drag has let go of it. Installed once,
/// at start; calling it again does nothing. GUI thread.
void holdDropTargetsWhileDragging();
/// Runs a drag that began in one of the app's views, on `data` (taken over), and ends it with
/// handleDragEnded(); answers its drop action. The drag belongs to the application, not to the
/// view, and while it runs `source` and every object above it are kept from deferred deletion:
/// a pane that springs into another folder replaces its views by deleteLater(), while Qt's drag
/// loop and the view's own mouse handling, both below on the stack, still use them. What was
/// put off is deleted once the drag is over; the widget it is over is kept as
/// holdDropTargetsWhileDragging() says. A drop that one of our widgets was handed and refused
/// (the pointer had shown that it would land) is told on the island, unless the refusal posted
/// a notice of its own. A null `pixmap` keeps Qt's own. GUI thread.
Qt::DropAction runViewDrag(QObject *source, QMimeData *data, const QPixmap &pixmap, QPoint hotSpot, Qt::DropActions supported,
                           Qt::DropAction fallback);
/// How many drags have ended since the process started (tests).
int dragEndCountForTesting();

} // namespace wf
