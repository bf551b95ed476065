#include "operations/TrashEmptying.h"

#include "model/BulkDirectoryReader.h"
#include "operations/TrashFolders.h"
#include "platform/AlertService.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"

#include <QtCore/QCoreApplication>

#include <QCoro/QCoroFuture>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>

namespace wf {

namespace {

using Fault = std::function<std::optional<platform::PosixError>(const QString &path)>;

Fault &deletionFault()
{
    static Fault fault;
    return fault;
}

constexpr const char *kContext = "TrashEmptying";

/// A descriptor that closes itself.
class Descriptor
{
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) { }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    ~Descriptor() { reset(); }
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }
    int get() const { return m_fd; }

private:
    int m_fd;
};

int removeAt(int folder, const char *name);

/// Removes everything inside the open folder `folder`; the first error, or 0.
int removeContents(int folder)
{
    const int listFd = ::dup(folder);
    DIR *listing = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!listing) {
        const int error = errno;
        if (listFd >= 0)
            ::close(listFd);
        return error;
    }
    const std::unique_ptr<DIR, int (*)(DIR *)> closer(listing, ::closedir);
    int firstError = 0;
    errno = 0;
    while (const dirent *entry = ::readdir(listing)) {
        const char *name = entry->d_name;
        if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) {
            const int error = removeAt(folder, name);
            if (error && !firstError)
                firstError = error;
        }
        errno = 0;
    }
    if (errno && !firstError)
        firstError = errno;
    return firstError;
}

/// Removes the entry `name` of the open folder `folder`, a folder with everything in it. A
/// link is unlinked, never opened. The error, or 0.
int removeAt(int folder, const char *name)
{
    if (::unlinkat(folder, name, 0) == 0)
        return 0;
    const int unlinkError = errno;
    if (unlinkError != EISDIR && unlinkError != EPERM)
        return unlinkError;
    const int fd = ::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOTDIR || errno == ELOOP ? unlinkError : errno;
    Descriptor child(fd);
    const int inner = removeContents(child.get());
    child.reset();
    if (::unlinkat(folder, name, AT_REMOVEDIR) == 0)
        return 0;
    return inner ? inner : errno;
}

/// Whether `folder` is the "files" folder of a freedesktop Trash: the home Trash's, or one at
/// the top of a volume ("…/.Trash-$uid/files", "…/.Trash/$uid/files").
bool isTrashFilesFolder(const QString &folder)
{
    static const QString home = platform::localPathOrEmpty(homeTrashURL());
    if (folder == home)
        return true;
    if (!folder.endsWith(QLatin1String("/files")))
        return false;
    const QString uid = QString::number(::getuid());
    const QString trash = platform::deletingLastPathComponent(folder);
    return trash.endsWith(QStringLiteral("/.Trash-") + uid) || trash.endsWith(QStringLiteral("/.Trash/") + uid);
}

/// Removes "<name>.trashinfo" from the Trash's "info" folder `info` for each of `names`, in
/// the folder's own order: by name, one by one, would touch its blocks at random.
void removeTrashInfo(const QString &info, const std::unordered_set<std::string> &names)
{
    auto opened = BulkDirectoryReader::open(info);
    if (!opened)
        return;
    static constexpr std::string_view suffix = ".trashinfo";
    std::vector<std::string> doomed;
    BulkDirectoryReader reader;
    (void)reader.readNames(opened->fd(), [&](std::string_view entry, unsigned char) {
        if (entry.size() > suffix.size() && entry.ends_with(suffix)
            && names.contains(std::string(entry.substr(0, entry.size() - suffix.size()))))
            doomed.emplace_back(entry);
        return true;
    });
    for (const std::string &entry : doomed)
        (void)::unlinkat(opened->fd(), entry.c_str(), 0);
}

