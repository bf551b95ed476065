// The action chips as a person uses them: the action menu, the choosers answered by fixtures,
// the value popovers, and what the host holds after each; the pure tables beside them.

#include "rules/widgets/RuleActionChips.h"

#include "model/FileBookmark.h"
#include "model/MountTable.h"
#include "model/locations/ServerStore.h"
#include "platform/FileChooser.h"
#include "platform/MimeApplications.h"
#include "rules/RuleActionPicking.h"
#include "rules/widgets/RuleChipLabel.h"
#include "rules/widgets/RuleChipMenu.h"
#include "rules/widgets/RuleMenuPanel.h"
#include "rules/widgets/RulePopover.h"
#include "rules/widgets/RuleTagPicker.h"
#include "support/TestSupport.h"
#include "ui/ThemeService.h"
#include "window/OpenWithService.h"
#include "window/widgets/MenuPopupWindow.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtGui/QAccessible>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

#include <gtest/gtest.h>

using namespace wf;
using namespace wf::ruleActionPicking;

namespace {

// Checks the rule action chips at two levels. The pure helpers are tested on plain values, with
// whole menus flattened into string lists so that one comparison covers order, headers, checks and
// details. The widget tests place the chips in a shown window over a host that holds one action,
// which the chips read and write through two callbacks. File and app choosers, the mount table,
// saved servers and action availability are shared state, replaced for a test and set back at its
// end, since later tests use the same objects. Many picks take effect only after the menu has
// closed, so tests wait for the change before comparing.
FileItem entry(const QString &name, bool directory)
{
    FileItem item;
    item.name = name;
    item.isDirectory = directory;
    return item;
}

// The user is filled in the same way for every server made here, so servers differ only by scheme,
// host and path. The tests take ids and display names from the made object instead of spelling
// them out.
RemoteConnection server(RemoteScheme scheme, const QString &host, const QString &path)
{
    RemoteConnection made;
    made.scheme = scheme;
    made.host = host;
    made.path = path;
    made.user = QStringLiteral("me");
    return made;
}

// Gives one string per menu entry, in menu order, so a missing divider or a misplaced header shows
// up as a plain list difference.
QStringList lines(const QList<RuleMenuEntry> &entries)
{
    QStringList out;
    for (const RuleMenuEntry &e : entries) {
        switch (e.kind()) {
        case RuleMenuEntry::Kind::header: out << "# " + e.text(); break;
        case RuleMenuEntry::Kind::divider: out << "--"; break;
        case RuleMenuEntry::Kind::note: out << "note: " + e.text(); break;
        case RuleMenuEntry::Kind::item:
            // The marks come in a fixed order: title, " *" when checked, " (off)" when disabled,
            // then the detail in brackets. A checked server with the path /photos therefore reads
            // "name * [/photos]", and expected strings must keep that order.
            out << e.menuItem().title + (e.menuItem().checked ? " *" : "") + (e.menuItem().disabled ? " (off)" : "")
                    + (e.menuItem().detail.isEmpty() ? "" : " [" + e.menuItem().detail + "]");
            break;
        }
    }
    return out;
}

// Every action forced available, or each back to this computer's own answer.
struct Availability {
    // Forces the same answer for the four action types that depend on the computer. "Open with…"
    // is not in this list, so a test that needs it unavailable has to set it and clear it by
    // itself.
    explicit Availability(std::optional<bool> answer)
    {
        for (const Type type : {Type::hideExtension, Type::lock, Type::importToPhotos, Type::importToMusic})
            Action::setAvailabilityForTesting(type, answer);
    }
    // Clears the forced answers instead of restoring earlier ones. An inner guard that ends
    // therefore also ends what an outer one had forced.
    ~Availability()
    {
        for (const Type type : {Type::hideExtension, Type::lock, Type::importToPhotos, Type::importToMusic})
            Action::setAvailabilityForTesting(type, std::nullopt);
    }
};

} // namespace

