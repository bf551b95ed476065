#pragma once

#include "activity/ActivityKind.h"
#include "model/ActivityItem.h"
#include "model/FileItem.h"
#include "model/locations/RemoteConnection.h"
#include "platform/CancelToken.h"
#include "operations/RemotePastePlan.h"
#include "remote/RemoteError.h"
#include "remote/RemoteSession.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtCore/QUuid>

#include <QCoro/QCoroTask>

#include <expected>
#include <functional>
#include <memory>
#include <optional>

namespace wf {

class BrowserState;
class TransferLedger;

/// What panes do on servers and devices: open, create, delete and transfer. GUI thread.
class RemoteOperations
{
public:
    /// The memory of one paste, drop or move: a handle that every step of the action shares.
    using PastePlan = RemotePastePlan;

    /// Whether the destination or any source is served in the app (a device, an sftp, ftp or
    /// ftps location): such a copy goes through these operations, not the file system. Pure.
    static bool involvesInAppServer(const QUrl &destination, const QList<QUrl> &sources);

    /// Opens an item of a server or phone and answers true; false for anything not served in the
    /// app (a mounted share's items are plain files). A folder is shown in the pane, with
    /// history and without handing it on (nothing when the pane shows it already); a file opens
    /// through the edit service in a task, whose failure beeps and shows "Couldn’t open “name”".
    static bool openIfRemote(const FileItem &item, BrowserState *pane);
    /// Downloads one server or phone file into the Downloads folder under the first free name
    /// built from its own (never replacing; a name another download takes meanwhile moves this
    /// one to the next), then reveals it. A folder, a missing Downloads folder, a name that would
    /// leave the folder and every failure give one beep and nothing else; the temporary copy
    /// never stays behind. Nothing goes into the activity history. GUI thread.
    static QCoro::Task<> downloadToDownloads(FileItem item);
    /// Shows placed files in the desktop's file manager: installed at start by the floors above;
    /// empty reveals nothing.
    static std::function<void(const QList<QUrl> &)> &revealHook();
    /// Deletes `items` for good on the server or phone, asking first unless `confirmed` (a No
    /// changes nothing). Each item goes on its own, whatever the others did; one `serverDelete`
    /// entry lists them all, the failed ones with their reason; then the pane's selection is
    /// emptied and it reloads. A failure beeps and shows one alert with the first error.
    static QCoro::Task<> deleteItems(QList<FileItem> items, bool confirmed, QPointer<BrowserState> pane);
    /// Creates a folder, or an empty file, in the pane's server folder under the first free
    /// name built from `name`, records it and reloads the pane; reports its own failures. The
    /// empty file is made in the private root of temporary copies and placed by a rename that
    /// never replaces, so a file another client made meanwhile stays as it is.
    static void newFolder(BrowserState *pane, const QString &name);
    static void newFile(BrowserState *pane, const QString &name);
    /// Copies `sources` into the folder `destination` where a source or the destination is on a
    /// server or phone, as one operation of the transfer queue with one item per source, which
    /// the island can cancel and retry (a retry reuses `plan`, so nothing answered is asked
    /// again). Answers the sources whose items ended completed, in order. Never fails as a
    /// whole: each item carries its own failure. GUI thread.
    static QCoro::Task<QList<QUrl>> transfer(QList<QUrl> sources, QUrl destination, QPointer<BrowserState> pane, PastePlan plan);
    /// While set, transfer() copies nothing and answers what the script names (the callers'
    /// tests). An empty function goes back.
    using CompletionScript = std::function<QList<QUrl>(const QList<QUrl> &urls, const QUrl &target)>;
    static void setTransferCompletionForTesting(CompletionScript script);
    /// transfer() with a fresh plan: a new action (a drop, a pane command).
    static QCoro::Task<QList<QUrl>> transferWithNewPlan(QList<QUrl> sources, QUrl destination, QPointer<BrowserState> pane);
    /// What the island's Retry of a server transfer does: transfer() again for `urls` with the
    /// same destination and plan, started and not awaited; nothing when the pane is gone.
    static void retryTransfer(QList<QUrl> urls, QPointer<BrowserState> pane, QUrl destination, PastePlan plan);
    /// Copies `sources` into `destination` through transfer() with a fresh plan, then removes
    /// the originals that were copied: this computer's go to the Trash with no undo step, a
    /// server's are deleted for good, only as far as they are what was copied (a file that
    /// changed meanwhile, and its folder, stay). `source` loses them from its selection and
    /// reloads. What could not be removed gives one alert. Answers the sources copied.
    static QCoro::Task<QList<QUrl>> move(QList<QUrl> urls, QUrl destination, QPointer<BrowserState> destinationPane,
                                         QPointer<BrowserState> source);
    /// The work behind transfer(): the collision plan (asked once per plan), the checks within
    /// one server, then lanes or one item after another with sizes, statuses and retries, the
    /// retry rounds of uploads from this computer, and the end of the queue's operation
    /// `operation`, whose item i belongs to source i. `cancel` is the run's; every session
    /// call gets it. Reloads the pane at the end. GUI thread.
    static QCoro::Task<> copyItems(QList<QUrl> sources, QUrl destination, QPointer<BrowserState> pane, QUuid operation,
                                   bool destinationIsRemote, PastePlan plan, platform::CancelToken cancel);

