// The folder background menu: which buttons and rows each kind of place gets, their marks and
// shortcuts, and what the rows do.

#include "window/FolderContextMenuModel.h"

#include "activity/ActivityLog.h"
#include "app/AppState.h"
#include "settings/CommandID.h"
#include "browser/InspectorBridge.h"
#include "model/cloud/CloudProvidersService.h"
#include "model/locations/TrashLocations.h"
#include "model/locations/VolumeRoot.h"
#include "operations/FileClipboard.h"
#include "operations/FileOperations.h"
#include "platform/Beep.h"
#include "platform/Paths.h"
#include "sidebar/RecentsCache.h"
#include "window/PaneSlot.h"
#include "window/TabContextMenuView.h"
#include "window/TabGroupStore.h"

#include "app/EmptyTrashFixture.h"
#include "browser/PaneTestSupport.h"
#include "support/BareItems.h"
#include "support/TestSupport.h"

#include <QtCore/QMimeData>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

using Row = FileContextMenuRow;
using Model = FolderContextMenuModel;

// Joins the row ids with spaces, so that a section's content and order compare as one string. A
// section without rows gives an empty string, which equals the {} used in the tables below.
QString ids(const QList<Row> &rows)
{
    QStringList out;
    for (const Row &row : rows)
        out << row.id();
    return out.join(u' ');
}

// The same for the quick buttons, whose ids are enum values and are written out by rawValue().
QString bar(const Model &model)
{
    QStringList out;
    for (const auto &quick : model.quickActions)
        out << rawValue(quick.id);
    return out.join(u' ');
}

/// "id" for an unmarked item, "id=mark" for a marked one, "|" for a divider.
QString items(const QList<Row::SubmenuItem> &list)
{
    // The mark is read from the shortcut field, which these submenus use for check marks and
    // arrows as well as for keys: a checked None followed by a divider and Size reads "then-none=✓
    // | then-size".
    QStringList out;
    for (const Row::SubmenuItem &item : list) {
        if (const auto *action = std::get_if<Row::Action>(&item))
            out << (action->shortcut.isEmpty() ? action->id : action->id + u'=' + action->shortcut);
        else
            out << QStringLiteral("|");
    }
    return out.join(u' ');
}

// Looks through all three sections. The pointer leads into the model passed in, so a temporary
// model is good only until the end of the full expression that uses it. Null means that no row has
// the id or that the row is not an action.
const Row::Action *actionIn(const Model &model, const QString &id)
{
    for (const QList<Row> *section : {&model.viewSection, &model.createSection, &model.utilitySection}) {
        for (const Row &row : *section) {
            if (row.id() == id)
                return std::get_if<Row::Action>(&row.content);
        }
    }
    return nullptr;
}

// Searches the view section only and builds the items anew on each call. They are returned by
// value, unlike the row from actionIn(). An unknown id gives an empty list, while a row with that
// id that is not a submenu makes std::get throw.
QList<Row::SubmenuItem> submenuIn(const Model &model, const QString &id)
{
    for (const Row &row : model.viewSection) {
        if (row.id() == id)
            return std::get<Row::Submenu>(row.content).buildItems();
    }
    return {};
}

// Holds a window with its own tab groups and a list of steps, in which panes and menus note
// reloads and dismissals so that tests can check their order. The panes under test are made apart
// from the window by paneAt(), except where a test needs one that sits in a slot.
class FolderMenu : public PaneTest
{
protected:
    TempTree tree;
    TabGroupStore groups;
    std::unique_ptr<AppState> app;
    QStringList steps;

    void SetUp() override
    {
        PaneTest::SetUp();
        // Both settings are written before the window is built, so that it starts in the test's
        // own folder.
        defaults.setBool(QStringLiteral("Wrenfold.settings.restoreSession"), false);
        defaults.setString(QStringLiteral("Wrenfold.settings.defaultStartFolder"), tree.dir(QStringLiteral("start")));
        app = std::make_unique<AppState>(local(tree.dir(QStringLiteral("start"))), nullptr, &groups);
        // The count is shared by the whole process, so beeps of earlier tests have to be dropped.
        platform::resetBeepCount();
        FileContextMenuModel::setRecordingForTesting(false);
    }
    void TearDown() override
    {
        // These hooks may hold references to the fixture or to a test's locals, so they are all
        // cleared after each test, whether it set them or not.
        FileOperations::setPasteForTesting({});
        InspectorBridge::setPropertiesPresenter({});
        CloudProvidersService::setCloudStorageRootForTesting({});
        setMediaRoots(std::nullopt);
        FileClipboard::shared().setLocalURLs({});
        // The window goes first, while the settings and the rest of the base fixture are still in
        // place.
        app.reset();
        PaneTest::TearDown();
    }