/// Deletes `urls` in order, keeping the folders it opens while the items share them.
QList<DeletionFailure> deleteItems(const QList<QUrl> &urls, const Fault &fault)
{
    QList<DeletionFailure> failures;
    QString openFolder;
    Descriptor folderFd;
    std::unordered_set<std::string> *trashNames = nullptr; // deleted names of an open Trash's "files"
    std::map<QString, std::unordered_set<std::string>> deletedInTrash; // by the Trash's "info" folder
    int openError = 0;
    for (const QUrl &url : urls) {
        const auto fail = [&](int code) { failures.append({url, platform::PosixError::fromErrno(code)}); };
        const std::optional<QString> path = platform::localPath(url);
        if (!path || *path == QLatin1String("/")) {
            fail(EINVAL);
            continue;
        }
        const QString folder = platform::deletingLastPathComponent(*path);
        const std::optional<QByteArray> name = platform::nativePath(platform::lastPathComponent(*path));
        if (!name || name->isEmpty()) {
            fail(EILSEQ);
            continue;
        }
        if (folder != openFolder || folderFd.get() < 0) {
            openFolder = folder;
            const std::optional<QByteArray> nativeFolder = platform::nativePath(folder);
            const int fd = nativeFolder ? ::open(nativeFolder->constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
            openError = fd < 0 ? (nativeFolder ? errno : EILSEQ) : 0;
            folderFd.reset(fd);
            trashNames = isTrashFilesFolder(folder)
                ? &deletedInTrash[platform::appendingPathComponent(platform::deletingLastPathComponent(folder),
                                                                   QStringLiteral("info"))]
                : nullptr;
        }
        if (folderFd.get() < 0) {
            fail(openError);
            continue;
        }
        if (fault) {
            if (const std::optional<platform::PosixError> injected = fault(*path)) {
                failures.append({url, *injected});
                continue;
            }
        }
        if (const int error = removeAt(folderFd.get(), name->constData())) {
            fail(error);
            continue;
        }
        if (trashNames)
            trashNames->emplace(name->constData(), std::size_t(name->size()));
    }
    // The way back goes only once the item is gone: an item left without its info would be
    // stuck in the Trash, one with info and no item is merely stale.
    folderFd.reset();
    for (const auto &[info, names] : deletedInTrash)
        removeTrashInfo(info, names);
    return failures;
}

} // namespace

QCoro::Task<bool> confirmEmptyTrash()
{
    platform::Alert alert;
    alert.style = platform::Alert::Style::Warning;
    alert.title = QCoreApplication::translate(kContext, "Are you sure you want to permanently erase the items in the Trash?");
    alert.message = QCoreApplication::translate(kContext, "You can’t undo this action.");
    alert.buttons = {QCoreApplication::translate(kContext, "Empty Trash"), QCoreApplication::translate(kContext, "Cancel")};
    alert.cancelButton = 1;
    QFuture<int> question = platform::AlertService::shared().ask(alert);
    const int answer = co_await question;
    co_return answer == 0;
}

QCoro::Task<QList<DeletionFailure>> deletePermanently(QList<QUrl> urls, bool emptyingTrash)
{
    Q_UNUSED(emptyingTrash); // names the queue's operation, which is not built yet
    QFuture<QList<DeletionFailure>> job = platform::ThreadPools::run(
        platform::ThreadPools::userInitiated(), [urls = std::move(urls), fault = deletionFault()] {
            return deleteItems(urls, fault);
        });
    QList<DeletionFailure> failures = co_await job;
    co_return failures;
}

QList<QUrl> listTrashContents()
{
    QList<QUrl> contents;
    BulkDirectoryReader reader;
    for (const QUrl &folderURL : allTrashFolderURLs()) {
        const std::optional<QString> folder = platform::localPath(folderURL);
        if (!folder)
            continue;
        auto opened = BulkDirectoryReader::open(*folder, BulkDirectoryReader::PathLink::Follow);
        if (!opened)
            continue;
        QList<QUrl> listed;
        const auto read = reader.readNames(opened->fd(), [&](std::string_view name, unsigned char) {
            listed.append(platform::fileUrl(
                platform::appendingPathComponent(*folder, platform::pathFromNative(name.data(), qsizetype(name.size())))));
            return true;
        });
        if (read)
            contents += listed;
    }
    return contents;
}

QCoro::Task<QList<DeletionFailure>> emptyAllTrashes()
{
    // A Trash on a slow volume must not hold up the window.
    QFuture<QList<QUrl>> listing = platform::ThreadPools::run(platform::ThreadPools::utility(), &listTrashContents);
    const QList<QUrl> contents = co_await listing;
    QCoro::Task<QList<DeletionFailure>> deleting = deletePermanently(contents, true);
    QList<DeletionFailure> failures = co_await std::move(deleting);

    // The way back of each deleted item was its info file, which the deletion removed; a failed
    // item keeps its own.
    presentTrashFailures(failures);
    co_return failures;
}

void setDeletionFaultForTesting(std::function<std::optional<platform::PosixError>(const QString &path)> fault)
{
    deletionFault() = std::move(fault);
}

} // namespace wf
