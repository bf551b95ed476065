// Which sources of a server transfer collide with names in the destination and what the
// person wants done with them; and the names given to copies and to new items.

#include "operations/RemoteOperations.h"

#include "activity/ActivityContext.h"
#include "browser/BrowserState.h"
#include "operations/FileOperations.h"
#include "operations/RemoteOperationsSteps.h"
#include "platform/ContentTypes.h"
#include "remote/AwaitedResult.h"
#include "remote/RemoteSessionRegistry.h"

#include <QtCore/QDir>

#include <QCoro/QCoroFuture>

namespace wf {

namespace {

using namespace remote_steps;
using Choice = FileOperations::CollisionChoice;

QString nameOf(const QUrl &url)
{
    return url.adjusted(QUrl::StripTrailingSlash).fileName(QUrl::FullyDecoded);
}

// The name with `suffix` between its base and its last extension.
QString withSuffix(const QString &name, const QString &suffix)
{
    const QString extension = platform::ContentTypes::pathExtension(name).toString();
    const QString base = platform::ContentTypes::deletingPathExtension(name).toString();
    return extension.isEmpty() ? base + suffix : base + suffix + u'.' + extension;
}

using Names = std::expected<QSet<QString>, RemoteError>;

QCoro::Task<Names> serverNames(QUrl destination)
{
    const QString path = serverPath(destination);
    // Through withSession: a connection that dropped is reopened once, and a listing that
    // still fails is a failure, never an empty folder that would let copies overwrite.
    QCoro::Task<std::expected<QList<FileItem>, RemoteError>> listing = RemoteSessionRegistry::shared().withSession<QList<FileItem>>(
        destination, [path](std::shared_ptr<RemoteSession> session) { return awaitedResult(session->list(path)); });
    const std::expected<QList<FileItem>, RemoteError> items = co_await std::move(listing);
    if (!items)
        co_return std::unexpected(items.error());
    QSet<QString> names;
    for (const FileItem &item : *items)
        names.insert(nameOf(item.url));
    co_return names;
}

Names localNames(const QUrl &destination)
{
    const QString folder = destination.isLocalFile() ? QDir::cleanPath(destination.toLocalFile()) : QString();
    if (!QDir::isAbsolutePath(folder))
        return std::unexpected(RemoteError::invalidURL());
    const std::expected<QList<LocalEntry>, RemoteError> entries = listLocalFolder(folder);
    if (!entries)
        return std::unexpected(entries.error());
    QSet<QString> names;
    for (const LocalEntry &entry : *entries)
        names.insert(entry.name);
    return names;
}

} // namespace

QCoro::Task<RemoteOperations::CollisionPlan> RemoteOperations::planCollisions(QList<QUrl> sources, QUrl destination, bool destinationIsRemote)
{
    // Taken before the first wait: a folder-rules pass asks nobody.
    const ActivityContext context = ActivityContext::current();
    CollisionPlan plan;
    Names existing;
    if (destinationIsRemote) {
        QCoro::Task<Names> reading = serverNames(destination);
        existing = co_await std::move(reading);
    } else {
        QFuture<Names> reading = onPool([destination] { return localNames(destination); });
        existing = co_await reading;
    }
    if (!existing) {
        plan.failure = existing.error();
        co_return plan;
    }

    QStringList colliding;
    QList<QUrl> collidingSources;
    for (const QUrl &source : std::as_const(sources)) {
        const QString name = nameOf(source);
        if (existing->contains(name) && !colliding.contains(name)) {
            colliding.append(name);
            collidingSources.append(source);
        }
    }
    if (colliding.isEmpty())
        co_return plan;

    QSet<QString> taken = *existing;
    if (CopyCollisionBehavior::current() == CopyCollisionBehavior::keepBoth) {
        plan.rename = copyNames(collidingSources, taken);
        co_return plan;
    }
    QCoro::Task<QList<Choice>> asking = [&] {
        const ActivityContext::Scope scope(context);
        return FileOperations::askAboutCollisions(colliding, destination, {});
    }();
    const QList<Choice> answers = co_await std::move(asking);
    if (answers.contains(Choice::cancel)) {
        plan.cancelled = true;
        co_return plan;
    }
    for (qsizetype i = 0; i < std::min(colliding.size(), answers.size()); ++i) {
        const QString &name = colliding.at(i);
        switch (answers.at(i)) {
        case Choice::keepBoth:
        case Choice::merge: plan.rename.insert(name, copyName(name, taken)); break;
        case Choice::skip: plan.skip.insert(name); break;
        case Choice::replace: plan.replace.insert(name); break;
        case Choice::cancel: break;
        }
    }
    co_return plan;
}

QString RemoteOperations::copyName(const QString &name, QSet<QString> &taken)
{
    QString candidate = name;
    for (int n = 1; taken.contains(candidate); ++n)
        candidate = withSuffix(name, n == 1 ? QStringLiteral(" copy") : QStringLiteral(" copy %1").arg(n));
    taken.insert(candidate);
    return candidate;
}

QHash<QString, QString> RemoteOperations::copyNames(const QList<QUrl> &sources, QSet<QString> &taken)
{
    QHash<QString, QString> names;
    for (const QUrl &source : sources) {
        const QString name = nameOf(source);
        names.insert(name, copyName(name, taken));
    }
    return names;
}

QString RemoteOperations::freeName(const QString &name, const QSet<QString> &among)
{
    QString candidate = name;
    for (int n = 2; among.contains(candidate); ++n)
        candidate = withSuffix(name, QStringLiteral(" %1").arg(n));
    return candidate;
}

QString RemoteOperations::freeName(const QString &name, const BrowserState &pane)
{
    QSet<QString> names;
    for (const FileItem &item : pane.items())
        names.insert(item.name);
    return freeName(name, names);
}

} // namespace wf
