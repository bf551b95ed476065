#pragma once

#include "model/FileItem.h"
#include "platform/CancelToken.h"
#include "platform/PosixError.h"
#include "remote/RemoteError.h"

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

namespace wf {

class BrowserState;
class FileSaveWatcher;

namespace platform {
class TimeSource;
}

/// Server files opened for editing in a local application: each is downloaded to a private
/// copy, the copy is watched, and every save goes back to the server after a short quiet time,
/// under a temporary name that takes the file's name only once whole, and only when nobody
/// changed the server's copy meanwhile. Island notices tell of a slow upload, success, failure
/// and a conflict, with the person's choices. While a copy holds changes its server does not
/// have, its folder holds a ".wrenfold-unsent" mark, so that the launch clean-up keeps it.
/// GUI thread, except the static functions.
class RemoteEditService
{
public:
    /// One state of a file: its size and last change. Unknown without a size.
    struct Stamp {
        std::optional<qint64> size;
        std::optional<QDateTime> modified;
        qint64 nanoseconds = 0; ///< below the millisecond, for local copies
        bool isKnown() const { return size.has_value(); }
        friend bool operator==(const Stamp &, const Stamp &) = default;
    };

    /// One edited server file. Shared: an upload keeps the record it works on.
    struct Edit {
        QUrl remote;
        QUrl local;
        Stamp uploaded; ///< the copy's stamp when last downloaded or uploaded
        Stamp server;   ///< the server's stamp when last seen
        std::optional<Stamp> setAside; ///< a state not uploaded on its own (a conflict, a failure)
        std::optional<Stamp> declined; ///< the state the person chose not to upload
        bool uploading = false;        ///< an upload, or the check before it, runs
        /// The delayed upload after a save while it waits; cancelling it drops that upload.
        std::optional<platform::CancelToken> settle;
        std::shared_ptr<FileSaveWatcher> watcher;
        QPointer<BrowserState> pane; ///< the pane it was opened from (only passed on)
        QString token;          ///< names the temporary upload file for the edit's whole life
        /// The file's name.
        QString name() const;
    };

    static constexpr std::chrono::milliseconds kSettleDelay{600};
    static constexpr std::chrono::milliseconds kSlowUploadDelay{700};
    /// The mark in a copy's folder while the copy holds unsent changes.
    static constexpr char kUnsentMark[] = ".wrenfold-unsent";
    /// Marked copies older than this are removed at launch all the same.
    static constexpr int kKeptUnsentDays = 30;

    static RemoteEditService &shared();

    /// "<cache folder>/WrenfoldRemote": the private (0700) folder that holds one folder per
    /// temporary copy of a server file. Not the shared temporary folder, where a fixed name
    /// invites link attacks, nor the run-time folder, often a small RAM disk.
    static QString temporaryRoot();
    /// A place for a new temporary copy of the server file at `serverPath`: a new folder under
    /// the root named by an upper-case UUID, and in it the path's last component ("download"
    /// when that is empty or no safe name). The folder is made; the file is not. Fails with
    /// the error of making the root or the folder. Any thread.
    static std::expected<QUrl, platform::PosixError> temporaryURL(const QString &serverPath);
    /// Removes a copy made at a temporaryURL() with its folder, but only when that folder lies
    /// directly in the root; anything else is left alone. Links are removed, never followed.
    /// Reports nothing. Any thread.
    static void removeTemporaryCopy(const QUrl &copy);
    /// Removes the copies of earlier runs: every folder of the root but those marked unsent
    /// less than kKeptUnsentDays ago. Reports nothing; any thread.
    static void removeOldCopies();

    /// Opens a server file for editing (a phone file only opens, with no edit): reuses the copy
    /// when it holds unsent changes, or when nothing changed on either side; otherwise downloads
    /// a fresh copy into a new folder. Fails only when the download fails.
    QCoro::Task<std::expected<void, RemoteError>> open(FileItem item, QPointer<BrowserState> pane);

    /// The edits, one per edited server file.
    QList<std::shared_ptr<Edit>> edits() const;
    /// The names, sorted, of the edits whose changes are not on the server yet.
    QStringList pendingUploadNames() const;
    /// Whether the edit holds changes not on the server that the person did not decline.
    bool isPending(const Edit &edit) const;
    /// A save was heard: the upload starts kSettleDelay after the last of a burst.
    void scheduleUpload(std::shared_ptr<Edit> edit);
    /// Uploads the copy when it changed: with `force` off only a state not set aside, and only
    /// when the server's copy did not change since it was last seen. Never fails: failures
    /// become notices.
    QCoro::Task<> upload(std::shared_ptr<Edit> edit, bool force = false);
    /// "Don’t Upload": the state that met the conflict is not counted as unsent any more.
    void declineUpload(const std::shared_ptr<Edit> &edit);
    /// The server's name as the notices show it.
    static QString serverLabel(const QUrl &remote);

    // ---- Hooks of the floors above (installed at start) -------------------------------------

    /// Opens a local file for the person; default: nothing is opened.
    std::function<void(const QUrl &)> openLocally;
    /// Shows a copy in the desktop's file manager; default: a beep.
    std::function<void(const QUrl &)> revealCopy;
    /// Reloads `pane` when it shows `folder`; default: nothing.
    std::function<void(const QPointer<BrowserState> &pane, const QUrl &folder)> reloadPane;

    /// The clock of the quiet time and the slow-upload wait; system() unless a test sets one
    /// (null restores it).
    void setTimeSourceForTesting(std::shared_ptr<platform::TimeSource> time);
    /// Forgets every edit and puts the hooks back (tests).
    void resetForTesting();


private:
    RemoteEditService();

    static void removeCopyFolder(const QString &folder);
    static Stamp stampOf(const QUrl &local);
    QCoro::Task<std::expected<Stamp, RemoteError>> serverStamp(QUrl remote);
    void forget(const QUrl &remote);
    std::shared_ptr<Edit> makeEdit(const QUrl &remote, const QUrl &local, Stamp server, QPointer<BrowserState> pane);
    void finishUpload(const std::shared_ptr<Edit> &edit, const Stamp &start);
    void heard(const std::shared_ptr<Edit> &edit);
    void showFailure(const std::shared_ptr<Edit> &edit, const RemoteError &error);
    void showConflict(const std::shared_ptr<Edit> &edit);
    void retry(std::weak_ptr<Edit> edit);

    QHash<QUrl, std::shared_ptr<Edit>> m_edits;
    std::shared_ptr<platform::TimeSource> m_time;
};

} // namespace wf
