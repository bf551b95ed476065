/*
 * Starts archive jobs for a file pane and follows them to their end, and serves the actions on
 * entries inside an archive: opening one, copying some out, extracting everything. A start
 * function refuses what it cannot handle, works out the expected destination, announces it as a
 * pane placeholder or in the job tracker, and launches a coroutine that waits for the job. When
 * the job ends, that coroutine reloads the pane, shows a failure and ends the tracker entry.
 * Panes, undo, copying, trashing and opening files are reached through replaceable function
 * objects kept in statics. A pane may close during a wait, so coroutines hold it as a PaneRef made
 * beforehand.
 */
#include "archives/ArchiveService.h"

#include "archives/ArchiveBrowser.h"
#include "archives/ArchiveExtraction.h"
#include "activity/ActivityContext.h"
#include "activity/ActivityLog.h"
#include "archives/ArchiveJob.h"
#include "archives/ArchiveJobTracker.h"
#include "archives/ArchivePaneHooks.h"
#include "model/mail/MailAttachmentsService.h"
#include "platform/AlertService.h"
#include "platform/Beep.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/PosixError.h"
#include "platform/SafeNames.h"
#include "platform/UndoManager.h"
#include "platform/GuardedContinuation.h"
#include "platform/ThreadPools.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QSet>

#include <algorithm>

namespace wf {

WF_DEFINE_LOG(lcArchives, "archives")

QString ArchiveService::nameWithoutArchiveExtension(const QUrl &archive)
{
    const QString name = platform::urlFileName(archive); // the exact name: the destination is made from it
    const QString lower = name.toLower();
    // Two-part suffixes come before the last-dot rule, so that "notes.tar.gz" gives "notes" and
    // not "notes.tar". Only the comparison uses the lower-case copy; the cut is made on the
    // original, so "Notes.TAR.GZ" gives "Notes".
    for (const QLatin1StringView suffix : {QLatin1StringView(".tar.gz"), QLatin1StringView(".tar.bz2"),
                                           QLatin1StringView(".tar.xz"), QLatin1StringView(".tar.z"), QLatin1StringView(".tar.zst")}) {
        // The name must be longer than the suffix, or a file called just ".tar.gz" would end up
        // with an empty name. It falls through to the last dot instead and gives ".tar".
        if (lower.endsWith(suffix) && lower.size() > suffix.size())
            return name.left(name.size() - suffix.size());
    }
    const qsizetype dot = name.lastIndexOf(u'.');
    // A dot at index 0 marks a hidden file, not an extension: ".zip" keeps its whole name, as does
    // a name without a dot.
    return dot > 0 ? name.left(dot) : name;
}

const QStringList &ArchiveService::archiveExtensions()
{
    // Entries are lower case and carry no dot. nameHasArchiveExtension() gives up on extensions
    // longer than four letters, so a longer one added here would not match until that limit is
    // raised as well.
    static const QStringList extensions{
        QStringLiteral("zip"), QStringLiteral("7z"),  QStringLiteral("rar"),  QStringLiteral("tar"),  QStringLiteral("gz"),
        QStringLiteral("tgz"), QStringLiteral("bz2"), QStringLiteral("tbz"),  QStringLiteral("tbz2"), QStringLiteral("xz"),
        QStringLiteral("txz"), QStringLiteral("z"),   QStringLiteral("cpio"), QStringLiteral("xar"),  QStringLiteral("pax"),
        QStringLiteral("jar"), QStringLiteral("war"), QStringLiteral("cbz"),  QStringLiteral("cbr"),  QStringLiteral("iso"),
        QStringLiteral("ipa"), QStringLiteral("zst"), QStringLiteral("tzst")};
    return extensions;
}

bool ArchiveService::hasArchiveExtension(const QUrl &url)
{
    return nameHasArchiveExtension(platform::lastPathComponent(platform::urlPath(url)));
}

// Only the part after the last dot counts: "a.tar.gz" matches through "gz", "a.zip.txt" does not
// match, and ".zip" is a hidden file without an extension.
bool ArchiveService::nameHasArchiveExtension(QStringView name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= 0)
        return false;
    // For a name ending in a dot the slice starts exactly at the end, which sliced() allows, and
    // the extension is empty.
    const QStringView extension = name.sliced(dot + 1);
    // No extension of the list is longer than four letters: most names end here.
    if (extension.isEmpty() || extension.size() > 4)
        return false;
    const QStringList &known = archiveExtensions();
    return std::ranges::any_of(known, [&](const QString &candidate) {
        // Comparing the lengths first spares most candidates the case-insensitive comparison, and
        // no lower-case copy of the name is made.
        return candidate.size() == extension.size() && extension.compare(candidate, Qt::CaseInsensitive) == 0;
    });
}