TEST(RuleActionPicking, ActionMenuWithEveryActionAndWithoutTheUnavailable)
{
    {
        Availability all(true);
        // Only the current action's own item carries the check, here "Move to…". The last item
        // stands alone after a divider, without a header of its own.
        EXPECT_EQ(lines(actionEntries(Action::toFolder(Type::moveToFolder, "x", "/a"), {})),
                  (QStringList{"# Sort", "Move to a subfolder", "Move to… *", "Copy to…", "Make an alias in…", "--", "# Change",
                               "Rename", "Add a tag", "Hide the extension", "Lock", "--", "# Convert", "Compress to .zip",
                               "Extract here", "--", "# Send", "Import to Photos", "Import to Music", "Open with…", "--",
                               "Move to the Trash"}));
        // Upload has no item in this menu, so a rule that already holds one leaves every item
        // unchecked. The filter matches the " *" mark anywhere in a line.
        EXPECT_EQ(lines(actionEntries(Action::upload("id", "/"), {})).filter(" *").size(), 0) << "an upload checks nothing";
    }
    Availability none(false);
    // Without the four types their items go, but each group still has at least one item left, so
    // all four headers and all four dividers stay.
    EXPECT_EQ(lines(actionEntries(Action::of(Type::trash), {})),
              (QStringList{"# Sort", "Move to a subfolder", "Move to…", "Copy to…", "Make an alias in…", "--", "# Change", "Rename",
                           "Add a tag", "--", "# Convert", "Compress to .zip", "Extract here", "--", "# Send", "Open with…", "--",
                           "Move to the Trash *"}));
    // The guard above is still in force, so "Open with…" is the last item of its group. Taking it
    // away leaves the group empty.
    Action::setAvailabilityForTesting(Type::openWith, false);
    const QStringList withoutSend = lines(actionEntries(Action::of(Type::trash), {}));
    // Set back by hand, because the guard's destructor does not cover this type.
    Action::setAvailabilityForTesting(Type::openWith, std::nullopt);
    EXPECT_FALSE(withoutSend.contains("# Send")) << "a group with no item left drops its header";
    // The previous list had four dividers. The emptied group takes its own divider with it, which
    // leaves three and no two in a row.
    EXPECT_EQ(withoutSend.count("--"), 3);
}

TEST(RuleActionPicking, ItemValuesSuggestionsNamesAndPaths)
{
    // Choosing the type the rule already has keeps the subfolder name, so reopening the menu does
    // not lose what was typed. Coming from another type starts with an empty name.
    EXPECT_EQ(itemValue(Type::moveToSubfolder, Action::moveToSubfolder("Old")), Action::moveToSubfolder("Old"));
    EXPECT_EQ(itemValue(Type::moveToSubfolder, Action::of(Type::trash)), Action::moveToSubfolder(""));
    // Tags and rename patterns are not kept in this way: choosing the item again goes back to the
    // preset, so "Work" becomes "Green" and a custom pattern becomes the standard one.
    EXPECT_EQ(itemValue(Type::addTag, Action::addTag("Work")), Action::addTag("Green"));
    FolderRuleRenamePattern custom{{FolderRuleRenamePattern::Piece::ofOriginalName()}};
    EXPECT_EQ(itemValue(Type::rename, Action::rename(custom)), Action::rename(presetRenamePattern()));
    // The folder of a move is not carried over to a copy. Bookmark and path both start empty, and
    // the folder comes from the chooser afterwards.
    EXPECT_EQ(itemValue(Type::copyToFolder, Action::toFolder(Type::moveToFolder, "a", "/A")), Action::toFolder(Type::copyToFolder, {}, {}));

    // Seven folders and one file go in and six names come out. The file is skipped, capitals sort
    // before small letters, and the seventh name, "f", falls off the end.
    const QList<FileItem> items{entry("b", true), entry("A", true), entry("c", true), entry("Z", true), entry("d", true),
                                entry("e", true), entry("f", true), entry("notes.txt", false)};
    EXPECT_EQ(subfolderSuggestions(items), (QStringList{"A", "Z", "b", "c", "d", "e"}));
    EXPECT_TRUE(subfolderSuggestions({entry("a.txt", false)}).isEmpty());

    // The refused names are those with a slash or a null character, and exactly "." and "..".
    // Spaces at the ends, a leading dot and three dots are all accepted.
    const struct {
        QString name;
        bool refused;
    } names[] = {{"Images", false}, {" Old ", false}, {".hidden", false}, {"a/b", true}, {"/", true},
                 {QString("a") + QChar(0), true}, {".", true}, {"..", true}, {"...", false}};
    // An empty problem text means the name is accepted, so each row compares "has a text" with "is
    // refused".
    for (const auto &c : names)
        EXPECT_EQ(!subfolderNameProblem(c.name).isEmpty(), c.refused) << c.name.toStdString();
    EXPECT_EQ(subfolderNameProblem("a/b"), QStringLiteral("Names can’t contain “/”."));
    EXPECT_EQ(subfolderNameProblem(".."), QStringLiteral("“.” and “..” can’t be used as names."));

    // A remote path always comes out absolute: "photos" gains a slash, an empty text becomes the
    // root, and a path that already starts with a slash is left as it is.
    EXPECT_EQ(normalizedRemotePath("photos"), QStringLiteral("/photos"));
    EXPECT_EQ(normalizedRemotePath(""), QStringLiteral("/"));
    EXPECT_EQ(normalizedRemotePath("/up"), QStringLiteral("/up"));
}

