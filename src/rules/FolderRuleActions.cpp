// Carrying out one rule's action on the items a pass matched: through the app's own operations,
// so that every change is in the activity history and undoable, and without ever replacing an
// item or acting through a link.

#include "rules/FolderRulesService.h"

#include "activity/ActivityContext.h"
#include "activity/ActivityLog.h"
#include "archives/ArchiveService.h"
#include "browser/BrowserState.h"
#include "model/FileBookmark.h"
#include "model/icons/FileTags.h"
#include "model/locations/ServerStore.h"
#include "operations/Aliases.h"
#include "operations/TransferUndoStep.h"
#include "operations/UndoSentinel.h"
#include "platform/ContentTypes.h"
#include "platform/FileFlags.h"
#include "platform/Log.h"
#include "platform/MimeApplications.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"
#include "platform/UndoManager.h"
#include "rules/RuleStore.h"
#include "operations/RemoteOperations.h"
#include "rules/FileProbe.h"
#include "rules/RuleMediaLibrary.h"
#include "rules/RulesPassJournal.h"
#include "terminal/DevApps.h"

#include <QtCore/QCoreApplication>

#include <QCoro/QCoroFuture>

#include <cerrno>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace wf {

WF_DEFINE_LOG(lcRuleActions, "rules.actions")

using Action = FolderRule::Action;
using Entry = FolderRulesHistory::Entry;
using Reversal = FolderRulesHistory::Reversal;
using Outcome = FolderRulesService::Outcome;

namespace {

struct ActionText {
    Q_DECLARE_TR_FUNCTIONS(FolderRulesService)
};

QString pathOf(const QUrl &url)
{
    return platform::localPathOrEmpty(url);
}

QString nameOf(const QUrl &url)
{
    return platform::lastPathComponent(pathOf(url));
}

QList<QUrl> urlsOf(const QList<FileItem> &items)
{
    QList<QUrl> urls;
    for (const FileItem &item : items)
        urls.append(item.url);
    return urls;
}

std::optional<unsigned> modeOf(const QString &path)
{
    return ruleStore::modeWithoutFollowingLinks(path);
}

/// Whether a destination can take items.
struct Readiness {
    std::optional<QString> problem; ///< why it cannot; nothing when it is a real folder
    bool made = false;              ///< made now, for these items
};

/// Whether a destination can take items: a real folder, made now for a subfolder that is
/// missing (a pass's `journal` notes that it makes it). Never through a link: a name held by a
/// link to another place would send the person's files out of the folder. Blocks on the disk:
/// a pool thread.
Readiness readyDestination(const QString &destination, Action::Type action,
                           const std::shared_ptr<RulesPassJournal> &journal = {})
{
    const bool makeIfMissing = action == Action::Type::moveToSubfolder;
    Readiness readiness;
    std::optional<mode_t> mode = modeOf(destination);
    if (!mode && makeIfMissing) {
        const std::optional<QByteArray> native = platform::nativePath(destination);
        const RulesPassJournal::Step making = RulesPassJournal::Step::madeFolder(destination);
        if (journal)
            journal->note(making);
        readiness.made = native && ::mkdir(native->constData(), 0777) == 0;
        if (!readiness.made && errno != EEXIST)
            qCInfo(lcRuleActions) << "could not make" << destination << std::strerror(errno);
        if (journal)
            journal->noteOutcome(making, readiness.made);
        mode = modeOf(destination);
    }
    if (mode && S_ISDIR(*mode))
        return readiness;
    const QString name = platform::displayText(platform::lastPathComponent(destination));
    switch (action) {
    case Action::Type::copyToFolder:
        //: A rule's notice: the folder it copies items into is a file or a link; the folder's name
        readiness.problem = ActionText::tr("“%1” isn’t a folder, so nothing was copied into it").arg(name);
        break;
    case Action::Type::makeAlias:
        //: A rule's notice: the folder it makes aliases in is a file or a link; the folder's name
        readiness.problem = ActionText::tr("“%1” isn’t a folder, so no alias was made in it").arg(name);
        break;
    default:
        //: A rule's notice: the folder it moves items into is a file or a link; the folder's name
        readiness.problem = ActionText::tr("“%1” isn’t a folder, so nothing was moved into it").arg(name);
        break;
    }
    return readiness;
}

/// Marks every item of `urls` as handled by `rule` (a pool thread).
QCoro::Task<> markDone(QList<QUrl> urls, QString token)
{
    QFuture<void> marking = platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [urls, token] {
        for (const QUrl &url : urls) {
            if (!FileProbe::markDone(url, token))
                qCInfo(lcRuleActions) << "no done mark on" << url;
        }
    });
    co_await marking;
}