    // Makes a pane that already has its listing, without reading the disk for it. The reload note
    // is connected last, so filling the pane does not add a step.
    std::unique_ptr<RecordingPane> paneAt(const QUrl &url, const QList<FileItem> &items = {})
    {
        auto pane = std::make_unique<RecordingPane>(url);
        pane->setItems(items);
        pane->bumpItemsRevision();
        QObject::connect(pane.get(), &BrowserState::refreshTokenChanged, pane.get(), [this] { steps << QStringLiteral("reload"); });
        return pane;
    }
    // Each call builds a new model from the pane's present state. Its dismiss callback only notes
    // the step, which lets a test see that the menu closes before the action runs.
    Model menu(BrowserState *pane) { return Model(pane, app.get(), [this] { steps << QStringLiteral("dismiss"); }); }
};

TEST_F(FolderMenu, EachPlaceGetsItsButtonsAndRows)
{
    // Shared by the cases where neither terminal row is offered: a plain folder, a volume's Trash
    // and a server's folder.
    const QString plainRows = QStringLiteral("organize-folder copy-folder-path folder-properties");
    const QUrl folder = local(tree.dir(QStringLiteral("docs")));
    // Laid out like the Trash of a mounted volume. It must be treated as an ordinary folder, with
    // no Empty Trash row.
    const QString volumeTrash = tree.dir(QStringLiteral("media/usb/.Trash-0/files"));
    const QString cloud = tree.dir(QStringLiteral("cloud/Drive/work"));
    const FileItem trashed = fileAt(local(platform::localPathOrEmpty(homeTrashURL()) + QStringLiteral("/old.txt")));
    struct Case {
        const char *name;
        QUrl url;
        QList<FileItem> listed = {};
        bool menuActions = false;
        bool embeddedTerminal = false;
        QString bar;
        QString create;
        QString utility;
    };
    // Both settings are on in the cases for Recents, tags, searches and servers, so the missing
    // terminal rows are due to the place. A cloud folder keeps the panel row but loses
    // organize-folder and open-terminal. The two home Trash cases have the same rows and differ
    // only in the role checked in the loop.
    const QList<Case> cases = {
        {"a folder", folder, {}, false, false, QStringLiteral("new paste refresh search"),
         QStringLiteral("new-folder new-file paste-row"), plainRows},
        {"a folder with both settings", folder, {}, true, true, QStringLiteral("new paste refresh search"),
         QStringLiteral("new-folder new-file paste-row"),
         QStringLiteral("organize-folder toggle-embedded-terminal open-terminal copy-folder-path folder-properties")},
        {"Recents", RecentsCache::pageURL(), {}, true, true, QStringLiteral("refresh search"), {}, {}},
        {"a tag's page", local(QStringLiteral("/__wrenfold__/Tags/Red")), {}, true, true, QStringLiteral("refresh search"), {}, {}},
        {"a saved search", QUrl(QStringLiteral("wrenfold-smart:///Big%20files")), {}, true, true, QStringLiteral("refresh search"), {}, {}},
        {"the home Trash with items", homeTrashURL(), {trashed}, false, false, QStringLiteral("refresh search"), {},
         QStringLiteral("empty-trash")},
        {"the empty home Trash", homeTrashURL(), {}, false, false, QStringLiteral("refresh search"), {}, QStringLiteral("empty-trash")},
        {"a volume's Trash", local(volumeTrash), {}, false, false, QStringLiteral("new paste refresh search"),
         QStringLiteral("new-folder new-file paste-row"), plainRows},
        {"a cloud folder", local(cloud), {}, true, true, QStringLiteral("new paste refresh search"),
         QStringLiteral("new-folder new-file paste-row"), QStringLiteral("toggle-embedded-terminal copy-folder-path folder-properties")},
        {"a server's folder", QUrl(QStringLiteral("sftp://me@host/home/me")), {}, true, true, QStringLiteral("new paste refresh search"),
         QStringLiteral("new-folder new-file paste-row"), plainRows},
    };
    // The roots are set before any model is built, as they decide that the two paths above count
    // as a volume's Trash and as a cloud folder.
    setMediaRoots(QStringList{tree(QStringLiteral("media"))});
    CloudProvidersService::setCloudStorageRootForTesting(tree(QStringLiteral("cloud")));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        defaults.setBool(QStringLiteral("Wrenfold.settings.devtools.menuActions"), c.menuActions);
        defaults.setBool(QStringLiteral("Wrenfold.settings.devtools.embeddedTerminal"), c.embeddedTerminal);
        auto pane = paneAt(c.url, c.listed);
        const Model model = menu(pane.get());
        EXPECT_EQ(bar(model), c.bar);
        // The view rows are the same everywhere, even on pages that are not folders on disk.
        EXPECT_EQ(ids(model.viewSection), QStringLiteral("view-mode sort-by then-by keep-folders-on-top"));
        EXPECT_EQ(ids(model.createSection), c.create);
        EXPECT_EQ(ids(model.utilitySection), c.utility);
        // Null for the places without this row, which skips the checks.
        if (const Row::Action *empty = actionIn(model, QStringLiteral("empty-trash"))) {
            // With one trashed item listed the role has to be destructive; with none it must not
            // be.
            EXPECT_EQ(empty->role == Row::Action::Role::destructive, !c.listed.isEmpty()) << "destructive while it lists items";
            EXPECT_EQ(empty->shortcut, TabContextMenuView::shortcutText(CommandID::emptyTrash));
        }
    }
    // The shortcuts of the create rows and the New button's flyout.
    auto pane = paneAt(folder);
    const Model model = menu(pane.get());
    EXPECT_EQ(actionIn(model, QStringLiteral("new-folder"))->shortcut, TabContextMenuView::shortcutText(CommandID::newFolder));
    EXPECT_EQ(actionIn(model, QStringLiteral("paste-row"))->shortcut, TabContextMenuView::shortcutText(CommandID::paste));
    // Without this, two empty texts would satisfy the comparison above.
    EXPECT_FALSE(TabContextMenuView::shortcutText(CommandID::paste).isEmpty());
    // Checked before the next line calls it, since a button need not have a flyout.
    ASSERT_TRUE(model.quickActions.first().submenuItems);
    EXPECT_EQ(items(model.quickActions.first().submenuItems()),
              QStringLiteral("new-quick-folder=%1 new-quick-file").arg(TabContextMenuView::shortcutText(CommandID::newFolder)));
    EXPECT_EQ(model.folderName, QStringLiteral("docs"));
    // The temporary pane lives until the whole comparison is done, so the model's pointer to it
    // stays valid.
    EXPECT_EQ(Model(paneAt(QUrl(QStringLiteral("sftp://me@host"))).get(), app.get(), {}).folderName, QStringLiteral("Folder"))
        << "a location without a last component";
}

