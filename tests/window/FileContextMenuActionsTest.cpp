// What the file menu's rows do: which operation each calls with what, in which order with the
// dismissal and the reload, and on real files where the effect is the point.

#include "window/FileContextMenuModel.h"

#include "activity/ActivityLog.h"
#include "app/AppState.h"
#include "archives/ArchiveJobTracker.h"
#include "archives/ArchiveService.h"
#include "browser/InspectorBridge.h"
#include "drawer/ShelfService.h"
#include "model/icons/FileTags.h"
#include "model/locations/TrashLocations.h"
#include "operations/FileOperations.h"
#include "platform/AlertService.h"
#include "platform/Beep.h"
#include "platform/MailStore.h"
#include "platform/MimeApplications.h"
#include "platform/Paths.h"
#include "share/ShareLinkService.h"
#include "sidebar/PinnedItemsService.h"
#include "sidebar/RecentsCache.h"
#include "terminal/DevApps.h"
#include "terminal/TerminalApp.h"
#include "window/FileManagerReveal.h"
#include "window/TabGroupStore.h"
#include "window/widgets/ContextMenuPanel.h"
#include "window/widgets/MenuPopupWindow.h"

#include "browser/PaneTestSupport.h"
#include "model/XattrTestSupport.h"
#include "model/icons/widgets/FolderCustomizationView.h"
#include "support/BareItems.h"
#include "support/DesktopSandbox.h"
#include "support/FakeFileManager.h"
#include "support/PrivateBus.h"
#include "support/ShelfItems.h"
#include "support/TestSupport.h"

#include <QtCore/QFileInfo>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

using Model = FileContextMenuModel;
using Row = FileContextMenuRow;
using Kind = Model::QuickAction::Kind;

// Searches the three sections in order and returns null when no row has the id. The pointer leads
// into the model, so the model must outlive it.
const Row *findRow(const Model &model, const QString &id)
{
    for (const QList<Row> *section : {&model.primarySection, &model.secondarySection, &model.utilitySection}) {
        for (const Row &row : *section) {
            if (row.id() == id)
                return &row;
        }
    }
    return nullptr;
}

/// The handler of a row, a submenu's item ("compress-to/compress-sevenZip") or a bar button
/// ("bar:delete").
std::function<void()> handlerOf(const Model &model, const QString &path)
{
    // The four characters of "bar:" are cut off before comparing, so "bar:delete" looks for the
    // quick action whose raw value is "delete".
    if (path.startsWith(u"bar:")) {
        for (const Model::QuickAction &quick : model.quickActions) {
            if (rawValue(quick.id) == path.mid(4))
                return quick.handler;
        }
        // An id that is not found gives an empty function. Calling that throws
        // std::bad_function_call, so a misspelt id cannot pass unnoticed.
        return {};
    }
    // "compress-to/compress-sevenZip" splits into the row "compress-to" and its item
    // "compress-sevenZip". An id without a slash gives one part and means the row itself.
    const QStringList parts = path.split(u'/');
    const Row *row = findRow(model, parts.first());
    if (!row)
        return {};
    // std::get throws if the row holds something other than a plain action, for instance when a
    // submenu is named without its item.
    if (parts.size() == 1)
        return std::get<Row::Action>(row->content).handler;
    // The submenu's items come from buildItems() at this moment, not from a stored list. The
    // handler is returned as a copy, so it does not depend on the item it was found in.
    for (const Row::SubmenuItem &item : std::get<Row::Submenu>(row->content).buildItems()) {
        if (const auto *action = std::get_if<Row::Action>(&item); action && action->id == parts.at(1))
            return action->handler;
    }
    return {};
}

// Joins the last path components in the order given, as in "a.txt,b.txt,c.txt", so a step shows
// the order of the targets as well as their names.
QString names(const QList<QUrl> &urls)
{
    QStringList out;
    for (const QUrl &url : urls)
        out << platform::lastPathComponent(url.path());
    return out.join(u',');
}

// Replaces the operations behind the menu with lambdas that append a line to steps, so one list
// comparison checks which calls were made, their arguments and their order. A test calls
// paneWith() first, then menu(), runs a handler and settles before it compares.
class FileMenuActions : public PaneTest
{
protected:
    TempTree tree;
    // Declared before app, which is given its address, and therefore destroyed after it.
    TabGroupStore groups;
    std::unique_ptr<AppState> app;
    std::unique_ptr<RecordingPane> pane;
    /// What happened, in order: "dismiss", the operations with their arguments, "reload".
    QStringList steps;