// ---- Moves and copies -----------------------------------------------------------------------

QCoro::Task<> moveItems(FolderRule rule, QList<FileItem> items, QUrl folder, QPointer<platform::UndoManager> undo,
                        std::shared_ptr<Outcome> outcome)
{
    const ActivityContext context = ActivityContext::current();
    // Made before the first wait: it reads the undo manager's context. Sealed at the end, once
    // it is known whether the folder the items went into was made for them.
    //: Undo action name for moving items into a folder
    const SealedAtExit sealing{TransferUndoStep::make(undo.data(), ActionText::tr("Move", "Undo action name"))};
    const std::optional<QUrl> destination = rule.destination(folder);
    if (!destination)
        co_return; // the folder is gone: nothing changes
    const QString target = pathOf(*destination);
    const Action::Type type = rule.action.type;
    // Checked just before the move: what holds the name now decides.
    QFuture<Readiness> checking = platform::ThreadPools::run(platform::ThreadPools::userInitiated(),
                                                             [target, type, journal = context.currentPassJournal] {
        return readyDestination(target, type, journal);
    });
    const Readiness ready = co_await checking;
    if (ready.problem) {
        outcome->problem = ready.problem;
        co_return;
    }
    auto landings = std::make_shared<FileOperations::Landings>();
    QCoro::Task<int> moving = ActivityContext::startedIn(context, [&] {
        return FileOperations::transfer(urlsOf(items), *destination, undo.data(), FileTransferKind::move, sealing.step, landings);
    });
    co_await std::move(moving);
    const QString result = rule.destinationName();
    const bool landed = std::ranges::any_of(*landings, [](const auto &landing) { return landing.second.has_value(); });
    // A folder the pass made goes again with its items, when nothing else is in it by then:
    // the undo's moves back come first, and the history's reversals run from the last.
    if (ready.made && landed) {
        sealing.step->setMadeFolder(*destination);
        outcome->reversals.append(Reversal::removeMadeFolder(target));
    }
    // Where each item really landed: under "keep both" that is "photo copy.jpg". An item
    // skipped at a collision, or queued to another file system, has no entry.
    for (const auto &[from, to] : std::as_const(*landings)) {
        if (!to)
            continue;
        outcome->entries.append(Entry{nameOf(from), result});
        outcome->relocated.insert(from, *to);
        outcome->reversals.append(Reversal::moveBack(pathOf(*to), pathOf(from)));
    }
}

QCoro::Task<> copyItems(FolderRule rule, QList<FileItem> items, QUrl folder, QPointer<platform::UndoManager> undo,
                        std::shared_ptr<Outcome> outcome)
{
    const ActivityContext context = ActivityContext::current();
    const std::optional<QUrl> destination = rule.destination(folder);
    if (!destination)
        co_return;
    const QString target = pathOf(*destination);
    QFuture<std::optional<QString>> checking = platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [target] {
        return readyDestination(target, Action::Type::copyToFolder).problem;
    });
    if (const std::optional<QString> problem = co_await checking) {
        outcome->problem = problem;
        co_return;
    }
    auto landings = std::make_shared<FileOperations::Landings>();
    std::optional<QCoro::Task<int>> copying;
    {
        const ActivityContext::Scope scope(context);
        copying.emplace(FileOperations::copy(urlsOf(items), *destination, undo.data(), landings));
    }
    co_await std::move(*copying);
    // Counted per item: placed, or handed to the queue. A skipped collision is neither.
    QList<QUrl> copied;
    const QString result = rule.destinationName();
    for (const auto &[from, to] : std::as_const(*landings)) {
        outcome->entries.append(Entry{nameOf(from), result});
        copied.append(from);
    }
    QCoro::Task<> marking = markDone(copied, rule.doneToken());
    co_await std::move(marking);
}

// ---- Aliases ----------------------------------------------------------------------------------