TEST_F(FolderMenu, TheViewAndSortSubmenusMarkThePanesChoices)
{
    auto pane = paneAt(local(tree.dir(QStringLiteral("docs"))));
    pane->chooseViewMode(ViewMode::list);
    Model model = menu(pane.get());
    // The full list is compared, so a mark on the wrong item fails as surely as a missing one.
    EXPECT_EQ(items(submenuIn(model, QStringLiteral("view-mode"))), QStringLiteral("view-mode-grid view-mode-list=\u2713"));
    EXPECT_EQ(items(submenuIn(model, QStringLiteral("sort-by"))),
              QStringLiteral("sort-name=\u2191 sort-size sort-modified sort-dateAdded sort-lastOpened sort-kind"));
    // The key of the first sort is left out of this list: no then-name while sorting by name, and
    // no then-size further down, where then-name is back.
    EXPECT_EQ(items(submenuIn(model, QStringLiteral("then-by"))),
              QStringLiteral("then-none=\u2713 | then-size then-modified then-dateAdded then-lastOpened then-kind"));

    // Columns, sorted by Size descending, then by Kind ascending, folders on top.
    pane->chooseViewMode(ViewMode::columns);
    pane->chooseSort(SortKey::size);
    // Choosing the current key again turns the direction round. The second call is made only if
    // the first left it ascending, so the test does not depend on the direction Size starts with.
    if (pane->sortAscending())
        pane->chooseSort(SortKey::size);
    pane->chooseSecondarySort(SortKey::kind);
    // A toggle, so it is called only when folders are not on top yet.
    if (!pane->keepFoldersOnTop())
        pane->toggleKeepFoldersOnTop();
    // Built again because a row such as keep-folders-on-top stores its mark as text when the model
    // is made.
    model = menu(pane.get());
    // The submenu has no item for columns, so neither grid nor list may be marked.
    EXPECT_EQ(items(submenuIn(model, QStringLiteral("view-mode"))), QStringLiteral("view-mode-grid view-mode-list")) << "nothing marked";
    EXPECT_EQ(items(submenuIn(model, QStringLiteral("sort-by"))),
              QStringLiteral("sort-name sort-size=\u2193 sort-modified sort-dateAdded sort-lastOpened sort-kind"));
    EXPECT_EQ(items(submenuIn(model, QStringLiteral("then-by"))),
              QStringLiteral("then-none | then-name then-modified then-dateAdded then-lastOpened then-kind=\u2191"));
    EXPECT_EQ(actionIn(model, QStringLiteral("keep-folders-on-top"))->shortcut, QStringLiteral("\u2713"));

    // Choosing: the pane's own operations, after the dismissal.
    const auto choose = [&](const QString &submenu, const QString &id) {
        // An id that is not found runs nothing; the check after each call would then fail, as each
        // choice differs from the pane's present state.
        for (const Row::SubmenuItem &item : submenuIn(model, submenu)) {
            if (const auto *action = std::get_if<Row::Action>(&item); action && action->id == id)
                action->handler();
        }
    };
    // Drops what was noted so far, so that the count at the end covers just the three choices.
    steps.clear();
    choose(QStringLiteral("view-mode"), QStringLiteral("view-mode-grid"));
    EXPECT_EQ(pane->viewMode(), ViewMode::grid);
    choose(QStringLiteral("sort-by"), QStringLiteral("sort-modified"));
    EXPECT_EQ(pane->sortKey(), SortKey::modified);
    choose(QStringLiteral("then-by"), QStringLiteral("then-none"));
    EXPECT_EQ(pane->secondarySortKey(), std::nullopt);
    // One dismissal for each choice.
    EXPECT_EQ(steps.count(QStringLiteral("dismiss")), 3);
}