namespace {
// Each of these accessors keeps its function object in a local static, built at the first call, so
// a setter works however early it runs. The returned reference serves both the setter, which
// assigns through it, and the users, which test it for emptiness before calling.
ArchiveService::StartCompressingScript &startCompressingScript()
{
    static ArchiveService::StartCompressingScript script;
    return script;
}
ArchiveService::StartExtractingScript &startExtractingScript()
{
    static ArchiveService::StartExtractingScript script;
    return script;
}
ArchiveService::ExtractScript &extractScript()
{
    static ArchiveService::ExtractScript script;
    return script;
}
CopyArchiveEntriesScript &copyScript()
{
    static CopyArchiveEntriesScript script;
    return script;
}
ArchiveService::CopyHook &copyHook()
{
    static ArchiveService::CopyHook hook;
    return hook;
}
ArchiveService::OpenFileHook &openFileHook()
{
    static ArchiveService::OpenFileHook hook;
    return hook;
}
std::function<void(const FileItem &, BrowserState *)> &openRecorder()
{
    static std::function<void(const FileItem &, BrowserState *)> recorder;
    return recorder;
}

ArchivePaneHooks &paneHooks()
{
    static ArchivePaneHooks hooks;
    return hooks;
}

/// The pane that started an archive's work, watched through the object the pane model names
/// for it: after a wait, get() is null when the pane was closed meanwhile (or no pane model
/// installed its hooks, which leaves every pane as it is).
class PaneRef
{
public:
    PaneRef() = default;
    // The watched object is looked up once, here, so a PaneRef has to be made while the pane is
    // still known to exist, before the first wait. With no pane, or no object hook installed, the
    // reference is empty from the start.
    explicit PaneRef(BrowserState *pane)
        : m_pane(pane), m_alive(pane && paneHooks().object ? paneHooks().object(pane) : nullptr)
    {
    }
    // The QPointer turns null when the watched object is destroyed, and from then on the stored
    // pane address is no longer handed out. Ask again after each wait instead of keeping the
    // result.
    BrowserState *get() const { return m_alive ? m_pane : nullptr; }
    explicit operator bool() const { return get() != nullptr; }

private:
    // May point to a pane that is gone; read it through get() only.
    BrowserState *m_pane = nullptr;
    QPointer<QObject> m_alive;
};

// Does nothing once the pane is closed, so callers need not check after a wait. Without a value in
// `select` the reload is asked for with nothing to select.
void reloadPane(const PaneRef &pane, const std::optional<QUrl> &select)
{
    if (BrowserState *live = pane.get(); live && paneHooks().reload)
        paneHooks().reload(live, select);
}

void insertPlaceholder(const PaneRef &pane, const QUrl &url)
{
    if (BrowserState *live = pane.get(); live && paneHooks().insertPlaceholder)
        paneHooks().insertPlaceholder(live, url);
}

// The fallback for callers that name no undo manager. Null when there is no live pane or no hook,
// and registerUndoToTrash() then registers nothing.
platform::UndoManager *keyWindowUndoManager(const PaneRef &pane)
{
    BrowserState *live = pane.get();
    return live && paneHooks().undoManager ? paneHooks().undoManager(live) : nullptr;
}

void navigatePane(const PaneRef &pane, const QUrl &url)
{
    if (BrowserState *live = pane.get(); live && paneHooks().navigate)
        paneHooks().navigate(live, url);
}
} // namespace

// Replaces the whole set at once, so a member left empty in `hooks` is empty afterwards, even if
// an earlier set had it. PaneRefs made before keep watching the object they found then.
void ArchivePaneHooks::install(ArchivePaneHooks hooks)
{
    paneHooks() = std::move(hooks);
}