QCoro::Task<> aliasItems(FolderRule rule, QList<FileItem> items, QUrl folder, QPointer<platform::UndoManager> undo,
                         std::shared_ptr<Outcome> outcome)
{
    const ActivityContext context = ActivityContext::current();
    const platform::UndoManager::Context undoContext = undo ? undo->currentContext() : platform::UndoManager::Context::normal;
    const std::optional<QUrl> destination = rule.destination(folder);
    if (!destination)
        co_return;
    const QString target = pathOf(*destination);
    const QList<QUrl> urls = urlsOf(items);
    using Made = QList<std::pair<QUrl, Aliases::MadeAlias>>;
    QFuture<std::pair<std::optional<QString>, Made>> making = platform::ThreadPools::run(platform::ThreadPools::userInitiated(),
                                                                                          [target, urls, destination] {
        std::pair<std::optional<QString>, Made> result;
        result.first = readyDestination(target, Action::Type::makeAlias).problem;
        if (result.first)
            return result;
        for (const QUrl &url : urls) {
            if (const std::optional<Aliases::MadeAlias> alias = Aliases::makeAlias(url, *destination))
                result.second.append({url, *alias});
        }
        return result;
    });
    const auto [problem, made] = co_await making;
    if (problem) {
        outcome->problem = problem;
        co_return;
    }
    const ActivityContext::Scope scope(context);
    QList<Aliases::MadeAlias> aliases;
    QList<QUrl> originals;
    const QString result = rule.destinationName();
    for (const auto &[url, alias] : made) {
        ActivityLog::log(ActivityKind::alias, {ActivityItem::make(url, alias.link)});
        aliases.append(alias);
        originals.append(url);
        outcome->entries.append(Entry{nameOf(url), result});
        outcome->reversals.append(Reversal::trashMade(pathOf(alias.link)));
    }
    if (undo && !aliases.isEmpty()) {
        undo->registerUndo(&UndoSentinel::shared(), [aliases, undo] {
            // Started now: it reads the undo manager's context before it first waits.
            Aliases::trashMadeAliases(aliases, undo, undo ? undo->currentContext() : platform::UndoManager::Context::normal);
        }, undoContext);
    }
    QCoro::Task<> marking = markDone(originals, rule.doneToken());
    co_await std::move(marking);
}

// ---- Renames, tags and locks ------------------------------------------------------------------

QCoro::Task<> renameItems(FolderRule rule, QList<FileItem> items, QPointer<platform::UndoManager> undo, std::shared_ptr<Outcome> outcome)
{
    const ActivityContext context = ActivityContext::current();
    const FolderRuleRenamePattern &pattern = rule.action.pattern;
    const QDateTime now = QDateTime::currentDateTime();
    QFuture<FolderRulesService::RenamePlanning> planning = platform::ThreadPools::run(platform::ThreadPools::userInitiated(),
                                                                                     [pattern, items, counter = rule.nextCounter, now] {
        return FolderRulesService::planRenames(pattern, items, counter, now);
    });
    const FolderRulesService::RenamePlanning planned = co_await planning;
    if (pattern.usesCounter())
        outcome->nextCounter = planned.nextCounter;
    if (planned.plans.isEmpty())
        co_return;
    std::optional<QCoro::Task<FileOperations::BatchRenameOutcome>> renaming;
    {
        const ActivityContext::Scope scope(context);
        renaming.emplace(FileOperations::applyRenames(planned.plans));
    }
    const FileOperations::BatchRenameOutcome renamed = co_await std::move(*renaming);
    {
        const ActivityContext::Scope scope(context);
        FileOperations::registerRenameUndo(renamed.applied, undo.data());
    }
    QList<QUrl> marked;
    for (const FileOperations::AppliedRename &applied : renamed.applied) {
        outcome->entries.append(Entry{nameOf(applied.original), nameOf(applied.renamed)});
        outcome->relocated.insert(applied.original, applied.renamed);
        outcome->reversals.append(Reversal::moveBack(pathOf(applied.renamed), pathOf(applied.original)));
        marked.append(applied.renamed);
    }
    // At the new name: the mark says the rule has named this file already.
    QCoro::Task<> marking = markDone(marked, rule.doneToken());
    co_await std::move(marking);
}

bool hasTag(const QStringList &names, const QString &tag)
{
    return std::ranges::any_of(names, [&](const QString &name) { return name.compare(tag, Qt::CaseInsensitive) == 0; });
}

