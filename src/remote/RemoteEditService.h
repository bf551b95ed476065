#pragma once

#include "platform/CancelToken.h"
#include "platform/PosixError.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <expected>
#include <memory>
#include <optional>

namespace wf {

namespace platform {
class TimeSource;
}

/// Server files opened for editing: the local copies and their uploads.
// TODO(stand-in): editing server files (opening, watching saves, the delayed upload, sessions);
// until it exists there are no edits unless a test scripts them, and removeOldCopies() is only
// recorded.
class RemoteEditService
{
public:
    /// One edited server file. Shared: an upload keeps the record it works on.
    struct Edit {
        QString name;           ///< the file's name
        bool uploading = false; ///< an upload of it runs
        /// The delayed upload after a save while it waits; cancelling it drops that upload.
        std::optional<platform::CancelToken> settle;
        bool hasUnsentChanges = true; ///< its local changes are not on the server yet
    };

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

    /// Removes the local copies of edited server files that are no longer needed. Touches only
    /// the file system; any thread. A copy may hold edits that have not reached their server
    /// yet, and only the editing service can tell which: until it exists nothing is removed.
    void removeOldCopies();

    /// The edits, one per edited server file. GUI thread.
    const QList<std::shared_ptr<Edit>> &edits() const { return m_edits; }
    /// The names, sorted, of the edits whose changes are not on the server yet.
    QStringList pendingUploadNames() const;
    /// Uploads the edit's local copy when it has unsent changes; a failed upload leaves it
    /// among pendingUploadNames(). GUI thread.
    QCoro::Task<> upload(std::shared_ptr<Edit> edit);

    /// How a scripted upload goes: how long it takes on the service's clock, and whether it fails.
    struct UploadScript {
        std::chrono::nanoseconds duration{};
        bool fails = false;
    };
    /// Adds an edit with unsent changes whose uploads go as `script` says (tests).
    std::shared_ptr<Edit> addEditForTesting(const QString &name, UploadScript script);
    std::shared_ptr<Edit> addEditForTesting(const QString &name) { return addEditForTesting(name, UploadScript()); }
    /// The clock of the scripted uploads; system() unless a test sets one (null restores it).
    void setTimeSourceForTesting(std::shared_ptr<platform::TimeSource> time);
    /// No edits, no scripts (tests).
    void resetForTesting();

private:
    RemoteEditService();

    QList<std::shared_ptr<Edit>> m_edits;
    QHash<QString, UploadScript> m_scripts;
    std::shared_ptr<platform::TimeSource> m_time;
};

} // namespace wf