TEST(RuleActionPicking, UploadServers)
{
    const RemoteConnection one = server(RemoteScheme::sftp, "one.example", "/srv/one");
    const RemoteConnection two = server(RemoteScheme::sftp, "two.example", "/srv/two");
    const RemoteConnection smb = server(RemoteScheme::smb, "nas.example", "share");
    // The SMB server stands in the middle of the input, so this also shows that the two kept
    // servers close up in their order.
    const QList<RemoteConnection> offered = uploadServers({one, smb, two});
    ASSERT_EQ(offered.size(), 2);
    const Action onOne = Action::upload(one.id(), "/photos");
    // Only the checked server shows a path, and it is the action's own /photos rather than the
    // server's saved /srv/one.
    EXPECT_EQ(lines(uploadEntries(onOne, offered, {}, {})),
              (QStringList{"# Your servers", one.displayName() + " * [/photos]", two.displayName(), "--",
                           "Choose another folder on the server…"}));
    // A path belongs to the server it was chosen on. Picking another server therefore replaces
    // /photos with that server's saved path, /srv/two.
    EXPECT_EQ(pickedServer(onOne, two, offered), Action::upload(two.id(), "/srv/two"));
    EXPECT_EQ(pickedServer(onOne, one, offered), onOne) << "the same server keeps its path";
    EXPECT_EQ(uploadChipText(onOne, offered), one.displayName() + QStringLiteral(" · /photos"));

    // This action names a server that is not among those offered. The chip then asks for one, and
    // the folder item is disabled because there is no server to choose a folder on.
    const Action onSmb = Action::upload(smb.id(), "/");
    EXPECT_EQ(uploadChipText(onSmb, offered), QStringLiteral("Choose a server…"));
    EXPECT_EQ(lines(uploadEntries(onSmb, offered, {}, {})).last(), QStringLiteral("Choose another folder on the server… (off)"));
    // With no servers at all a note takes the place of their items, while the header and the
    // disabled folder item remain.
    EXPECT_EQ(lines(uploadEntries(onSmb, {}, {}, {})),
              (QStringList{"# Your servers", "note: No SFTP or FTP servers saved yet. Add one in Settings ▸ Servers.", "--",
                           "Choose another folder on the server… (off)"}));
}