/// Tags each item that lacks the tag; a pass's journal notes each tag before it is written and
/// whether it then is there. Synchronous, in the pass's context.
void tagItems(const FolderRule &rule, const QList<FileItem> &items, platform::UndoManager *undo, Outcome &outcome)
{
    const QString tag = rule.action.text;
    const std::shared_ptr<RulesPassJournal> journal = ActivityContext::current().currentPassJournal;
    QList<std::pair<QUrl, QStringList>> before;
    const QString result = rule.destinationName();
    for (const FileItem &item : items) {
        const QStringList names = FileTags::tagNames(item.url);
        if (hasTag(names, tag))
            continue;
        const RulesPassJournal::Step tagging = RulesPassJournal::Step::tagging(pathOf(item.url), tag);
        if (journal)
            journal->note(tagging);
        FileTags::editTags({item.url}, [&] { FileTags::writeTagNames(names + QStringList{tag}, item.url); });
        if (journal)
            journal->noteOutcome(tagging, hasTag(FileTags::tagNames(item.url), tag));
        before.append({item.url, names});
        outcome.entries.append(Entry{nameOf(item.url), result});
        outcome.reversals.append(Reversal::removeTag(pathOf(item.url), tag));
    }
    if (undo && !before.isEmpty()) {
        // The old names go back; a refused write beeps (the tag writer's own habit).
        undo->registerUndo(&UndoSentinel::shared(), [before] {
            for (const auto &[url, names] : before)
                FileTags::writeTagNames(names, url);
        });
    }
}

QCoro::Task<> lockItems(FolderRule rule, QList<FileItem> items, QPointer<platform::UndoManager> undo, std::shared_ptr<Outcome> outcome)
{
    const ActivityContext context = ActivityContext::current();
    const platform::UndoManager::Context undoContext = undo ? undo->currentContext() : platform::UndoManager::Context::normal;
    const QList<QUrl> urls = urlsOf(items);
    QFuture<QList<QUrl>> locking = platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [urls] {
        QList<QUrl> locked;
        for (const QUrl &url : urls) {
            const std::optional<QByteArray> native = platform::nativePath(pathOf(url));
            if (native && platform::FileFlags::shared().setImmutable(*native, true))
                locked.append(url);
        }
        return locked;
    });
    const QList<QUrl> locked = co_await locking;
    if (locked.isEmpty())
        co_return;
    const ActivityContext::Scope scope(context);
    QList<ActivityItem> logged;
    const QString result = rule.destinationName();
    for (const QUrl &url : locked) {
        ActivityItem item;
        item.name = platform::displayText(nameOf(url));
        item.to = platform::canonicalPath(pathOf(url));
        item.before = QStringLiteral("unlocked");
        item.after = QStringLiteral("locked");
        logged.append(item);
        outcome->entries.append(Entry{nameOf(url), result});
        outcome->reversals.append(Reversal::unlock(pathOf(url)));
    }
    ActivityLog::log(ActivityKind::lock, logged);
    if (undo) {
        undo->registerUndo(&UndoSentinel::shared(), [locked] {
            platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [locked] {
                for (const QUrl &url : locked) {
                    if (const std::optional<QByteArray> native = platform::nativePath(pathOf(url)))
                        platform::FileFlags::shared().clearImmutable(*native);
                }
            });
        }, undoContext);
    }
}

// ---- Archives and the Trash -------------------------------------------------------------------

QCoro::Task<> compressItems(QList<FileItem> items, QPointer<platform::UndoManager> undo, std::shared_ptr<Outcome> outcome)
{
    const ActivityContext context = ActivityContext::current();
    for (const FileItem &item : items) {
        const std::expected<QUrl, ArchiveError> into = ArchiveService::archiveURL({item.url}, ArchiveService::Format::zip);
        if (!into)
            continue;
        std::optional<QCoro::Task<std::expected<QUrl, ArchiveError>>> compressing;
        {
            const ActivityContext::Scope scope(context);
            compressing.emplace(ArchiveService::compress({item.url}, ArchiveService::Format::zip, *into, undo.data()));
        }
        const std::expected<QUrl, ArchiveError> made = co_await std::move(*compressing);
        if (made)
            outcome->entries.append(Entry{nameOf(item.url), nameOf(*made)});
    }
}

QCoro::Task<> extractItems(QList<FileItem> items, QPointer<BrowserState> pane, QPointer<platform::UndoManager> undo,
                           std::shared_ptr<Outcome> outcome)
{
    const ActivityContext context = ActivityContext::current();
    for (const FileItem &item : items) {
        std::optional<QCoro::Task<std::expected<QUrl, ArchiveError>>> extracting;
        {
            const ActivityContext::Scope scope(context);
            // A rules pass never shows a prompt: an archive that needs a password is passed over.
            extracting.emplace(ArchiveService::extractArchive(item.url, std::nullopt, undo.data(), false));
        }
        const std::expected<QUrl, ArchiveError> made = co_await std::move(*extracting);
        if (made)
            outcome->entries.append(Entry{nameOf(item.url), nameOf(*made)});
    }
}