void ArchiveService::openFile(const QUrl &url)
{
    if (const OpenFileHook &hook = openFileHook())
        hook(url);
    else
        qCWarning(lcArchives) << "no opener is installed for" << url;
}

void ArchiveService::setCopyHook(CopyHook hook)
{
    copyHook() = std::move(hook);
}

// The arguments are taken by value because the coroutine may still be suspended after its caller's
// own variables are gone. Answers 0 when no copy hook is installed.
QCoro::Task<int> ArchiveService::copyFiles(QList<QUrl> urls, QUrl folder, platform::UndoManager *undoManager)
{
    if (!copyHook()) {
        qCWarning(lcArchives) << "no copy is installed for" << urls.size() << "items";
        co_return 0;
    }
    QCoro::Task<int> copying = copyHook()(std::move(urls), std::move(folder), undoManager);
    co_return co_await std::move(copying);
}

void ArchiveService::setOpenFileHook(OpenFileHook hook)
{
    openFileHook() = std::move(hook);
}

// When the job runs, `destination` does not decide where the files land: it is the place
// startExtracting() announced, used afterwards to end the tracker entry. The answer is the URL the
// job reports, so callers should go by that one.
QCoro::Task<std::expected<QUrl, QString>> ArchiveService::extract(QUrl archive, QUrl destination, platform::UndoManager *undoManager,
                                                                  BrowserState *asking, bool selectResult,
                                                                  std::optional<QString> password)
{
    const PaneRef pane(asking);
    if (extractScript()) {
        const std::optional<QString> archivePath = platform::localPath(archive);
        // Without a destination the expected folder is worked out as startExtracting() does it:
        // "/d/a.tar.gz" gives "/d/a". The script reports no outcome of its own, so whether
        // something exists at this place afterwards decides between success and failure.
        const QUrl made = !destination.isEmpty() || !archivePath
                            ? destination
                            : platform::fileUrl(platform::appendingPathComponent(platform::deletingLastPathComponent(*archivePath),
                                                                                 nameWithoutArchiveExtension(archive)));
        extractScript()(archive, destination, undoManager, asking, selectResult);
        const std::optional<QString> madePath = platform::localPath(made);
        if (madePath && platform::existsWithoutFollowingLinks(*madePath))
            co_return made;
        co_return std::unexpected(QStringLiteral("nothing was extracted"));
    }
    // Held weakly because the retry closure can be called long after this coroutine has ended;
    // data() gives null if the manager is gone by then.
    const QPointer<platform::UndoManager> undo(undoManager);
    // Retry from the island goes through the pane again: its placeholder, its selection.
    QCoro::Task<std::expected<QUrl, ArchiveError>> extracting =
        extractArchive(archive, password, undoManager, true, [archive, pane, selectResult, password, undo] {
            // Decided when Retry is chosen, not when the job starts: the pane may have closed in
            // between. startExtracting() announces the destination afresh, which the direct call
            // below does not.
            if (pane) {
                startExtracting(archive, pane.get(), selectResult, password, undo.data());
                return;
            }
            QCoro::Task<std::expected<QUrl, ArchiveError>> again = extractArchive(archive, password, undo.data(), true);
            Q_UNUSED(again);
        });
    const std::expected<QUrl, ArchiveError> landed = co_await std::move(extracting);
    // The pane is reloaded after a failure too, but a result is selected only when there is one
    // and the caller asked for it.
    reloadPane(pane, landed && selectResult ? std::optional<QUrl>(*landed) : std::nullopt);
    if (!landed)
        presentError(landed.error(), false);
    // Ended under the announced URL and not under the landed one, which can differ, and after a
    // failed job just as after a finished one.
    if (!destination.isEmpty())
        ArchiveJobTracker::shared().end(destination);
    // The alert has been asked for above, so callers that pass this text on to the user would show
    // the failure twice.
    if (!landed)
        co_return std::unexpected(landed.error().localizedDescription());
    co_return *landed;
}

namespace {
// The hook and the object its undo steps are registered on, set together. No step is registered
// once the object is destroyed.
struct TrashHooks {
    QPointer<QObject> target;
    ArchiveService::TrashHook hook;
};
TrashHooks &trashHooks()
{
    static TrashHooks hooks;
    return hooks;
}

ArchiveService::UniqueDestinationHook &uniqueDestinationHook()
{
    static ArchiveService::UniqueDestinationHook hook;
    return hook;
}

ArchiveService::CompressScript &compressScript()
{
    static ArchiveService::CompressScript script;
    return script;
}
} // namespace

