#include "app/CoworkViewTools.h"

#include "app/AppState.h"
#include "app/CoworkFront.h"
#include "app/CoworkToolFamilies.h"
#include "app/CoworkViewWait.h"
#include "browser/BrowserState.h"
#include "browser/WindowRegistry.h"
#include "connector/CoworkPaths.h"
#include "model/FileItemReader.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"
#include "platform/TimeSource.h"
#include "platform/WindowActivation.h"

#include <QtCore/QFuture>
#include <QtCore/QPointer>
#include <QtGui/QWindow>

#include <QCoro/QCoroFuture>

#include <optional>

namespace wf {

// The coroutines below await only named futures and tasks: GCC 12 destroys some temporaries
// of a co_await expression too early.

namespace {

CoworkError failure(const char *text) { return CoworkError{QString::fromUtf8(text)}; }

std::shared_ptr<platform::TimeSource> &timeSource()
{
    static std::shared_ptr<platform::TimeSource> time = platform::TimeSource::system();
    return time;
}

std::function<void()> &beforeReading()
{
    static std::function<void()> hook;
    return hook;
}

/// A local path as a canonical file URL: the form the panes keep theirs in.
QUrl urlOf(const QString &path) { return platform::fileUrl(path); }

/// A path as results show it: names that are not UTF-8 with U+FFFD, as in the item records.
QString displayed(const QString &path) { return platform::displayText(path); }

bool showsFolder(const BrowserState &pane, const QUrl &folder) { return platform::canonicalUrl(pane.currentURL()) == folder; }

QCoro::Task<CoworkResult> getCurrentView(CoworkArguments, CoworkCall)
{
    AppState *state = CoworkFront::appState();
    BrowserState *pane = state ? state->activeBrowser() : nullptr;
    if (!pane)
        co_return CoworkValue(CoworkValue::Object{{QStringLiteral("window"), false}});

    CoworkValue::Array selection;
    for (const FileItem &item : pane->selectedItems())
        selection.append(CoworkPaths::itemRecord(item));
    QStringList tabs;
    for (const BrowserState *tab : state->tabs())
        tabs.append(displayed(platform::urlPath(tab->currentURL())));
    co_return CoworkValue(CoworkValue::Object{
        {QStringLiteral("window"), true},
        // A pane on a server gives the path there, without scheme and host.
        {QStringLiteral("folder"), displayed(platform::urlPath(pane->currentURL()))},
        {QStringLiteral("selection"), CoworkValue(std::move(selection))},
        {QStringLiteral("item_count"), qint64(pane->filteredItems().size())},
        {QStringLiteral("view_mode"), rawValue(pane->viewMode())},
        {QStringLiteral("sort_by"), rawValue(pane->sortKey())},
        {QStringLiteral("ascending"), pane->sortAscending()},
        {QStringLiteral("tabs"), CoworkValue(tabs)},
    });
}

QCoro::Task<CoworkResult> listFolder(CoworkArguments arguments, CoworkCall)
{
    // A `path` given with any value is the folder argument, null included: only a missing
    // key means the front window's folder.
    CoworkExpected<QString> folder;
    if (arguments.contains(QStringLiteral("path"))) {
        QCoro::Task<CoworkExpected<QString>> resolving = CoworkPaths::folderArgument(arguments, QStringLiteral("path"));
        folder = co_await resolving;
    } else {
        folder = CoworkFront::frontFolder();
    }
    if (!folder)
        co_return std::unexpected(folder.error());
    const qint64 limit = CoworkPaths::limitArgument(arguments);
    const bool includeHidden = CoworkPaths::boolArgument(arguments, QStringLiteral("include_hidden")).value_or(false);

    // The records carry no cloud state, so the listing leaves the cloud reads out.
    QFuture<FileItemReader::Listing> listing = FileItemReader::listFolder(urlOf(*folder), includeHidden, true);
    const FileItemReader::Listing listed = co_await listing;
    if (!listed)
        co_return std::unexpected(CoworkError::from(listed.error()));

    const qsizetype total = listed->size();
    CoworkValue::Array items;
    const qsizetype shown = std::min<qsizetype>(total, limit);
    items.reserve(shown);
    for (qsizetype i = 0; i < shown; ++i)
        items.append(CoworkPaths::itemRecord(listed->at(i)));
    co_return CoworkValue(CoworkValue::Object{
        {QStringLiteral("folder"), displayed(*folder)},
        {QStringLiteral("total"), qint64(total)},
        {QStringLiteral("truncated"), limit < total},
        {QStringLiteral("items"), CoworkValue(std::move(items))},
    });
}

QCoro::Task<CoworkResult> getInfo(CoworkArguments arguments, CoworkCall)
{
    QCoro::Task<CoworkExpected<QList<CoworkPath>>> resolving = CoworkPaths::resolvePaths(arguments, QStringLiteral("paths"), false);
    const CoworkExpected<QList<CoworkPath>> paths = co_await resolving;
    if (!paths)
        co_return std::unexpected(paths.error());
    if (const std::function<void()> &hook = beforeReading())
        hook();
    QFuture<QList<FileItem>> reading = platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [paths = *paths] {
        QList<FileItem> items;
        for (const CoworkPath &path : paths) {
            // An item gone since it was resolved is left out: the others still answer.
            if (std::optional<FileItem> item = FileItemReader::fromUrl(urlOf(path.path)))
                items.append(std::move(*item));
        }
        return items;
    });
    const QList<FileItem> items = co_await reading;
    CoworkValue::Array records;
    for (const FileItem &item : items)
        records.append(CoworkPaths::itemRecord(item));
    co_return CoworkValue(std::move(records));
}

QCoro::Task<CoworkResult> openFolder(CoworkArguments arguments, CoworkCall)
{
    QCoro::Task<CoworkExpected<QString>> resolving = CoworkPaths::folderArgument(arguments, QStringLiteral("path"));
    const CoworkExpected<QString> folder = co_await resolving;
    if (!folder)
        co_return std::unexpected(folder.error());
    const QUrl url = urlOf(*folder);
    const QString where = CoworkPaths::stringArgument(arguments, QStringLiteral("where")).value_or(QStringLiteral("current"));

    // The window may have closed while the folder was looked at: read it now.
    AppState *state = CoworkFront::appState();
    BrowserState *pane = state ? state->activeBrowser() : nullptr;
    if (!pane || where == u"new_window") {
        // Nothing opens before a window has handed over its opener; there is nothing else to ask.
        const WindowOpenerBridge::OpenWindowAction &open = WindowOpenerBridge::shared().openWindow();
        if (open)
            CoworkViewTools::bringForward(open(url));
    } else if (where == u"new_tab") {
        state->addTab(url);
        CoworkViewTools::bringForward(CoworkFront::window());
    } else {
        if (!showsFolder(*pane, url))
            pane->navigate(url, true, false);
        CoworkViewTools::bringForward(CoworkFront::window());
    }
    co_return CoworkValue(CoworkValue::Object{{QStringLiteral("folder"), displayed(*folder)}});
}

QCoro::Task<CoworkResult> reveal(CoworkArguments arguments, CoworkCall)
{
    QCoro::Task<CoworkExpected<QList<CoworkPath>>> resolving = CoworkPaths::resolvePaths(arguments, QStringLiteral("path"), false);
    const CoworkExpected<QList<CoworkPath>> paths = co_await resolving;
    if (!paths)
        co_return std::unexpected(paths.error());
    const QString path = paths->first().path;
    const QList<WindowEntry *> before = WindowRegistry::shared().windows();
    WindowOpenerBridge::shared().reveal(urlOf(path));
    // The window the reveal opened is the one registered since.
    const QList<WindowEntry *> &after = WindowRegistry::shared().windows();
    for (WindowEntry *entry : after) {
        if (!before.contains(entry))
            CoworkViewTools::bringForward(entry->window());
    }
    co_return CoworkValue(CoworkValue::Object{{QStringLiteral("path"), displayed(path)}});
}

/// Waits until the pane shows `folder` and is done loading, the pane goes away, or the wait
/// reaches its cap on the view tools' clock, whichever comes first.
QCoro::Task<> awaitPane(QPointer<BrowserState> pane, QUrl folder)
{
    const auto ready = [pane, folder] {
        return !pane || (showsFolder(*pane, folder) && !pane->isLoading() && pane->listedURL() && platform::canonicalUrl(*pane->listedURL()) == folder);
    };
    const auto watch = [pane](QObject *context, const std::function<void()> &check) {
        QObject::connect(pane, &BrowserState::isLoadingChanged, context, check);
        QObject::connect(pane, &BrowserState::currentURLChanged, context, check);
        QObject::connect(pane, &BrowserState::listedURLChanged, context, check);
        QObject::connect(pane, &QObject::destroyed, context, check);
    };
    QCoro::Task<> waiting = coworkAwait(ready, watch, timeSource(), CoworkViewTools::kSelectWait);
    co_await waiting;
}

QCoro::Task<CoworkResult> select(CoworkArguments arguments, CoworkCall)
{
    QCoro::Task<CoworkExpected<QList<CoworkPath>>> resolving = CoworkPaths::resolvePaths(arguments, QStringLiteral("paths"), false);
    const CoworkExpected<QList<CoworkPath>> paths = co_await resolving;
    if (!paths)
        co_return std::unexpected(paths.error());
    const QString folder = platform::deletingLastPathComponent(paths->first().path);
    for (const CoworkPath &path : *paths) {
        if (platform::deletingLastPathComponent(path.path) != folder)
            co_return std::unexpected(failure("Those files are in different folders; select works on one folder at a time."));
    }
    const CoworkExpected<BrowserState *> pane = CoworkFront::requirePane();
    if (!pane)
        co_return std::unexpected(pane.error());
    const QUrl folderURL = urlOf(folder);
    const bool there = showsFolder(**pane, folderURL);
    // A pane that moved there a moment ago (a new tab, open_folder just before) has no
    // listing of the folder yet: selecting among nothing would select nothing. One that lists
    // it already is not waited for, even while it lists it again.
    const std::optional<QUrl> &listed = (*pane)->listedURL();
    const bool listsIt = listed && platform::canonicalUrl(*listed) == folderURL;
    if (!there)
        (*pane)->navigate(folderURL, true, false);
    if (!there || !listsIt) {
        QCoro::Task<> waiting = awaitPane(QPointer<BrowserState>(*pane), folderURL);
        co_await waiting;
    }

    // The window may have closed, or another taken the front, while the pane loaded.
    const CoworkExpected<BrowserState *> front = CoworkFront::requirePane();
    if (!front)
        co_return std::unexpected(front.error());
    BrowserState *shown = *front;
    QHash<QUrl, QUrl> rows; // canonical URL → the row's own URL, as the selection holds it
    for (const FileItem &item : shown->filteredItems())
        rows.insert(platform::canonicalUrl(item.url), item.url);
    QSet<QUrl> selection;
    qint64 selected = 0;
    for (const CoworkPath &path : *paths) {
        const auto row = rows.constFind(urlOf(path.path));
        if (row == rows.cend())
            continue;
        selection.insert(*row);
        ++selected; // a path given twice counts twice
    }
    shown->setSelection(selection);
    CoworkViewTools::bringForward(CoworkFront::window());
    co_return CoworkValue(CoworkValue::Object{
        {QStringLiteral("folder"), displayed(folder)},
        {QStringLiteral("selected"), selected},
    });
}

QCoro::Task<CoworkResult> setView(CoworkArguments arguments, CoworkCall)
{
    const CoworkExpected<BrowserState *> found = CoworkFront::requirePane();
    if (!found)
        co_return std::unexpected(found.error());
    BrowserState *pane = *found;
    // Each takes effect at once, so a later failure leaves the earlier change. Only the pane
    // changes: the remembered view mode and the folder's stored view are the person's.
    if (const std::optional<QString> mode = CoworkPaths::stringArgument(arguments, QStringLiteral("mode"))) {
        const std::optional<ViewMode> parsed = fromRawValue<ViewMode>(*mode);
        if (!parsed)
            co_return std::unexpected(CoworkError{*mode + QStringLiteral(" is not a view mode.")});
        pane->setViewMode(*parsed);
    }
    if (const std::optional<QString> key = CoworkPaths::stringArgument(arguments, QStringLiteral("sort_by"))) {
        const std::optional<SortKey> parsed = fromRawValue<SortKey>(*key);
        if (!parsed)
            co_return std::unexpected(CoworkError{QStringLiteral("Wrenfold cannot sort by ") + *key + QStringLiteral(".")});
        pane->setSortKey(*parsed);
    }
    if (const std::optional<bool> ascending = CoworkPaths::boolArgument(arguments, QStringLiteral("ascending")))
        pane->setSortAscending(*ascending);
    co_return CoworkValue(CoworkValue::Object{
        {QStringLiteral("view_mode"), rawValue(pane->viewMode())},
        {QStringLiteral("sort_by"), rawValue(pane->sortKey())},
        {QStringLiteral("ascending"), pane->sortAscending()},
    });
}

} // namespace

void CoworkViewTools::install()
{
    CoworkTools::install(QStringLiteral("get_current_view"), &getCurrentView);
    CoworkTools::install(QStringLiteral("list_folder"), &listFolder);
    CoworkTools::install(QStringLiteral("get_info"), &getInfo);
    CoworkTools::install(QStringLiteral("open_folder"), &openFolder);
    CoworkTools::install(QStringLiteral("reveal"), &reveal);
    CoworkTools::install(QStringLiteral("select"), &select);
    CoworkTools::install(QStringLiteral("set_view"), &setView);
    installShelfTools();
    installCloudTools();
}

void CoworkViewTools::setTimeSourceForTesting(std::shared_ptr<platform::TimeSource> time)
{
    timeSource() = time ? std::move(time) : platform::TimeSource::system();
}

void CoworkViewTools::setBeforeReadingForTesting(std::function<void()> hook) { beforeReading() = std::move(hook); }

void CoworkViewTools::bringForward(QWindow *window)
{
    if (window)
        platform::activateForRequest(window, {}, {});
}

void installCoworkViewTools() { CoworkViewTools::install(); }

} // namespace wf