    /// Renames a server or phone item to `name` (trimmed of white space) when that differs from
    /// its current name. A name that could not name one item ("a/b", "..") gets the invalid-name
    /// alert, and one the pane lists for another item "Couldn’t rename", both before anything is
    /// sent; the server's rename never replaces. Records it and reloads the pane; reports its
    /// own failures.
    static void rename(const FileItem &item, const QString &name, BrowserState *pane);
    /// Deletes a server or phone item by deleteItems()'s rules without a question (a fresh item
    /// whose naming was cancelled); `quietly` leaves no activity entry.
    static void deleteFresh(const FileItem &item, BrowserState *pane, bool quietly);

    /// The recorder of the callers' tests: while a script is set, every operation hands it its
    /// name ("openIfRemote", "downloadToDownloads", "deleteItems", "newFolder", "newFile",
    /// "transfer", "move", "rename", "deleteFresh" with `quietly` in `confirmed`) and its
    /// arguments, and does nothing else; openIfRemote goes on as usual only when the script
    /// gives no answer, and for move an answer of true moves every item.
    struct Call {
        QString operation;
        QList<QUrl> urls;
        QUrl target;
        QString name;
        bool confirmed = false;
        BrowserState *pane = nullptr;
        BrowserState *source = nullptr;
    };
    using Script = std::function<std::optional<bool>(const Call &)>;
    static void setScriptForTesting(Script script);
    static bool isScriptedForTesting();
    /// Hands `call` to the script (or logs it when none is set) and answers its answer.
    static std::optional<bool> handToScript(const Call &call);

    /// Deep enough for any real tree; a server folder that contains itself (a bind mount, a
    /// loop the server does not mark as a link) stops a walk here instead of filling the disk.
    static constexpr int kMaxFolderDepth = 64;
    /// How many files of a folder are on their way at once, coming down (downloadItem()) or
    /// going up (uploadItem()).
    static constexpr int kFilesInFlight = 16;

    /// Deletes a listed server item with everything inside it: a folder's children one at a
    /// time, depth first, in listing order, then the folder; the first failure stops the walk
    /// and what went before stays gone. A link to a folder goes as a link, never walked. A
    /// folder deeper than 64 levels (one that contains itself) fails with tooDeep.
    static QCoro::Task<std::expected<void, RemoteError>> deleteRecursively(FileItem item, std::shared_ptr<RemoteSession> session);
    /// Deletes the item at a server URL, found in its parent folder's listing first; an item no
    /// longer listed there is gone already, which succeeds.
    static QCoro::Task<std::expected<void, RemoteError>> deleteOriginal(QUrl url, std::shared_ptr<RemoteSession> session);

    // ---- Lanes, sizes and refusals --------------------------------------------------------