TEST_F(FolderMenu, NoneInThenByWithoutASecondKeyStillRemembersTheSort)
{
    auto pane = paneAt(local(tree.dir(QStringLiteral("docs"))));
    // The case depends on there being no second key, so that picking None changes nothing and only
    // the remembering is left to see.
    ASSERT_EQ(pane->secondarySortKey(), std::nullopt);
    // rememberSort() ends in the pane's navigation callback.
    int remembered = 0;
    // Set once the pane is ready, so only the pick below can raise the count.
    pane->setOnNavigate([&] { ++remembered; });
    for (const Row::SubmenuItem &item : submenuIn(menu(pane.get()), QStringLiteral("then-by"))) {
        if (const auto *action = std::get_if<Row::Action>(&item); action && action->id == u"then-none")
            action->handler();
    }
    EXPECT_EQ(remembered, 1);
}

TEST_F(FolderMenu, PasteTakesTheAppsClipboardInOneGroupElseTheSystemsAsAFile)
{
    const QUrl folder = local(tree.dir(QStringLiteral("docs")));
    auto pane = paneAt(folder);
    // Stands in for the real paste. It notes the target folder and whether an activity group is
    // open at the moment of the call, which gives "paste(docs, grouped 1)" when one is.
    FileOperations::setPasteForTesting([this](FileClipboard *, const QUrl &into, platform::UndoManager *) {
        steps << QStringLiteral("paste(%1, grouped %2)").arg(platform::lastPathComponent(into.path())).arg(ActivityLog::isGrouping());
    });
    FileClipboard::shared().copy({local(tree.file(QStringLiteral("a.txt"), "a"))});
    ASSERT_TRUE(FileClipboard::shared().hasContent());
    Model model = menu(pane.get());
    // Paste is the second button, after New, as the first test establishes.
    model.quickActions[1].handler();
    // The reload comes some time after the handler has returned, so it is waited for before the
    // steps are compared.
    ASSERT_TRUE(waitUntil([&] { return steps.contains(QStringLiteral("reload")); }));
    // Comparing the whole list fixes the order: the menu closes, the paste runs inside its group,
    // and only then is the pane reloaded.
    EXPECT_EQ(steps, (QStringList{QStringLiteral("dismiss"), QStringLiteral("paste(docs, grouped 1)"), QStringLiteral("reload")}));

    // An image on the system clipboard becomes a file; nothing usable beeps.
    FileClipboard::shared().setLocalURLs({});
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    QGuiApplication::clipboard()->setImage(image);
    steps.clear();
    // The row this time, third in the create section after the two New rows; it has to do the same
    // as the button.
    std::get<Row::Action>(menu(pane.get()).createSection[2].content).handler();
    EXPECT_TRUE(waitUntil([&] { return QDir(platform::localPathOrEmpty(folder)).entryList(QDir::Files).size() == 1; }))
        << "a new image file";
    EXPECT_EQ(platform::beepCount(), 0);
    // Now both clipboards are empty, which leaves nothing to paste.
    QGuiApplication::clipboard()->clear();
    std::get<Row::Action>(menu(pane.get()).createSection[2].content).handler();
    EXPECT_EQ(platform::beepCount(), 1);
}

