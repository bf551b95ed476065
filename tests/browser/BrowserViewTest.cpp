// A pane's content view: the state it shows with its texts and buttons, the Trash with its
// note, a failed load with Try Again and Connect…, the first load, the dimmed listing of a
// phone that went away, and the pane's background.

#include "BrowserViewSupport.h"
#include "LoadTestSupport.h"
#include "SearchTestSupport.h"

#include "app/AppState.h"
#include "browser/widgets/ErrorView.h"
#include "browser/widgets/MailAttachmentsEmptyState.h"
#include "browser/widgets/TagMark.h"
#include "browser/widgets/TrashNoteBar.h"
#include "model/MobileDeviceService.h"
#include "diskspace/DiskSpaceService.h"
#include "operations/TrashFolders.h"
#include "model/locations/ServerStore.h"
#include "sidebar/PinnedItemsService.h"
#include "sidebar/RecentsCache.h"
#include "support/MemorySecrets.h"
#include "ui/AppTheme.h"
#include "ui/FullDiskAccessState.h"
#include "ui/ThemeService.h"
#include "views/widgets/EmptyStateView.h"
#include "window/widgets/BrowserHeader.h"
#include "views/widgets/ColumnsView.h"
#include "views/widgets/GridView.h"
#include "views/widgets/ListView.h"
#include "window/widgets/ContextMenuPanel.h"
#include "window/widgets/EnvironmentValues.h"

#include <QtCore/QScopeGuard>
#include <QtTest/QTest>
#include <QtWidgets/QGraphicsOpacityEffect>

#include <functional>

using namespace wf;
using namespace wf::test;