    void SetUp() override
    {
        PaneTest::SetUp();
        // Both settings are written before AppState is constructed, and after the base SetUp().
        defaults.setBool(QStringLiteral("Wrenfold.settings.restoreSession"), false);
        defaults.setString(QStringLiteral("Wrenfold.settings.defaultStartFolder"), tree.dir(QStringLiteral("start")));
        app = std::make_unique<AppState>(local(tree.dir(QStringLiteral("start"))), nullptr, &groups);
        // The beep count and the activity log outlast a single test, so both start from empty
        // here.
        platform::resetBeepCount();
        ActivityLog::clearEntries();
        FileOperations::setMoveToTrashForTesting([this](const QList<QUrl> &urls, platform::UndoManager *, const QString &name) {
            steps << QStringLiteral("moveToTrash(%1; %2)").arg(names(urls), name);
        });
        // Answers false, as if the user had declined, so the deletion step after it must not
        // appear.
        FileOperations::setConfirmDeletionForTesting([this](const QList<QUrl> &urls) {
            steps << QStringLiteral("confirmDeletion(%1)").arg(names(urls));
            return false;
        });
        FileOperations::setDeleteImmediatelyForTesting([this](const QList<QUrl> &urls) {
            steps << QStringLiteral("deleteImmediately(%1)").arg(names(urls));
        });
        FileOperations::setDuplicateForTesting([this](const QUrl &url, platform::UndoManager *) -> std::expected<QUrl, QString> {
            steps << QStringLiteral("duplicate(%1)").arg(names({url}));
            return url;
        });
        // Looks into the pane's items at the moment of the call. "placeholder listed" therefore
        // means the destination was in the listing before the extraction began, not that it was
        // added afterwards.
        ArchiveService::setExtractForTesting([this](const QUrl &archive, const QUrl &destination, platform::UndoManager *,
                                                    BrowserState *state, bool select) {
            steps << QStringLiteral("extract(%1 -> %2, %3, placeholder %4)")
                         .arg(names({archive}), names({destination}), select ? QStringLiteral("select") : QStringLiteral("no select"))
                         .arg(state && std::ranges::any_of(state->items(), [&](const FileItem &item) { return item.url == destination; })
                                  ? QStringLiteral("listed")
                                  : QStringLiteral("absent"));
        });
        // The format is recorded as its integer value, so expected lines have to be built with
        // int() from the same enum.
        ArchiveService::setStartCompressingForTesting([this](const QList<QUrl> &urls, ArchiveService::Format format, BrowserState *) {
            steps << QStringLiteral("compress(%1; %2)").arg(names(urls)).arg(int(format));
        });
        RecentsCache::setRemoveForTesting([this](const QList<QUrl> &urls) { steps << QStringLiteral("recents(%1)").arg(names(urls)); });
        InspectorBridge::setPropertiesPresenter([this](const FileItem &item) { steps << QStringLiteral("info(%1)").arg(item.name); });
        // Uses the whole URL path rather than the name, so that a trailing slash stays visible in
        // the step.
        Model::setCloudRequestsForTesting([this](const QUrl &url, bool recursive, bool download) {
            steps << QStringLiteral("%1(%2, %3)").arg(download ? QStringLiteral("download") : QStringLiteral("evict"),
                                                      url.path(), recursive ? QStringLiteral("recursive") : QStringLiteral("flat"));
        });
        ShareLinkService::shared().setOfferShareForTesting([this](const QList<QUrl> &urls, BrowserState *) {
            steps << QStringLiteral("offerShare(%1)").arg(names(urls));
        });
    }
    void TearDown() override
    {
        FileOperations::setMoveToTrashForTesting({});
        FileOperations::setConfirmDeletionForTesting({});
        FileOperations::setDeleteImmediatelyForTesting({});
        FileOperations::setDuplicateForTesting({});
        ArchiveService::setExtractForTesting({});
        ArchiveService::setStartCompressingForTesting({});
        RecentsCache::setRemoveForTesting({});
        InspectorBridge::setPropertiesPresenter({});
        Model::setCloudRequestsForTesting({});
        ShareLinkService::shared().setOfferShareForTesting({});
        ShareLinkService::shared().setSharingForTesting(false);
        platform::AlertService::shared().setTestAnswerer({});
        // Pins and shelf are shared services, so what one test leaves in them would be seen by the
        // next.
        PinnedItemsService::shared().setItems({});
        ShelfService::shared().clear();
        ShelfService::shared().setExpanded(false);
        // The pane and the app go before the base class tears down what it set up before them.
        pane.reset();
        app.reset();
        PaneTest::TearDown();
    }

    // The file really exists in the temporary tree, with the single byte x as content. A second
    // call with the same relative path names the same file.
    FileItem file(const QString &relative) { return fileAt(local(tree.file(relative, "x"))); }
    FileItem folder(const QString &relative) { return fileAt(local(tree.dir(relative)), true); }

    /// A pane on `at` listing `items` with `selected` selected, whose reloads are steps.
    RecordingPane &paneWith(const QList<FileItem> &items, const QList<QUrl> &selected = {}, const QUrl &at = {})
    {
        // Without a location the pane stands on the root of the temporary tree. A pane from an
        // earlier call is destroyed here, so a model built on it must not be used any more.
        pane = std::make_unique<RecordingPane>(at.isEmpty() ? local(tree.path()) : at);
        pane->setItems(items);
        pane->bumpItemsRevision();
        // The selection becomes a set and loses its order. Expected lists with several targets
        // therefore cannot rely on the order passed in here.
        pane->setSelection(QSet<QUrl>(selected.begin(), selected.end()));
        // Connected last, so a refresh caused by filling the pane is not recorded as a step. With
        // the pane as context object the connection ends when the pane does.
        QObject::connect(pane.get(), &BrowserState::refreshTokenChanged, pane.get(), [this] { steps << QStringLiteral("reload"); });
        return *pane;
    }
    Model menu(const FileItem &item)
    {
        // Hands over the pane as it is now, so paneWith() must have run before. The dismissal is
        // only recorded, no window is closed.
        return Model(item, pane.get(), app.get(), {}, [this] { steps << QStringLiteral("dismiss"); });
    }
    /// Runs what the handler started, to its end.
    void settle()
    {
        // Work on a pool can queue a call to this thread, and that call can start new pool work.
        // One pass would stop halfway along such a chain, so the two are drained in turn, five
        // times.
        for (int turn = 0; turn < 5; ++turn) {
            drainPools();
            runQueuedCalls();
        }
    }
};