namespace {

QCoro::Task<std::expected<QUrl, ArchiveError>> compressInQueue(QList<QUrl> urls, ArchiveService::Format format, QUrl into,
                                                               QPointer<platform::UndoManager> undoManager,
                                                               std::function<void()> retry);

/// Compresses again, for the island's Retry of a job whose caller has its answer already.
QCoro::Task<> compressAgain(QList<QUrl> urls, ArchiveService::Format format, QUrl into, QPointer<platform::UndoManager> undoManager)
{
    // The retry closure leads back to this function with the same four values, so a repeated
    // attempt that fails can be repeated again.
    QCoro::Task<std::expected<QUrl, ArchiveError>> compressing =
        compressInQueue(urls, format, into, undoManager, [urls, format, into, undoManager] { compressAgain(urls, format, into, undoManager); });
    co_await std::move(compressing);
}

// Refuses or runs the job, then logs it and registers its undo. Both of these take the URL the job
// answers with and not `into`, so they concern the archive that was really made.
QCoro::Task<std::expected<QUrl, ArchiveError>> compressInQueue(QList<QUrl> urls, ArchiveService::Format format, QUrl into,
                                                               QPointer<platform::UndoManager> undoManager,
                                                               std::function<void()> retry)
{
    // A test script replaces everything below it: the mail storage check, the job, the log entry
    // and the undo step.
    if (compressScript())
        co_return compressScript()(urls, format, into, undoManager.data());
    // Who compresses and why (a rules pass, an undo) is read before the first wait.
    const ActivityContext context = ActivityContext::current();
    // Refused before anything is queued, with the system's own text for a denied permission, so
    // the caller gets an ordinary failure to show.
    if (isInMailStorage(into))
        co_return std::unexpected(ArchiveError::failed(platform::PosixError::fromErrno(EACCES).description));
    ArchiveJobQueue::Listing listing;
    listing.kind = ArchiveJobQueue::Kind::compress;
    listing.sources = urls;
    // One destination for each source, to keep the two lists parallel: three sources give three
    // times the same archive URL.
    listing.destinations = QList<QUrl>(urls.size(), into);
    listing.destinationFolder = platform::fileUrl(platform::deletingLastPathComponent(platform::localPathOrEmpty(into)));
    QCoro::Task<std::expected<QUrl, ArchiveError>> running = ArchiveJob::run(
        listing,
        [urls, format, into](const ArchiveJob::Hooks &hooks) {
            return ArchiveService::writeArchive(urls, format, into, {hooks.progress, hooks.pausePoint, hooks.cancel});
        },
        std::move(retry));
    std::expected<QUrl, ArchiveError> landed = co_await std::move(running);
    // A failed or cancelled job leaves neither a log entry nor an undo step.
    if (!landed)
        co_return landed;
    // Other work may have run on this thread during the wait, with a context of its own. The one
    // read at the start is put back for the rest of the function, or the entry could be credited
    // to the wrong origin.
    const ActivityContext::Scope scope(context);
    // Each source gets its own item, all pointing at the one archive: compressing two files logs
    // two items with the same result.
    QList<ActivityItem> items;
    for (const QUrl &url : urls)
        items.append(ActivityItem::make(url, *landed));
    ActivityLog::log(ActivityKind::compress, items, platform::deletingLastPathComponent(platform::localPathOrEmpty(*landed)));
    //: Undo action name for compressing items into an archive
    ArchiveService::registerUndoToTrash(*landed, undoManager.data(), QCoreApplication::translate("ArchiveService", "Compress"));
    co_return landed;
}

} // namespace

// Shows no alert and touches no pane: the caller gets the error and decides. startCompressing() is
// the way in that does both.
QCoro::Task<std::expected<QUrl, ArchiveError>> ArchiveService::compress(QList<QUrl> urls, Format format, QUrl into,
                                                                        platform::UndoManager *undoManager)
{
    const QPointer<platform::UndoManager> undo(undoManager);
    QCoro::Task<std::expected<QUrl, ArchiveError>> compressing =
        compressInQueue(urls, format, into, undo, [urls, format, into, undo] { compressAgain(urls, format, into, undo); });
    co_return co_await std::move(compressing);
}