namespace {

// A host holding one action, with the chips in a shown window.
struct Host {
    // The chips ask for this value through a callback, so a test may assign it directly, but then
    // has to call refresh() before the chips show it. It is declared before the window because
    // members are destroyed in reverse order: the window and the chips inside it go first, while
    // the action still exists.
    Action action;
    QWidget window;
    RuleActionChips *chips = nullptr;

    explicit Host(Action start, QList<FileItem> items = {}, QUrl folder = QUrl::fromLocalFile(QDir::homePath()))
        : action(std::move(start))
    {
        // Both callbacks capture this host's address, so a host must stay where it was made and
        // cannot be copied or moved.
        chips = new RuleActionChips({[this] { return action; }, [this](const Action &a) { action = a; }}, folder, std::move(items),
                                    &window);
        window.resize(600, 60);
        window.show();
        QApplication::setActiveWindow(&window);
    }
    ~Host()
    {
        // The answerer usually captures variables of the test by reference. They end with the
        // test, so it must not stay installed on the shared chooser.
        platform::FileChooser::shared().setTestAnswerer({});
        // Objects handed to deleteLater() would otherwise wait for an event loop that may not run
        // again before the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Focus and keys need an active window, and activation arrives through events. A test that
    // sends keys asserts this first.
    bool ready() { return test::waitUntil([this] { return window.isActiveWindow(); }); }

    // Chooses the action menu's item of that title with the keys, as a person would.
    void chooseAction(const QString &title)
    {
        // Return on the focused chip opens the menu, and the item is then picked by a click on its
        // row. Callers still have to wait for the result, because the pick is carried out after
        // the menu closes.
        chips->actionChip()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(chips->actionChip(), Qt::Key_Return);
        // ASSERT and FAIL return from this helper only, which is why it returns void. The calling
        // test carries on and fails at its own next check.
        ASSERT_TRUE(chips->actionMenu()->isShowing());
        for (RuleMenuRow *row : chips->actionMenu()->panel()->rows()) {
            if (row->item().title == title) {
                QTest::mouseClick(row, Qt::LeftButton);
                // The loop must end here, since the click closes the menu to which the remaining
                // rows belong.
                return;
            }
        }
        FAIL() << "no item " << title.toStdString();
    }
    // Null when the action has no value chip, as with a rename. Ask again after each change of
    // type instead of keeping the pointer.
    RuleValueChipLabel *value() const { return qobject_cast<RuleValueChipLabel *>(chips->valueChip()); }
};

} // namespace

TEST(RuleActionChips, FolderChooserCancelledOrGivenAFolder)
{
    test::TempTree tree;
    const QString a = tree.dir("A");
    const QString b = tree.dir("B");
    // The action holds the folder twice, as a bookmark and as a path, so the bookmark has to be
    // made while A exists.
    Host host(Action::toFolder(Type::moveToFolder, *fileBookmark::make(a), a));
    ASSERT_TRUE(host.ready());
    EXPECT_EQ(host.value()->text(), QStringLiteral("A"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(host.chips->actionChip())->text(QAccessible::Name), QStringLiteral("Action: Move to…"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(host.value())->text(QAccessible::Name), QStringLiteral("Folder: A"));

    // "Copy to…" over the move to A: first a copy with no folder, then the chooser; B is chosen.
    std::vector<platform::FileChooserOptions> asked;
    // Starts as true, so a false value later proves both that the answerer ran and that it found
    // the menu closed.
    bool menuOpenWhenAsked = true;
    platform::FileChooser::shared().setTestAnswerer([&](const platform::FileChooserOptions &options) {
        asked.push_back(options);
        menuOpenWhenAsked = host.chips->actionMenu()->isShowing();
        return QList<QUrl>{QUrl::fromLocalFile(b)};
    });
    host.chooseAction(QStringLiteral("Copy to…"));
    // The type changes before the folder is known, so the wait is on the path, which changes last.
    ASSERT_TRUE(test::waitUntil([&] { return host.action.path == b; }));
    EXPECT_EQ(host.action.type, Type::copyToFolder);
    EXPECT_EQ(fileBookmark::resolve(host.action.bookmark), b);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_FALSE(menuOpenWhenAsked) << "the chooser opens after the menu has closed";
    EXPECT_EQ(asked.front().message, QStringLiteral("Choose the folder the files go to."));
    EXPECT_TRUE(asked.front().canCreateFolders);
    EXPECT_FALSE(asked.front().multiple);
    EXPECT_EQ(host.value()->text(), QStringLiteral("B"));

    // "Move to…" cancelled: a move with no folder.
    platform::FileChooser::shared().setTestAnswerer([](const platform::FileChooserOptions &) { return QList<QUrl>{}; });
    // An empty list is the chooser's answer for a cancel. The type still changes, and folder B
    // from the copy is not kept.
    host.chooseAction(QStringLiteral("Move to…"));
    ASSERT_TRUE(test::waitUntil([&] { return host.action.type == Type::moveToFolder; }));
    // The type is already written when the wait above ends, possibly before the chooser has
    // answered. This turn lets the answer arrive, so the comparison covers the state after the
    // cancel.
    QCoreApplication::processEvents();
    EXPECT_EQ(host.action, Action::toFolder(Type::moveToFolder, {}, {}));
    EXPECT_EQ(host.value()->text(), QStringLiteral("Choose a folder…"));
    EXPECT_EQ(host.value()->symbol(), QStringLiteral("folder"));

    // A folder that is gone shows the warning and keeps its name.
    host.action = Action::toFolder(Type::moveToFolder, *fileBookmark::make(a), a);
    QDir(a).removeRecursively();
    // Neither the assignment nor the removal of the folder is noticed by the chips on its own. The
    // name still shown is the last part of the stored path.
    host.chips->refresh();
    EXPECT_EQ(host.value()->symbol(), QStringLiteral("exclamationmark.triangle"));
    EXPECT_EQ(host.value()->text(), QStringLiteral("A"));
}

TEST(RuleActionChips, FoldersOfOtherFileSystemsChangeNothing)
{
    test::TempTree tree;
    // Two mounts in the kernel's mountinfo format: an ext4 root, and a cifs share at /mnt/nas
    // whose parent is mount 28. By this table a path below /mnt/nas is on the network and any
    // other local path is on the root.
    MountTable table(tree.file(QStringLiteral("mountinfo"), "28 1 254:0 / / rw - ext4 /dev/vda rw\n"
                                                            "40 28 0:40 / /mnt/nas rw - cifs //nas/share rw\n"));
    // The shared pointer refers to a local variable, so it has to be cleared again before this
    // test returns.
    MountTable::setShared(&table);
    const Action start = Action::toFolder(Type::makeAlias, {}, {});
    // Three kinds of place are tried: a folder on the mounted share, one inside a Dropbox folder
    // in the home, and an address that is not a local file at all.
    for (const QUrl &chosen : {QUrl::fromLocalFile("/mnt/nas/inbox"), QUrl::fromLocalFile(QDir::homePath() + "/Dropbox/inbox"),
                               QUrl("trash:///")}) {
        SCOPED_TRACE(chosen.toString().toStdString());
        // A new host for each choice, so that a wrong write in one round cannot hide or cause a
        // failure in the next.
        Host host(start);
        ASSERT_TRUE(host.ready());
        // The expected result is that nothing changes, so the count is the only proof that the
        // chooser was asked.
        int asked = 0;
        platform::FileChooser::shared().setTestAnswerer([&](const platform::FileChooserOptions &) {
            ++asked;
            return QList<QUrl>{chosen};
        });
        // With a folder action the value chip opens the chooser directly, without going through
        // the action menu.
        host.value()->click();
        ASSERT_TRUE(test::waitUntil([&] { return asked == 1; }));
        // There is no change to wait for, so a few turns of the event loop give a late write the
        // chance to show itself.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        EXPECT_EQ(host.action, start);
    }
    MountTable::setShared(nullptr);
}

TEST(RuleActionChips, MenuItemsWriteTheirValues)
{
    Host host(Action::moveToSubfolder(QStringLiteral("Old")));
    ASSERT_TRUE(host.ready());
    host.chooseAction(QStringLiteral("Move to a subfolder"));
    // The type stays the same here, so there is nothing in the action to wait for. The test waits
    // for the menu to close and then runs the pending pick, after which the name "Old" must still
    // be there.
    ASSERT_TRUE(test::waitUntil([&] { return !host.chips->actionMenu()->isShowing(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(host.action, Action::moveToSubfolder("Old"));
    host.chooseAction(QStringLiteral("Add a tag"));
    ASSERT_TRUE(test::waitUntil([&] { return host.action.type == Type::addTag; }));
    EXPECT_EQ(host.action, Action::addTag("Green"));
    // Fetched after the pick, because a change of type can replace the value chip or take it away.
    auto *tag = qobject_cast<RuleChipLabel *>(host.chips->valueChip());
    ASSERT_TRUE(tag);
    EXPECT_EQ(tag->look().text, QStringLiteral("Green"));
    EXPECT_EQ(tag->look().tint, ThemeService::tagColor(TagColor::green));
    host.chooseAction(QStringLiteral("Rename"));
    ASSERT_TRUE(test::waitUntil([&] { return host.action.type == Type::rename; }));
    EXPECT_EQ(host.action, Action::rename(presetRenamePattern()));
    EXPECT_FALSE(host.chips->valueChip()) << "a rename has no value chip";
    host.chooseAction(QStringLiteral("Move to a subfolder"));
    ASSERT_TRUE(test::waitUntil([&] { return host.action.type == Type::moveToSubfolder; }));
    // The earlier name "Old" was lost on the way through the tag and the rename, so the chip shows
    // its prompt for an empty name.
    EXPECT_EQ(host.value()->text(), QStringLiteral("Subfolder name…"));
    host.action = Action::moveToSubfolder(QStringLiteral("Images"));
    host.chips->refresh();
    EXPECT_EQ(QAccessible::queryAccessibleInterface(host.value())->text(QAccessible::Name), QStringLiteral("Subfolder: Images"));
}

TEST(RuleActionChips, TagChipAndItsPicker)
{
    // "BLUE" matches the colour tag whatever its case, and the chip shows the usual spelling and
    // tint. "Invoices" names no colour, so it keeps its spelling and has no tint.
    for (const auto &[name, shown, tint] : {std::tuple{QStringLiteral("BLUE"), QStringLiteral("Blue"), std::optional(ThemeService::tagColor(TagColor::blue))},
                                            std::tuple{QStringLiteral("Invoices"), QStringLiteral("Invoices"), std::optional<QColor>()}}) {
        Host host(Action::addTag(name));
        auto *tag = qobject_cast<RuleChipLabel *>(host.chips->valueChip());
        ASSERT_TRUE(tag);
        EXPECT_EQ(tag->look().text, shown);
        EXPECT_EQ(tag->look().tint, tint);
        EXPECT_EQ(QAccessible::queryAccessibleInterface(tag)->text(QAccessible::Name), "Tag: " + shown);
    }
    Host host(Action::addTag("Green"));
    ASSERT_TRUE(host.ready());
    host.chips->valueChip()->click();
    ASSERT_TRUE(host.chips->popover());
    // The popover's content lives in a window of its own, so the picker is searched for there and
    // not below the chips.
    auto *picker = host.chips->popover()->window()->findChild<RuleTagPicker *>();
    ASSERT_TRUE(picker);
    QTest::keyClicks(picker->searchField(), QStringLiteral("Work"));
    QTest::keyClick(picker->searchField(), Qt::Key_Return);
    // Compared without waiting: Return in the search field writes the tag at once, unlike a pick
    // from a menu.
    EXPECT_EQ(host.action, Action::addTag("Work"));
    EXPECT_FALSE(host.chips->popover()) << "picking closes the tag picker";
}

TEST(RuleActionChips, SubfolderEditorAndThePathEditor)
{
    // Two folders and a file: only the folders may be suggested, sorted as "A" and "b".
    Host host(Action::moveToSubfolder(QString()), {entry("b", true), entry("A", true), entry("x.txt", false)});
    ASSERT_TRUE(host.ready());
    host.chips->valueChip()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(host.chips->valueChip(), Qt::Key_Space);
    ASSERT_TRUE(host.chips->popover());
    auto *editor = host.chips->popover()->window()->findChild<RuleSubfolderNameEditor *>();
    ASSERT_TRUE(editor);
    // The field has the focus as soon as the popover opens, so typing can start without a click.
    EXPECT_EQ(QApplication::focusWidget(), editor->field());
    EXPECT_EQ(editor->field()->placeholderText(), QStringLiteral("Images"));
    ASSERT_EQ(editor->suggestions().size(), 2);
    EXPECT_EQ(editor->suggestions().at(0)->text(), QStringLiteral("A"));
    QTest::keyClicks(editor->field(), QStringLiteral("a/b"));
    // Each key writes to the action, and so does a name that is refused. The problem text tells
    // the user about it but does not hold the value back.
    EXPECT_EQ(host.action, Action::moveToSubfolder("a/b"));
    EXPECT_EQ(editor->problem(), QStringLiteral("Names can’t contain “/”."));
    // A suggestion replaces the whole text rather than adding to it, so "a/b" becomes "b" and the
    // problem disappears.
    editor->suggestions().at(1)->click();
    EXPECT_EQ(host.action, Action::moveToSubfolder("b"));
    EXPECT_TRUE(editor->problem().isEmpty());
    EXPECT_EQ(host.value()->text(), QStringLiteral("b"));
    EXPECT_TRUE(host.chips->popover()) << "the editor stays open";
}

TEST(RuleActionChips, UploadChipListsTheServersAndEditsThePath)
{
    const RemoteConnection one = server(RemoteScheme::sftp, "one.example", "/srv/one");
    const RemoteConnection two = server(RemoteScheme::sftp, "two.example", "/srv/two");
    const RemoteConnection smb = server(RemoteScheme::smb, "nas.example", "share");
    // The server store is shared by the whole program, so its list is kept here and put back at
    // the end. The host lives in the inner block, so its chips are gone before the list changes
    // again.
    const QList<RemoteConnection> before = ServerStore::shared().connections();
    // The SMB server is stored as well, to show that the chip leaves it out when it reads the
    // store.
    ServerStore::shared().setConnections({one, two, smb});
    {
        Host host(Action::upload(one.id(), "/photos"));
        ASSERT_TRUE(host.ready());
        EXPECT_EQ(host.chips->actionChip()->look().text, QStringLiteral("Upload to a server"));
        EXPECT_EQ(host.value()->text(), one.displayName() + QStringLiteral(" · /photos"));
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(host.value());
        EXPECT_EQ(face->role(), QAccessible::ButtonMenu);
        EXPECT_EQ(face->text(QAccessible::Name), "Server: " + host.value()->text());
        RuleChipMenu *menu = host.chips->uploadMenu();
        ASSERT_TRUE(menu);
        host.value()->click();
        ASSERT_TRUE(menu->isShowing());
        // The header and the divider are not rows, so index 0 and 1 are the servers and index 2 is
        // the folder item.
        ASSERT_EQ(menu->panel()->rows().size(), 3) << "two servers and the folder item";
        QTest::mouseClick(menu->panel()->rows().at(1), Qt::LeftButton);
        ASSERT_TRUE(test::waitUntil([&] { return host.action.serverID == two.id(); }));
        // The path is the second server's saved one; /photos belonged to the first.
        EXPECT_EQ(host.action.remotePath, QStringLiteral("/srv/two"));

        host.value()->click();
        ASSERT_TRUE(menu->isShowing());
        QTest::mouseClick(menu->panel()->rows().at(2), Qt::LeftButton);
        ASSERT_TRUE(test::waitUntil([&] { return host.chips->popover() != nullptr; })) << "the path editor opens after the menu";
        auto *editor = host.chips->popover()->window()->findChild<RuleRemotePathEditor *>();
        ASSERT_TRUE(editor);
        // Emptied first, so that the typed text is the whole path. It has no leading slash, yet
        // the stored path does.
        editor->field()->clear();
        QTest::keyClicks(editor->field(), QStringLiteral("photos"));
        EXPECT_EQ(host.action, Action::upload(two.id(), "/photos"));
        editor->field()->selectAll();
        // An emptied field stores the root, so the action never holds an empty path while this
        // editor is in use.
        QTest::keyClick(editor->field(), Qt::Key_Backspace);
        EXPECT_EQ(host.action, Action::upload(two.id(), "/"));
    }
    ServerStore::shared().setConnections(before);
}

TEST(RuleActionChips, AppChooserStoresTheEntryAndAGoneEntryWarns)
{
    // The desktop entry has to be a real file, because the action keeps a bookmark to it that is
    // resolved further down.
    const QString folder = platform::MimeApplications::applicationFolders().first();
    QDir().mkpath(folder);
    const QString desktop = folder + QStringLiteral("/org.example.Viewer.desktop");
    QFile file(desktop);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Desktop Entry]\nType=Application\nName=Viewer\nExec=true %f\n");
    file.close();
    platform::DesktopApplication app;
    app.desktopId = QStringLiteral("org.example.Viewer.desktop");
    app.filePath = desktop;
    app.name = QStringLiteral("Viewer");
    QString message;
    // The presenter answers at once and keeps references to local variables, so it is removed at
    // the end of the test.
    OpenWithService::setChooserPresenter([&](const OpenWithService::ChooserRequest &request, auto reply) {
        message = request.message;
        reply(app);
    });
    Host host(Action::of(Type::trash));
    ASSERT_TRUE(host.ready());
    host.chooseAction(QStringLiteral("Open with…"));
    ASSERT_TRUE(test::waitUntil([&] { return !host.action.appName.isEmpty(); }));
    EXPECT_EQ(message, QStringLiteral("Which app should open the files?"));
    EXPECT_EQ(host.action.appName, QStringLiteral("Viewer"));
    EXPECT_EQ(fileBookmark::resolve(host.action.bookmark), desktop);
    EXPECT_EQ(host.value()->text(), QStringLiteral("Viewer"));
    EXPECT_EQ(host.value()->symbol(), QStringLiteral("app"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(host.value())->text(QAccessible::Name), QStringLiteral("App: Viewer"));
    // Removing the file sets up the missing app and also clears away what the test wrote. The
    // warning appears only after the refresh.
    QFile::remove(desktop);
    host.chips->refresh();
    EXPECT_EQ(host.value()->symbol(), QStringLiteral("exclamationmark.triangle"));
    OpenWithService::setChooserPresenter({});
}

TEST(RuleActionChips, AStoredActionThisComputerCannotRunShowsItsNote)
{
    // Availability is not forced here, so the test relies on this computer's own answer that
    // importing to Photos cannot be done.
    Host host(Action::of(Type::importToPhotos));
    EXPECT_EQ(host.chips->actionChip()->look().text, QStringLiteral("Import to Photos"));
    // Asks whether the note is shown relative to the window, which does not need the window to be
    // active, so this test never calls ready().
    EXPECT_TRUE(host.chips->unavailableNote()->isVisibleTo(&host.window));
    EXPECT_EQ(host.chips->unavailableNote()->text(), QStringLiteral("Not available on this computer."));
    host.action = Action::of(Type::trash);
    host.chips->refresh();
    EXPECT_FALSE(host.chips->unavailableNote()->isVisibleTo(&host.window));
}