TEST_F(FileMenuActions, EachRowCallsItsOperationAfterTheDismissalAndThenReloads)
{
    const FileItem a = file(QStringLiteral("a.txt"));
    const FileItem b = file(QStringLiteral("b.txt"));
    const FileItem c = file(QStringLiteral("c.txt"));
    const FileItem archive = file(QStringLiteral("photos.tar.gz"));
    const FileItem dir = folder(QStringLiteral("x"));
    // One menu choice. An empty selected list means the clicked item is not part of a selection,
    // and an empty handler marks the case that calls the deletion flow directly.
    struct Case {
        const char *name;
        FileItem clicked;
        QList<FileItem> selected;
        QString handler;
        QStringList expected;
        // The default lets the cases that need no preparation leave this field out.
        std::function<void()> arrange = {};
    };
    // The lists are compared whole, so a surplus step fails just like a missing one. Extract, for
    // instance, must end without a reload. The pairs with three items selected separate rows that
    // act on the selection, like Move to Trash, from rows that act on the clicked item alone, like
    // Duplicate.
    const QList<Case> cases = {
        {"Move to Trash of three", a, {a, b, c}, QStringLiteral("bar:delete"),
         {QStringLiteral("dismiss"), QStringLiteral("moveToTrash(a.txt,b.txt,c.txt; Move to Trash)"),
          QStringLiteral("recents(a.txt,b.txt,c.txt)"), QStringLiteral("reload")}},
        {"Delete Immediately declined: nothing else", a, {}, {}, {}},
        {"Extract of photos.tar.gz", archive, {}, QStringLiteral("extract"),
         {QStringLiteral("dismiss"), QStringLiteral("extract(photos.tar.gz -> photos, select, placeholder listed)")}},
        {"Other Formats 7z", a, {a, b}, QStringLiteral("compress-to/compress-sevenZip"),
         {QStringLiteral("dismiss"), QStringLiteral("compress(a.txt,b.txt; %1)").arg(int(ArchiveService::Format::sevenZip))}},
        {"Compress", a, {}, QStringLiteral("compress"),
         {QStringLiteral("dismiss"), QStringLiteral("compress(a.txt; %1)").arg(int(ArchiveService::Format::zip))}},
        {"Duplicate of three selected: the clicked item", b, {a, b, c}, QStringLiteral("duplicate"),
         {QStringLiteral("dismiss"), QStringLiteral("duplicate(b.txt)"), QStringLiteral("reload")}},
        {"Get Info of three selected: the clicked item", b, {a, b, c}, QStringLiteral("properties"),
         {QStringLiteral("dismiss"), QStringLiteral("info(b.txt)")}},
        {"Extract with others selected: the clicked archive", archive, {a, archive}, QStringLiteral("extract"),
         {QStringLiteral("dismiss"), QStringLiteral("extract(photos.tar.gz -> photos, select, placeholder listed)")}},
        {"Send as Link", a, {a, c}, QStringLiteral("share-link"), {QStringLiteral("dismiss"), QStringLiteral("offerShare(a.txt,c.txt)")}},
        {"Send as Link while a share runs: a beep", a, {}, QStringLiteral("share-link"), {QStringLiteral("dismiss"), QStringLiteral("beep")},
         [] { ShareLinkService::shared().setSharingForTesting(true); }},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        steps.clear();
        platform::resetBeepCount();
        QList<QUrl> selected;
        for (const FileItem &item : k.selected)
            selected << item.url;
        paneWith({a, b, c, archive, dir}, selected);
        // Has to run before the menu is built, because the model is meant to find the arranged
        // state.
        if (k.arrange)
            k.arrange();
        const Model model = menu(k.clicked);
        // Sharing is switched off again before the handler runs. The beep expected in the last
        // case thus comes from the state in which the menu was built.
        ShareLinkService::shared().setSharingForTesting(false);
        if (k.handler.isEmpty()) {
            // Delete Immediately is the Trash menu's; its flow is the same from any menu.
            Model::confirmAndDeleteImmediately({a.url}, pane.get());
            settle();
            EXPECT_EQ(steps, QStringList{QStringLiteral("confirmDeletion(a.txt)")});
            continue;
        }
        const std::function<void()> handler = handlerOf(model, k.handler);
        // Checked before the call, so a missing row is reported by its id and not as an exception.
        ASSERT_TRUE(handler) << qPrintable(k.handler);
        handler();
        settle();
        // Beeps are counted, not recorded in order. The step is added at the end, so the list
        // shows that there was a beep but not when it sounded.
        if (platform::beepCount() > 0)
            steps << QStringLiteral("beep");
        EXPECT_EQ(steps, k.expected);
    }
}

