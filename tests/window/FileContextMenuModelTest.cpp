// The file context menu's model: which rows a right click gets, in which order, and what the
// handlers do with the pane and window they were built for.

#include "window/FolderMenuRules.h"
#include "views/ListCellValues.h"
#include "window/FileContextMenuModel.h"

#include "app/AppState.h"
#include "settings/CommandID.h"
#include "settings/HabitKeys.h"
#include "archives/ArchiveService.h"
#include "model/locations/ArchiveEntryScheme.h"
#include "model/MailAttachmentInfo.h"
#include "model/MountTable.h"
#include "model/locations/TrashLocations.h"
#include "operations/FileOperations.h"
#include "platform/MimeApplications.h"
#include "platform/Paths.h"
#include "platform/UserFolders.h"
#include "settings/KeyboardShortcutBinding.h"
#include "settings/ShortcutSettings.h"
#include "share/ShareLinkService.h"
#include "sidebar/PinnedItemsService.h"
#include "terminal/DevApps.h"
#include "terminal/GitStatusService.h"
#include "window/FileManagerReveal.h"
#include "window/FolderContextMenuModel.h"
#include "window/SelectionActionPill.h"
#include "window/TabContextMenuView.h"
#include "window/TabGroupStore.h"
#include "window/widgets/ContextMenuPanel.h"
#include "window/widgets/QuickActionBar.h"

#include "browser/PaneTestSupport.h"
#include "support/AccessibleTree.h"
#include "support/BareItems.h"
#include "support/DesktopSandbox.h"
#include "support/PrivateBus.h"
#include "support/TestSupport.h"

#include <QtCore/QFileInfo>
#include <QtCore/QMap>
#include <QtCore/QTemporaryDir>
#include <QtDBus/QDBusConnection>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

using Model = FileContextMenuModel;
using Row = FileContextMenuRow;
using Kind = Model::QuickAction::Kind;

// Keeps the order of the rows, so a comparison of the joined ids checks the sequence as well as
// the set of rows.
QStringList idsOf(const QList<Row> &rows)
{
    QStringList ids;
    for (const Row &row : rows)
        ids << row.id();
    return ids;
}

// Flattens a model into one line, so a single string comparison covers the bar and all three
// sections with their order. An empty part leaves nothing between its label and the bar sign,
// which is why an expected text with no buttons reads "bar:  |" with two spaces. Titles, headers
// and enabled flags are not part of it.
QString describe(const Model &model)
{
    QStringList bar;
    for (const Model::QuickAction &action : model.quickActions)
        bar << rawValue(action.id);
    // The four texts go in through one arg() call, which replaces the places in a single pass; an
    // id holding a percent sign could not be taken for a later place.
    return QStringLiteral("bar: %1 | primary: %2 | secondary: %3 | utility: %4")
        .arg(bar.join(u' '), idsOf(model.primarySection).join(u' '), idsOf(model.secondarySection).join(u' '),
             idsOf(model.utilitySection).join(u' '));
}

// The pointer leads into the lists of the given model, so it holds only while that model lives and
// its sections stay unchanged. The sections are searched in the order they are drawn and the first
// match wins; null means that no row has the id.
const Row *findRow(const Model &model, const QString &id)
{
    for (const QList<Row> *section : {&model.primarySection, &model.secondarySection, &model.utilitySection}) {
        // Taken by reference because the address of the element is returned; a copy would be gone
        // after the loop step.
        for (const Row &row : *section) {
            if (row.id() == id)
                return &row;
        }
    }
    return nullptr;
}

// Lets a test read a row's fields in one expression. A missing row is reported as a failure and
// answered with a blank action, so the remaining checks of the test still run. A row that exists
// but holds a submenu or the tag colours also gives the blank action, without a failure of its
// own. The reference points into the model, so the model must outlive it.
const Row::Action &actionOf(const Model &model, const QString &id)
{
    const Row *row = findRow(model, id);
    // EXPECT rather than ASSERT: a fatal assertion returns without a value, which a function
    // returning a reference does not allow.
    EXPECT_TRUE(row) << qPrintable(id);
    // Static, so that the reference handed out for a missing row stays valid after the return.
    static const Row::Action none;
    if (!row || !std::holds_alternative<Row::Action>(row->content))
        return none;
    return std::get<Row::Action>(row->content);
}

// The names of the recorded calls in the order they were made. It depends on recording being
// switched on, which the fixture does in SetUp.
QStringList callNames()
{
    QStringList names;
    for (const Model::ActionCall &call : Model::actionCallsForTesting())
        names << call.name;
    return names;
}

/// Every handler of a model, with a name: bar buttons, rows, submenu items and the tag dots.
QList<std::pair<QString, std::function<void()>>> everyHandler(const Model &model)
{
    // The handlers are stored as copies, so the list does not depend on the model's own lists
    // staying in place.
    QList<std::pair<QString, std::function<void()>>> handlers;
    for (const Model::QuickAction &action : model.quickActions)
        handlers.append({QStringLiteral("bar:") + rawValue(action.id), action.handler});
    for (const QList<Row> *section : {&model.primarySection, &model.secondarySection, &model.utilitySection}) {
        for (const Row &row : *section) {
            if (const auto *action = std::get_if<Row::Action>(&row.content)) {
                handlers.append({action->id, action->handler});
            } else if (const auto *submenu = std::get_if<Row::Submenu>(&row.content)) {
                // The submenu is built here, while the caller's pane and window still exist. Its
                // handlers can therefore be run later, after one of the two has gone, just like
                // those of the plain rows.
                for (const Row::SubmenuItem &item : submenu->buildItems()) {
                    // Submenu entries that are not actions have nothing to run and are left out.
                    // The name joins both ids, as in "compress-to/compress-tarGz".
                    if (const auto *inner = std::get_if<Row::Action>(&item))
                        handlers.append({submenu->id + u'/' + inner->id, inner->handler});
                }
            } else if (const auto *tags = std::get_if<Row::TagsRow>(&row.content)) {
                // The tag row has one toggle function for all its colours, so each colour gets a
                // closure that passes its own value. Both are captured by value, as the loop
                // variable ends with each step.
                for (const TagColor color : tags->colors)
                    handlers.append({QStringLiteral("tag:") + rawValue(color), [toggle = tags->toggle, color] { toggle(color); }});
            }
        }
    }
    return handlers;
}

// Base of the tests that need a pane or files on disk. It switches the menu's actions to
// recording, counts how often a menu asks to be closed, and puts the process-wide services back
// after each test. One test also calls TearDown and SetUp itself between its table rows, so both
// must bear being run several times on one object.
class FileContextMenuModelTest : public PaneTest
{
protected:
    // A member, so it lives as long as the test object: files made at the start of a test are
    // still there after a TearDown and SetUp called from within it.
    TempTree tree;
    // Raised by the dismiss function that menu() hands to each model. SetUp does not clear it, so
    // a test that counts per case sets it back to zero itself.
    int dismissals = 0;

    void SetUp() override
    {
        // The base is set up first and taken down last, so the fixture's own steps run while the
        // base's state is in place.
        PaneTest::SetUp();
        // The actions record what they were asked and do nothing.
        Model::setRecordingForTesting(true);
        // The shortcut settings are one object for the whole process; a binding left by an earlier
        // test would change the key texts read here.
        ShortcutSettings::shared().resetForTesting();
    }
    void TearDown() override
    {
        Model::setRecordingForTesting(false);
        ShortcutSettings::shared().resetForTesting();
        ShareLinkService::shared().setSharingForTesting(false);
        // A connection with an empty name is not connected, so the reveal code no longer holds the
        // bus of a finished test.
        FileManagerReveal::setConnectionForTesting(QDBusConnection(QString()));
        // The shared table may be a local variable of a test. Dropping the pointer here keeps
        // later code from reading a table that has been destroyed.
        MountTable::setShared(nullptr);
        PaneTest::TearDown();
    }

    // Writes a one-byte file into the tree and returns the item for it, so the item's URL names
    // something that exists. Folders in the relative path are part of the name, as in
    // "docs/a.txt".
    FileItem fileItem(const QString &relative)
    {
        return fileAt(local(tree.file(relative, "x")));
    }
    FileItem folderItem(const QString &relative) { return fileAt(local(tree.dir(relative)), true); }

