#include "operations/FileOperations.h"

#include "activity/ActivityContext.h"
#include "operations/FileTransferService.h"
#include "operations/ReplacedItems.h"
#include "operations/TransferUndoStep.h"
#include "platform/AlertService.h"
#include "platform/Beep.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QHash>

#include <QCoro/QCoroFuture>

#include <cerrno>
#include <sys/stat.h>

namespace wf {

WF_DEFINE_LOG(lcCollisions, "fileoperations.collisions")

namespace {

using Choice = FileOperations::CollisionChoice;

constexpr int kListedNames = 12;

QString tr(const char *text, int n = -1)
{
    return QCoreApplication::translate("FileOperations", text, nullptr, n);
}

bool isInside(const QString &path, const QString &folder)
{
    return folder == QLatin1String("/") ? path.size() > 1 && path.startsWith(u'/')
                                        : path.startsWith(folder + u'/');
}

std::optional<std::pair<dev_t, ino_t>> identity(const QString &path)
{
    const std::optional<QByteArray> native = platform::nativePath(path);
    struct stat status {};
    if (!native || ::stat(native->constData(), &status) != 0)
        return std::nullopt;
    return std::pair(status.st_dev, status.st_ino);
}

// How two local items lie to each other, by the paths as written, with links resolved, and by
// file identity: a destination reached through a link into the source shows only in the latter.
struct Relation {
    bool same = false;
    bool existingInsideSource = false;
    bool sourceInsideExisting = false;
};

Relation relate(const QString &source, const QString &existing)
{
    Relation relation;
    const QString resolvedSource = platform::resolvingSymlinks(source);
    const QString resolvedExisting = platform::resolvingSymlinks(existing);
    const auto sourceIdentity = identity(source);
    relation.same = source == existing || resolvedSource == resolvedExisting
                    || (sourceIdentity && sourceIdentity == identity(existing));
    relation.existingInsideSource = isInside(existing, source) || isInside(resolvedExisting, resolvedSource);
    relation.sourceInsideExisting = isInside(source, existing) || isInside(resolvedSource, resolvedExisting);
    return relation;
}

// One source whose name is taken in the destination, as read on the pool.
struct Collision {
    QUrl source;
    QUrl target;
    QString canonicalTarget; ///< the folder's canonical path and the name, as the history writes it
    QString name;
    bool mergeable = false;
    Relation relation;
};

enum class KeptBecause { noTrash, trashFailed, holdsSource };

struct Kept {
    QUrl source;
    QUrl target;
    KeptBecause reason;
};

void explainKept(const QList<Kept> &kept, const QUrl &destination)
{
    // One beep for the resolution, however many items it kept.
    platform::beep();
    for (const Kept &item : kept)
        qCWarning(lcCollisions) << "kept" << item.target << "beside" << item.source << "reason" << int(item.reason);
    if (kept.size() > 1) {
        FileOperations::postKeptNotice(tr("%n items were not replaced", int(kept.size())),
                                       tr("They couldn’t be moved to the Trash, so both are kept. The new items have “copy” names beside them."));
        return;
    }
    const Kept &item = kept.first();
    const QString sourceName = platform::lastPathComponent(platform::urlPath(item.source));
    const std::expected<QUrl, platform::PosixError> coming =
        FileTransferService::shared().uniqueDestination(sourceName, destination, item.source);
    const QString comingName = platform::displayText(coming ? platform::lastPathComponent(platform::urlPath(*coming)) : sourceName);
    QString subtitle;
    switch (item.reason) {
    case KeptBecause::noTrash:
        subtitle = tr("This volume has no Trash, so both are kept. The new item is named “%1”.");
        break;
    case KeptBecause::trashFailed:
        subtitle = tr("It couldn’t be moved to the Trash, so both are kept. The new item is named “%1”.");
        break;
    case KeptBecause::holdsSource:
        subtitle = tr("It holds the item being moved, so both are kept. The new item is named “%1”.");
        break;
    }
    const QString keptName = platform::displayText(platform::lastPathComponent(platform::urlPath(item.target)));
    FileOperations::postKeptNotice(tr("“%1” was not replaced").arg(keptName), subtitle.arg(comingName));
}

} // namespace

bool FileOperations::canMerge(const QUrl &source, const QUrl &existing)
{
    const std::optional<QString> sourcePath = platform::localPath(source);
    const std::optional<QString> existingPath = platform::localPath(existing);
    if (!sourcePath || !existingPath)
        return false;
    const Relation relation = relate(*sourcePath, *existingPath);
    if (relation.same || relation.existingInsideSource)
        return false;
    return isPlainFolder(source) && isPlainFolder(existing);
}

platform::Alert FileOperations::collisionAlert(const QStringList &names, const QUrl &destination, bool offersMerge,
                                               bool offersReplace)
{
    const QString folder = platform::displayText(platform::lastPathComponent(platform::urlPath(destination)));
    platform::Alert alert;
    alert.style = platform::Alert::Style::Warning;
    alert.title = names.size() == 1 ? tr("An item with the same name already exists in “%1”.").arg(folder)
                                    : tr("%n items with the same name already exist in “%1”.", int(names.size())).arg(folder);
    QStringList lines;
    for (const QString &name : names.mid(0, kListedNames))
        lines.append(QStringLiteral("• ") + platform::displayText(name));
    QString body = lines.join(u'\n');
    if (names.size() > kListedNames)
        body += u'\n' + tr("… and %n more", int(names.size() - kListedNames));
    body += QStringLiteral("\n\n") + (offersReplace ? tr("Replace them, keep both copies, or skip the ones that already exist?")
                                                     // An item cannot replace itself: a paste into its own folder.
                                                     : tr("Keep both copies, or skip the ones that already exist?"));
    alert.message = body;
    alert.buttons = {tr("Keep Both")};
    if (offersReplace)
        alert.buttons.append(tr("Replace"));
    if (offersMerge)
        alert.buttons.append(tr("Merge"));
    alert.buttons.append(tr("Skip"));
    alert.buttons.append(tr("Cancel"));
    alert.cancelButton = int(alert.buttons.size()) - 1;
    return alert;
}

FileOperations::CollisionChoice FileOperations::collisionChoice(int button, bool offersMerge, bool offersReplace)
{
    QList<Choice> offered{Choice::keepBoth};
    if (offersReplace)
        offered.append(Choice::replace);
    if (offersMerge)
        offered.append(Choice::merge);
    offered.append(Choice::skip);
    offered.append(Choice::cancel);
    return button >= 0 && button < offered.size() ? offered[button] : Choice::cancel;
}

QCoro::Task<QList<FileOperations::CollisionChoice>> FileOperations::askAboutCollisions(QStringList names, QUrl destination,
                                                                                       QSet<QString> mergeable,
                                                                                       QHash<QString, QUrl> sources,
                                                                                       QSet<QString> sameItems)
{
    if (ActivityContext::current().inRulesPass)
        co_return QList<Choice>(names.size(), Choice::skip);
    if (FileTransferService::shared().islandHosts() > 0) {
        QCoro::Task<QList<Choice>> asking =
            FileTransferService::shared().askConflicts(names, destination, mergeable, sources);
        QList<Choice> answers = co_await std::move(asking);
        co_return answers;
    }
    bool offersMerge = true;
    bool offersReplace = false;
    for (const QString &name : std::as_const(names)) {
        offersMerge = offersMerge && mergeable.contains(name);
        offersReplace = offersReplace || !sameItems.contains(name);
    }
    QFuture<int> question = platform::AlertService::shared().ask(collisionAlert(names, destination, offersMerge, offersReplace));
    const int button = co_await question;
    co_return QList<Choice>(names.size(), collisionChoice(button, offersMerge, offersReplace));
}

QCoro::Task<QList<QUrl>> FileOperations::resolveCollisions(QList<QUrl> sources, QUrl destination, MergeHandler mergeHandler,
                                                           std::shared_ptr<int> counter, std::shared_ptr<TransferUndoStep> step)
{
    // Taken before the first wait; each later step opens a scope with it, never across a wait.
    const ActivityContext context = ActivityContext::current();
    const std::optional<QString> folder = platform::localPath(destination);
    if (!folder)
        co_return sources;
    const bool readMergeable = bool(mergeHandler);
    QFuture<QList<Collision>> reading = platform::ThreadPools::run(
        platform::ThreadPools::userInitiated(), [sources, folderPath = *folder, readMergeable] {
            QList<Collision> found;
            const QString canonicalFolder = platform::canonicalPath(folderPath);
            for (const QUrl &source : sources) {
                const std::optional<QString> sourcePath = platform::localPath(source);
                if (!sourcePath)
                    continue;
                const QString name = platform::lastPathComponent(*sourcePath);
                const QString target = platform::appendingPathComponent(folderPath, name);
                if (!platform::existsWithoutFollowingLinks(target))
                    continue;
                Collision collision;
                collision.source = source;
                collision.target = platform::fileUrl(target);
                collision.name = name;
                collision.canonicalTarget = platform::appendingPathComponent(canonicalFolder, name);
                collision.relation = relate(*sourcePath, target);
                collision.mergeable = readMergeable && FileOperations::canMerge(source, collision.target);
                found.append(collision);
            }
            return found;
        });
    const QList<Collision> collisions = co_await reading;
    if (collisions.isEmpty() || CopyCollisionBehavior::current() == CopyCollisionBehavior::keepBoth)
        co_return sources;

    QStringList names;
    QSet<QString> mergeable;
    QSet<QString> sameItems;
    QHash<QString, QUrl> incoming;
    for (const Collision &collision : collisions) {
        names.append(collision.name);
        incoming.insert(collision.name, collision.source);
        if (collision.mergeable)
            mergeable.insert(collision.name);
        if (collision.relation.same)
            sameItems.insert(collision.name);
    }
    QCoro::Task<QList<Choice>> asking = [&] {
        const ActivityContext::Scope scope(context);
        return askAboutCollisions(names, destination, mergeable, incoming, sameItems);
    }();
    const QList<Choice> answers = co_await std::move(asking);
    // Nothing is acted on before every answer is in: a cancel leaves everything as it was.
    if (answers.contains(Choice::cancel))
        co_return {};
    QHash<QString, Choice> answerByName;
    for (qsizetype i = 0; i < std::min(names.size(), answers.size()); ++i)
        answerByName.insert(names[i], answerByName.value(names[i], answers[i]));

    QSet<QString> handled;
    QList<Kept> kept;
    for (const Collision &collision : collisions) {
        switch (answerByName.value(collision.name, Choice::keepBoth)) {
        case Choice::replace: {
            if (collision.relation.same)
                break;
            // Trashing an item that holds the source, or lies inside it, would take the
            // source with it.
            if (collision.relation.sourceInsideExisting || collision.relation.existingInsideSource) {
                kept.append({collision.source, collision.target, KeptBecause::holdsSource});
                break;
            }
            QCoro::Task<std::expected<QUrl, platform::PosixError>> trashing = [&] {
                const ActivityContext::Scope scope(context);
                return trashOrRemove(collision.target);
            }();
            const std::expected<QUrl, platform::PosixError> trashed = co_await std::move(trashing);
            if (!trashed)
                kept.append({collision.source, collision.target,
                             trashed.error().code == ENOTSUP ? KeptBecause::noTrash : KeptBecause::trashFailed});
            else {
                if (step)
                    step->addReplaced({{collision.target, *trashed}});
                ReplacedItems::note(collision.canonicalTarget, platform::localPathOrEmpty(*trashed));
            }
            break;
        }
        case Choice::merge: {
            if (!mergeHandler || !collision.mergeable)
                break;
            handled.insert(collision.name);
            QCoro::Task<> merging = [&] {
                const ActivityContext::Scope scope(context);
                return mergeHandler(collision.source, collision.target, counter);
            }();
            co_await std::move(merging);
            break;
        }
        case Choice::skip:
            handled.insert(collision.name);
            break;
        case Choice::keepBoth:
        case Choice::cancel:
            break;
        }
    }
    if (!kept.isEmpty()) {
        const ActivityContext::Scope scope(context);
        explainKept(kept, destination);
    }
    QList<QUrl> result;
    for (const QUrl &source : sources)
        if (!handled.contains(platform::lastPathComponent(platform::urlPath(source))))
            result.append(source);
    co_return result;
}

} // namespace wf