TEST_F(FileMenuActions, ShowActivityGoesToTheItemsPagePushingHistory)
{
    const FileItem x = folder(QStringLiteral("home/u/x"));
    const FileItem y = folder(QStringLiteral("home/u/y"));
    paneWith({x, y});
    const qsizetype before = pane->backStack().size();
    handlerOf(menu(x), QStringLiteral("show-activity"))();
    // The item's absolute path is appended to the page's path: a folder /t/home/u/x gives
    // /__wrenfold__/Activity/t/home/u/x.
    EXPECT_EQ(pane->currentURL().path(), QStringLiteral("/__wrenfold__/Activity") + platform::localPathOrEmpty(x.url));
    EXPECT_EQ(pane->backStack().size(), before + 1) << "history pushed";
}

TEST_F(FileMenuActions, PutBackOfAnItemWhoseWayBackIsGoneBeepsAndReloads)
{
    const QString trash = platform::localPathOrEmpty(homeTrashURL());
    ASSERT_FALSE(trash.isEmpty());
    const QString orphan = trash + QStringLiteral("/orphan.txt");
    // The Trash folder need not exist yet in this environment, and writing the file does not have
    // to create it.
    QDir().mkpath(trash);
    // Written straight into the Trash without a .trashinfo file beside it, so nothing records
    // where it came from.
    DesktopSandbox::write(orphan, "no info");
    const FileItem item = fileAt(local(orphan));
    // The pane stands in the Trash itself, and the menu is expected to offer the put back row
    // there.
    paneWith({item}, {}, homeTrashURL());
    const Model model = menu(item);
    ASSERT_TRUE(findRow(model, QStringLiteral("trash.putback")));
    handlerOf(model, QStringLiteral("trash.putback"))();
    // The work ends some time after the handler returns. The reload is the last step expected, so
    // waiting for it makes the checks below meaningful.
    EXPECT_TRUE(waitUntil([&] { return steps.contains(QStringLiteral("reload")); }));
    EXPECT_EQ(steps, (QStringList{QStringLiteral("dismiss"), QStringLiteral("reload")}));
    EXPECT_EQ(platform::beepCount(), 1);
    // A failed put back must leave the file where it was.
    EXPECT_TRUE(QFileInfo::exists(orphan));
}

TEST_F(FileMenuActions, ExtractInMailStorageOnlyBeeps)
{
    const QString mailRoot = tree.dir(QStringLiteral("Mail"));
    platform::FixedMailStore store(mailRoot, tree.file(QStringLiteral("Accounts.sqlite")));
    // The shared pointer refers to a local object, so it is set back to null below before the test
    // can return.
    platform::MailStore::setShared(&store);
    const FileItem archive = fileAt(local(tree.file(QStringLiteral("Mail/V10/att/photos.zip"), "x")));
    paneWith({archive});
    // Called directly instead of through a row, which is why not even a dismissal is expected in
    // steps.
    Model::extract(archive, pane.get());
    settle();
    platform::MailStore::setShared(nullptr);
    // An empty list shows that the refusal comes before the extraction is started, not after it.
    EXPECT_EQ(steps, QStringList());
    EXPECT_EQ(platform::beepCount(), 1);
}

TEST_F(FileMenuActions, CloudRequestsAreRecursiveForFoldersAndLoggedOnce)
{
    // Two URLs the pane does not list, one with a trailing slash and one without, followed by a
    // folder it does list. The slash and the listed folder must both lead to a recursive request,
    // the plain URL to a flat one.
    const QUrl slash = QUrl(QStringLiteral("file:///cloud/folder/"));
    const QUrl plain = QUrl(QStringLiteral("file:///cloud/file.txt"));
    const FileItem listed = folder(QStringLiteral("listed"));
    paneWith({listed});
    Model::downloadCloudItems({slash, plain, listed.url}, pane.get());
    EXPECT_EQ(steps, (QStringList{QStringLiteral("download(/cloud/folder/, recursive)"), QStringLiteral("download(/cloud/file.txt, flat)"),
                                  QStringLiteral("download(%1, recursive)").arg(listed.url.path())}));
    const QList<ActivityEntry> entries = ActivityLog::entries();
    // Three requests but a single entry: the log groups them by the user's action and keeps the
    // targets as its items, in the order given.
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries.first().kind, ActivityKind::cloudDownload);
    ASSERT_EQ(entries.first().items.size(), 3);
    EXPECT_EQ(entries.first().items[1].name, QStringLiteral("file.txt"));
    EXPECT_EQ(entries.first().items[1].to, std::optional<QString>(QStringLiteral("/cloud/file.txt")));

    // Clears both records, so the second half can compare whole lists again.
    steps.clear();
    ActivityLog::clearEntries();
    Model::removeCloudDownloads({plain}, pane.get());
    EXPECT_EQ(steps, QStringList{QStringLiteral("evict(/cloud/file.txt, flat)")});
    ASSERT_EQ(ActivityLog::entries().size(), 1);
    EXPECT_EQ(ActivityLog::entries().first().kind, ActivityKind::cloudRemoveDownload);
}