TEST_F(FolderMenu, EmptyTrashOnAnEmptyPaneOnlyBeeps)
{
    int asked = 0;
    // Counts every alert that asks for an answer, so a confirmation that should not appear is
    // noticed and does not block the test.
    platform::AlertService::shared().setTestAnswerer([&](const platform::Alert &) {
        ++asked;
        return 1;
    });
    // Made without items, which is the state that must lead to a beep instead of a question.
    auto pane = paneAt(homeTrashURL());
    const Model model = menu(pane.get());
    const Row::Action *empty = actionIn(model, QStringLiteral("empty-trash"));
    ASSERT_TRUE(empty);
    empty->handler();
    // Lets background work and queued calls finish first, so that a question asked late would
    // still be counted before asked is compared with 0.
    drainPools();
    runQueuedCalls();
    EXPECT_EQ(platform::beepCount(), 1);
    EXPECT_EQ(asked, 0);
    // The answerer refers to the local counter, so it is removed before that goes out of scope.
    platform::AlertService::shared().setTestAnswerer({});
}

TEST_F(FolderMenu, TheTerminalRowFlipsTheSlotHoldingThisPane)
{
    defaults.setBool(QStringLiteral("Wrenfold.settings.devtools.embeddedTerminal"), true);
    app->setPaneLayout(PaneLayout::row2);
    ASSERT_GE(app->panes().size(), 2);
    // The focus stays on slot 0 while the menu belongs to the pane in slot 1, so acting on the
    // focused slot by mistake would show.
    app->setFocusedPaneIndex(0);
    BrowserState *second = app->panes().at(1)->browser();
    ASSERT_TRUE(second);
    const Model model(second, app.get(), [] {});
    const Row::Action *row = actionIn(model, QStringLiteral("toggle-embedded-terminal"));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->title, QStringLiteral("Show Terminal Panel"));
    EXPECT_EQ(row->shortcut, TabContextMenuView::shortcutText(CommandID::toggleTerminal));
    row->handler();
    EXPECT_TRUE(app->panes().at(1)->terminal().isVisible) << "the slot holding this pane";
    EXPECT_FALSE(app->panes().at(0)->terminal().isVisible) << "not the focused one";
    // Read from a new model, built after the flip, since the title depends on the panel's state.
    EXPECT_EQ(actionIn(Model(second, app.get(), [] {}), QStringLiteral("toggle-embedded-terminal"))->title,
              QStringLiteral("Hide Terminal Panel"));
}

