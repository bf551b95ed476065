#include "operations/Aliases.h"

#include "activity/ActivityContext.h"
#include "operations/FileOperations.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QSet>

#include <QCoro/QCoroFuture>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace wf::Aliases {

namespace {

struct AliasText {
    Q_DECLARE_TR_FUNCTIONS(Aliases)
};

std::function<void(const QString &)> &beforeAliasHook()
{
    static std::function<void(const QString &)> hook;
    return hook;
}

} // namespace

std::optional<MadeAlias> makeAlias(const QUrl &item, const QUrl &folder)
{
    const QString itemPath = platform::localPathOrEmpty(item);
    const std::optional<QByteArray> target = platform::nativePath(itemPath);
    if (itemPath.isEmpty() || !target)
        return std::nullopt;
    QSet<QString> tried;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const std::expected<QUrl, platform::PosixError> free = FileOperations::uniqueDestination(
            platform::lastPathComponent(itemPath), folder, item, [&tried](const QString &path) { return tried.contains(path); });
        if (!free)
            return std::nullopt;
        const QString path = platform::localPathOrEmpty(*free);
        if (const std::function<void(const QString &)> &hook = beforeAliasHook())
            hook(path);
        // symlink() never replaces: a name taken since it was found free fails with EEXIST.
        const std::optional<QByteArray> native = platform::nativePath(path);
        if (native && ::symlink(target->constData(), native->constData()) == 0)
            return MadeAlias{platform::fileUrl(path), *target};
        if (errno != EEXIST)
            return std::nullopt;
        tried.insert(path);
    }
    return std::nullopt;
}

bool isStillMade(const MadeAlias &made)
{
    const std::optional<QByteArray> native = platform::nativePath(platform::localPathOrEmpty(made.link));
    if (!native || native->isEmpty())
        return false;
    struct stat st;
    if (::lstat(native->constData(), &st) != 0 || !S_ISLNK(st.st_mode))
        return false;
    QByteArray target(made.target.size() + 1, Qt::Uninitialized);
    const ssize_t length = ::readlink(native->constData(), target.data(), size_t(target.size()));
    // One byte more than expected is read, so a longer target never passes as equal.
    return length == made.target.size() && target.left(length) == made.target;
}

QCoro::Task<> trashMadeAliases(QList<MadeAlias> aliases, QPointer<platform::UndoManager> undo,
                               platform::UndoManager::Context undoContext)
{
    const ActivityContext context = ActivityContext::current();
    QFuture<QList<QUrl>> checking = platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [aliases] {
        QList<QUrl> links;
        for (const MadeAlias &alias : aliases) {
            if (isStillMade(alias))
                links.append(alias.link);
        }
        return links;
    });
    const QList<QUrl> links = co_await checking;
    if (links.isEmpty())
        co_return;
    std::optional<QCoro::Task<int>> trashing;
    {
        const ActivityContext::Scope scope(context);
        //: Undo action name for moving items to Trash
        trashing.emplace(FileOperations::moveToTrash(links, undo.data(), AliasText::tr("Move to Trash"), undoContext));
    }
    co_await std::move(*trashing);
}

void setBeforeAliasForTesting(std::function<void(const QString &path)> hook)
{
    beforeAliasHook() = std::move(hook);
}

} // namespace wf::Aliases