namespace {

QUrl page(const char *path)
{
    return platform::fileUrl(QString::fromUtf8(path));
}

/// A content view on `pane`, sized and chosen, not shown (so no load starts).
std::unique_ptr<BrowserView> viewOf(BrowserState &pane)
{
    auto view = std::make_unique<BrowserView>(&pane);
    view->resize(640, 420);
    view->refresh();
    return view;
}

class BrowserViewStates : public SearchTest
{
protected:
    void TearDown() override
    {
        FullDiskAccessState::setProbeForTesting({});
        platform::MailStore::setShared(nullptr);
        MobileDeviceService::shared().setDevices({});
        ServerStore::shared().setConnections({});
        SearchTest::TearDown();
    }
};

TEST_F(BrowserViewStates, EveryEmptyAndErrorStateShowsItsTexts)
{
    const QString mailRoot = tree.dir(QStringLiteral("Mail"));
    platform::FixedMailStore mail(mailRoot, tree(QStringLiteral("Accounts.sqlite")));
    platform::MailStore::setShared(&mail);
    using Setup = std::function<void(BrowserState &)>;
    const Setup nothing = [](BrowserState &) {};
    struct Case {
        const char *name;
        QUrl url;
        Setup setup;
        bool probePasses;
        QString title;
        QString subtitle;
        QString button; ///< the action's name and text, or empty for none
        const char *buttonName = "action";
    };
    const QString none = QStringLiteral("(none)");
    const Case cases[] = {
        {"allTags", page("/__wrenfold__/Tags"), nothing, true, "No tagged files",
         "Tag a file (right-click it and pick a color) and it will appear here.", {}},
        {"recents", RecentsCache::pageURL(), nothing, true, "No recent files", "Files you’ve opened recently will appear here.", {}},
        {"favorites", PinnedItemsService::pageURL(), nothing, true, "No favorites yet",
         "Right-click any file or folder and choose “Add to Favorites” to keep it here.", {}},
        {"trash", homeTrashURL(), nothing, true, "Trash is Empty",
         "Items you move to the Trash appear here until you empty it.", "See what’s using space"},
        {"trashPermission", homeTrashURL(), nothing, false, "Wrenfold needs permission to show the Trash",
         "The system protects the Trash. Grant Wrenfold Full Disk Access in Settings to view and manage it.", "Open Settings"},
        {"mailAccess", MailAttachmentsService::pageURL(), [](BrowserState &pane) { pane.setMailUnreadable(true); }, true,
         "See your Mail attachments here",
         "Wrenfold reads the attachments Mail has saved on this computer, with the sender, subject and date of each one. "
         "Nothing is sent anywhere, and Mail is never changed. In Full Disk Access, turn on Wrenfold.",
         "Open Settings"},
        {"mailFiltered", MailAttachmentsService::pageURL(), [](BrowserState &pane) {
             pane.setMailFilter({QStringLiteral("acct"), std::nullopt});
         }, true, "No attachments here", none, "Show All"},
        {"mailFilteredByKind", MailAttachmentsService::pageURL(), [](BrowserState &pane) {
             pane.setKindFilter(KindFilter::images);
         }, true, "No attachments here", none, "Show All"},
        {"mailNone", MailAttachmentsService::pageURL(), nothing, true, "No Mail attachments on this computer", none, {}},
        {"tag", page("/__wrenfold__/Tags/Work"), nothing, true, "No files tagged Work",
         "Tag any file with Work (right-click the file → tag color) and it’ll appear here.", {}, nullptr},
        {"error", local(tree(QStringLiteral("missing"))), [](BrowserState &pane) {
             pane.setLoadError(QStringLiteral("The folder “missing” doesn't exist."));
         }, true, "Couldn’t open this folder", none, "Try Again", "retryButton"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const bool passes = c.probePasses;
        FullDiskAccessState::setProbeForTesting([passes](const QStringList &) { return passes; });
        SearchPane pane(c.url);
        c.setup(pane);
        const std::unique_ptr<BrowserView> view = viewOf(pane);
        QWidget *content = view->contentWidget();
        ASSERT_TRUE(content);
        EXPECT_EQ(labelText(content, "title"), c.title);
        const char *subtitleName = c.buttonName && QByteArray(c.buttonName) == "retryButton" ? "message" : "subtitle";
        if (c.buttonName && QByteArray(c.buttonName) == "retryButton")
            EXPECT_EQ(labelText(content, subtitleName), QStringLiteral("The folder “missing” doesn't exist."));
        else
            EXPECT_EQ(labelText(content, subtitleName), c.subtitle);
        QPushButton *action = c.buttonName ? button(content, c.buttonName) : nullptr;
        if (c.button.isEmpty()) {
            EXPECT_EQ(action, nullptr);
        } else {
            ASSERT_TRUE(action);
            EXPECT_EQ(action->text(), c.button);
        }
        EXPECT_TRUE(view->keyCatcher()->isVisibleTo(view.get()));
        EXPECT_EQ(view->trashNote()->isVisibleTo(view.get()), c.url == homeTrashURL());
        EXPECT_FALSE(shoot(view.get(), QStringLiteral("state-") + QLatin1String(c.name)).isNull());
    }
}

TEST_F(BrowserViewStates, TheStateButtonsActOnThePane)
{
    // The Trash: its link leads to Free Up Space.
    {
        SearchPane pane(homeTrashURL());
        const std::unique_ptr<BrowserView> view = viewOf(pane);
        EXPECT_EQ(labelText(view->contentWidget(), "title"), QStringLiteral("Trash is Empty"));
        button(view->contentWidget(), "action")->click();
        EXPECT_EQ(pane.currentURL(), DiskSpaceService::pageURL());
    }
    // Permission: the settings page is asked for.
    {
        FullDiskAccessState::setProbeForTesting([](const QStringList &) { return false; });
        SearchPane pane(homeTrashURL());
        const std::unique_ptr<BrowserView> view = viewOf(pane);
        const int opened = FullDiskAccessState::privacySettingsOpenedForTesting();
        button(view->contentWidget(), "action")->click();
        EXPECT_EQ(FullDiskAccessState::privacySettingsOpenedForTesting(), opened + 1);
        // The probe is asked again each time the empty Trash is shown; nothing is kept.
        FullDiskAccessState::setProbeForTesting({});
        pane.setIsLoading(true);
        view->refresh();
        pane.setIsLoading(false);
        view->refresh();
        EXPECT_EQ(labelText(view->contentWidget(), "title"), QStringLiteral("Trash is Empty"));
    }
    // Mail: Show All clears the account, the sender and the kind chip.
    {
        SearchPane pane(MailAttachmentsService::pageURL());
        pane.setMailFilter({QStringLiteral("acct"), QStringLiteral("ann@example.com")});
        pane.setKindFilter(KindFilter::documents);
        const std::unique_ptr<BrowserView> view = viewOf(pane);
        button(view->contentWidget(), "action")->click();
        EXPECT_EQ(pane.mailFilter(), MailAttachmentFilter{});
        EXPECT_EQ(pane.kindFilter(), KindFilter::all);
        runQueuedCalls();
        EXPECT_EQ(labelText(view->contentWidget(), "title"), QStringLiteral("No Mail attachments on this computer"));
    }
    // An empty folder: its view gets the pane and the folder, and its menu goes to the panel;
    // the pane header above it still names the folder.
    {
        SearchPane pane(local(tree.dir(QStringLiteral("empty"))));
        const std::unique_ptr<BrowserView> view = viewOf(pane);
        auto *empty = view->contentWidget()->findChild<EmptyStateView *>();
        ASSERT_TRUE(empty);
        auto *header = view->contentWidget()->findChild<BrowserHeader *>();
        ASSERT_TRUE(header);
        EXPECT_TRUE(header->isVisibleTo(view.get()));
        EXPECT_EQ(labelText(header, "browserHeaderTitle"), QStringLiteral("empty"));
        EXPECT_EQ(labelText(header, "browserHeaderCount"), QStringLiteral("Empty"));
        EXPECT_EQ(empty->folderURL(), pane.currentURL());
        EXPECT_EQ(empty->state(), &pane);
        EXPECT_FALSE(empty->isDropTargeted());
        ContextMenuPanel::shared().clearCallsForTesting();
        empty->onShowFolderContextMenu()();
        ASSERT_EQ(ContextMenuPanel::shared().calls().size(), 1u);
        EXPECT_EQ(ContextMenuPanel::shared().calls()[0].kind, ContextMenuPanel::Call::Kind::folderMenu);
    }
}

TEST_F(BrowserViewStates, MailAccessIsAskedForOnlyWhenTheMailFolderExists)
{
    SearchPane pane(MailAttachmentsService::pageURL());
    pane.setMailUnreadable(true);
    platform::FixedMailStore missing(tree(QStringLiteral("NoMail")), QString());
    platform::MailStore::setShared(&missing);
    EXPECT_EQ(MailAttachmentsEmptyState::choose(pane, MailAttachmentsService::mailFolderExists()),
              MailAttachmentsEmptyState::Kind::none);
    pane.setMailFilter({std::nullopt, QStringLiteral("ann@example.com")});
    EXPECT_EQ(MailAttachmentsEmptyState::choose(pane, false), MailAttachmentsEmptyState::Kind::filtered);
    EXPECT_EQ(MailAttachmentsEmptyState::choose(pane, true), MailAttachmentsEmptyState::Kind::access);
}

TEST_F(BrowserViewStates, GrantingAccessReloadsAnUnreadableMailPageOnce)
{
    RecordingPane pane(MailAttachmentsService::pageURL());
    pane.setMailUnreadable(true);
    FullDiskAccessState::shared().setGrantedForTesting(false);
    MailAttachmentsEmptyState state(&pane);
    const int before = pane.count(QStringLiteral("performLoad"));
    FullDiskAccessState::shared().setGrantedForTesting(true);
    runQueuedCalls();
    EXPECT_EQ(pane.count(QStringLiteral("performLoad")), before + 1);
    FullDiskAccessState::shared().setGrantedForTesting(false); // revoking reloads nothing
    runQueuedCalls();
    EXPECT_EQ(pane.count(QStringLiteral("performLoad")), before + 1);
    FullDiskAccessState::shared().setGrantedForTesting(true);
}

TEST_F(BrowserViewStates, TagMarksAreFilledForColourNamesInAnyCase)
{
    struct Case {
        const char *name;
        bool filled;
    };
    for (const Case &c : {Case{"red", true}, Case{"RED", true}, Case{"Gray", true}, Case{"Work", false}, Case{"redish", false}}) {
        SCOPED_TRACE(c.name);
        TagMark mark(TagsService::Tag(QString::fromLatin1(c.name)), 36);
        const QImage image = painted(&mark);
        // The centre is painted only by a disc; a ring leaves it clear.
        EXPECT_EQ(qAlpha(image.pixel(18, 18)) > 0, c.filled);
        EXPECT_GT(qAlpha(image.pixel(18, 1)), 0) << "the edge is drawn either way";
    }
    EXPECT_DOUBLE_EQ(TagMark::ringWidth(36), 4.0);
    EXPECT_DOUBLE_EQ(TagMark::ringWidth(6), 1.0);
}

TEST_F(BrowserViewStates, OnlyAFirstLoadWithNothingListedIsStartedWhenShown)
{
    QWidget window;
    window.resize(640, 420);
    SearchPane empty(local(tree.dir(QStringLiteral("a"))));
    auto *view = new BrowserView(&empty, &window);
    EXPECT_EQ(empty.loads, 0) << "not before it is shown";
    window.show();
    runQueuedCalls();
    EXPECT_EQ(empty.loads, 1);
    view->hide();
    view->show();
    runQueuedCalls();
    EXPECT_EQ(empty.loads, 1) << "once per pane";

    SearchPane listed(local(tree.dir(QStringLiteral("b"))));
    listed.setItems({foundItem(tree(QStringLiteral("b/x.txt")))});
    view->setState(&listed);
    runQueuedCalls();
    EXPECT_EQ(listed.loads, 0) << "a listing that is there is not loaded again";
    SearchPane another(local(tree.dir(QStringLiteral("c"))));
    view->setState(&another);
    runQueuedCalls();
    EXPECT_EQ(another.loads, 1) << "another pane gets its first load";
    EXPECT_EQ(view->content(), PaneContent::loading) << "the counted load never ends";
    view->setState(nullptr);
}

TEST_F(BrowserViewStates, TheContentIsReplacedOnlyWhenTheChoiceChanges)
{
    SearchPane pane(local(tree.dir(QStringLiteral("f"))));
    pane.setItems({foundItem(tree(QStringLiteral("f/a.txt"))), foundItem(tree(QStringLiteral("f/b.txt")))});
    const std::unique_ptr<BrowserView> view = viewOf(pane);
    const QPointer<QWidget> listing = view->contentWidget();
    EXPECT_EQ(view->content(), PaneContent::listing);
    EXPECT_FALSE(view->keyCatcher()->isVisibleTo(view.get()));
    pane.setItems({foundItem(tree(QStringLiteral("f/a.txt")))});
    pane.setSortAscending(false);
    runQueuedCalls();
    EXPECT_EQ(view->contentWidget(), listing.data()) << "the file view keeps its state";
    pane.setViewMode(ViewMode::columns);
    runQueuedCalls();
    EXPECT_NE(view->contentWidget(), listing.data());
    EXPECT_TRUE(view->contentWidget()->findChild<ColumnsView *>()) << "columns show the columns view";
    EXPECT_FALSE(view->contentWidget()->findChild<ListView *>());
    pane.setViewMode(ViewMode::grid);
    runQueuedCalls();
    EXPECT_TRUE(view->contentWidget()->findChild<GridView *>()) << "the grid shows the icon grid";
    EXPECT_FALSE(view->contentWidget()->findChild<ListView *>());
}

TEST_F(BrowserViewStates, APhoneThatWentAwayDimsItsListingOutOfReach)
{
    MobileDevice device;
    device.id = QStringLiteral("phone-1");
    device.name = QStringLiteral("Ann's phone");
    device.isConnected = false;
    MobileDeviceService::shared().setDevices({device});
    SearchPane pane(QUrl(QStringLiteral("wrenfold-device://phone-1/DCIM")));
    pane.setViewMode(ViewMode::list);
    pane.setItems({foundItem(QStringLiteral("/DCIM/a.jpg"))});
    const std::unique_ptr<BrowserView> view = viewOf(pane);
    ASSERT_EQ(view->content(), PaneContent::deviceDisconnected);
    auto *list = view->contentWidget()->findChild<ListView *>();
    ASSERT_TRUE(list);
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(list->graphicsEffect());
    ASSERT_TRUE(effect);
    EXPECT_DOUBLE_EQ(effect->opacity(), 0.35);
    for (const QPoint &at : {QPoint(5, 5), QPoint(320, 210), QPoint(630, 410)}) {
        for (QWidget *hit = view->childAt(at); hit; hit = hit->parentWidget())
            EXPECT_NE(hit, list) << "a click at " << at.x() << "," << at.y() << " reaches the listing";
    }
    EXPECT_EQ(labelText(view->contentWidget(), "deviceDisconnected.title"), QStringLiteral("Ann's phone has been disconnected"));

    // Plugged in again but locked: the card goes, the locked view comes.
    device.isConnected = true;
    device.isLocked = true;
    MobileDeviceService::shared().setDevices({device});
    runQueuedCalls();
    EXPECT_EQ(view->content(), PaneContent::deviceLocked);
    shoot(view.get(), QStringLiteral("device-locked"));
}

// ---- Connect… -----------------------------------------------------------------------------------

TEST_F(BrowserViewStates, ConnectTakesTheSavedServerAndOnlyItsSavedPassword)
{
    RemoteConnection saved;
    saved.name = QStringLiteral("Office");
    saved.scheme = RemoteScheme::sftp;
    saved.host = QStringLiteral("files.example");
    saved.port = 2222;
    saved.user = QStringLiteral("ann");
    saved.path = QStringLiteral("/home/ann");
    struct Case {
        const char *name;
        const char *url;
        bool savedServer;
        std::optional<ServerSheetMode> mode; ///< none: no Connect button
        QString password;
        QString host;
    };
    const Case cases[] = {
        {"saved server", "sftp://ann@files.example:2222/srv", true, ServerSheetMode::reconnect, "stored", "files.example"},
        {"saved server, password in the URL", "sftp://ann:typed@files.example:2222/srv", true, ServerSheetMode::reconnect,
         "stored", "files.example"},
        {"unknown server", "sftp://ann@files.example:2222/srv", false, ServerSheetMode::connect, "", "files.example"},
        {"unknown server, password in the URL", "sftp://bob:typed@other.example/x", true, ServerSheetMode::connect, "",
         "other.example"},
        {"another port is another server", "sftp://ann@files.example/srv", true, ServerSheetMode::connect, "", "files.example"},
        {"ftp", "ftp://files.example/pub", false, ServerSheetMode::connect, "", "files.example"},
        {"phone", "wrenfold-device://phone-1/DCIM", true, std::nullopt, "", ""},
        {"mounted share", "smb://nas/share", true, std::nullopt, "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ServerStore::shared().setConnections(c.savedServer ? QList{saved} : QList<RemoteConnection>{});
        test::MemorySecrets secrets;
        secrets.setServerPassword(saved.id(), QStringLiteral("stored"));

        AppState app(local(tree.path()));
        SearchPane pane(QUrl(QString::fromUtf8(c.url)));
        pane.setHost(&app);
        pane.setLoadError(QStringLiteral("Not connected to the server. Reconnect and try again."));
        const std::unique_ptr<BrowserView> view = viewOf(pane);
        ASSERT_EQ(view->content(), PaneContent::loadError);
        QPushButton *connect = button(view->contentWidget(), "connectButton");
        if (!c.mode) {
            EXPECT_EQ(connect, nullptr);
            continue;
        }
        ASSERT_TRUE(connect);
        EXPECT_EQ(connect->text(), QStringLiteral("Connect…"));
        connect->click();
        ASSERT_TRUE(waitUntil([&] { return app.pendingServerConnect().has_value(); })) << "the keyring answers";
        const std::optional<ServerConnectRequest> request = app.pendingServerConnect();
        EXPECT_EQ(request->mode, *c.mode);
        EXPECT_EQ(request->password, c.password);
        EXPECT_EQ(request->connection.host, c.host);
        EXPECT_FALSE(request->id.isNull());
        EXPECT_FALSE(request->focusName);
        EXPECT_EQ(request->failure, std::nullopt);
        if (c.mode == ServerSheetMode::reconnect) {
            EXPECT_EQ(request->connection, saved);
        }
        if (QByteArray(c.name) == "unknown server")
            shoot(view.get(), QStringLiteral("error-connect"));
    }
}

// ---- Background ------------------------------------------------------------------------------------

TEST_F(BrowserViewStates, TheBackgroundIsTheContentColourHalfUnderTheSystemLookAndOpaqueUnderATheme)
{
    SearchPane pane(local(tree.dir(QStringLiteral("bg"))));
    pane.setIsLoading(true); // only the background shows
    QWidget window;
    auto *view = new BrowserView(&pane, &window);
    view->resize(640, 420);
    view->refresh();
    ASSERT_EQ(view->content(), PaneContent::loading);

    ThemeService::shared().apply(std::nullopt);
    shoot(view, QStringLiteral("background-system"));
    QColor pixel = painted(view).pixelColor(320, 300);
    const QColor text = SystemColors::textBackground.in(ThemeService::shared().colorScheme());
    EXPECT_NEAR(pixel.alpha(), 128, 2);
    EXPECT_NEAR(pixel.red(), text.red(), 2);
    EXPECT_NEAR(pixel.blue(), text.blue(), 2);

    ThemeService::shared().apply(AppTheme::named(QStringLiteral("nightshade")));
    const ThemeColors colors = *ThemeService::shared().colors();
    shoot(view, QStringLiteral("background-theme"));
    pixel = painted(view).pixelColor(320, 300);
    EXPECT_EQ(pixel.rgba(), colors.content.rgba());
    // Over the backdrop, a theme without a veil keeps its colour.
    EnvironmentValues::setOnBackdrop(view, true);
    EXPECT_EQ(painted(view).pixelColor(320, 300).rgba(), colors.content.rgba());

    const AppTheme gradient = AppTheme::gradientThemes().constFirst();
    ThemeService::shared().apply(gradient);
    const ThemeColors veiled = *ThemeService::shared().colors();
    ASSERT_TRUE(veiled.veilOnBackdrop);
    EXPECT_EQ(view->backgroundColor(), *veiled.veilOnBackdrop);
    EnvironmentValues::setOnBackdrop(view, false);
    EXPECT_EQ(view->backgroundColor(), veiled.content);
    ThemeService::shared().apply(std::nullopt);
}

// ---- The Trash and failed loads, on real folders ------------------------------------------------------

class BrowserViewLoads : public LoadTest
{
protected:
    void SetUp() override
    {
        LoadTest::SetUp();
        window.resize(640, 420);
    }
    void TearDown() override
    {
        delete view;
        FullDiskAccessState::setProbeForTesting({});
        LoadTest::TearDown();
    }
    void show(BrowserState &pane)
    {
        view = new BrowserView(&pane, &window);
        window.show();
    }
    bool settlesOn(PaneContent content)
    {
        return waitUntil([&] {
            view->refresh();
            return view->content() == content;
        });
    }

    TempTree tree;
    QWidget window;
    BrowserView *view = nullptr;
};

TEST_F(BrowserViewLoads, TheTrashShowsItsNoteOverItsListingAndOverItsEmptyState)
{
    if (!hasProgram(QStringLiteral("trash-put")))
        GTEST_SKIP() << "trash-put (trash-cli) is not installed";
    // The home Trash of this test process's own sandbox, emptied, and no other volume with one.
    QDir(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Trash")).removeRecursively();
    MountTable table(tree.file(QStringLiteral("mountinfo"),
                               "40 1 8:17 / " + tree.dir(QStringLiteral("vol")).toUtf8() + " rw - ext4 /dev/sdz1 rw\n"));
    MountTable::setShared(&table);
    const ProcessResult trashed = run(QStringLiteral("trash-put"), {tree.file(QStringLiteral("old.txt"), "x")});
    ASSERT_EQ(trashed.exitCode, 0) << trashed.err.constData();

    BrowserState pane(homeTrashURL());
    show(pane);
    ASSERT_TRUE(settlesOn(PaneContent::listing));
    EXPECT_EQ(namesOf(pane.items()), QStringList{QStringLiteral("old.txt")});
    EXPECT_TRUE(view->trashNote()->isVisible());
    EXPECT_EQ(labelText(view->trashNote(), "note"), QStringLiteral("Items in the Trash are deleted permanently."));
    EXPECT_FALSE(view->keyCatcher()->isVisible());
    shoot(view, QStringLiteral("trash-listing"));

    QDir(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Trash")).removeRecursively();
    pane.reload();
    ASSERT_TRUE(settlesOn(PaneContent::trashEmpty));
    EXPECT_TRUE(view->trashNote()->isVisible());
    EXPECT_EQ(labelText(view->contentWidget(), "title"), QStringLiteral("Trash is Empty"));
    shoot(view, QStringLiteral("trash-empty"));

    FullDiskAccessState::setProbeForTesting([](const QStringList &) { return false; });
    pane.reload();
    ASSERT_TRUE(waitUntil([&] { return !pane.isLoading(); }));
    view->refresh();
    EXPECT_EQ(labelText(view->contentWidget(), "title"), QStringLiteral("Wrenfold needs permission to show the Trash"));
    EXPECT_TRUE(view->trashNote()->isVisible());
}

TEST_F(BrowserViewLoads, TryAgainShowsTheNewFailureAndThenTheListing)
{
    // A pane leaves a folder that is gone after 2 s; a loaded machine must not race that here.
    BrowserState::setNearestFolderDelayForTesting(std::chrono::minutes(5));
    const auto restoreDelay = qScopeGuard([] { BrowserState::setNearestFolderDelayForTesting(std::chrono::seconds(2)); });
    const QString folder = tree(QStringLiteral("later"));
    BrowserState pane(local(folder));
    show(pane);
    ASSERT_TRUE(settlesOn(PaneContent::loadError));
    auto *error = qobject_cast<ErrorView *>(view->contentWidget());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(), *pane.loadError());
    EXPECT_EQ(error->connectButton(), nullptr);
    EXPECT_TRUE(view->keyCatcher()->isVisible());
    shoot(view, QStringLiteral("error"));
    const QString first = error->message();

    tree.file(QStringLiteral("later"), "now a file");
    QTest::mouseClick(error->retryButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] {
        view->refresh();
        return view->content() == PaneContent::loadError && labelText(view->contentWidget(), "message") != first;
    }));
    EXPECT_EQ(labelText(view->contentWidget(), "message"), *pane.loadError());

    QFile::remove(folder);
    tree.file(QStringLiteral("later/inside.txt"), "x");
    QTest::mouseClick(button(view->contentWidget(), "retryButton"), Qt::LeftButton);
    ASSERT_TRUE(settlesOn(PaneContent::listing));
    EXPECT_EQ(pane.currentURL(), local(folder));
    EXPECT_EQ(namesOf(pane.items()), QStringList{QStringLiteral("inside.txt")});
}

} // namespace