// Quietly does nothing without an undo manager, a trash hook or a living undo target; the archive
// itself is not affected.
void ArchiveService::registerUndoToTrash(const QUrl &result, platform::UndoManager *undoManager, const QString &actionName)
{
    const TrashHooks &trash = trashHooks();
    if (!undoManager || !trash.hook || !trash.target)
        return;
    // The hook is copied into the step, so replacing it later leaves registered steps as they are.
    // The manager is held weakly and passed on together with the action name when the step runs.
    undoManager->registerUndo(trash.target, [hook = trash.hook, result, undo = QPointer<platform::UndoManager>(undoManager), actionName] {
        hook({result}, undo.data(), actionName);
    });
    // Named once registered: the name belongs to the step the registration opened.
    undoManager->setActionName(actionName);
}

void ArchiveService::setTrashHook(QObject *undoTarget, TrashHook hook)
{
    trashHooks() = TrashHooks{undoTarget, std::move(hook)};
}

void ArchiveService::setUniqueDestinationHook(UniqueDestinationHook hook)
{
    uniqueDestinationHook() = std::move(hook);
}

// Finding a free name is the hook's work. Without one the name is taken as it is or refused: if
// "a.zip" exists in the folder the answer is EEXIST, not another name. A folder without a local
// path gives EINVAL.
std::expected<QUrl, platform::PosixError> ArchiveService::uniqueDestination(const QString &name, const QUrl &folder)
{
    if (const UniqueDestinationHook &hook = uniqueDestinationHook())
        return hook(name, folder);
    const std::optional<QString> path = platform::localPath(folder);
    if (!path)
        return std::unexpected(platform::PosixError::fromErrno(EINVAL));
    const QString candidate = platform::appendingPathComponent(*path, name);
    if (platform::existsWithoutFollowingLinks(candidate))
        return std::unexpected(platform::PosixError::fromErrno(EEXIST));
    return platform::fileUrl(candidate);
}

void ArchiveService::setCompressForTesting(CompressScript script)
{
    compressScript() = std::move(script);
}

namespace {
// Gives the free functions here a tr() in the ArchiveService context, so that their texts are
// looked up beside those of the class.
struct ServiceText {
    Q_DECLARE_TR_FUNCTIONS(ArchiveService)
};

// The second half of startCompressing(): waits for the job, then brings the pane, the alert and
// the tracker up to date. All parameters are values, since the caller returns at the first wait.
QCoro::Task<> compressFromPane(QList<QUrl> urls, ArchiveService::Format format, QUrl destination, PaneRef pane,
                               QPointer<platform::UndoManager> undoManager)
{
    // Retry from the island goes through the pane again: its placeholder, its selection.
    QCoro::Task<std::expected<QUrl, ArchiveError>> compressing =
        compressInQueue(urls, format, destination, undoManager, [urls, format, pane, undoManager] {
            // Either way the destination is asked for again, because the name used the first time
            // may be taken by now. With the pane closed and no destination to be had, nothing is
            // started.
            if (pane)
                ArchiveService::startCompressing(urls, format, pane.get(), undoManager.data());
            else if (const std::expected<QUrl, ArchiveError> again = ArchiveService::archiveURL(urls, format))
                compressAgain(urls, format, *again, undoManager);
        });
    const std::expected<QUrl, ArchiveError> landed = co_await std::move(compressing);
    reloadPane(pane, landed ? std::optional<QUrl>(*landed) : std::nullopt);
    if (!landed)
        ArchiveService::presentError(landed.error(), true);
    // Matches the announcement in startCompressing(), which used the planned URL; the landed one
    // may be another.
    ArchiveJobTracker::shared().end(destination);
}
} // namespace