    /// A pane on the tree listing `items` (display order by name), with `selected` selected.
    std::unique_ptr<RecordingPane> paneWith(const QList<FileItem> &items, const QList<QUrl> &selected = {})
    {
        auto pane = std::make_unique<RecordingPane>(local(tree.path()));
        pane->setItems(items);
        pane->bumpItemsRevision();
        // The selection is a set and has no order of its own. The order of a menu's targets must
        // therefore come from how the pane shows its items, whatever order the list here has.
        pane->setSelection(QSet<QUrl>(selected.begin(), selected.end()));
        return pane;
    }

    // The dismiss function captures the fixture, so a model made here must not be run after the
    // test object is gone. Its dismissal only counts; it does not close a panel. The pane and the
    // window may both be null.
    Model menu(const FileItem &item, BrowserState *pane, AppState *app = nullptr)
    {
        return Model(item, pane, app, {}, [this] { ++dismissals; });
    }
};

// One table checks the rows as a function of the clicked item, the selection and the settings.
// Cases next to each other mostly differ by one condition, so the difference between two expected
// texts is the effect of that condition.
TEST_F(FileContextMenuModelTest, SectionsFollowTheClickTheSelectionAndTheSettings)
{
    // Declared ahead of the loop, so the bus daemon outlives the connections that the single cases
    // open to it.
    PrivateBus bus;
    const FileItem a = fileItem(QStringLiteral("docs/a.txt"));
    const FileItem b = fileItem(QStringLiteral("docs/b.txt"));
    const FileItem d = fileItem(QStringLiteral("other/d.txt"));
    const FileItem folder = folderItem(QStringLiteral("folder"));
    const FileItem archive = fileItem(QStringLiteral("A.TGZ"));
    const FileItem home = fileAt(local(platform::homeFolderPath()), true);

    // Two items in the home Trash, put there by the freedesktop tool itself.
    const bool haveTrashPut = hasProgram(QStringLiteral("trash-put"));
    // Stays empty when the tool is missing. The table is still built then, with value(0) giving a
    // default item, and the cases that need the Trash are reported and passed over before that
    // item is used.
    QList<FileItem> trashed;
    if (haveTrashPut) {
        for (const char *name : {"t1.txt", "t2.txt"}) {
            const QString path = tree.file(QString::fromLatin1(name), "x");
            ASSERT_EQ(run(QStringLiteral("trash-put"), {path}).exitCode, 0);
            const QString inTrash = platform::localPathOrEmpty(homeTrashURL()) + u'/' + QString::fromLatin1(name);
            // The next step reads the item at this path, so a file that landed under another name
            // or in another Trash ends the test here with the path in the message.
            ASSERT_TRUE(QFileInfo::exists(inTrash)) << qPrintable(inTrash);
            trashed << fileAt(local(inTrash));
        }
    }

    // A folder on a network mount, as the mount table has it.
    const FileItem shareFolder = folderItem(QStringLiteral("share/projects"));
    // Two lines in the kernel's mountinfo format: mount 28 is the ext4 root, and mount 40, whose
    // parent is 28, is a cifs share mounted on the tree's "share" folder. A path such as
    // share/projects lies below both mount points, and the deeper one makes it a network folder.
    const QString mountInfo = tree.file(QStringLiteral("mountinfo"),
                                        "28 1 254:0 / / rw - ext4 /dev/vda rw\n40 28 0:40 / " + tree(QStringLiteral("share")).toUtf8()
                                            + " rw - cifs //nas/share rw\n");
    // Lives outside the loop, because the case that installs it as the shared table passes on its
    // address.
    MountTable table(mountInfo);

    // The rows of one ordinary file. Several cases reuse this text to state that their condition
    // changes nothing, such as a click on an unselected file while others are selected.
    const QString file = QStringLiteral("bar: cut copy rename delete | primary: new-folder-with-selection open open-with | "
                                        "secondary: share-with duplicate share-link add-to-shelf pin-to-start compress compress-to tags | "
                                        "utility: copy-path properties");
    // The place before "duplicate" takes "organize " with its trailing space, or nothing, so the
    // text has single spaces either way. Files a and b share the folder docs and get the row; a
    // and d lie in docs and other and do not. The pin row is absent, as it takes one target.
    const QString twoFiles = QStringLiteral("bar: cut copy rename delete | primary: new-folder-with-selection open open-with | "
                                            "secondary: share-with %1duplicate share-link add-to-shelf compress compress-to tags | "
                                            "utility: copy-path properties");
    struct Case {
        const char *name;
        FileItem clicked;
        QList<FileItem> selected;
        // Runs after the loop has put the settings to their starting values and opened the bus
        // connection, so it may change either. Empty when the case needs no preparation.
        std::function<void()> arrange;
        QString expected;
        // Compared with the header only when it is not empty.
        QString title = {};
        // Set for cases that use items from the Trash, so they fail with a clear message when
        // trash-put is not installed.
        bool needsTrash = false;
        bool needsBus = false;
    };
    // Points to read from the table: a Trash menu needs all of its targets in the Trash, and one
    // item outside brings back the ordinary rows. The home folder among the targets removes the
    // whole bar and the new-folder row, even if another item was clicked. A folder adds
    // open-new-tab, customize-folder and show-activity, and a network mount takes show-activity
    // away again. The archive row appears for "A.TGZ", so the extension is matched without regard
    // to case.
    const QList<Case> cases = {
        {"a plain file", a, {}, {}, file, QStringLiteral("a.txt")},
        {"an unselected file while others are selected", a, {b, d}, {}, file, QStringLiteral("a.txt")},
        {"a plain folder", folder, {}, {},
         QStringLiteral("bar: cut copy rename delete | primary: new-folder-with-selection open open-with open-new-tab | "
                        "secondary: share-with duplicate share-link add-to-shelf pin-to-start compress compress-to customize-folder tags | "
                        "utility: copy-path properties show-activity"),
         QStringLiteral("folder")},
        {"an upper-case archive extension", archive, {}, {},
         QStringLiteral("bar: cut copy rename delete | primary: new-folder-with-selection open open-with | "
                        "secondary: share-with extract duplicate share-link add-to-shelf pin-to-start compress compress-to tags | "
                        "utility: copy-path properties")},
        {"two files in one folder", a, {a, b}, {}, twoFiles.arg(QStringLiteral("organize ")), QStringLiteral("2 items")},
        {"two files in two folders", a, {a, d}, {}, twoFiles.arg(QString()), QStringLiteral("2 items")},
        {"two items in the Trash", haveTrashPut ? trashed.value(0) : a, trashed, {},
         QStringLiteral("bar:  | primary: trash.putback trash.delete | secondary:  | utility: properties"), {}, true},
        {"one item in the Trash and one outside", a, {a, trashed.value(0)}, {}, twoFiles.arg(QString()), {}, true},
        {"a selection holding the home folder", a, {a, home}, {},
         QStringLiteral("bar:  | primary: open open-with | secondary: share-with duplicate share-link add-to-shelf compress compress-to tags | "
                        "utility: copy-path properties")},
        {"the home folder alone", home, {}, {},
         QStringLiteral("bar:  | primary: open open-with open-new-tab | secondary: share-with duplicate share-link add-to-shelf pin-to-start "
                        "compress compress-to customize-folder tags | utility: copy-path properties show-activity")},
        {"a folder on a network mount", shareFolder, {}, [&] { MountTable::setShared(&table); },
         QStringLiteral("bar: cut copy rename delete | primary: new-folder-with-selection open open-with open-new-tab | "
                        "secondary: share-with duplicate share-link add-to-shelf pin-to-start compress compress-to customize-folder tags | "
                        "utility: copy-path properties")},
        {"file manager actions on", a, {}, [this] { defaults.setBool(QString::fromLatin1(FolderMenuRules::kShowFileManagerKey), true); },
         QStringLiteral("bar: cut copy rename delete | primary: new-folder-with-selection open open-with | "
                        "secondary: share-with reveal duplicate share-link add-to-shelf pin-to-start compress compress-to tags | "
                        "utility: copy-path properties"), {}, false, true},
        {"file manager actions on while this app is the file manager", a, {},
         [this] {
             // The setting alone would add the reveal row, as the case before shows. With the
             // service name held by this process the expected text is that of a plain file again.
             defaults.setBool(QString::fromLatin1(FolderMenuRules::kShowFileManagerKey), true);
             // The name "app" finds the connection that the loop opened for this case. The
             // assertion stands in a function of its own, so its failure ends only that function
             // and the menu is still compared.
             ASSERT_TRUE(QDBusConnection(QStringLiteral("app")).registerService(QString::fromLatin1(FileManagerReveal::kServiceName)));
         },
         file, {}, false, true},
        {"developer rows on, no app installed", a, {},
         [this] { defaults.setBool(QStringLiteral("Wrenfold.settings.devtools.menuActions"), true); },
         QStringLiteral("bar: cut copy rename delete | primary: new-folder-with-selection open open-with | "
                        "secondary: share-with duplicate share-link add-to-shelf pin-to-start compress compress-to tags | "
                        "utility: copy-path-as properties")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A missing tool counts as a failure and not as a skip, but the loop goes on so that the
        // other cases are still checked.
        if ((c.needsTrash && !haveTrashPut) || (c.needsBus && bus.address().isEmpty())) {
            ADD_FAILURE() << "missing trash-put or dbus-daemon";
            continue;
        }
        // Puts settings, shared services and recording back between cases, so no case depends on
        // the one before it. The items made above stay usable because the tree is not rebuilt.
        TearDown();
        SetUp();
        // Made anew for each case, so the applications installed on the machine that runs the
        // tests cannot add rows to a menu.
        DesktopSandbox desktop; // no terminal or editor installed
        // The index of applications is kept between calls, so it has to be read again once the
        // empty sandbox is in place.
        platform::MimeApplications::shared().reload();
        // Without a bus this is an unconnected object, which the checks with isConnected() below
        // recognise. The name "app" is released at the end of each step, so the next case can
        // connect under it again.
        QDBusConnection own = bus.address().isEmpty() ? QDBusConnection(QString()) : bus.connect(QStringLiteral("app"));
        FileManagerReveal::setConnectionForTesting(own);
        // Written before arrange() runs; in the opposite order these lines would undo what the
        // case has just switched on.
        defaults.setBool(QString::fromLatin1(FolderMenuRules::kShowFileManagerKey), false);
        defaults.setBool(QStringLiteral("Wrenfold.settings.devtools.menuActions"), false);
        if (c.arrange)
            c.arrange();
        QList<FileItem> listed = {a, b, d, folder, archive};
        QList<QUrl> selected;
        for (const FileItem &item : c.selected) {
            // Selected items from outside the common list, such as the home folder or those in the
            // Trash, are added so that the pane shows all it has selected. For the selection of a
            // and home, the pane lists six items instead of five.
            if (!std::ranges::any_of(listed, [&](const FileItem &shown) { return shown.url == item.url; }))
                listed << item;
            selected << item.url;
        }
        auto pane = paneWith(listed, selected);
        const Model model = menu(c.clicked, pane.get());
        EXPECT_EQ(describe(model), c.expected);
        if (!c.title.isEmpty()) {
            EXPECT_EQ(model.headerTitle, c.title);
        }
        // The local object and the reveal code still refer to the connection, and Qt closes a
        // connection only after the last reference is gone. The service name is therefore given
        // back explicitly before the connection's own name is released.
        if (own.isConnected())
            own.unregisterService(QString::fromLatin1(FileManagerReveal::kServiceName));
        QDBusConnection::disconnectFromBus(QStringLiteral("app"));
    }
}

TEST_F(FileContextMenuModelTest, ArchiveRowsAreOfferedSinceArchivesAreMadeAndUnpacked)
{
    const FileItem zip = fileItem(QStringLiteral("photos.zip"));
    auto pane = paneWith({zip}, {zip.url});
    // Builds the menu and reads the flags in one go. The tuple holds copies, as the model and its
    // rows end with the function.
    const auto enabledRows = [&] {
        const Model model = menu(zip, pane.get());
        const Row *formats = findRow(model, QStringLiteral("compress-to"));
        // The pointer is tested first, so a missing formats row gives false in the third place
        // instead of a null access.
        return std::tuple{actionOf(model, QStringLiteral("extract")).enabled, actionOf(model, QStringLiteral("compress")).enabled,
                          formats && std::get<Row::Submenu>(formats->content).enabled};
    };
    EXPECT_EQ(enabledRows(), std::tuple(true, true, true)) << "compressing and extracting are built";
}

TEST_F(FileContextMenuModelTest, RowsCarryTheirTitlesSymbolsAndRoles)
{
    // Sets the type by hand, so the kind named in the header does not depend on how the type of a
    // one-byte file is detected.
    const auto plainText = [&](const char *name) {
        FileItem item = fileItem(QLatin1StringView(name));
        item.utType = QStringLiteral("text/plain");
        return item;
    };
    const FileItem a = plainText("a.txt");
    const FileItem b = plainText("b.txt");
    const FileItem c = plainText("c.txt");
    auto pane = paneWith({a, b, c}, {a.url, b.url, c.url});

    const Model three = menu(a, pane.get());
    EXPECT_EQ(three.headerTitle, QStringLiteral("3 items"));
    // The subtitle names the common kind when the targets share one. The cases below show the
    // other outcome: a text and a folder have no common kind and become "Mixed selection", while
    // two folders are again "Folder".
    EXPECT_EQ(three.headerSubtitle, kindText(*a.utType)) << "three plain texts are of the kind they share";
    {
        // Of two kinds: a mixed selection.
        const FileItem box = folderItem(QStringLiteral("box"));
        // File b is listed but not selected, so the two targets are the text and the folder.
        auto mixed = paneWith({a, b, box}, {a.url, box.url});
        EXPECT_EQ(menu(a, mixed.get()).headerSubtitle, QStringLiteral("Mixed selection"));
        // Asking for "crate" a second time names the same folder, so its URL matches the item that
        // is listed.
        auto folders = paneWith({box, folderItem(QStringLiteral("crate"))}, {box.url, folderItem(QStringLiteral("crate")).url});
        EXPECT_EQ(menu(box, folders.get()).headerSubtitle, QStringLiteral("Folder"));
    }
    // The count comes from the targets and not from the clicked item: a was clicked, three are
    // selected, so the title says 3. With a single target the number is dropped, as checked
    // further down.
    EXPECT_EQ(actionOf(three, QStringLiteral("share-link")).title, QStringLiteral("Send 3 Items as Link"));
    EXPECT_EQ(actionOf(three, QStringLiteral("add-to-shelf")).title, QStringLiteral("Add 3 Items to Shelf"));
    EXPECT_EQ(actionOf(three, QStringLiteral("compress")).title, QStringLiteral("Compress 3 Items"));
    EXPECT_FALSE(findRow(three, QStringLiteral("pin-to-start"))) << "the Favorites row needs one target";
    // A fatal check, because the lines below index the bar directly.
    ASSERT_EQ(three.quickActions.size(), 4);
    EXPECT_EQ(three.quickActions[3].title, QStringLiteral("Delete"));
    EXPECT_EQ(three.quickActions[3].symbol, QStringLiteral("trash"));
    EXPECT_EQ(three.quickActions[3].role, Model::QuickAction::Role::destructive);
    EXPECT_EQ(three.quickActions[0].role, Model::QuickAction::Role::standard);

    // With nothing selected, the clicked item alone is the target. The model built before is not
    // affected; the new state shows in the next one.
    pane->setSelection({});
    const Model one = menu(a, pane.get());
    EXPECT_EQ(one.headerTitle, QStringLiteral("a.txt"));
    EXPECT_EQ(actionOf(one, QStringLiteral("share-link")).title, QStringLiteral("Send as Link"));
    EXPECT_EQ(actionOf(one, QStringLiteral("add-to-shelf")).title, QStringLiteral("Add to Shelf"));
    EXPECT_EQ(actionOf(one, QStringLiteral("compress")).title, QStringLiteral("Compress"));
    // A reference into the model named "one", which therefore has to be a variable and not a
    // temporary.
    const Row::Action &open = actionOf(one, QStringLiteral("open"));
    EXPECT_TRUE(open.highlight);
    EXPECT_EQ(open.symbol, QStringLiteral("arrow.up.right.square"));
    EXPECT_FALSE(actionOf(one, QStringLiteral("duplicate")).highlight);
    EXPECT_FALSE(findRow(one, QStringLiteral("reveal"))) << "no file manager row with the setting off";

    // Favorites: the title and symbol follow the pins as the menu is built.
    const Row::Action &unpinned = actionOf(one, QStringLiteral("pin-to-start"));
    EXPECT_EQ(unpinned.title, QStringLiteral("Add to Favorites"));
    EXPECT_EQ(unpinned.symbol, QStringLiteral("pin"));
    // Done after the first model was built. The changed title is looked for in a second model,
    // since a row takes its title at building time.
    PinnedItemsService::shared().pin(a.url);
    const Model pinnedMenu = menu(a, pane.get());
    const Row::Action &pinned = actionOf(pinnedMenu, QStringLiteral("pin-to-start"));
    EXPECT_EQ(pinned.title, QStringLiteral("Remove from Favorites"));
    EXPECT_EQ(pinned.symbol, QStringLiteral("pin.slash"));
    // The pins belong to a shared service; leaving this one would change the menus of later tests.
    PinnedItemsService::shared().unpin(a.url);

    // The tag row: all seven colours in order.
    const Row *tags = findRow(one, QStringLiteral("tags"));
    // Fatal, as the next line follows the pointer.
    ASSERT_TRUE(tags);
    EXPECT_EQ(std::get<Row::TagsRow>(tags->content).colors,
              (QList<TagColor>{TagColor::red, TagColor::orange, TagColor::yellow, TagColor::green, TagColor::blue,
                               TagColor::purple, TagColor::gray}));
}

TEST_F(FileContextMenuModelTest, TheQuickActionsTellAScreenReaderTheirKeys)
{
    const FileItem a = fileItem(QStringLiteral("a.txt"));
    auto pane = paneWith({a}, {a.url});
    const Model model = menu(a, pane.get());
    // Pairs a bar button with the command whose key it should announce. The button called delete_
    // belongs to the moveToTrash command.
    struct Case {
        Model::QuickAction::Kind kind;
        CommandID command;
    };
    const Case cases[] = {
        {Model::QuickAction::Kind::cut, CommandID::cut},
        {Model::QuickAction::Kind::copy, CommandID::copy},
        {Model::QuickAction::Kind::rename, CommandID::rename},
        {Model::QuickAction::Kind::delete_, CommandID::moveToTrash},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(rawValue(c.command).toStdString());
        // Searches by the button's id and not by position, so this test does not depend on the
        // order of the bar.
        const auto quick = std::ranges::find(model.quickActions, c.kind, &Model::QuickAction::id);
        ASSERT_NE(quick, model.quickActions.end());
        const QString key = commandKeyText(c.command, ShortcutSettings::shared());
        // Keeps the comparison below from passing with two empty texts.
        EXPECT_FALSE(key.isEmpty());
        EXPECT_EQ(quick->shortcut, key);
        // What the reader gets is the row's key binding.
        QuickActionButton button(*quick);
        EXPECT_EQ(button.menuItemShortcut(), key);
    }
    // A key another command's binding takes is not named for this one.
    ShortcutSettings::shared().setBinding(KeyboardShortcutBinding{QStringLiteral("F2"), 0}, CommandID::getInfo);
    // Rename now has no binding of its own and would fall back to its habit key F2. That key has
    // just been given to getInfo, so the text is empty and does not name a key that runs something
    // else.
    ShortcutSettings::shared().clearBinding(CommandID::rename);
    EXPECT_EQ(commandKeyText(CommandID::rename, ShortcutSettings::shared()), QString());
    ShortcutSettings::shared().resetForTesting();
    // The same clearing after a reset, where F2 is free again. Together with the case above this
    // shows that the fallback depends on the key being untaken.
    ShortcutSettings::shared().clearBinding(CommandID::rename);
    EXPECT_EQ(commandKeyText(CommandID::rename, ShortcutSettings::shared()), QStringLiteral("F2")) << "its habit key";
    ShortcutSettings::shared().resetForTesting();
}

TEST_F(FileContextMenuModelTest, HandlersActOnTheTargetsAndDismissFirst)
{
    // Declared before the window state, which receives its address, so it is destroyed after it.
    TabGroupStore groups;
    // Both settings are written before the window state is made, so it starts from the test's
    // folder and not from a stored session.
    defaults.setBool(QStringLiteral("Wrenfold.settings.restoreSession"), false);
    defaults.setString(QStringLiteral("Wrenfold.settings.defaultStartFolder"), tree.dir(QStringLiteral("start")));
    AppState app(local(tree.dir(QStringLiteral("start"))), nullptr, &groups);
    const FileItem a = fileItem(QStringLiteral("a.txt"));
    const FileItem b = fileItem(QStringLiteral("b.txt"));
    auto pane = paneWith({a, b}, {a.url, b.url});

    // Rename of several: a batch rename request of the targets in display order.
    Model model = menu(b, pane.get(), &app);
    // The bar is cut, copy, rename, delete, so index 2 is rename and index 3 is delete.
    model.quickActions[2].handler();
    EXPECT_EQ(dismissals, 1);
    ASSERT_TRUE(app.pendingBatchRename());
    // The click was on b, yet a comes first: the targets follow the display order and not the
    // click.
    EXPECT_EQ(app.pendingBatchRename()->urls, (QList<QUrl>{a.url, b.url}));
    EXPECT_EQ(app.pendingBatchRename()->state, pane.get());
    // Kept as a copy, because the next request takes the place of this one.
    const QUuid first = app.pendingBatchRename()->id;
    // The model is a temporary that lives to the end of this statement, which is long enough for
    // its handler to run. This is the second dismissal.
    menu(b, pane.get(), &app).quickActions[2].handler();
    EXPECT_NE(app.pendingBatchRename()->id, first) << "each request is new";

    // The stand-in actions receive the targets and the pane.
    Model::clearActionCallsForTesting();
    // Third dismissal, after the two renames.
    model.quickActions[3].handler();
    // Called directly on the row, as the tags are not an action with a handler.
    std::get<Row::TagsRow>(findRow(model, QStringLiteral("tags"))->content).toggle(TagColor::blue);
    // One for each rename and one for delete make three; the tag toggle in between has added none.
    EXPECT_EQ(dismissals, 3) << "the tag row leaves the menu open";
    actionOf(model, QStringLiteral("compress")).handler();
    ASSERT_EQ(callNames(), (QStringList{QStringLiteral("moveToTrash"), QStringLiteral("applyTag"), QStringLiteral("compress")}));
    // Refers to the live record and not to a copy, so it must be read before the record is cleared
    // again.
    const auto &calls = Model::actionCallsForTesting();
    EXPECT_EQ(calls[0].urls, (QList<QUrl>{a.url, b.url}));
    EXPECT_EQ(calls[0].state, pane.get());
    // The detail joins the colour with the new state. The fresh files carry no blue tag, so the
    // toggle switches it on.
    EXPECT_EQ(calls[1].detail, QStringLiteral("blue:on"));
    EXPECT_EQ(calls[2].detail, QStringLiteral("zip"));

    // "Other Formats".
    const auto &formats = std::get<Row::Submenu>(findRow(model, QStringLiteral("compress-to"))->content);
    QStringList titles;
    // The get throws if an entry is anything but an action, so the comparison also requires that
    // this submenu has no other kinds of entries.
    for (const Row::SubmenuItem &item : formats.buildItems())
        titles << std::get<Row::Action>(item).id + u'=' + std::get<Row::Action>(item).title;
    EXPECT_EQ(titles, (QStringList{QStringLiteral("compress-sevenZip=7z"), QStringLiteral("compress-tarGz=TAR.GZ"),
                                   QStringLiteral("compress-tarXz=TAR.XZ")}));

    // A link share running when the menu was built is remembered by the row.
    ShareLinkService::shared().setSharingForTesting(true);
    // Built while the flag is on and run after it is off again. The detail "sharing" can then come
    // only from what the row noted when it was built.
    const Model sharing = menu(a, pane.get(), &app);
    ShareLinkService::shared().setSharingForTesting(false);
    Model::clearActionCallsForTesting();
    actionOf(sharing, QStringLiteral("share-link")).handler();
    ASSERT_EQ(callNames(), QStringList{QStringLiteral("shareLink")});
    EXPECT_EQ(Model::actionCallsForTesting()[0].detail, QStringLiteral("sharing"));

    // Rename of one: the inline rename of the item.
    pane->setSelection({});
    // With no selection there is one target, and the request goes to the pane for editing in place
    // rather than to the window as a batch.
    menu(a, pane.get(), &app).quickActions[2].handler();
    EXPECT_EQ(pane->renamingURL(), std::optional<QUrl>(a.url));
}

TEST_F(FileContextMenuModelTest, AFreedPaneOrWindowLeavesEveryHandlerOnlyDismissing)
{
    // The hook replaces the question asked before a deletion. Being asked at all is the failure,
    // and the answer false declines the deletion.
    FileOperations::setConfirmDeletionForTesting([](const QList<QUrl> &) {
        ADD_FAILURE() << "nothing may be asked for a closed pane";
        return false;
    });
    // Developer rows and two installed terminals add their submenu to the menu, so handlers inside
    // submenus are covered along with the plain rows.
    defaults.setBool(QStringLiteral("Wrenfold.settings.devtools.menuActions"), true);
    DesktopSandbox desktop;
    const QStringList terminals = DevApps::terminalDesktopIds();
    desktop.application(desktop.userApplications(), terminals.at(0), {});
    desktop.application(desktop.userApplications(), terminals.at(1), {});
    platform::MimeApplications::shared().reload();
    const FileItem folder = folderItem(QStringLiteral("folder"));
    const FileItem b = fileItem(QStringLiteral("b.txt"));

    defaults.setBool(QStringLiteral("Wrenfold.settings.restoreSession"), false);
    defaults.setString(QStringLiteral("Wrenfold.settings.defaultStartFolder"), tree.dir(QStringLiteral("start")));
    // The two owners are freed in separate rounds, because a handler may depend on either one. In
    // the second round the pane still exists, and even so no action may be recorded.
    for (const bool freeWindow : {false, true}) {
        SCOPED_TRACE(freeWindow ? "window freed" : "pane freed");
        TabGroupStore groups;
        // Held by a pointer so that it can be destroyed in the middle of the test, while the model
        // and its handlers remain.
        auto app = std::make_unique<AppState>(local(tree.dir(QStringLiteral("start"))), nullptr, &groups);
        auto pane = paneWith({folder, b}, {folder.url, b.url});
        const Model model = menu(folder, pane.get(), app.get());
        // Collected before anything is freed, since opening the submenus is part of collecting.
        const auto handlers = everyHandler(model);
        // Guards against a test that passes because hardly any handlers were found.
        ASSERT_GE(handlers.size(), 20);
        if (freeWindow)
            app.reset();
        else
            pane.reset();
        // Both counters start from zero here, so that only the calls made after the freeing are
        // counted.
        dismissals = 0;
        Model::clearActionCallsForTesting();
        for (const auto &[name, handler] : handlers)
            handler();
        // The sum matches one dismissal per handler. The tag colours are among them, so with the
        // pane or window gone a toggle closes the menu too, unlike a toggle on a living pane.
        EXPECT_EQ(dismissals, handlers.size());
        EXPECT_EQ(callNames(), QStringList());
        // Runs whatever a handler put off to a later turn, so that a late use of the freed object
        // would show up in this round.
        runQueuedCalls();
    }
    // The hook is process-wide and would otherwise stay in force for later tests.
    FileOperations::setConfirmDeletionForTesting({});
}

TEST_F(FileContextMenuModelTest, TargetsComeInDisplayOrder)
{
    const FileItem a = fileItem(QStringLiteral("a.txt"));
    const FileItem b = fileItem(QStringLiteral("b.txt"));
    const FileItem c = fileItem(QStringLiteral("c.txt"));
    // Exists on disk but is not handed to the pane, so it is selected without being shown.
    const QUrl hidden = local(tree.file(QStringLiteral("z/hidden.txt")));
    auto pane = paneWith({c, a, b});
    // Given in a mixed order on purpose; the results below do not depend on it.
    pane->setSelection({c.url, b.url, a.url, hidden});
    EXPECT_EQ(Model::targetsFor(b, pane.get()), (QList<QUrl>{a.url, b.url, c.url, hidden}))
        << "shown rows in display order, then what is not shown";
    // Turns the shown rows around, from a, b, c to c, b, a. The item that is not shown has no
    // place in the order and stays at the end.
    pane->setSortAscending(false);
    EXPECT_EQ(Model::targetsFor(b, pane.get()), (QList<QUrl>{c.url, b.url, a.url, hidden}));
    // The clicked item is not part of the selection, so the selection is ignored and the item is
    // the one target, although four others are selected.
    EXPECT_EQ(Model::targetsFor(fileItem(QStringLiteral("d.txt")), pane.get()).size(), 1);
}

TEST_F(FileContextMenuModelTest, ItemsElsewhereGoToTheirOwnMenus)
{
    FileItem mail = fileItem(QStringLiteral("mail.pdf"));
    // The attachment has a local file URL like any other file; it is this field that sends it to
    // the Mail menu.
    mail.mail = MailAttachmentInfo{};
    mail.mail->isDownloaded = true;
    const struct Case {
        const char *name;
        FileItem item;
        // The prefix before the dot tells which menu answered, so the first row is enough to
        // identify it.
        const char *firstRow;
    } cases[] = {
        {"a phone's photo", fileAt(QUrl(QStringLiteral("wrenfold-device://phone/DCIM/1.jpg"))), "device.open"},
        {"a Mail attachment", mail, "mail.open"},
        {"a server's file", fileAt(QUrl(QStringLiteral("sftp://host/home/me/a.txt"))), "remote.open"},
        {"an archive entry", fileAt(QUrl(QString::fromLatin1(kArchiveEntryScheme) + QStringLiteral(":///x.zip/inner.txt"))), "archive.open"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Built without a pane, since the choice of menu is expected to follow from the item
        // alone.
        const Model model = menu(c.item, nullptr);
        ASSERT_FALSE(model.primarySection.isEmpty());
        EXPECT_EQ(model.primarySection.first().id(), QString::fromLatin1(c.firstRow));
        EXPECT_TRUE(model.secondarySection.isEmpty());
        EXPECT_EQ(model.targets, QList<QUrl>{c.item.url});
        EXPECT_EQ(model.headerTitle, c.item.name);
        // Checked first because calling an empty std::function throws.
        ASSERT_TRUE(model.dismiss);
        model.dismiss();
        EXPECT_EQ(dismissals, 1);
        // Back to zero, so that each case can expect exactly one dismissal.
        dismissals = 0;
    }
}

TEST_F(FileContextMenuModelTest, TheTagRowShowsTheFilesColourTags)
{
    const QString path = tree.file(QStringLiteral("tagged.txt"), "x");
    if (!hasProgram(QStringLiteral("setfattr"))
        || run(QStringLiteral("setfattr"), {QStringLiteral("-n"), QStringLiteral("user.probe"), QStringLiteral("-v"), QStringLiteral("1"), path}).exitCode != 0)
        GTEST_SKIP() << "the temp folder has no user extended attributes (or setfattr is missing)";
    // The probe above has shown that the file system takes user attributes, so a failure here is
    // an error and no longer a reason to skip.
    ASSERT_EQ(run(QStringLiteral("setfattr"), {QStringLiteral("-n"), QStringLiteral("user.xdg.tags"), QStringLiteral("-v"),
                                               QStringLiteral("Red,Blue"), path}).exitCode, 0);
    // The item is read after the attribute has been written, so the tags are there when the menu
    // is built.
    const Model model = menu(fileAt(local(path)), nullptr);
    const Row *tags = findRow(model, QStringLiteral("tags"));
    ASSERT_TRUE(tags);
    // The stored text "Red,Blue" gives two active colours. The row still offers all its colours;
    // this list only says which of them are set.
    EXPECT_EQ(std::get<Row::TagsRow>(tags->content).active, (QList<TagColor>{TagColor::red, TagColor::blue}));
}

TEST_F(FileContextMenuModelTest, DeveloperRowsFollowTheInstalledApps)
{
    defaults.setBool(QStringLiteral("Wrenfold.settings.devtools.menuActions"), true);
    const FileItem file = fileItem(QStringLiteral("src/main.c"));
    // The folder that holds main.c, expected as the target of a terminal further down.
    const QUrl folder = local(tree(QStringLiteral("src")));
    const QStringList terminals = DevApps::terminalDesktopIds();
    const QStringList editors = DevApps::editorDesktopIds();
    // The loop takes entries 0 and 1 of the list, so it needs at least two.
    ASSERT_GE(terminals.size(), 2);

    // The three amounts stand for three shapes of the menu: no row without an app, a plain row for
    // one, and a submenu for two.
    for (const int installed : {0, 1, 2}) {
        SCOPED_TRACE(installed);
        DesktopSandbox desktop;
        // Installed against the lists' order, to show that the list decides the order.
        for (int i = installed - 1; i >= 0; --i) {
            // For two apps this installs entry 1 and then entry 0, yet the submenu is expected to
            // show entry 0 first.
            desktop.application(desktop.userApplications(), terminals.at(i), {});
            desktop.application(desktop.userApplications(), editors.at(i), {});
        }
        // The entries are indexed once and watched; a test's new ones are read at once.
        platform::MimeApplications::shared().reload();
        auto pane = paneWith({file});
        const Model model = menu(file, pane.get());
        QStringList expected;
        if (installed > 0)
            expected << QStringLiteral("open-terminal") << QStringLiteral("open-editor");
        expected << QStringLiteral("copy-path-as") << QStringLiteral("properties");
        EXPECT_EQ(idsOf(model.utilitySection), expected);
        if (installed == 1) {
            const Row::Action &terminal = actionOf(model, QStringLiteral("open-terminal"));
            EXPECT_EQ(terminal.title, QStringLiteral("Open in ") + terminals.at(0));
            EXPECT_EQ(terminal.symbol, QStringLiteral("terminal"));
            Model::clearActionCallsForTesting();
            // Run before the editor's handler, so its call is the first in the record.
            terminal.handler();
            actionOf(model, QStringLiteral("open-editor")).handler();
            ASSERT_EQ(Model::actionCallsForTesting().size(), 2);
            EXPECT_EQ(Model::actionCallsForTesting()[0].urls, QList<QUrl>{folder}) << "a terminal opens in the folder";
            EXPECT_EQ(Model::actionCallsForTesting()[0].detail, terminals.at(0));
            EXPECT_EQ(Model::actionCallsForTesting()[1].urls, QList<QUrl>{file.url}) << "an editor opens the item";
        }
        if (installed == 2) {
            // The row keeps its id but now holds a submenu. The get would throw if it were still a
            // plain action.
            const auto &submenu = std::get<Row::Submenu>(findRow(model, QStringLiteral("open-terminal"))->content);
            EXPECT_EQ(submenu.title, QStringLiteral("Open in Terminal"));
            QStringList ids;
            for (const Row::SubmenuItem &item : submenu.buildItems())
                ids << std::get<Row::Action>(item).id;
            EXPECT_EQ(ids, (QStringList{QStringLiteral("open-") + terminals.at(0), QStringLiteral("open-") + terminals.at(1)}));
            EXPECT_EQ(std::get<Row::Submenu>(findRow(model, QStringLiteral("open-editor"))->content).title,
                      QStringLiteral("Open in Editor"));
        }
    }
}

TEST_F(FileContextMenuModelTest, ShortcutTextsFollowTheBindings)
{
    const FileItem folder = folderItem(QStringLiteral("folder"));
    // A folder and not a file, because the show-activity row is checked here and files do not get
    // it.
    const Model defaultsMenu = menu(folder, nullptr);
    EXPECT_EQ(actionOf(defaultsMenu, QStringLiteral("open")).shortcut, QStringLiteral("Ctrl+O"));
    EXPECT_EQ(actionOf(defaultsMenu, QStringLiteral("duplicate")).shortcut, QStringLiteral("Ctrl+D"));
    EXPECT_EQ(actionOf(defaultsMenu, QStringLiteral("properties")).shortcut, QStringLiteral("Ctrl+I"));
    // The expected text comes from the tab menu's function, so the two menus cannot name different
    // keys for one command.
    EXPECT_EQ(actionOf(defaultsMenu, QStringLiteral("new-folder-with-selection")).shortcut,
              TabContextMenuView::shortcutText(CommandID::newFolderWithSelection));
    EXPECT_EQ(actionOf(defaultsMenu, QStringLiteral("show-activity")).shortcut,
              TabContextMenuView::shortcutText(CommandID::showActivity));
    EXPECT_EQ(actionOf(defaultsMenu, QStringLiteral("share-link")).shortcut, TabContextMenuView::shortcutText(CommandID::shareLink));
    EXPECT_EQ(actionOf(defaultsMenu, QStringLiteral("compress")).shortcut, QString()) << "a row naming no command";

    // A changed binding shows in the next model that is built. The key is stored as a small "g"
    // and displayed as "Alt+G".
    ShortcutSettings::shared().setBinding(KeyboardShortcutBinding{QStringLiteral("g"), KeyboardShortcutBinding::alt}, CommandID::getInfo);
    EXPECT_EQ(actionOf(menu(folder, nullptr), QStringLiteral("properties")).shortcut, QStringLiteral("Alt+G"));
    EXPECT_EQ(TabContextMenuView::shortcutText(CommandID::compress), QString()) << "no binding, no text";
}

TEST_F(FileContextMenuModelTest, ThePillsMoreShowsTheFirstShownSelectedItemsMenuWhichClosesThePanel)
{
    const FileItem a = fileItem(QStringLiteral("a.txt"));
    const FileItem b = fileItem(QStringLiteral("b.txt"));
    const FileItem c = fileItem(QStringLiteral("c.txt"));
    // Listed as c, b, a but shown by name as a, b, c. Of the selected b and c, b is the first one
    // shown, although c comes first in the list.
    auto pane = paneWith({c, b, a}, {c.url, b.url});
    const std::optional<QList<SelectionPillAction>> actions = SelectionActionPill::buildActions(pane.get(), nullptr);
    ASSERT_TRUE(actions);
    const auto more = std::ranges::find(*actions, QStringLiteral("more"), &SelectionPillAction::id);
    ASSERT_NE(more, actions->end());
    ContextMenuPanel &panel = ContextMenuPanel::shared();
    // Clears the shared panel's record, so the menu read below can only be the one opened here.
    panel.clearCallsForTesting();
    more->run();
    runQueuedCalls(); // the menu opens at the next turn
    // The menu pointer is tested before its dismiss function, and both must be there for the lines
    // that follow.
    ASSERT_TRUE(panel.lastFileMenu() && panel.lastFileMenu()->dismiss);
    EXPECT_EQ(panel.lastFileMenu()->selection.url, b.url) << "the first selected row as shown";
    EXPECT_EQ(panel.lastFileMenu()->targets, (QList<QUrl>{b.url, c.url}));
    EXPECT_TRUE(panel.isShowing());
    // Copied out of the menu before the call, so the function being run does not belong to the
    // menu it is closing.
    const std::function<void()> close = panel.lastFileMenu()->dismiss;
    close();
    EXPECT_FALSE(panel.isShowing());
    panel.clearCallsForTesting();
}

// ---- Texts --------------------------------------------------------------------------------------

TEST(FileContextMenuTexts, Subtitle)
{
    // The present is passed in as a fixed moment, so "yesterday" does not depend on the day the
    // test runs.
    const QDateTime now(QDate(2026, 3, 10), QTime(12, 0));
    FileItem folder;
    folder.isDirectory = true;
    // Starts as a copy of the plain folder, so the two cases differ only in the date.
    FileItem folderYesterday = folder;
    folderYesterday.modifiedDate = now.addDays(-1);
    FileItem empty;
    // A size of zero is a known size and is written as "Zero KB". It differs from a size that was
    // never set, for which nothing is shown.
    empty.size = 0;
    FileItem png;
    png.utType = QStringLiteral("image/png");
    // Sizes count in steps of a thousand: 1,200,000 bytes give 1.2 MB, while steps of 1024 would
    // give 1.1.
    png.size = 1'200'000;
    png.modifiedDate = now.addDays(-1);
    const struct {
        const char *name;
        FileItem item;
        QString expected;
    } cases[] = {
        {"a folder yesterday", folderYesterday, QStringLiteral("Folder \u00B7 yesterday")},
        {"a folder without a date", folder, QStringLiteral("Folder")},
        {"a file without type, size 0, no date", empty, QStringLiteral("Unknown \u00B7 Zero KB")},
        {"a PNG of 1.2 MB yesterday", png, QStringLiteral("PNG image \u00B7 1.2 MB \u00B7 yesterday")},
    };
    // Parts that are unknown are left out together with their dot, so a folder without a date is
    // just "Folder".
    for (const auto &c : cases)
        EXPECT_EQ(Model::subtitle(c.item, now), c.expected) << c.name;
}

TEST(FileContextMenuTexts, CompressTitleAndParents)
{
    EXPECT_EQ(Model::compressTitle(1), QStringLiteral("Compress"));
    EXPECT_EQ(Model::compressTitle(2), QStringLiteral("Compress 2 Items"));
    const auto url = [](const char *path) { return platform::fileUrl(QString::fromLatin1(path)); };
    // No items have no common parent, which is the same answer as for items in different folders.
    EXPECT_EQ(Model::sharedParent({}), std::nullopt);
    // Both paths lose their last part and give /a twice. In the next line they give /a and /x,
    // which differ, so there is no shared parent.
    EXPECT_EQ(Model::sharedParent({url("/a/b"), url("/a/c")}), std::optional<QUrl>(url("/a")));
    EXPECT_EQ(Model::sharedParent({url("/a/b"), url("/x/c")}), std::nullopt);
}

TEST_F(FileContextMenuModelTest, CopyPathItemsInAndOutOfARepository)
{
    if (!hasProgram(QStringLiteral("git")))
        GTEST_SKIP() << "git is missing";
    const QString repo = tree.dir(QStringLiteral("repo"));
    ASSERT_EQ(run(QStringLiteral("git"), {QStringLiteral("init"), QStringLiteral("-q"), repo}).exitCode, 0);
    const QString source = tree.file(QStringLiteral("repo/src/main.c"), "int main;");
    // Outside the sandbox, which lies in the build tree and so in the checkout.
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString outside = elsewhere.path() + QStringLiteral("/a b.txt");
    // Opening for writing creates an empty file, and the temporary object closes it at the end of
    // the statement. The space in its name exercises both the URL encoding and the quoting.
    QFile(outside).open(QIODevice::WriteOnly);

    // What git calls the item's path within its repository, if it is in one.
    const auto gitRelative = [](const QString &path, bool isDirectory) -> std::optional<QString> {
        // The -C option takes a folder, so for a file its parent is used.
        const QString folder = isDirectory ? path : platform::deletingLastPathComponent(path);
        const ProcessResult top = run(QStringLiteral("git"), {QStringLiteral("-C"), folder, QStringLiteral("rev-parse"),
                                                              QStringLiteral("--show-toplevel")});
        // Git ends with an error when the folder belongs to no repository; that becomes the empty
        // answer.
        if (top.exitCode != 0)
            return std::nullopt;
        // Git ends its output with a line break, which is trimmed off, and the path is made
        // canonical before its length is used to cut the item's path.
        const QString root = platform::canonicalPath(QString::fromUtf8(top.out.trimmed()));
        // One more character than the root's length is cut, for the slash: with the root /r, the
        // path /r/src/main.c gives src/main.c. The root itself has nothing left and is written as
        // a dot.
        return path == root ? QStringLiteral(".") : path.mid(root.size() + 1);
    };
    // Runs each copy entry for one path and returns the copied text under the entry's id, so a
    // missing id means the entry was not offered.
    const auto texts = [](const QString &path, bool) {
        QMap<QString, QString> out;
        for (const Row::SubmenuItem &item : Model::copyPathItems({local(path)}, [] {})) {
            // Cleared before each handler, so the first recorded call below belongs to this entry.
            // If nothing was recorded, value(0) yields a blank record and an empty text.
            Model::clearActionCallsForTesting();
            const auto &action = std::get<Row::Action>(item);
            action.handler();
            out.insert(action.id, Model::actionCallsForTesting().value(0).detail);
        }
        return out;
    };
    const struct {
        const char *name;
        QString path;
        bool isDirectory;
        // Without a value, the entry for the relative path must be absent. For the file elsewhere
        // git itself is asked, since the system's temporary folder might lie inside a repository.
        std::optional<QString> relative;
    } cases[] = {
        {"the repository's root", repo, true, QStringLiteral(".")},
        {"a file in it", source, false, QStringLiteral("src/main.c")},
        {"a file elsewhere", outside, false, gitRelative(outside, false)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Checks the table against git first, so a wrong expectation is told apart from a wrong
        // menu.
        EXPECT_EQ(gitRelative(c.path, c.isDirectory), c.relative) << "git agrees";
        const QMap<QString, QString> copied = texts(c.path, c.isDirectory);
        EXPECT_EQ(copied.value(QStringLiteral("cp-full")), c.path);
        EXPECT_EQ(copied.contains(QStringLiteral("cp-rel")), c.relative.has_value());
        if (c.relative) {
            EXPECT_EQ(copied.value(QStringLiteral("cp-rel")), *c.relative);
        }
        EXPECT_EQ(copied.value(QStringLiteral("cp-url")), QString::fromUtf8(local(c.path).toEncoded()));
        EXPECT_EQ(copied.value(QStringLiteral("cp-quoted")), Model::quotedForTerminal(c.path));
    }
    // The space in "a b.txt" is written as %20 in the URL, while the full path above keeps it as
    // it is.
    EXPECT_TRUE(texts(outside, false).value(QStringLiteral("cp-url")).endsWith(QStringLiteral("/a%20b.txt")));
}

// Uses bare folders and a hand-written file in place of real repositories, so it runs without git:
// the presence of an entry named .git is what marks a root. The worktree lies inside the outer
// repository, so its case has two candidates and the nearer one must win.
TEST(FileContextMenuTexts, TheRepositoryRootIsTheNearestFolderHoldingAGitEntry)
{
    TempTree tree;
    tree.dir(QStringLiteral("repo/.git"));
    tree.dir(QStringLiteral("repo/src/deep"));
    // A worktree's ".git" is a file naming the real one.
    tree.file(QStringLiteral("repo/worktree/.git"), "gitdir: ../.git/worktrees/w");
    tree.dir(QStringLiteral("repo/worktree/lib"));
    const struct {
        const char *name;
        QString folder;
        std::optional<QString> root;
    } cases[] = {
        {"the root itself", tree(QStringLiteral("repo")), tree(QStringLiteral("repo"))},
        {"a folder deep inside", tree(QStringLiteral("repo/src/deep")), tree(QStringLiteral("repo"))},
        {"inside a worktree", tree(QStringLiteral("repo/worktree/lib")), tree(QStringLiteral("repo/worktree"))},
        {"a path through ..", tree(QStringLiteral("repo/src/deep/../deep")), tree(QStringLiteral("repo"))},
    };
    for (const auto &c : cases) {
        const std::optional<QUrl> root = GitStatusService::repositoryRoot(QUrl::fromLocalFile(c.folder));
        // Turned into an optional path on both sides, so a root that was not found compares
        // unequal and is not followed as a null.
        EXPECT_EQ(root ? std::optional(platform::localPathOrEmpty(*root)) : std::nullopt, c.root) << c.name;
    }
    // The detour through ".." is resolved before the root is cut off, which leaves src/deep and
    // not src/deep/../deep.
    EXPECT_EQ(DevApps::repositoryRelativePath(QUrl::fromLocalFile(tree(QStringLiteral("repo/src/deep/../deep")))),
              std::optional<QString>(QStringLiteral("src/deep")));
    EXPECT_EQ(GitStatusService::repositoryRoot(QUrl(QStringLiteral("sftp://host/repo"))), std::nullopt) << "local paths only";
}

TEST(FileContextMenuTexts, AQuotedPathReachesTheShellUnchanged)
{
    TempTree tree;
    // A quote inside a word, a space, and two quotes in one name: each would change or split the
    // argument if it reached the shell unquoted.
    for (const char *name : {"it's", "a b", "x'y'z"}) {
        const QString path = tree.file(QString::fromLatin1(name));
        const QString quoted = Model::quotedForTerminal(path);
        // The shell removes the quoting and printf writes the argument without a line break, so
        // the output can be compared with the path as it is.
        const ProcessResult result = run(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("printf %s ") + quoted});
        EXPECT_EQ(QString::fromUtf8(result.out), path) << qPrintable(quoted);
    }
    // A single quote cannot stand inside single quotes. The text is closed after "it", followed by
    // a backslash and a quote, and opened again for "s".
    EXPECT_EQ(Model::quotedForTerminal(QStringLiteral("/tmp/it's")), QStringLiteral("'/tmp/it'\\''s'"));
}

TEST(FileContextMenuTexts, QuickActionKindsHaveTheirRawValues)
{
    // The joined text fixes the order of the kinds as well as their names, and a kind that is
    // added or removed changes it.
    QStringList raw;
    for (const Kind kind : allCases<Kind>())
        raw << rawValue(kind);
    EXPECT_EQ(raw.join(u' '), QStringLiteral("cut copy rename share delete new paste refresh search"));
}

/// What a screen reader should read of a menu drawn from these quick actions and sections: the
/// quick actions, then every row of every section, in order; each tag colour a row of its own.
QStringList readableRows(const QList<Model::QuickAction> &quick, const QList<const QList<Row> *> &sections)
{
    QStringList rows;
    // The help text is preferred over the title: the button titled "Delete" is read as "Move to
    // Trash". After the name come the disabled mark, the submenu mark and the key, in that fixed
    // order.
    for (const Model::QuickAction &action : quick)
        rows << QStringLiteral("MenuItem ") + (action.help.isEmpty() ? action.title : action.help)
                    + (action.enabled ? QString() : QStringLiteral(" disabled"))
                    + (action.submenuItems ? QStringLiteral(" submenu") : QString())
                    + (action.shortcut.isEmpty() ? QString() : QStringLiteral(" [") + action.shortcut + u']');
    for (const QList<Row> *section : sections) {
        for (const Row &row : *section) {
            if (const auto *action = std::get_if<Row::Action>(&row.content)) {
                QString line = QStringLiteral("MenuItem ") + action->title;
                if (!action->enabled)
                    line += QStringLiteral(" disabled");
                // The field is optional. When it is set the row can be checked, and its state is
                // read in place of a shortcut; when it is not, the shortcut follows if there is
                // one.
                if (action->checked)
                    line += *action->checked ? QStringLiteral(" checked") : QStringLiteral(" unchecked");
                else if (!action->shortcut.isEmpty())
                    line += QStringLiteral(" [") + action->shortcut + u']';
                rows << line;
            } else if (const auto *submenu = std::get_if<Row::Submenu>(&row.content)) {
                rows << QStringLiteral("MenuItem ") + submenu->title + (submenu->enabled ? QString() : QStringLiteral(" disabled"))
                            + QStringLiteral(" submenu");
            } else if (const auto *tags = std::get_if<Row::TagsRow>(&row.content)) {
                // The colours are read as rows that can be checked, with the state taken from the
                // active list, so an untagged file gives "MenuItem Red unchecked".
                for (const TagColor color : tags->colors)
                    rows << QStringLiteral("MenuItem ") + tagColorTitle(color)
                                + (tags->active.contains(color) ? QStringLiteral(" checked") : QStringLiteral(" unchecked"));
            }
        }
    }
    return rows;
}

TEST_F(FileContextMenuModelTest, EachMenuIsAMenuOfItsRowsToAScreenReader)
{
    const FileItem alpha = fileItem(QStringLiteral("Alpha 1.txt"));
    const FileItem beta = fileItem(QStringLiteral("Beta 2.txt"));
    const FileItem folder = folderItem(QStringLiteral("Folder1"));
    // Three panes with the same items and different selections. They are kept for the whole test,
    // because the menus shown from them refer to their pane.
    const std::unique_ptr<RecordingPane> one = paneWith({alpha, beta, folder}, {alpha.url});
    const std::unique_ptr<RecordingPane> two = paneWith({alpha, beta, folder}, {alpha.url, beta.url});
    const std::unique_ptr<RecordingPane> onFolder = paneWith({alpha, beta, folder}, {folder.url});
    ContextMenuPanel &panel = ContextMenuPanel::shared();
    // The quick actions name their keys, as the rows below them do.
    const QString cut = QStringLiteral("MenuItem Cut [%1]").arg(commandKeyText(CommandID::cut, ShortcutSettings::shared()));
    // The quick action is announced by its help text, so the expected name is "Move to Trash" and
    // not the button's title.
    const QString trash = QStringLiteral("MenuItem Move to Trash [%1]").arg(commandKeyText(CommandID::moveToTrash, ShortcutSettings::shared()));
    const struct {
        const char *name;
        // A function and not a finished menu, so each menu is built and opened in its own step of
        // the loop, after the panel's record has been cleared.
        std::function<void()> show;
        QStringList spotChecks; ///< rows a person would look for, in order
    } cases[] = {
        {"a file", [&] { panel.show(menu(alpha, one.get()), QPoint(40, 40)); },
         {cut, trash, "MenuItem Open With submenu", "MenuItem Red unchecked", "MenuItem Copy Path"}},
        {"several items", [&] { panel.show(menu(alpha, two.get()), QPoint(40, 40)); }, {trash, "MenuItem Copy Path"}},
        {"a folder", [&] { panel.show(menu(folder, onFolder.get()), QPoint(40, 40)); }, {trash, "MenuItem Open in New Tab", "MenuItem Copy Path"}},
        {"the background", [&] { panel.show(FolderContextMenuModel(one.get(), nullptr, [] { ContextMenuPanel::shared().dismiss(); }), QPoint(40, 40)); },
         {"MenuItem New submenu", "MenuItem View submenu", "MenuItem Sort By submenu", "MenuItem Keep Folders on Top unchecked",
          "MenuItem New File"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // With an empty record, the last call found below is the one this case makes.
        panel.clearCallsForTesting();
        c.show();
        ASSERT_TRUE(panel.isShowing());
        const QList<QAccessibleInterface *> popups = accessiblePopups();
        // The number is checked before the first entry is taken, and a menu left open by the case
        // before would show here.
        ASSERT_EQ(popups.size(), 1) << "the application lists the open menu, and only it";
        QAccessibleInterface *popup = popups.first();
        EXPECT_EQ(popup->object(), panel.panel());
        EXPECT_EQ(popup->role(), QAccessible::PopupMenu);
        QStringList wanted;
        // The kind of the recorded call tells which of the two models to read. They have different
        // sections, so the expected rows are put together separately.
        if (panel.calls().back().kind == ContextMenuPanel::Call::Kind::fileMenu) {
            const Model &shown = *panel.lastFileMenu();
            EXPECT_EQ(popup->text(QAccessible::Name), shown.headerTitle) << "named after what it is for";
            wanted = readableRows(shown.quickActions, {&shown.primarySection, &shown.secondarySection, &shown.utilitySection});
        } else {
            const FolderContextMenuModel &shown = *panel.lastFolderMenu();
            EXPECT_EQ(popup->text(QAccessible::Name), shown.folderName);
            // The folder menu draws its view rows before the create rows, and the list of sections
            // has to follow that order.
            wanted = readableRows(shown.quickActions, {&shown.viewSection, &shown.createSection, &shown.utilitySection});
        }
        const QStringList rows = describeChildren(popup);
        EXPECT_EQ(rows, wanted);
        // The wanted rows come from the model itself, so a row missing from the model would go
        // unnoticed above. The spot checks are written by hand and cover that; an empty answer
        // means that all of them were found in order.
        EXPECT_EQ(missingInOrder(rows, c.spotChecks), QString()) << qPrintable(rows.join(u'\n'));
        // A reader moves through the menu by parent, child and index, so the three must agree. The
        // rows have no children, not even those that open a submenu.
        for (int i = 0; i < popup->childCount(); ++i) {
            EXPECT_EQ(popup->child(i)->parent(), popup);
            EXPECT_EQ(popup->indexOfChild(popup->child(i)), i);
            EXPECT_EQ(popup->child(i)->childCount(), 0);
        }
        // Closed through the panel, because the dismiss function of menu() only counts. Afterwards
        // the application must list no open menu.
        panel.dismiss();
        EXPECT_TRUE(accessiblePopups().isEmpty());
    }
    panel.clearCallsForTesting();
}

} // namespace
} // namespace wf::test
