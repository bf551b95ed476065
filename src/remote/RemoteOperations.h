#pragma once

#include "model/FileItem.h"
#include "operations/TransferLedger.h"
#include "remote/RemoteError.h"
#include "remote/RemoteSession.h"

#include <QtCore/QList>
#include <QtCore/QMutex>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace wf {

class BrowserState;

/// What panes do on servers and devices: open, create, delete and transfer. GUI thread.
// TODO(stand-in): the server and device operations are recorders that tests script; without a
// script they log and change nothing (opening a server folder navigates the pane).
class RemoteOperations
{
public:
    /// The memory of one paste or drop: which conflicts were answered and how.
    // TODO(stand-in): the skip and rename answers come with server transfers.
    struct PastePlan {
        std::shared_ptr<QMutex> lock = std::make_shared<QMutex>();
        bool decided = false;
        std::shared_ptr<TransferLedger> ledger = std::make_shared<TransferLedger>();
    };

    /// Whether the destination or any source is served in the app (a device, an sftp, ftp or
    /// ftps location): such a copy goes through these operations, not the file system. Pure.
    static bool involvesInAppServer(const QUrl &destination, const QList<QUrl> &sources);

    /// Opens an item of a server or device pane (a folder navigates the pane; a file is
    /// downloaded to a temporary copy and opened) and answers true; false for local items.
    static bool openIfRemote(const FileItem &item, BrowserState *pane);
    /// Downloads one server file into the Downloads folder, reporting its own failures.
    static QCoro::Task<> downloadToDownloads(FileItem item);
    /// Deletes `items` for good on the server or device, asking first unless `confirmed`.
    static QCoro::Task<> deleteItems(QList<FileItem> items, bool confirmed, QPointer<BrowserState> pane);
    /// Creates a folder, or an empty file, in the pane's server folder under the first free
    /// name built from `name`; reports its own failures.
    static void newFolder(BrowserState *pane, const QString &name);
    static void newFile(BrowserState *pane, const QString &name);
    /// Copies `urls` where a source or the target is on a server or device; answers the local
    /// URLs among `urls` whose upload completed.
    // TODO(stand-in): real server transfers; a test's completion script answers which uploads
    // completed, and without one none did.
    static QCoro::Task<QList<QUrl>> transfer(QList<QUrl> urls, QUrl target, QPointer<BrowserState> pane, PastePlan plan);
    using CompletionScript = std::function<QList<QUrl>(const QList<QUrl> &urls, const QUrl &target)>;
    static void setTransferCompletionForTesting(CompletionScript script);
    /// transfer() with a fresh plan.
    static QCoro::Task<> transferWithNewPlan(QList<QUrl> urls, QUrl target, QPointer<BrowserState> pane);
    /// Copies `urls` into `destination` through transfer() with a fresh plan, then removes the
    /// originals; refreshes `source` when given. Answers the items moved.
    static QCoro::Task<QList<QUrl>> move(QList<QUrl> urls, QUrl destination, QPointer<BrowserState> destinationPane,
                                         QPointer<BrowserState> source);

    /// Renames a server or device item to `name` (trimmed) when that differs from its current
    /// name; reports its own failures.
    static void rename(const FileItem &item, const QString &name, BrowserState *pane);
    /// Deletes a server or device item without a question (a fresh item whose naming was
    /// cancelled); `quietly` leaves no activity entry.
    static void deleteFresh(const FileItem &item, BrowserState *pane, bool quietly);

    /// The recorder the stand-ins hand their calls to: the operation's name ("openIfRemote",
    /// "downloadToDownloads", "deleteItems", "newFolder", "newFile", "transfer", "move",
    /// "rename", "deleteFresh" with `quietly` in `confirmed`), its arguments, and for
    /// openIfRemote the answer it gives (the script's answer overrides the stand-in's); for
    /// move an answer of true moves every item.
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

    /// Deletes a listed server item with everything inside it: a folder's children one at a
    /// time, depth first, in listing order, then the folder; the first failure stops the walk
    /// and what went before stays gone. A link to a folder goes as a link, never walked. A
    /// folder deeper than 64 levels (one that contains itself) fails with tooDeep.
    static QCoro::Task<std::expected<void, RemoteError>> deleteRecursively(FileItem item, std::shared_ptr<RemoteSession> session);
    /// Deletes the item at a server URL, found in its parent folder's listing first; an item no
    /// longer listed there is gone already, which succeeds.
    static QCoro::Task<std::expected<void, RemoteError>> deleteOriginal(QUrl url, std::shared_ptr<RemoteSession> session);
};

} // namespace wf