    /// The number of transfer lanes the person allows ("Wrenfold.settings.parallelTransfers",
    /// read at every call): 1 when absent or not a whole number, else clamped to 1…8.
    static int parallelTransfers();
    /// Up to `count` more signed-in sessions to the server, for one transfer's lanes: opened one
    /// after the other through the registry's way of opening sessions, a failed one dropped,
    /// none for mounted kinds (smb, webdav, davs). They are not registered; the caller owns and
    /// closes them. Never fails. GUI thread.
    static QCoro::Task<QList<std::shared_ptr<RemoteSession>>> openExtraSessions(RemoteConnection connection,
                                                                                std::optional<QString> password, int count);
    /// The byte size of an item for progress totals: on a server, what the registered session
    /// answers for it (0 without a session, on a failure or when unknown; a folder's own entry,
    /// not its contents); on this computer a file's size or a folder's contents, measured on a
    /// pool. Never fails. GUI thread.
    static QCoro::Task<qint64> itemSize(QUrl url, bool isRemote);
    /// Whether the server refused for good, so that repeating the same request cannot help: an
    /// FTP reply of 500 or more other than 530 (not signed in). Every other error is worth
    /// another try. Pure.
    static bool isPermanentRefusal(const RemoteError &error);
    /// What an item that failed after several tries reports: the last try's error, unless it
    /// only found the session gone (not connected) while an earlier try said why it went, a
    /// server that stopped answering or a dropped connection. `earlier` is the first error of
    /// the item's tries. Pure.
    static RemoteError reasonAfterTries(const RemoteError &last, const std::optional<RemoteError> &earlier);
    /// Removes, on a pool, the partial files of a server item that failed for good or was
    /// cancelled (the item's and those of everything below it), so that none waits in the
    /// cache for the action to end. GUI thread.
    static QCoro::Task<> discardPartials(std::shared_ptr<TransferLedger> ledger, QUrl remote);
    /// The same for every partial file the ledger still keeps once an action's run has ended:
    /// one whose server item was named otherwise than the item that failed (a file below a
    /// folder, by its listing's address) goes too. GUI thread.
    static QCoro::Task<> discardLeftPartials(std::shared_ptr<TransferLedger> ledger);
    /// Removes from their servers the temporary files of the uploads of an action that did not
    /// finish (TransferLedger::takeUploadTemporaries()), one after the other, each through its
    /// folder's registered session. Failures are ignored. GUI thread.
    static QCoro::Task<> removeUploadTemporaries(std::shared_ptr<TransferLedger> ledger);

    // ---- Placement, records and alerts ---------------------------------------------------

    /// Puts a finished download (`temporary`, a private copy) at `destination`, a file path on
    /// this computer. Nothing there: moved into place. A folder there (or a link to one):
    /// alreadyExists, and the folder is not touched. A file there: alreadyExists unless
    /// `mayReplace`, which swaps the new file in one step. Across file systems the copy goes to
    /// a hidden staging file beside the destination first, flushed, then renamed by the same
    /// rule; a failure removes it. The placed file has the mode of any new file. The temporary
    /// copy's folder is removed in every case. Blocks on disk (the destination may be on a
    /// network mount): call on the user-initiated pool.
    static std::expected<void, RemoteError> installDownload(const QUrl &temporary, const QUrl &destination, bool mayReplace);
    /// Records one server operation (new folder, new file, delete, rename) in the activity
    /// history, its status from its items' failures, in the folder where it happened; joins an
    /// open grouping. No items record nothing. GUI thread: a coroutine calls it inside an
    /// ActivityContext::Scope opened with the context it captured before its first wait.
    static void logServerOperation(ActivityKind kind, const QList<ActivityItem> &items, const QUrl &folder);
    /// Shows the warning alert of a failed server operation, `title` over the error's one-line
    /// failure, and returns when the person dismisses it. Callers beep first. GUI thread.
    static QCoro::Task<> showError(RemoteError error, QString title);

    // ---- Downloading ---------------------------------------------------------------------