void ArchiveService::startCompressing(const QList<QUrl> &urls, Format format, BrowserState *pane, platform::UndoManager *undoManager)
{
    // A single item in mail storage refuses the whole selection. The check stands before the test
    // script, so scripted runs meet it too.
    if (std::ranges::any_of(urls, isInMailStorage)) {
        platform::beep();
        return;
    }
    if (startCompressingScript()) {
        startCompressingScript()(urls, format, pane);
        return;
    }
    const std::expected<QUrl, ArchiveError> destination = archiveURL(urls, format);
    if (!destination) {
        presentError(destination.error(), true);
        return;
    }
    const PaneRef asking(pane);
    // Tests the reference and not the raw pointer: a pane that cannot be watched, because no
    // object hook is installed, counts as none and the tracker takes the announcement.
    if (asking)
        insertPlaceholder(asking, *destination);
    else
        ArchiveJobTracker::shared().begin(*destination);
    // The returned task is dropped on purpose. A QCoro task starts running when it is called and
    // its coroutine goes on after the Task object is destroyed, so compressFromPane() finishes on
    // its own.
    compressFromPane(urls, format, *destination, asking, undoManager ? undoManager : keyWindowUndoManager(asking));
}

void ArchiveService::presentError(const ArchiveError &error, bool compressing)
{
    // Cancelling is the user's own choice and needs no alert.
    if (error.kind == ArchiveError::Case::cancelled)
        return;
    platform::Alert alert;
    alert.style = platform::Alert::Style::Warning;
    alert.title = compressing ? //: Archive error alert title when compressing fails
                      ServiceText::tr("Couldn’t compress the archive")
                              : //: Archive error alert title when extracting fails
                      ServiceText::tr("Couldn’t extract the archive");
    alert.message = error.localizedDescription();
    //: Dismiss button on archive error alert
    alert.buttons = {ServiceText::tr("OK")};
    platform::AlertService::shared().show(alert, &platform::AlertService::shared(), [](int) {});
}

// A constant answer, as for compressing below. The real refusals depend on the archive and are
// made in startExtracting(): mail storage, no local path, or a name that cannot be a folder's.
bool ArchiveService::canStartExtracting()
{
    return true;
}

bool ArchiveService::canStartCompressing()
{
    return true;
}

// `expected` is only what the pane or tracker announces, for example "/d/a" for "/d/a.tar.gz"; the
// job decides where the files land. The checks come before the announcement, so a refused archive
// leaves no placeholder behind.
void ArchiveService::startExtracting(const QUrl &archive, BrowserState *pane, bool selectResult, std::optional<QString> password,
                                     platform::UndoManager *undoManager)
{
    if (isInMailStorage(archive)) {
        platform::beep();
        return;
    }
    if (startExtractingScript()) {
        startExtractingScript()(archive, pane);
        return;
    }
    // "..gz" would name the archive's own folder as what comes out.
    const QString baseName = nameWithoutArchiveExtension(archive);
    const std::optional<QString> path = platform::localPath(archive);
    if (!path) {
        // An archive without a local path gets an alert that explains it, where the other refusals
        // only beep.
        presentError(ArchiveError{ArchiveError::Case::remoteUnsupported, {}}, false);
        return;
    }
    if (!platform::isSafeChildName(baseName)) {
        platform::beep();
        return;
    }
    const QUrl expected = platform::fileUrl(platform::appendingPathComponent(platform::deletingLastPathComponent(*path), baseName));
    const PaneRef asking(pane);
    if (asking)
        insertPlaceholder(asking, expected);
    else
        ArchiveJobTracker::shared().begin(expected);
    QCoro::Task<std::expected<QUrl, QString>> extracting =
        extract(archive, expected, undoManager ? undoManager : keyWindowUndoManager(asking), asking.get(), selectResult,
                std::move(password));
    Q_UNUSED(extracting);
}