QCoro::Task<> trashItems(QList<FileItem> items, QPointer<platform::UndoManager> undo, std::shared_ptr<Outcome> outcome)
{
    const ActivityContext context = ActivityContext::current();
    const QList<QUrl> urls = urlsOf(items);
    const auto present = [urls] {
        QList<QUrl> there;
        for (const QUrl &url : urls) {
            if (modeOf(pathOf(url)))
                there.append(url);
        }
        return there;
    };
    QFuture<QList<QUrl>> before = platform::ThreadPools::run(platform::ThreadPools::userInitiated(), present);
    const QList<QUrl> wereThere = co_await before;
    std::optional<QCoro::Task<int>> trashing;
    {
        const ActivityContext::Scope scope(context);
        //: Undo action name for moving items to Trash
        trashing.emplace(FileOperations::moveToTrash(urls, undo.data(), ActionText::tr("Move to Trash")));
    }
    co_await std::move(*trashing);
    QFuture<QList<QUrl>> after = platform::ThreadPools::run(platform::ThreadPools::userInitiated(), present);
    const QList<QUrl> stillThere = co_await after;
    // In item order: the order the person saw them in.
    for (const QUrl &url : wereThere) {
        if (stillThere.contains(url))
            continue;
        outcome->entries.append(Entry{nameOf(url), std::nullopt});
        outcome->removed.insert(url);
    }
}

// ---- Hand-ons ---------------------------------------------------------------------------------

QCoro::Task<> handOn(FolderRule rule, QList<QUrl> handed, std::shared_ptr<Outcome> outcome)
{
    const QString result = rule.destinationName();
    for (const QUrl &url : handed)
        outcome->entries.append(Entry{nameOf(url), result});
    QCoro::Task<> marking = markDone(handed, rule.doneToken());
    co_await std::move(marking);
}

QCoro::Task<> uploadItems(FolderRule rule, QList<FileItem> items, QPointer<BrowserState> pane, std::shared_ptr<Outcome> outcome)
{
    const QList<RemoteConnection> connections = ServerStore::shared().connections();
    const auto server = std::ranges::find_if(connections, [&](const RemoteConnection &connection) {
        return connection.id() == rule.action.serverID;
    });
    if (server == connections.end())
        co_return; // a server no longer saved: nothing goes anywhere
    RemoteConnection there = *server;
    there.path = rule.action.remotePath;
    QCoro::Task<QList<QUrl>> uploading = RemoteOperations::transfer(urlsOf(items), there.url(), pane, RemoteOperations::PastePlan{});
    const QList<QUrl> completed = co_await std::move(uploading);
    QCoro::Task<> handing = handOn(rule, completed, outcome);
    co_await std::move(handing);
}

/// The application of an "open with" rule: a desktop entry in one of the application folders,
/// never a program a rules file names.
std::optional<DevApps::App> ruleApplication(const QByteArray &bookmark)
{
    const std::optional<QString> entry = fileBookmark::resolve(bookmark);
    if (!entry || !entry->endsWith(QStringLiteral(".desktop")))
        return std::nullopt;
    const QString canonical = platform::canonicalPath(*entry);
    const QStringList folders = platform::MimeApplications::applicationFolders();
    const bool installed = std::ranges::any_of(folders, [&](const QString &folder) {
        return canonical.startsWith(platform::canonicalPath(folder) + u'/');
    });
    if (!installed || !modeOf(canonical) || !S_ISREG(*modeOf(canonical)))
        return std::nullopt;
    return DevApps::appAt(canonical);
}

QCoro::Task<> openItems(FolderRule rule, QList<FileItem> items, QUrl folder, std::shared_ptr<Outcome> outcome)
{
    const QByteArray bookmark = rule.action.bookmark;
    QFuture<std::optional<DevApps::App>> finding = platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [bookmark] {
        return ruleApplication(bookmark);
    });
    const std::optional<DevApps::App> app = co_await finding;
    if (!app)
        co_return;
    const QList<QUrl> urls = urlsOf(items);
    const std::optional<QStringList> command = DevApps::expandExec(*app, urls);
    // Marked only when the program started: a failure is tried again at the next pass.
    if (!command || !DevApps::start(*command, pathOf(folder)))
        co_return;
    QCoro::Task<> handing = handOn(rule, urls, outcome);
    co_await std::move(handing);
}