    /// Copies a server item into the local folder `into`, under `name` when given (a name the
    /// paste plan chose), else the item's own last path component: a folder becomes a local
    /// folder (made with missing parents, an existing one reused) whose entries follow in
    /// listing order, depth first, with no name, a few files on their way at once (a subfolder
    /// once the files before it ended), each with the size and, where the session
    /// listsExactDates(), the date the listing gave; a file goes to downloadFile(). The first
    /// failure starts nothing more; what was copied stays. A name that could leave its folder
    /// fails with unsafeName, a walk deeper than 64 folders with tooDeep. `mayReplace` holds for
    /// everything inside the item. GUI thread; the disk work runs on the user-initiated pool.
    static QCoro::Task<std::expected<void, RemoteError>> downloadItem(QUrl remote, QUrl into, std::shared_ptr<RemoteSession> session,
                                                                      std::shared_ptr<TransferLedger> ledger, TransferOptions options,
                                                                      std::optional<QString> name, bool mayReplace);
    /// Copies one server file to the local file `destination`: nothing when the ledger has it
    /// finished (the server is not asked); else into the ledger's partial file, resumed where
    /// the ledger allows (a resume the server refuses for good is repeated once from the
    /// start), throttled, then placed with installDownload() and given the server's date, and
    /// marked finished with the size and date the server showed when it began. A failed
    /// download keeps its partial file for the next attempt. GUI thread.
    static QCoro::Task<std::expected<void, RemoteError>> downloadFile(QUrl remote, std::shared_ptr<RemoteSession> session,
                                                                      QUrl destination, std::shared_ptr<TransferLedger> ledger,
                                                                      TransferOptions options, bool mayReplace);

    // ---- Uploading and folder trees ------------------------------------------------------

    /// Copies an item of this computer into the server folder `into` over `session`, under
    /// `name` when given (a name the paste plan chose), else its own name. A folder is made on
    /// the server (an existing one is merged into) and its entries follow one by one, depth
    /// first, hidden ones included and links never followed; a local folder that cannot be
    /// listed fails with the system's error. A file (or a link to one, read through) is skipped
    /// when the ledger has it finished, else goes to its place through uploadViaTemporaryName()
    /// under the paste's `token`, resuming the temporary file an earlier attempt of the same
    /// paste left (a resume the server refuses for good is repeated once from the start), and
    /// carries the local file's date. A link to a folder fails with "Is a directory". The first
    /// failure stops the walk; what was copied stays. A cancelled upload removes only its own
    /// temporary file. `mayReplace` holds for everything inside the item. GUI thread; the disk
    /// work runs on the user-initiated pool.
    static QCoro::Task<std::expected<void, RemoteError>> uploadItem(QUrl local, QUrl into, std::shared_ptr<RemoteSession> session,
                                                                    std::optional<QString> name, std::shared_ptr<TransferLedger> ledger,
                                                                    TransferOptions options, QString token, bool mayReplace);
    /// Copies one item, a file or a whole tree, from this computer to a server, from a server
    /// to this computer (downloadItem()) or from one server folder to another, with the
    /// sessions the registry holds for the sides (notConnected without one; never reconnects).
    /// Between servers each file goes through a temporary copy on this computer, which is
    /// removed whatever the upload did, and is marked finished in the ledger with what the
    /// source showed when its copy began, so that a retry of the paste skips it. Two sides on
    /// this computer fail with invalidURL. GUI thread.
    static QCoro::Task<std::expected<void, RemoteError>> transferItem(QUrl source, QUrl into, bool sourceIsRemote, bool destinationIsRemote,
                                                                      std::shared_ptr<TransferLedger> ledger, TransferOptions options,
                                                                      std::optional<QString> name, QString token, bool mayReplace);
    /// One file of transferItem(), by the same rules, without asking whether it is a folder.
    static QCoro::Task<std::expected<void, RemoteError>> transferFile(QUrl source, QUrl into, bool sourceIsRemote, bool destinationIsRemote,
                                                                      std::shared_ptr<TransferLedger> ledger, TransferOptions options,
                                                                      std::optional<QString> name, QString token, bool mayReplace);

    // ---- Lanes, retry rounds and progress -------------------------------------------------