namespace {
/// Extract All of `archive`, once the location split: a working password first (the
/// smallest encrypted entry extracted to a staging folder), then the pane out of the archive
/// and the ordinary extraction job beside it.
QCoro::Task<> extractAllOf(QUrl archive, PaneRef pane)
{
    const QString name = platform::displayText(platform::urlFileName(archive));
    ArchiveBrowser &browser = ArchiveBrowser::shared();
    QCoro::Task<ArchiveBrowser::IndexResult> indexing = browser.index(archive);
    const ArchiveBrowser::IndexResult indexed = co_await std::move(indexing);
    if (!indexed) {
        ArchiveExtraction::presentOpenError(indexed.error(), name);
        co_return;
    }
    // The cheapest proof that the password works, asked for before the job rather than in the
    // middle of it.
    if (const std::optional<QString> probe = ArchiveBrowser::passwordCheckPath(**indexed)) {
        const QString path = *probe;
        QFuture<std::expected<QUrl, ArchiveBrowser::Failure>> making =
            platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [] { return ArchiveBrowser::makeStagingFolder(); });
        // Waiting through a QFuture<void> fetches no result. A cancelled future has none to fetch,
        // so the count is checked before result() is called.
        co_await QFuture<void>(making);
        if (making.resultCount() == 0)
            co_return;
        const std::expected<QUrl, ArchiveBrowser::Failure> staging = making.result();
        if (!staging) {
            ArchiveExtraction::presentOpenError(staging.error(), name);
            co_return;
        }
        QCoro::Task<ArchiveBrowser::Extracted> checking =
            browser.extractEntries({path}, archive, *staging, true, ArchiveBrowser::ExtractOptions{{}, {}, true});
        const ArchiveBrowser::Extracted checked = co_await std::move(checking);
        // The staging folder is removed before the outcome is looked at, so it goes after a failed
        // check as well as after a good one. The URL is copied into the closure, which runs on a
        // pool thread.
        QFuture<void> removing =
            platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [at = *staging] { ArchiveBrowser::removeQuietly(at); });
        co_await removing;
        if (!checked) {
            ArchiveExtraction::presentOpenError(checked.error(), name);
            co_return;
        }
    }
    // The pane may have been closed while the archive was read or the password was checked; the
    // job is then not started at all.
    if (!pane)
        co_return;
    // The result is expected beside the archive, so the pane goes to that folder first and
    // startExtracting() then puts its placeholder there.
    navigatePane(pane, platform::fileUrl(platform::deletingLastPathComponent(platform::localPathOrEmpty(archive))));
    // Passing on the password the browser holds lets the job begin with the one the check above
    // has just used.
    ArchiveService::startExtracting(archive, pane.get(), true, browser.heldPassword(archive));
}
} // namespace

// Picks the smallest encrypted file, so that checking a password costs little. An entry without a
// recorded size counts as 0: among sizes 500, 20 and none, the last is picked. Equal sizes keep
// the one met first, and a hash has no fixed order, so do not rely on which. Nothing encrypted
// gives no path, and extractAllOf() skips the check.
std::optional<QString> ArchiveBrowser::passwordCheckPath(const ArchiveContents &contents)
{
    const ArchiveEntry *smallest = nullptr;
    for (const ArchiveEntry &entry : contents.entries) {
        if (entry.isEncrypted && !entry.isDirectory && (!smallest || entry.size.value_or(0) < smallest->size.value_or(0)))
            smallest = &entry;
    }
    return smallest ? std::optional<QString>(smallest->path) : std::nullopt;
}

void ArchiveBrowser::extractAll(const QUrl &url, BrowserState *pane)
{
    if (!isEntryURL(url)) {
        platform::beep();
        return;
    }
    // Where the archive ends in the path is found on the disk, which may be a network mount.
    QFuture<std::optional<Split>> splitting =
        platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [url] { return split(url); });
    // The PaneRef is made while this call still runs and not in the callback, by which time the
    // raw pointer may be stale.
    platform::whenFinished(splitting, QCoreApplication::instance(), [pane = PaneRef(pane)](const std::optional<Split> &parts) {
        // An archive opened from inside another is a copy that openEntry() registered. Extracting
        // beside it would put the result next to that copy, not where the user sees the archive,
        // so it is refused.
        if (!parts || shared().entryURLForNestedArchive(parts->archive)) {
            platform::beep();
            return;
        }
        extractAllOf(parts->archive, pane);
    });
}

