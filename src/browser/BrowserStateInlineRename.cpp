// Ending a rename in place: the checks on the typed name, the extension question, the rename
// with its undo step, and the removal of a fresh item nobody named. The disk is read off the
// GUI thread: the folder may lie on a network mount.

#include "browser/BrowserState.h"

#include "activity/ActivityContext.h"
#include "activity/ActivityLog.h"
#include "browser/LocationRelations.h"
#include "operations/FileOperations.h"
#include "operations/NameAlerts.h"
#include "platform/AlertService.h"
#include "platform/Beep.h"
#include "platform/ContentTypes.h"
#include "platform/Paths.h"
#include "platform/ReasonSentence.h"
#include "platform/SafeNames.h"
#include "platform/ThreadPools.h"
#include "platform/UndoManager.h"
#include "operations/RemoteOperations.h"
#include "model/locations/RemoteUrl.h"
#include "model/RecentFolders.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>

#include <QCoro/QCoroFuture>

#include <sys/stat.h>

namespace wf {

namespace {

QString tr(const char *text, const char *comment = nullptr)
{
    return QCoreApplication::translate("InlineRename", text, comment);
}

QString extensionOf(const QString &name)
{
    return platform::ContentTypes::pathExtension(name).toString();
}

std::optional<FileItem> listedItem(const BrowserState &pane, const QUrl &url)
{
    for (const FileItem &item : pane.items()) {
        if (item.url == url)
            return item;
    }
    return std::nullopt;
}

/// lstat's answer for `path`: a link counts as what it is, not what it points to.
std::optional<mode_t> linkMode(const QString &path)
{
    const std::optional<QByteArray> bytes = platform::nativePath(path);
    struct stat status {};
    if (!bytes || ::lstat(bytes->constData(), &status) != 0)
        return std::nullopt;
    return status.st_mode;
}

QCoro::Task<bool> isFolderOnPool(QString path)
{
    QFuture<bool> reading = platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [path] {
        const std::optional<mode_t> mode = linkMode(path);
        return mode && S_ISDIR(*mode);
    });
    co_return co_await reading;
}

QCoro::Task<> showRenameError(QString oldName, QString newName, platform::PosixError error)
{
    platform::Alert alert;
    alert.style = platform::Alert::Style::Warning;
    alert.title = tr("Couldn’t rename “%1” to “%2”.").arg(oldName, newName);
    alert.message = platform::reasonSentence(error.description);
    alert.buttons = {tr("OK")};
    alert.cancelButton = 0;
    QFuture<int> asked = platform::AlertService::shared().ask(alert);
    co_await asked;
}

/// Asks whether the extension of `oldName` may become that of `newName`; true for the first
/// button only.
QCoro::Task<bool> confirmExtensionChange(QString oldName, QString newName)
{
    const QString from = extensionOf(oldName);
    const QString to = extensionOf(newName);
    platform::Alert alert;
    alert.style = platform::Alert::Style::Warning;
    if (from.isEmpty()) {
        alert.title = tr("Are you sure you want to add the extension “.%1”?").arg(to);
        alert.message = tr("Adding an extension changes which application is used to open the file.");
        alert.buttons = {tr("Add"), tr("Don’t Add")};
    } else if (to.isEmpty()) {
        alert.title = tr("Are you sure you want to remove the extension “.%1”?").arg(from);
        alert.message = tr("The file may stop opening in the application currently associated with “.%1” files.").arg(from);
        alert.buttons = {tr("Remove"), tr("Keep “.%1”").arg(from)};
    } else {
        alert.title = tr("Are you sure you want to change the extension from “.%1” to “.%2”?").arg(from, to);
        alert.message = tr("If you make this change, your document may open in a different application.");
        alert.buttons = {tr("Use “.%1”").arg(to), tr("Keep “.%1”").arg(from)};
    }
    alert.cancelButton = 1;
    QFuture<int> asked = platform::AlertService::shared().ask(alert);
    co_return co_await asked == 0;
}

QCoro::Task<> trashIgnoringCount(QUrl url, QPointer<platform::UndoManager> undoManager)
{
    //: Undo action name for discarding an item just made and left unnamed (files too)
    QCoro::Task<int> trashing = FileOperations::moveToTrash({url}, undoManager.data(), tr("New Folder", "Undo action name"));
    co_await std::move(trashing);
}

/// Whether a fresh item is still as it was made: a folder without entries (hidden ones count;
/// one that cannot be listed counts as empty) or a file of zero bytes; false when nothing is
/// there. Blocks on the disk: pool thread.
bool isUntouchedEmpty(const QString &path)
{
    const std::optional<mode_t> mode = linkMode(path);
    if (!mode)
        return false;
    if (S_ISDIR(*mode))
        return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty();
    const std::optional<QByteArray> bytes = platform::nativePath(path);
    struct stat status {};
    return bytes && ::lstat(bytes->constData(), &status) == 0 && status.st_size == 0;
}

/// Whether renaming the item at `url` to `newName` changes its extension, letter case aside. A
/// folder never does: there are no packages here.
QCoro::Task<bool> extensionWouldChange(QUrl url, QString newName)
{
    const QString path = platform::localPathOrEmpty(url);
    QCoro::Task<bool> reading = isFolderOnPool(path);
    if (co_await std::move(reading))
        co_return false;
    co_return extensionOf(platform::lastPathComponent(path)).compare(extensionOf(newName), Qt::CaseInsensitive) != 0;
}

/// The commit of a rename in place, on `self`'s item; the undo manager and the activity context
/// are those of the moment the field committed.
QCoro::Task<> commitRename(QPointer<BrowserState> self, FileItem item, QString text, bool fresh,
                           QPointer<platform::UndoManager> undoManager, ActivityContext context)
{
    const QUrl url = item.url;
    const QString old = item.name;
    const auto end = [self] {
        if (self) {
            self->setRenamingURL(std::nullopt);
            self->setRenamingFreshlyCreated(false);
        }
    };

    QString name = text.trimmed();
    if (name.isEmpty()) {
        platform::beep();
        end();
        co_return;
    }
    if (isInAppRemote(url)) {
        if (name != old) {
            if (const std::optional<FileItem> listed = listedItem(*self, url))
                RemoteOperations::rename(*listed, name, self.data());
        }
        end();
        co_return;
    }
    // Someone naming a new file types a stem: the type it was made with stays.
    if (fresh && !extensionOf(old).isEmpty() && extensionOf(name).isEmpty())
        name += u'.' + extensionOf(old);
    if (name == old) {
        end();
        co_return;
    }
    // ":" is an ordinary character here; "/" and NUL would leave the folder, "." and ".." name
    // the folder itself and its parent.
    if (!platform::isSafeChildName(name)) {
        platform::beep();
        QCoro::Task<> alerting = showInvalidNameAlert();
        co_await std::move(alerting);
        end();
        co_return;
    }
    if (!fresh) {
        QCoro::Task<bool> checking = extensionWouldChange(url, name);
        const bool changes = co_await std::move(checking);
        if (!self)
            co_return;
        if (changes) {
            QCoro::Task<bool> asking = confirmExtensionChange(old, name);
            const bool confirmed = co_await std::move(asking);
            if (!confirmed || !self) {
                end();
                co_return;
            }
        }
    }

    // rename() reads the context before its first wait; the scope must not outlive that turn.
    QCoro::Task<std::expected<QUrl, platform::PosixError>> renaming = [&] {
        const ActivityContext::Scope scope(context);
        return FileOperations::rename(url, name, undoManager.data());
    }();
    const std::expected<QUrl, platform::PosixError> renamed = co_await std::move(renaming);
    if (!renamed) {
        QCoro::Task<> alerting = showRenameError(platform::displayText(old), platform::displayText(name), renamed.error());
        co_await std::move(alerting);
        end();
        co_return;
    }
    const QUrl renamedURL = *renamed;
    QCoro::Task<bool> reading = isFolderOnPool(platform::localPathOrEmpty(renamedURL));
    if (co_await std::move(reading)) {
        forgetRecentFolder(url);
        recordRecentFolderVisit(renamedURL, QDateTime::currentDateTimeUtc());
    }
    if (!self)
        co_return;
    if (self->selection().contains(url)) {
        QSet<QUrl> selection = self->selection();
        selection.remove(url);
        selection.insert(renamedURL);
        self->setSelection(selection);
        self->setRevealTarget(renamedURL);
    }
    self->reload();
    end();
}

/// What a cancelled naming does with the fresh item.
enum class Discard { keep, trash, removed };

/// Removes the fresh item at `path` outright while it is still the item made (`made`, the same
/// device and inode) and empty: a file of zero bytes, or a folder rmdir takes (it refuses one
/// with entries). Without `made`, an untouched item goes to the Trash. Blocks on the disk: pool
/// thread.
Discard discardNow(const QString &path, const std::optional<FileIdentity> &made)
{
    if (!isUntouchedEmpty(path))
        return Discard::keep;
    if (!made)
        return Discard::trash;
    const std::optional<QByteArray> bytes = platform::nativePath(path);
    struct stat status {};
    if (!bytes || ::lstat(bytes->constData(), &status) != 0)
        return Discard::keep;
    // Another item in its place holds someone's data, even when empty.
    if (quint64(status.st_dev) != made->device || quint64(status.st_ino) != made->inode)
        return Discard::keep;
    if (S_ISDIR(status.st_mode))
        return ::rmdir(bytes->constData()) == 0 ? Discard::removed : Discard::keep;
    if (!S_ISREG(status.st_mode) || status.st_size != 0)
        return Discard::keep;
    return ::unlink(bytes->constData()) == 0 ? Discard::removed : Discard::keep;
}

/// Discards a fresh local item at `url` whose naming was cancelled, when it is still untouched.
QCoro::Task<> discardUntouched(QPointer<BrowserState> self, std::optional<QUrl> url, std::optional<FileIdentity> made,
                               QPointer<platform::UndoManager> undoManager, ActivityContext context)
{
    QFuture<Discard> reading = platform::ThreadPools::run(
        platform::ThreadPools::userInitiated(), [path = platform::localPathOrEmpty(*url), made] { return discardNow(path, made); });
    const Discard discard = co_await reading;
    // Something was put into it meanwhile, or the file has content: it is kept.
    if (discard == Discard::keep)
        co_return;
    if (discard == Discard::trash) {
        QCoro::Task<> trashing = [&] {
            const ActivityContext::Scope scope(context);
            return ActivityLog::grouping([target = *url, undoManager] { return trashIgnoringCount(target, undoManager); });
        }();
        co_await std::move(trashing);
    } else {
        // The undo of its making finds nothing left to take away.
        FileOperations::forgetNewItem(*url);
    }
    if (!self)
        co_return;
    QSet<QUrl> selection = self->selection();
    if (selection.remove(*url))
        self->setSelection(selection);
    self->reload();
}

} // namespace

void BrowserState::commitInlineRename(const FileItem &item, const QString &name)
{
    m_freshItemIdentity.reset();
    m_inlineRenameCommits.append({item.url, name});
    commitRename(this, item, name, m_renamingFreshlyCreated, keyWindowUndoManager(), ActivityContext::current());
}

void BrowserState::cancelInlineRename()
{
    const bool fresh = m_renamingFreshlyCreated;
    const std::optional<QUrl> url = m_renamingURL;
    const std::optional<FileIdentity> made = std::exchange(m_freshItemIdentity, std::nullopt);
    setRenamingURL(std::nullopt);
    setRenamingFreshlyCreated(false);
    if (!fresh || !url)
        return;
    if (isInAppRemote(*url)) {
        if (const std::optional<FileItem> listed = listedItem(*this, *url))
            RemoteOperations::deleteFresh(*listed, this, true);
        return;
    }
    discardUntouched(this, url, made, keyWindowUndoManager(), ActivityContext::current());
}

} // namespace wf