TEST_F(FileMenuActions, FavoritesFollowThePinsAtTheClickAndReloadOnlyTheFavoritesPage)
{
    const FileItem other = file(QStringLiteral("other.txt"));
    const FileItem a = file(QStringLiteral("a.txt"));
    // One pin exists beforehand. It shows that a new pin goes in front, and that removing it
    // leaves the others alone.
    PinnedItemsService::shared().setItems({other.url});
    // The second click in a round removes the pin again, so both rounds start with other as the
    // only pin.
    for (const bool onPage : {false, true}) {
        SCOPED_TRACE(onPage ? "on the Favorites page" : "in a folder");
        steps.clear();
        paneWith({a}, {}, onPage ? PinnedItemsService::pageURL() : QUrl());
        const Model model = menu(a);
        handlerOf(model, QStringLiteral("pin-to-start"))();
        // value(0) yields an empty URL for an empty list, so a pin that failed is a failed
        // comparison and not a crash.
        EXPECT_EQ(PinnedItemsService::shared().items().value(0), platform::canonicalUrl(a.url)) << "in front";
        EXPECT_EQ(steps.contains(QStringLiteral("reload")), onPage);
        // Built while unpinned, chosen while pinned: the click's state decides.
        handlerOf(model, QStringLiteral("pin-to-start"))();
        // The same model is used for both clicks. Had it remembered the unpinned state in which it
        // was built, the second click would pin again instead of removing.
        EXPECT_FALSE(PinnedItemsService::shared().pinnedPaths().contains(platform::localPathOrEmpty(a.url)));
        EXPECT_EQ(PinnedItemsService::shared().items(), QList<QUrl>{platform::canonicalUrl(other.url)});
    }
}

TEST_F(FileMenuActions, AddToShelfOpensTheShelfAndOpenInNewTabAddsATab)
{
    const FileItem a = file(QStringLiteral("a.txt"));
    const FileItem b = file(QStringLiteral("b.txt"));
    const FileItem dir = folder(QStringLiteral("dir"));
    // Both files are selected and a is clicked, so the shelf must receive the two of them, in
    // listing order.
    paneWith({a, b, dir}, {a.url, b.url});
    handlerOf(menu(a), QStringLiteral("add-to-shelf"))();
    // Adding ends a moment later.
    EXPECT_TRUE(waitUntil([&] { return ShelfService::shared().urls() == (QList<QUrl>{a.url, b.url}); }, 20000));
    EXPECT_TRUE(ShelfService::shared().isExpanded());

    const qsizetype tabs = app->tabs().size();
    // The folder is not in the selection, so the row acts on it alone although two files are
    // selected.
    handlerOf(menu(dir), QStringLiteral("open-new-tab"))();
    ASSERT_EQ(app->tabs().size(), tabs + 1);
    // The new tab must also have become the active one, not just been added.
    EXPECT_EQ(app->activeBrowser()->currentURL(), dir.url);
}

TEST_F(FileMenuActions, ADuplicateThatFailsIsShownThenThePaneReloads)
{
    QList<platform::Alert> alerts;
    platform::AlertService::shared().setTestAnswerer([&](const platform::Alert &alert) {
        alerts << alert;
        return 0;
    });
    FileOperations::setDuplicateForTesting([this](const QUrl &, platform::UndoManager *) -> std::expected<QUrl, QString> {
        steps << QStringLiteral("duplicate");
        return std::unexpected(QStringLiteral("Disk full"));
    });
    const FileItem a = file(QStringLiteral("report.pdf"));
    paneWith({a});
    handlerOf(menu(a), QStringLiteral("duplicate"))();
    settle();
    // Exactly one alert: its title names the item in curly quotes, its message is the error text
    // unchanged.
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0].title, QStringLiteral("Couldn\u2019t duplicate \u201Creport.pdf\u201D"));
    EXPECT_EQ(alerts[0].message, QStringLiteral("Disk full"));
    // The reload follows a failure too, as it does after a successful duplicate.
    EXPECT_EQ(steps, (QStringList{QStringLiteral("dismiss"), QStringLiteral("duplicate"), QStringLiteral("reload")}));
}