QCoro::Task<> importItems(FolderRule rule, QList<FileItem> items, std::shared_ptr<Outcome> outcome)
{
    RuleMediaLibrary &library = RuleMediaLibrary::shared();
    QList<QUrl> imported;
    for (const FileItem &item : items) {
        if (rule.action.type == Action::Type::importToPhotos) {
            // Images and videos only, one after another.
            if (item.isDirectory || !item.utType)
                continue;
            const bool video = platform::ContentTypes::isMovie(*item.utType);
            if (!video && !platform::ContentTypes::isImage(*item.utType))
                continue;
            QCoro::Task<bool> adding = library.importPhoto(item, video);
            if (co_await std::move(adding))
                imported.append(item.url);
        } else {
            QCoro::Task<bool> adding = library.importMusic(item.url);
            if (co_await std::move(adding))
                imported.append(item.url);
        }
    }
    QCoro::Task<> handing = handOn(rule, imported, outcome);
    co_await std::move(handing);
}

QCoro::Task<> carryOut(FolderRule rule, QList<FileItem> items, QUrl folder, QPointer<BrowserState> pane,
                       QPointer<platform::UndoManager> undo, std::shared_ptr<Outcome> outcome)
{
    switch (rule.action.type) {
    case Action::Type::moveToSubfolder:
    case Action::Type::moveToFolder: {
        QCoro::Task<> moving = moveItems(rule, items, folder, undo, outcome);
        co_await std::move(moving);
        break;
    }
    case Action::Type::copyToFolder: {
        QCoro::Task<> copying = copyItems(rule, items, folder, undo, outcome);
        co_await std::move(copying);
        break;
    }
    case Action::Type::makeAlias: {
        QCoro::Task<> aliasing = aliasItems(rule, items, folder, undo, outcome);
        co_await std::move(aliasing);
        break;
    }
    case Action::Type::rename: {
        QCoro::Task<> renaming = renameItems(rule, items, undo, outcome);
        co_await std::move(renaming);
        break;
    }
    case Action::Type::addTag: tagItems(rule, items, undo.data(), *outcome); break;
    case Action::Type::lock: {
        QCoro::Task<> locking = lockItems(rule, items, undo, outcome);
        co_await std::move(locking);
        break;
    }
    case Action::Type::hideExtension: break; // no file system here keeps such a flag
    case Action::Type::compress: {
        QCoro::Task<> compressing = compressItems(items, undo, outcome);
        co_await std::move(compressing);
        break;
    }
    case Action::Type::extract: {
        QCoro::Task<> extracting = extractItems(items, pane, undo, outcome);
        co_await std::move(extracting);
        break;
    }
    case Action::Type::trash: {
        QCoro::Task<> trashing = trashItems(items, undo, outcome);
        co_await std::move(trashing);
        break;
    }
    case Action::Type::upload: {
        QCoro::Task<> uploading = uploadItems(rule, items, pane, outcome);
        co_await std::move(uploading);
        break;
    }
    case Action::Type::openWith: {
        QCoro::Task<> opening = openItems(rule, items, folder, outcome);
        co_await std::move(opening);
        break;
    }
    case Action::Type::importToPhotos:
    case Action::Type::importToMusic: {
        QCoro::Task<> importing = importItems(rule, items, outcome);
        co_await std::move(importing);
        break;
    }
    }
}

} // namespace

QCoro::Task<Outcome> FolderRulesService::apply(FolderRule rule, QList<FileItem> items, QUrl folder, QPointer<BrowserState> pane,
                                               QPointer<platform::UndoManager> undoManager)
{
    ActivityContext context = ActivityContext::current();
    context.reason = rule.conditionsSummary();
    auto outcome = std::make_shared<Outcome>();
    outcome->rule = rule;
    std::optional<QCoro::Task<>> grouped;
    {
        const ActivityContext::Scope scope(context);
        grouped.emplace(ActivityLog::grouping([rule, items, folder, pane, undoManager, outcome] {
            return carryOut(rule, items, folder, pane, undoManager, outcome);
        }));
    }
    co_await std::move(*grouped);
    co_return *outcome;
}

void FolderRulesService::setBeforeAliasForTesting(std::function<void(const QString &path)> hook)
{
    Aliases::setBeforeAliasForTesting(std::move(hook));
}

} // namespace wf