    /// One item of a lane: its index among the operation's items and its URL (on the server for
    /// a download, on this computer for an upload).
    struct LaneItem {
        int index = 0;
        QUrl url;
    };
    /// What every lane and retry round of one transfer shares.
    struct LaneInputs {
        QUuid operation;
        /// The folder that receives: on this computer for downloads, on the server for uploads.
        QUrl destination;
        std::shared_ptr<TransferLedger> ledger;
        /// The run's progress (progressFor()) and cancel token, handed to every session call.
        TransferOptions options;
        /// The paste plan's answers: names to leave out (uploads), new names, names that may
        /// replace what is there, and the token of its temporary upload files.
        QSet<QString> skip;
        QHash<QString, QString> rename;
        QSet<QString> replace;
        QString token;
        QPointer<BrowserState> pane;
        /// What a replacement session is opened with.
        RemoteConnection connection;
        std::optional<QString> password;
    };
    /// Runs one downloadLane() per position that both lists have, all at once, and returns
    /// when every lane has ended. GUI thread.
    static QCoro::Task<> runDownloadLanes(QList<std::shared_ptr<RemoteSession>> sessions, QList<QList<LaneItem>> batches, LaneInputs inputs);
    /// Downloads its items one after the other over its own session, keeping the queue's items
    /// up to date: a failing item is tried 3 more times after 0.4, 0.8 and 1.2 s, each over a
    /// fresh session when one opens (a refusal for good and a cancel give up at once). A
    /// cancelled operation ends the lane before its next item. Closes every session it used.
    static QCoro::Task<> downloadLane(std::shared_ptr<RemoteSession> session, QList<LaneItem> items, LaneInputs inputs);
    /// The twin of runDownloadLanes() for uploads.
    static QCoro::Task<> runUploadLanes(QList<std::shared_ptr<RemoteSession>> sessions, QList<QList<LaneItem>> batches, LaneInputs inputs);
    /// downloadLane() for uploads: a skipped name is marked so and nothing is sent; the total
    /// is measured once, on a pool; the waits are 1, 2 and 3 s and only the upload is repeated;
    /// a mounted kind of server (smb, webdav, davs) keeps its one session.
    static QCoro::Task<> uploadLane(std::shared_ptr<RemoteSession> session, QList<LaneItem> items, LaneInputs inputs);
    /// Gives the failed items of an upload from this computer two more rounds, 2 s after the
    /// pass and 4 s after the first round, each item with 3 retries 1, 2 and 3 s apart. A
    /// retry after a dropped connection first reconnects the registered session, only while
    /// it is still the one that failed. A cancelled operation stops at the next item. Returns
    /// at once when nothing failed. GUI thread.
    static QCoro::Task<> retryFailedItems(QList<QUrl> sources, LaneInputs inputs);
    /// Reloads the pane unless any server transfer of the process did so in the last 1.5 s
    /// (the transfer service's monotonic clock). GUI thread.
    static void refreshPaneThrottled(BrowserState *pane);
    static void resetPaneRefreshForTesting();
    /// The progress closure of a run of `operation`: it adds to the operation's tally, taken
    /// now, with one atomic add and returns at once, on any thread; the transfer service's
    /// sampler moves the bytes into the items. GUI thread.
    static std::function<void(qint64)> progressFor(const QUuid &operation);

    // ---- Name collisions and free names --------------------------------------------------

    /// What a paste does with the sources whose names the destination already has. Keys are
    /// names (last path components). A source in neither `skip` nor `rename` is copied under
    /// its own name; one in `replace` may replace what is there. With `failure` the
    /// destination could not be read, nothing was decided, and the copy must not go ahead.
    struct CollisionPlan {
        QSet<QString> skip;
        QHash<QString, QString> rename;
        QSet<QString> replace;
        bool cancelled = false;
        std::optional<RemoteError> failure;
    };
    /// Reads the names in `destination` (a server folder through withSession(), so a dropped
    /// connection is tried once more; a folder of this computer on the user-initiated pool,
    /// hidden entries included) and settles the colliding sources, in source order: all get a
    /// keep-both name when the setting says so, else the person is asked once (merging is never
    /// offered); any Cancel cancels the whole plan. Never asks when nothing collides. GUI thread.
    static QCoro::Task<CollisionPlan> planCollisions(QList<QUrl> sources, QUrl destination, bool destinationIsRemote);
    /// The keep-both name of `name` among `taken`: the name itself when free, else "report
    /// copy.pdf", "report copy 2.pdf", … (split at the last extension by the app's one rule).
    /// The name handed out joins `taken`. Pure.
    static QString copyName(const QString &name, QSet<QString> &taken);
    /// copyName() of each source's name, in order, sharing `taken`.
    static QHash<QString, QString> copyNames(const QList<QUrl> &sources, QSet<QString> &taken);
    /// The first free numbered name: the name itself, else "untitled folder 2", "photo 2.jpg",
    /// …. Pure.
    static QString freeName(const QString &name, const QSet<QString> &among);
    /// freeName() among the names of the items the pane lists now.
    static QString freeName(const QString &name, const BrowserState &pane);
};

} // namespace wf