TEST_F(FileMenuActions, CopyPathPutsExactlyTheTextOnTheClipboard)
{
    // This setting decides which rows exist: with it the submenu copy-path-as, without it the
    // single row copy-path. The tests below switch it to reach both.
    defaults.setBool(QStringLiteral("Wrenfold.settings.devtools.menuActions"), true);
    // The apostrophe tests the shell quoting, the spaces the percent-encoding of the URL.
    const FileItem item = file(QStringLiteral("it's a b"));
    const QString path = platform::localPathOrEmpty(item.url);
    paneWith({item});
    // The quoted form is spelt out by hand here: each apostrophe closes the quotes, adds an
    // escaped one and opens them again, so a name it's a b ends as it'\''s a b'.
    const struct {
        const char *handler;
        QString expected;
    } cases[] = {
        {"copy-path-as/cp-full", path},
        {"copy-path-as/cp-url", QString::fromUtf8(item.url.toEncoded())},
        {"copy-path-as/cp-quoted", QStringLiteral("'") + QString(path).replace(QStringLiteral("'"), QStringLiteral("'\\''")) + u'\''},
    };
    for (const auto &c : cases) {
        // Overwrites the text of the previous case, so a handler that copies nothing cannot pass
        // on what was left there.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        handlerOf(menu(item), QString::fromLatin1(c.handler))();
        EXPECT_EQ(QGuiApplication::clipboard()->text(), c.expected) << c.handler;
    }
    // Checks the expectation itself: it came from toEncoded(), and this proves that the spaces
    // were really encoded. It relies on the URL case being second in the table.
    EXPECT_TRUE(cases[1].expected.endsWith(u"it's%20a%20b")) << "the URL is percent-encoded";
    defaults.setBool(QStringLiteral("Wrenfold.settings.devtools.menuActions"), false);
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    handlerOf(menu(item), QStringLiteral("copy-path"))();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), path);

    // With two items selected, every one's path, one a line, in the order they are shown.
    const FileItem other = file(QStringLiteral("another.txt"));
    const QString otherPath = platform::localPathOrEmpty(other.url);
    // Listed as other, item but selected the other way round. The expected text follows the
    // listing, so taking the order of the selection would be noticed.
    paneWith({other, item}, {item.url, other.url});
    // The menu is built anew for each case, because the developer setting changes which rows it
    // has.
    const struct {
        bool developer;
        const char *handler;
        QString expected;
    } several[] = {
        {false, "copy-path", otherPath + u'\n' + path},
        {true, "copy-path-as/cp-full", otherPath + u'\n' + path},
        {true, "copy-path-as/cp-url", QString::fromUtf8(other.url.toEncoded()) + u'\n' + QString::fromUtf8(item.url.toEncoded())},
        {true, "copy-path-as/cp-quoted", Model::quotedForTerminal(otherPath) + u'\n' + Model::quotedForTerminal(path)},
    };
    for (const auto &c : several) {
        defaults.setBool(QStringLiteral("Wrenfold.settings.devtools.menuActions"), c.developer);
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        handlerOf(menu(item), QString::fromLatin1(c.handler))();
        EXPECT_EQ(QGuiApplication::clipboard()->text(), c.expected) << c.handler;
    }
    // Leaves the developer rows switched off, as they were before the table ran.
    defaults.setBool(QStringLiteral("Wrenfold.settings.devtools.menuActions"), false);
}

TEST_F(FileMenuActions, TheTerminalRowStartsItsOwnTerminalOnTheFolder)
{
    defaults.setBool(QStringLiteral("Wrenfold.settings.devtools.menuActions"), true);
    DesktopSandbox desktop;
    const QStringList terminals = DevApps::terminalDesktopIds();
    // Two terminals are needed to tell the chosen one from the first one available.
    ASSERT_GE(terminals.size(), 2);
    desktop.application(desktop.userApplications(), terminals.at(0), {});
    desktop.application(desktop.userApplications(), terminals.at(1), {});
    // The desktop files were written just now, and the application list has to be read again to
    // know them.
    platform::MimeApplications::shared().reload();
    QList<std::pair<QStringList, QString>> started;
    // Collects each start with its command and folder. The lambda refers to a local list, so the
    // observer is removed right after the click.
    DevApps::setStartObserverForTesting([&](const QStringList &command, const QString &folder, qint64) { started.append({command, folder}); });
    const FileItem item = file(QStringLiteral("src/main.c"));
    paneWith({item});
    // The second terminal's item is clicked. A row that started the first one regardless would
    // yield a different command below.
    handlerOf(menu(item), QStringLiteral("open-terminal/open-") + terminals.at(1))();
    DevApps::setStartObserverForTesting({});
    // The clicked item is a file, so the terminal has to open in the folder that contains it.
    const QString folderPath = tree(QStringLiteral("src"));
    const std::optional<DevApps::App> second = DevApps::installedApps({terminals.at(1)}).value(0);
    ASSERT_TRUE(second);
    ASSERT_EQ(started.size(), 1);
    EXPECT_EQ(started[0].first, TerminalApp::command(*second, folderPath, {}));
    EXPECT_EQ(started[0].second, folderPath);
}

TEST_F(FileMenuActions, ShowInFileManagerAsksTheDesktopsFileManagerForTheClickedItemOrBeeps)
{
    PrivateBus bus;
    // The test needs a bus of its own, where it decides whether a file manager is present. Without
    // the daemon it is skipped, not failed.
    if (bus.address().isEmpty())
        GTEST_SKIP() << "no dbus-daemon to run a private bus";
    QDBusConnection own = bus.connect(QStringLiteral("app"));
    FileManagerReveal::setConnectionForTesting(own);
    const FileItem a = file(QStringLiteral("a.txt"));
    const FileItem b = file(QStringLiteral("b.txt"));
    paneWith({a, b}, {a.url, b.url});
    // Nothing has registered the file manager's name on this bus yet, so the call cannot be
    // answered and ends in a beep.
    Model::reveal(b);
    EXPECT_TRUE(waitUntil([] { return platform::beepCount() == 1; })) << "no file manager answers";

    FakeFileManager fake;
    // The fake gets a second connection, so the request really crosses the bus as it would between
    // two programs.
    QDBusConnection service = bus.connect(QStringLiteral("file-manager"));
    // The object is registered before the name. In the other order a caller could find the name
    // and get no answer from its object.
    ASSERT_TRUE(service.registerVirtualObject(QStringLiteral("/org/freedesktop/FileManager1"), &fake));
    ASSERT_TRUE(service.registerService(QString::fromLatin1(FileManagerReveal::kServiceName)));
    Model::reveal(b);
    ASSERT_TRUE(waitUntil([&] { return !fake.calls().isEmpty(); }));
    // a and b are both selected, but the request must carry the URL of b only, in its encoded
    // form.
    EXPECT_EQ(fake.calls().first(), QStringList{QString::fromUtf8(b.url.toEncoded())}) << "the clicked item alone";
    // Still the one beep from before: the call that was answered added none.
    EXPECT_EQ(platform::beepCount(), 1);
    // The fake is a local object, so it is taken off the bus before it is destroyed. The
    // application's connection is replaced by an unconnected one before it is closed.
    service.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
    service.unregisterService(QString::fromLatin1(FileManagerReveal::kServiceName));
    QDBusConnection::disconnectFromBus(QStringLiteral("file-manager"));
    FileManagerReveal::setConnectionForTesting(QDBusConnection(QString()));
    QDBusConnection::disconnectFromBus(QStringLiteral("app"));
}