namespace {
QCoro::Task<> openEntry(FileItem entry, PaneRef pane)
{
    QCoro::Task<ArchiveBrowser::Extracted> copying = ArchiveBrowser::shared().viewCopies({entry.url}, true, true);
    const ArchiveBrowser::Extracted copies = co_await std::move(copying);
    if (!copies) {
        ArchiveExtraction::presentOpenError(copies.error(), entry.name);
        co_return;
    }
    // Success with an empty list means there is nothing to open, and nothing to report either.
    if (copies->isEmpty())
        co_return;
    const QUrl copy = copies->first();
    // An archive inside the archive is browsed, by the rule for any file ("notes.gz" is no
    // archive, "x.tar.gz" is).
    FileItem probe;
    probe.url = copy;
    probe.name = platform::urlFileName(copy);
    if (ArchiveBrowser::canBrowse(probe)) {
        // Registered before the pane moves, so that the copy can already be traced back to its
        // entry when the pane gets there. extractAll() relies on the same record.
        ArchiveBrowser::shared().addNestedArchive(copy, entry.url);
        navigatePane(pane, ArchiveBrowser::entryURL(copy, QString()));
        co_return;
    }
    ArchiveService::openFile(copy);
}
} // namespace

void ArchiveBrowser::open(const FileItem &entry, BrowserState *pane)
{
    if (openRecorder()) {
        openRecorder()(entry, pane);
        return;
    }
    openEntry(entry, PaneRef(pane));
}

void ArchiveBrowser::setOpenForTesting(std::function<void(const FileItem &, BrowserState *)> recorder)
{
    openRecorder() = std::move(recorder);
}

// As with the other test setters, an empty function brings the ordinary path back, since a script
// is tested for emptiness before it is used.
void ArchiveService::setStartCompressingForTesting(StartCompressingScript script)
{
    startCompressingScript() = std::move(script);
}

void ArchiveService::setStartExtractingForTesting(StartExtractingScript script)
{
    startExtractingScript() = std::move(script);
}

void ArchiveService::setExtractForTesting(ExtractScript script)
{
    extractScript() = std::move(script);
}

// True means that the copy was carried out, not that every file arrived: the number copyFiles()
// answers is not passed on. False covers a refused request, a failed extraction and one that gave
// no files.
QCoro::Task<bool> copyArchiveEntries(QList<QUrl> entries, QUrl folder, platform::UndoManager *undoManager)
{
    if (entries.isEmpty() || !platform::localPath(folder)) {
        platform::beep();
        co_return false;
    }
    if (copyScript()) {
        copyScript()(entries, folder, undoManager);
        co_return true;
    }
    const QPointer<platform::UndoManager> undo(undoManager);
    QFuture<ArchiveExtraction::Result> extracting = ArchiveExtraction::materializeEntries(entries);
    co_await QFuture<void>(extracting);
    // A cancelled extraction leaves the future without a result. It is turned into a cancelled
    // failure here, so that one branch below handles both.
    const ArchiveExtraction::Result copies =
        extracting.resultCount() > 0 ? extracting.result()
                                     : ArchiveExtraction::Result(std::unexpected(ArchiveBrowser::Failure{ArchiveBrowser::Failure::Case::cancelled, {}}));
    if (!copies) {
        ArchiveExtraction::presentOpenError(copies.error(), platform::displayText(platform::urlFileName(entries.first())));
        co_return false;
    }
    if (copies->isEmpty())
        co_return false;
    QCoro::Task<> copying = ActivityLog::grouping([copied = *copies, folder, undo]() -> QCoro::Task<> {
        QCoro::Task<int> placing = ArchiveService::copyFiles(copied, folder, undo.data());
        co_await std::move(placing);
    });
    co_await std::move(copying);
    co_return true;
}

// An empty list stands for no entries, a cancelled extraction or a failed one. A failure has
// already been presented from here, so callers just stop.
QCoro::Task<QList<QUrl>> copiesOfArchiveEntries(QList<QUrl> entries)
{
    if (entries.isEmpty())
        co_return QList<QUrl>();
    QFuture<ArchiveExtraction::Result> extracting = ArchiveExtraction::materializeEntries(entries);
    co_await QFuture<void>(extracting);
    if (extracting.resultCount() == 0)
        co_return QList<QUrl>();
    const ArchiveExtraction::Result copies = extracting.result();
    if (!copies) {
        ArchiveExtraction::presentOpenError(copies.error(), platform::displayText(platform::urlFileName(entries.first())));
        co_return QList<QUrl>();
    }
    co_return *copies;
}

void setCopyArchiveEntriesForTesting(CopyArchiveEntriesScript script)
{
    copyScript() = std::move(script);
}

} // namespace wf