TEST_F(FolderMenu, CopyPathAndGetInfo)
{
    // The space in the name tells a plain path from an encoded one, which would read a%20b.
    const QUrl folder = local(tree.dir(QStringLiteral("a b")));
    auto pane = paneAt(folder);
    actionIn(menu(pane.get()), QStringLiteral("copy-folder-path"))->handler();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), platform::localPathOrEmpty(folder)) << "the plain path, spaces and all";

    QList<FileItem> shown;
    // Receives the record in place of the properties window. It stays set for the server's folder
    // below, so the list grows to two.
    InspectorBridge::setPropertiesPresenter([&](const FileItem &item) { shown << item; });
    actionIn(menu(pane.get()), QStringLiteral("folder-properties"))->handler();
    // Stops before indexing if nothing was shown.
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].url, folder);
    EXPECT_TRUE(shown[0].isDirectory);

    // A server's folder: a record made without the disk (there is nothing at that path here).
    const QUrl server(QStringLiteral("sftp://me@host/srv/data"));
    auto remote = paneAt(server);
    actionIn(menu(remote.get()), QStringLiteral("folder-properties"))->handler();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[1].url, server);
    EXPECT_EQ(shown[1].name, QStringLiteral("data"));
    EXPECT_TRUE(shown[1].isDirectory);
    EXPECT_EQ(shown[1].utType, std::optional<QString>(QStringLiteral("inode/directory")));
    // The size is unknown and must stay unset, not turn into 0.
    EXPECT_EQ(shown[1].size, std::nullopt);
}

// ---- Empty Trash through the row, on a real Trash -----------------------------------------------

class FolderMenuEmptyTrash : public EmptyTrashFixture
{
};

// Runs the row against a real Trash in which one item cannot be deleted. That item has to keep its
// info record, as the record is what allows it to be put back, while the deleted ones lose theirs.
TEST_F(FolderMenuEmptyTrash, OnlyTheDeletedItemsLoseTheirWayBack)
{
    // Adds an ordinary and a hidden file to what the fixture has already trashed, so the emptying
    // has to cover both kinds.
    const ProcessResult put = run(QStringLiteral("trash-put"), {tree.file(QStringLiteral("more/note"), "n"),
                                                                 tree.file(QStringLiteral("more/.env"), "e")});
    ASSERT_EQ(put.exitCode, 0) << put.err.constData();
    const QString failing = trash + QStringLiteral("/files/plain.txt");
    // Refuses one path with EACCES and lets the others be deleted for real. The path is captured
    // by value, so the hook does not depend on this test's locals.
    setDeletionFaultForTesting([failing](const QString &path) -> std::optional<platform::PosixError> {
        if (path == failing)
            return platform::PosixError::fromErrno(EACCES);
        return std::nullopt;
    });
    const std::unique_ptr<AppState> state = window();
    BrowserState *pane = state->activeBrowser();
    pane->navigate(homeTrashURL(), false);
    // The row acts on what the pane lists, and an empty listing would only beep, so the model is
    // built after loading has ended.
    ASSERT_TRUE(waitUntil([&] { return !pane->isLoading() && !pane->items().isEmpty(); }));
    const FolderContextMenuModel model(pane, state.get(), [] {});
    const Row::Action *empty = nullptr;
    for (const Row &row : model.utilitySection) {
        if (row.id() == u"empty-trash")
            empty = std::get_if<Row::Action>(&row.content);
    }
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->role, Row::Action::Role::destructive);
    empty->handler();
    // Emptying goes on after the handler returns. The beep that reports the failure is the sign to
    // go on, with a generous limit for the deletions before it.
    ASSERT_TRUE(waitUntil([&] { return platform::beepCount() == 1; }, 20000));
    EXPECT_EQ(asked, 1);
    // Both halves of the failed item remain, the file and its trashinfo. Nothing is left of note,
    // .env or their records.
    EXPECT_EQ(trashEntries(), (QStringList{"files/plain.txt", "info/plain.txt.trashinfo"}));
    const QList<platform::Alert> alerts = platform::AlertService::shared().shownAlerts();
    // Only the first of the two alerts counted as a question; the last one has to name the item
    // that could not be deleted.
    ASSERT_EQ(alerts.size(), 2);
    EXPECT_TRUE(alerts.last().title.contains(QStringLiteral("plain.txt"))) << qPrintable(alerts.last().title);
}

} // namespace
} // namespace wf::test