TEST_F(FileMenuActions, CustomizeFolderOpensThePickerWhereTheMenuStoodWithTheKeyboard)
{
    // Connects the menu with the real panel, which opens the folder picker in this test.
    ContextMenuPanel::installPresenters();
    const FileItem dir = folder(QStringLiteral("Projects"));
    paneWith({dir});
    ContextMenuPanel &panel = ContextMenuPanel::shared();
    // Here the dismissal closes the real panel instead of adding a step, as the picker has to take
    // over from a menu that was really open.
    panel.show(Model(dir, pane.get(), app.get(), {}, [] { ContextMenuPanel::shared().dismiss(); }), QPoint(300, 200));
    auto *menuWindow = qobject_cast<MenuPopupWindow *>(panel.panel());
    ASSERT_TRUE(menuWindow);
    // Read before the row runs, because the menu's window need not survive the click.
    const QPoint stood = menuWindow->contentFrame().topLeft();
    // Takes the model the panel itself holds, not a second one built for the test.
    handlerOf(*panel.lastFileMenu(), QStringLiteral("customize-folder"))();
    ASSERT_TRUE(panel.isShowing());
    ASSERT_EQ(panel.calls().back().kind, ContextMenuPanel::Call::Kind::folderPicker);
    // Asked for again: the panel now has the picker as its content, and the earlier pointer must
    // not be used for it.
    auto *picker = qobject_cast<MenuPopupWindow *>(panel.panel());
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->contentFrame().topLeft(), stood) << "where the menu stood";
    auto *field = picker->findChild<QLineEdit *>(QStringLiteral("searchField"));
    ASSERT_TRUE(field);
    // The keyboard must go to the search field without a click, so typing can start at once.
    EXPECT_TRUE(field->hasFocus());
    // Forgets what opening the picker may have recorded, so the one reload counted below belongs
    // to the colour.
    steps.clear();
    picker->findChild<FolderCustomizationView *>()->applyColor(TagColor::green);
    EXPECT_EQ(steps.count(QStringLiteral("reload")), 1) << "its change reloads the pane";
    panel.dismiss();
    panel.clearCallsForTesting();
    // The presenters are shared beyond this test, so later tests would otherwise open real
    // pickers.
    FileContextMenuModel::setFolderCustomizationPresenter({});
    ShelfService::setSharePickerPresenter({});
}

TEST_F(FileMenuActions, AFreedPaneIsNotTouchedWhenTheTrashCallCompletes)
{
    const FileItem a = file(QStringLiteral("a.txt"));
    paneWith({a});
    const Model model = menu(a);
    bool trashed = false;
    FileOperations::setMoveToTrashForTesting([&](const QList<QUrl> &, platform::UndoManager *, const QString &) {
        // The pane goes while the trash call runs, as a Ctrl+W would close it.
        pane.reset();
        trashed = true;
    });
    handlerOf(model, QStringLiteral("bar:delete"))();
    settle();
    EXPECT_TRUE(trashed);
    // Recents are still updated, since the file did go to the Trash. The reload is missing because
    // its pane no longer exists.
    EXPECT_EQ(steps, (QStringList{QStringLiteral("dismiss"), QStringLiteral("recents(a.txt)")}));
}

// ---- Real effects -------------------------------------------------------------------------------

TEST_F(FileMenuActions, TrashingThroughTheMenuUsesTheRealTrashAndLeavesTrashedItemsAlone)
{
    FileOperations::setMoveToTrashForTesting({});
    RecentsCache::setRemoveForTesting({});
    const FileItem first = file(QStringLiteral("first.txt"));
    paneWith({first});
    handlerOf(menu(first), QStringLiteral("bar:delete"))();
    const QString trash = platform::localPathOrEmpty(homeTrashURL());
    const QString inTrash = trash + QStringLiteral("/first.txt");
    // The move runs on after the handler returns, so the file's arrival in the Trash is what the
    // test waits for.
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(inTrash); }, 20000));
    EXPECT_FALSE(QFileInfo::exists(platform::localPathOrEmpty(first.url)));
    // The Trash folder used here holds the files, and info is its sibling: for .../Trash/files the
    // record is .../Trash/info/first.txt.trashinfo.
    const QString info = QFileInfo(trash).path() + QStringLiteral("/info/first.txt.trashinfo");
    ASSERT_TRUE(QFileInfo::exists(info));
    // A second opinion from a separate program, asked only where it is installed.
    if (hasProgram(QStringLiteral("trash-list"))) {
        EXPECT_TRUE(run(QStringLiteral("trash-list"), {}).out.contains("first.txt"));
    }
    QFile infoFile(info);
    ASSERT_TRUE(infoFile.open(QIODevice::ReadOnly));
    // Kept byte for byte, since the record holds the original path and must not be rewritten by
    // the second round.
    const QByteArray infoBefore = infoFile.readAll();
    infoFile.close();

    // The trashed one and a new one: only the new one moves; the first keeps its way back.
    const FileItem trashed = fileAt(local(inTrash));
    const FileItem second = file(QStringLiteral("second.txt"));
    steps.clear();
    // The pane stands on the temporary tree although one selected item lies in the Trash, so the
    // menu is the ordinary one.
    paneWith({second, trashed}, {second.url, trashed.url});
    const Model mixed = menu(second);
    ASSERT_FALSE(findRow(mixed, QStringLiteral("trash.putback"))) << "not a Trash menu";
    handlerOf(mixed, QStringLiteral("bar:delete"))();
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(trash + QStringLiteral("/second.txt")); }, 20000));
    // The arrival of second.txt says nothing about the other item. Letting all work finish first
    // gives a wrong second move the chance to show.
    settle();
    EXPECT_TRUE(QFileInfo::exists(inTrash));
    QDir files(trash);
    // Trashing first.txt again would have to pick a new name in the same folder, which the pattern
    // first* would catch. Hidden files are included in the count.
    EXPECT_EQ(files.entryList({QStringLiteral("first*")}, QDir::Files | QDir::Hidden).size(), 1)
        << "the trashed item was not trashed again: " << files.entryList().join(u' ').toStdString();
    ASSERT_TRUE(infoFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(infoFile.readAll(), infoBefore);

    // Everything in a Trash already: one beep, nothing moves.
    platform::resetBeepCount();
    // With every target in the Trash already there is nothing left to move, which the user learns
    // from a beep.
    Model::moveToTrash({trashed.url}, pane.get());
    settle();
    EXPECT_EQ(platform::beepCount(), 1);
    EXPECT_TRUE(QFileInfo::exists(inTrash));
}

TEST_F(FileMenuActions, ATagDotAppliesItsNewStateToEveryTargetAndTheMenuStaysOpen)
{
    WF_REQUIRE_USER_XATTRS(tree.path());
    ActivityLog::installFileModelHooks();
    const FileItem a = file(QStringLiteral("A.txt"));
    const FileItem b = file(QStringLiteral("B.txt"));
    // Only A gets the tag, written directly as an extended attribute and not through the menu's
    // own code.
    ASSERT_TRUE(setfattrValue(platform::localPathOrEmpty(a.url), QStringLiteral("user.xdg.tags"), "Red"));
    paneWith({a, b}, {a.url, b.url});
    const auto tagsOf = [](const FileItem &item) { return FileTags::tagNames(item.url); };

    // Clicked on B, which has no Red: the dot is off, so the tap turns it on for both.
    const Model model = menu(b);
    // A reference into the model, so the model is kept in a variable for as long as the row is
    // used. A temporary menu(b) would leave it dangling.
    const auto &row = std::get<Row::TagsRow>(findRow(model, QStringLiteral("tags"))->content);
    EXPECT_FALSE(row.active.contains(TagColor::red));
    ActivityLog::clearEntries();
    // The new state is decided once, from the clicked item, and applied to both. Flipping the
    // files one by one would take Red away from A.
    row.toggle(TagColor::red);
    EXPECT_EQ(tagsOf(a), QStringList{QStringLiteral("Red")});
    EXPECT_EQ(tagsOf(b), QStringList{QStringLiteral("Red")});
    EXPECT_EQ(ActivityLog::entries().size(), 1);
    // A had Red before, so setting it changed nothing there and it does not belong in the entry.
    EXPECT_EQ(ActivityLog::entries().first().items.size(), 1) << "only B changed";
    EXPECT_FALSE(steps.contains(QStringLiteral("dismiss"))) << "the menu stays open";
    // Two targets, but one reload for the whole tap.
    EXPECT_EQ(steps.count(QStringLiteral("reload")), 1);

    // Tapped again: off for both.
    ActivityLog::clearEntries();
    // The same row is tapped again without building a new menu. It must know that Red is on by
    // now, though it was off when the row was built.
    row.toggle(TagColor::red);
    EXPECT_EQ(tagsOf(a), QStringList());
    EXPECT_EQ(tagsOf(b), QStringList());
    EXPECT_EQ(ActivityLog::entries().size(), 1);
    // Reads the attribute with an outside tool where there is one, so the check does not rest on
    // FileTags alone.
    if (hasProgram(QStringLiteral("getfattr"))) {
        EXPECT_FALSE(run(QStringLiteral("getfattr"), {QStringLiteral("-n"), QStringLiteral("user.xdg.tags"),
                                                       platform::localPathOrEmpty(a.url)}).out.contains("Red"));
    }
    EXPECT_FALSE(steps.contains(QStringLiteral("dismiss")));
}

} // namespace
} // namespace wf::test
