// The gallery's info panel on real files: its shared pieces, its sections for folders, files,
// images and server items, Show All, Open With, the note field and colour tags written to files.

#include "ListTableSupport.h"
#include "model/XattrTestSupport.h"

#include "archives/ArchiveService.h"
#include "browser/BrowserState.h"
#include "model/FileItemReader.h"
#include "model/cloud/CloudProvidersService.h"
#include "platform/MimeApplications.h"
#include "support/DesktopSandbox.h"
#include "window/OpenWithService.h"
#include "model/icons/FileTags.h"
#include "platform/Beep.h"
#include "platform/ByteCountFormatter.h"
#include "ui/ControlColors.h"
#include "ui/ThemeService.h"
#include "ui/widgets/FlowLayout.h"
#include "views/GalleryInfoRules.h"
#include "browser/InspectorBridge.h"
#include "views/widgets/GalleryActionBar.h"
#include "views/widgets/GalleryInfoPanel.h"
#include "views/widgets/GalleryPreview.h"
#include "views/widgets/GalleryPanelComponents.h"

#include <QtCore/QProcess>

#include <sys/stat.h>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

using namespace wf;
using namespace wf::test;

namespace {

// Drives the panel, its small widgets and its action bar as a user would, then checks the labels
// shown, the files and attributes on disk, and the state of the pane. The fixture supplies a
// temporary tree and helpers that read an item from disk and look up rows by label. Some results
// arrive through the event loop or from workers, so those tests process events or wait before they
// compare. Several tests replace process-wide hooks with lambdas that capture locals, and clear
// them again before those locals go out of scope.
class GalleryPanel : public ListTest
{
protected:
    // Reads the file's state at the moment of the call, so calling it again after a change gives a
    // new version of the item. The result is dereferenced unchecked: the path must exist.
    FileItem item(const QString &path) const { return *FileItemReader::fromUrl(QUrl::fromLocalFile(path)); }
    static QStringList labels(const GroupedRows *rows)
    {
        QStringList names;
        for (const auto &[label, value] : rows->rows())
            names.append(label);
        return names;
    }
    static QString value(const GroupedRows *rows, const QString &label)
    {
        for (const auto &[name, text] : rows->rows())
            if (name == label)
                return text;
        return QStringLiteral("<none>");
    }

    // Handling one event can post another, so a single pass may not be enough for a result that
    // travels through several of them.
    static void settle()
    {
        for (int turn = 0; turn < 5; ++turn)
            QCoreApplication::processEvents();
    }

    TempTree tree;
};

} // namespace

// The arguments after the sizes are the available width, 100, and the gap between neighbours, 6.
// Two items of 40 take 40 + 6 + 40 = 86; a third would need 132 and starts a new line. 50 + 6 + 44
// is exactly 100 and still fits. An item of 140 is not dropped or shrunk but gets a line to
// itself.
TEST_F(GalleryPanel, TheFlowLayoutBreaksLinesOnlyWhenALineOverflows)
{
    const struct {
        const char *name;
        QList<QSize> sizes;
        QList<QList<int>> lines;
    } cases[] = {
        {"40, 40, 40 in 100", {{40, 10}, {40, 12}, {40, 10}}, {{0, 1}, {2}}},
        {"50 and 44: an exact fit", {{50, 10}, {44, 10}}, {{0, 1}}},
        {"none", {}, {}},
        {"wider than the width", {{30, 10}, {140, 10}, {20, 10}}, {{0}, {1}, {2}}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FlowLayout::lines(c.sizes, 100, 6), c.lines) << c.name;
    // The second gap is the one between lines. The first line is as tall as its tallest item, 12,
    // so the third item starts at y = 18.
    const QList<QPoint> placed = FlowLayout::positions({{40, 10}, {40, 12}, {40, 10}}, 100, 6, 6);
    EXPECT_EQ(placed[2], QPoint(0, 12 + 6)) << "the third 6 below the taller of the first two";
    // No items means no lines and also no stray gap.
    EXPECT_EQ(FlowLayout::size({}, 100, 6, 6).height(), 0);
}

// A header has a button only when it is given both a button title and an action, so each of the
// two is left out once before the complete header is clicked.
TEST_F(GalleryPanel, ThePiecesShowWhatTheyAreGiven)
{
    EXPECT_EQ(SectionHeader(QStringLiteral("Tags"), std::nullopt, {}).shownTitle(), QStringLiteral("TAGS"));
    EXPECT_EQ(SectionHeader(QStringLiteral("A"), QStringLiteral("Show All"), {}).trailingButton(), nullptr);
    EXPECT_EQ(SectionHeader(QStringLiteral("A"), std::nullopt, [] {}).trailingButton(), nullptr);
    int pressed = 0;
    SectionHeader both(QStringLiteral("A"), QStringLiteral("Show All"), [&] { ++pressed; });
    ASSERT_NE(both.trailingButton(), nullptr);
    both.trailingButton()->click();
    EXPECT_EQ(pressed, 1);

    EXPECT_EQ(TagPill::dotColor(QStringLiteral("purple")), ThemeService::tagColor(TagColor::purple));
    // Colour names match in any case, but the whole name has to match: "Purple Work" merely starts
    // with a colour and gets the neutral dot.
    EXPECT_EQ(TagPill::dotColor(QStringLiteral("PURPLE")), ThemeService::tagColor(TagColor::purple));
    EXPECT_EQ(TagPill::dotColor(QStringLiteral("Purple Work")), ControlColors::secondary());

    QList<TagColor> toggled;
    // The callback just records the colour. The set passed in stays the menu's selection, which is
    // why green still has no checkmark after its click.
    AddTagMenu menu({TagColor::red, TagColor::blue}, [&](TagColor color) { toggled.append(color); });
    menu.show();
    menu.click();
    ASSERT_NE(menu.popup(), nullptr);
    ASSERT_NE(menu.swatch(TagColor::green), nullptr);
    EXPECT_EQ(menu.swatch(TagColor::green)->toolTip(), QStringLiteral("Green"));
    menu.swatch(TagColor::green)->click();
    EXPECT_EQ(toggled, QList<TagColor>{TagColor::green});
    EXPECT_NE(menu.popup(), nullptr) << "the popup stays open";
    // The checkmarks sit on the selected swatches: white pixels in their middle only.
    const auto middle = [&](TagColor color) {
        QAbstractButton *swatch = menu.swatch(color);
        // Renders the swatch into an image and takes its centre pixel, where a checkmark would
        // cover the tag colour.
        return swatch->grab().toImage().pixelColor(swatch->width() / 2, swatch->height() / 2);
    };
    EXPECT_NE(middle(TagColor::red), ThemeService::tagColor(TagColor::red));
    // Compared as 8-bit RGB, the precision of the grabbed image, so a finer stored colour does not
    // cause a mismatch.
    EXPECT_EQ(middle(TagColor::green).rgb(), ThemeService::tagColor(TagColor::green).rgb());
    // The popup stays open after a click, so it is hidden by hand before the test goes on.
    menu.popup()->hide();

    platform::DesktopApplication app;
    app.name = QStringLiteral("Some App");
    EXPECT_TRUE(AppRow(app, true, {}).isDefault());
    EXPECT_FALSE(AppRow(app, false, {}).isDefault());

    // Dividers stand between rows, not around them: one row has none, three rows have two.
    EXPECT_EQ(GroupedRows({{QStringLiteral("A"), QStringLiteral("1")}}).dividerCount(), 0);
    GroupedRows three({{QStringLiteral("A"), QStringLiteral("1")}, {QStringLiteral("B"), QStringLiteral("2")},
                       {QStringLiteral("C"), QStringLiteral("a long value that has to take a second line in a narrow row")}});
    EXPECT_EQ(three.dividerCount(), 2);
    // The narrow width forces the third value to wrap. The layout has to run before the labels
    // have their final heights, hence the show and the event pass that follow.
    three.resize(220, three.sizeHint().height());
    three.show();
    QCoreApplication::processEvents();
    // Heights are compared with each other rather than with a number, since line height depends on
    // the font in use.
    EXPECT_GT(three.valueLabel(2)->height(), three.valueLabel(0)->height()) << "the long value wraps and its row grows";
}

// One panel is stepped through a folder, an empty file, an item without type or date, a server
// item and a file with applications, so each step also checks that nothing from the step before
// remains.
TEST_F(GalleryPanel, SectionsFollowTheItem)
{
    const QString folder = tree.dir(QStringLiteral("box"));
    tree.file(QStringLiteral("box/inside.txt"), "x");
    GalleryInfoPanel panel(item(folder), nullptr);
    // No events have been processed since the panel was made, so the values that need a look
    // inside the folder still show the ellipsis.
    EXPECT_EQ(value(panel.informationRows(), QStringLiteral("Items")), QStringLiteral("…"));
    EXPECT_EQ(value(panel.informationRows(), QStringLiteral("Size")), QStringLiteral("…"));
    EXPECT_EQ(panel.factChips().front(), QStringLiteral("Folder"));
    EXPECT_EQ(panel.openWithSection(), nullptr) << "no applications known";
    EXPECT_EQ(panel.syncStrip(), nullptr);
    EXPECT_EQ(panel.noteField()->placeholderText(), QStringLiteral("Write a note for this folder…"));

    const FileItem empty = item(tree.file(QStringLiteral("empty.txt")));
    panel.setItem(empty);
    EXPECT_EQ(panel.factChips().size(), 2) << "kind and size";
    EXPECT_EQ(panel.factChips()[1], platform::formattedByteCount(0));
    // Guards the check above: it compares with the formatter itself and would also pass if that
    // formatter returned a digit.
    EXPECT_FALSE(panel.factChips()[1].contains(u'0')) << "zero bytes in words";
    EXPECT_EQ(labels(panel.informationRows()), (QStringList{QStringLiteral("Size"), QStringLiteral("Created"), QStringLiteral("Modified")}));

    // A copy of the empty file's item with its optional fields cleared, to reach the fallbacks: a
    // missing type shows "Unknown", and a missing creation date keeps its row with a dash instead
    // of dropping it.
    FileItem untyped = empty;
    untyped.utType = std::nullopt;
    untyped.createdDate.reset();
    untyped.size = 5; // another version
    panel.setItem(untyped);
    EXPECT_EQ(panel.factChips().front(), QStringLiteral("Unknown"));
    EXPECT_EQ(value(panel.informationRows(), QStringLiteral("Created")), QStringLiteral("—"));

    // The facts are read, changed and put back whole, so setting the dimensions does not wipe the
    // others.
    GalleryInfoRules::Facts facts = panel.facts();
    facts.dimensions = QSize(4000, 3000);
    panel.setFacts(facts);
    EXPECT_EQ(value(panel.informationRows(), QStringLiteral("Dimensions")), QStringLiteral("4000×3000"));

    // Show All adds its rows in order and stays for the next item.
    panel.informationHeader()->trailingButton()->click();
    // The first three rows are Size, Created and Modified. Dimensions was already there before the
    // click; Kind and Where are what the click adds.
    EXPECT_EQ(labels(panel.informationRows()).mid(3),
              (QStringList{QStringLiteral("Dimensions"), QStringLiteral("Kind"), QStringLiteral("Where")}));
    EXPECT_EQ(panel.informationHeader()->trailingButton()->text(), QStringLiteral("Show Less"));
    panel.setItem(item(folder));
    // The expanded state belongs to the panel, not to the item, so it survives setItem.
    EXPECT_TRUE(panel.showMore());
    EXPECT_TRUE(labels(panel.informationRows()).contains(QStringLiteral("Where")));

    // An item on a server.
    FileItem server = FileItem::placeholderFor(QUrl(QStringLiteral("sftp://files.example/srv/report.pdf")));
    // This item is built from its URL without reading anything. The host name becomes the badge
    // label and the connection, and the URL's path becomes the Path row.
    panel.setItem(server);
    EXPECT_EQ(panel.findChild<ProvenanceBadge *>()->provenance().label, QStringLiteral("files.example · SFTP"));
    ASSERT_NE(panel.syncStrip(), nullptr);
    // The accessor returns a more general type, so the cast is needed to reach the text; the null
    // check above has to come first.
    EXPECT_EQ(static_cast<SyncStrip *>(panel.syncStrip())->text(), QStringLiteral("Remote file — cached local copy, synced"));
    ASSERT_NE(panel.originRows(), nullptr);
    EXPECT_EQ(value(panel.originRows(), QStringLiteral("Connection")), QStringLiteral("files.example"));
    EXPECT_EQ(value(panel.originRows(), QStringLiteral("Path")), QStringLiteral("/srv/report.pdf"));

    // Seven applications: five rows, the first the default.
    QList<platform::DesktopApplication> apps;
    for (int at = 0; at < 7; ++at) {
        platform::DesktopApplication app;
        app.name = QStringLiteral("App %1").arg(at);
        apps.append(app);
    }
    // Goes back from the server item to a local file before the applications are given.
    panel.setItem(empty);
    panel.setApps(apps);
    ASSERT_NE(panel.openWithSection(), nullptr);
    const QList<AppRow *> rows = panel.openWithSection()->findChildren<AppRow *>();
    // Two of the seven are left out. The list's order carries meaning: its first application is
    // marked as the default.
    ASSERT_EQ(rows.size(), 5);
    EXPECT_TRUE(rows[0]->isDefault());
    EXPECT_FALSE(rows[1]->isDefault());
}

// A note is kept as typed, spaces included, and is stored on every change of the text without a
// separate save. A second panel on the same file reads it back, which shows that it went through
// storage and not through the first widget.
TEST_F(GalleryPanel, TheNoteFieldStoresEachChange)
{
    const QString file = tree.file(QStringLiteral("n.txt"), "x");
    GalleryInfoPanel panel(item(file), nullptr);
    panel.noteField()->setPlainText(QStringLiteral(" typed "));
    EXPECT_EQ(GalleryNotes::note(file), QStringLiteral(" typed "));
    GalleryInfoPanel again(item(file), nullptr);
    EXPECT_EQ(again.noteField()->toPlainText(), QStringLiteral(" typed "));
    // A note of nothing but white space counts as no note.
    again.noteField()->setPlainText(QStringLiteral("\n  "));
    // Notes share one map under a single key, indexed by canonical path. The entry itself must be
    // gone, not merely hold an empty text, or cleared notes would pile up in the settings.
    EXPECT_FALSE(defaults.value(QString::fromLatin1(GalleryNotes::kKey)).toMap().contains(platform::canonicalPath(file)));
}

// The tags live in one extended attribute as a comma-separated list in which colours and free
// names mix. A toggle must change its own colour and leave the other names and their order alone.
TEST_F(GalleryPanel, ColourTagsAreToggledOnTheFileKeepingWhatOthersAdded)
{
    // Not every file system takes user attributes; without them there is nothing to test.
    if (!userXattrsWork(tree.path()))
        GTEST_SKIP() << "no user attributes here";
    const QString file = tree.file(QStringLiteral("t.txt"), "x");
    const QString attribute = QStringLiteral("user.xdg.tags");
    ASSERT_TRUE(setfattrValue(file, attribute, "red,Work"));
    GalleryInfoPanel panel(item(file), nullptr);
    EXPECT_EQ(panel.tagNames(), (QStringList{QStringLiteral("red"), QStringLiteral("Work")}));
    // "Work" is listed as a tag but is no colour, so it does not appear in the selection.
    EXPECT_EQ(panel.addTagMenu()->selected(), QSet<TagColor>{TagColor::red});

    // Another program adds a tag after the panel read them: the toggle keeps it.
    ASSERT_TRUE(setfattrValue(file, attribute, "red,Work,Project"));
    // The panel still holds red and Work. Writing back its own list without red would give "Work"
    // and lose Project, so the toggle has to start from what the file holds now.
    panel.toggleTag(TagColor::red);
    // The panel refreshes its tags on a notice, which needs the event loop to run before
    // tagNames() is compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(getfattrValue(file, attribute).value_or(QByteArray()), QByteArray("Work,Project"));
    EXPECT_EQ(panel.tagNames(), (QStringList{QStringLiteral("Work"), QStringLiteral("Project")})) << "read again on the notice";
    panel.toggleTag(TagColor::blue);
    QCoreApplication::processEvents();
    // A colour that is added goes to the end under its capitalised name, while red was found and
    // removed in lower case.
    EXPECT_EQ(getfattrValue(file, attribute).value_or(QByteArray()), QByteArray("Work,Project,Blue"));
    EXPECT_EQ(panel.addTagMenu()->selected(), QSet<TagColor>{TagColor::blue});

    // Both names match the colour when case is ignored. One toggle takes away "Red" and leaves
    // "red".
    ASSERT_TRUE(setfattrValue(file, attribute, "Red,red"));
    panel.toggleTag(TagColor::red);
    QCoreApplication::processEvents();
    EXPECT_EQ(getfattrValue(file, attribute).value_or(QByteArray()), QByteArray("red")) << "only the first goes";
}

// The file is made immutable so that writing the attribute fails even for a privileged user. The
// panel must then fall back to the tags on disk instead of showing the one it was asked to add.
TEST_F(GalleryPanel, ARefusedTagWriteBeepsOnceAndShowsTheFilesRealTags)
{
    if (!userXattrsWork(tree.path()))
        GTEST_SKIP() << "no user attributes here";
    const QString file = tree.file(QStringLiteral("locked.txt"), "x");
    ASSERT_TRUE(setfattrValue(file, QStringLiteral("user.xdg.tags"), "Work"));
    // Setting the immutable flag needs privileges and a file system that supports it, so a refusal
    // skips the test. The attribute above has to be written first, as it could not be set
    // afterwards.
    if (QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), file}) != 0)
        GTEST_SKIP() << "chattr +i is refused here";
    int recorded = 0;
    // Counts calls that report at least one changed item; a call with an empty list adds nothing.
    FileTags::setChangeRecorder([&](const QList<ActivityItem> &changed) { recorded += changed.isEmpty() ? 0 : 1; });
    GalleryInfoPanel panel(item(file), nullptr);
    platform::resetBeepCount();
    panel.toggleTag(TagColor::green);
    QCoreApplication::processEvents();
    // The flag must be lifted again or the temporary tree could not delete the file. The checks up
    // to here use no ASSERT, because an early return would leave the file locked.
    QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), file});
    // The recorder refers to the local counter, so it is taken out before the test can end.
    FileTags::setChangeRecorder({});
    EXPECT_EQ(platform::beepCount(), 1);
    EXPECT_EQ(panel.tagNames(), QStringList{QStringLiteral("Work")}) << "what the file really has";
    EXPECT_EQ(recorded, 0) << "nothing changed, nothing recorded";

    // A toggle that is written makes one activity entry.
    FileTags::setChangeRecorder([&](const QList<ActivityItem> &changed) { recorded += changed.isEmpty() ? 0 : 1; });
    panel.toggleTag(TagColor::green);
    FileTags::setChangeRecorder({});
    // The counter was still 0 after the refused write, so the 1 comes from this toggle alone.
    EXPECT_EQ(recorded, 1);
}

// A small script stands in for an application and writes each argument it receives on a line of
// its own. The desktop entry must exist before the application list is reloaded, and the reload
// must come before the applications for the file are asked for.
TEST_F(GalleryPanel, AClickOnAnApplicationOpensTheItemWithIt)
{
    DesktopSandbox desktop;
    const QString record = tree(QStringLiteral("record"));
    // The record's path replaces %1 in the script, while the %s of the shell's printf is no
    // placeholder for arg() and stays.
    const QString recorder = tree.file(QStringLiteral("bin/record.sh"),
                                       QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" >> '%1'\n").arg(record).toUtf8());
    ::chmod(QFile::encodeName(recorder).constData(), 0755);
    // Here too arg() fills in %1 alone; %f remains in the Exec line, to be replaced by the file
    // when the application is started.
    DesktopSandbox::write(desktop.userApplications() + QStringLiteral("/rec.desktop"),
                          QStringLiteral("[Desktop Entry]\nType=Application\nName=Recorder\nExec=%1 %f\nMimeType=text/plain;\n")
                              .arg(recorder)
                              .toUtf8());
    platform::MimeApplications::shared().reload();
    const QString file = tree.file(QStringLiteral("a b.txt"), "x");
    GalleryInfoPanel panel(item(file), nullptr);
    panel.setApps(OpenWithService::apps(QUrl::fromLocalFile(file)));
    ASSERT_NE(panel.openWithSection(), nullptr);
    const QList<AppRow *> rows = panel.openWithSection()->findChildren<AppRow *>();
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_EQ(rows[0]->app().name, QStringLiteral("Recorder"));
    rows[0]->click();
    // The script runs as a separate process, so its output has to be waited for.
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(record); }, 10000));
    QFile written(record);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The file name holds a space. Passed whole it gives one line; split at the space it would
    // give two and fail here.
    EXPECT_EQ(written.readAll(), (file + QStringLiteral("\n")).toUtf8());
    platform::MimeApplications::shared().reload();
}

TEST_F(GalleryPanel, ItemsInACloudProvidersFolderNameTheProvider)
{
    // Has to be set before the items are examined: the folder directly below this root gives the
    // provider's name.
    CloudProvidersService::setCloudStorageRootForTesting(tree.dir(QStringLiteral("CloudStorage")));
    FileItem synced = item(tree.file(QStringLiteral("CloudStorage/Dropbox/paper.txt"), "x"));
    GalleryInfoPanel panel(synced, nullptr);
    const ProvenanceBadge *badge = panel.findChild<ProvenanceBadge *>();
    EXPECT_EQ(badge->provenance().kind, GalleryInfoRules::Provenance::Kind::cloud);
    EXPECT_EQ(badge->provenance().label, QStringLiteral("Dropbox"));
    EXPECT_EQ(badge->symbol(), QStringLiteral("icloud"));
    EXPECT_EQ(panel.syncStrip(), nullptr) << "downloaded: no strip";
    // The flag alone turns the strip on. The file is still on disk, so the panel must go by the
    // item and not by a look at the path.
    synced.isCloudEvicted = true;
    synced.size = 99; // listed anew
    panel.setItem(synced);
    ASSERT_NE(panel.syncStrip(), nullptr);
    EXPECT_EQ(static_cast<SyncStrip *>(panel.syncStrip())->text(), QStringLiteral("In the cloud — not downloaded"));
    // The root is process-wide, so it is put back for the tests that follow.
    CloudProvidersService::setCloudStorageRootForTesting({});
}

// Goes through the ways a typed name can end: no real change, a name already taken, Escape, and a
// new name. The panel works with a loaded pane here, since the rename and the selection that
// follows it go through that pane.
TEST_F(GalleryPanel, TheNameFieldRenamesTheItemOnlyForARealChange)
{
    const QString folder = tree.dir(QStringLiteral("names"));
    const QString file = tree.file(QStringLiteral("names/old.txt"), "old");
    const QString other = tree.file(QStringLiteral("names/taken.txt"), "taken");
    BrowserState pane(platform::fileUrl(folder));
    ASSERT_TRUE(loadAndWait(pane));
    GalleryInfoPanel panel(item(file), &pane);
    panel.show();
    platform::resetBeepCount();

    // Nothing to rename: no rename, no beep, the name back.
    for (const QString &typed : {QStringLiteral("old.txt"), QString(), QStringLiteral("   ")}) {
        panel.nameField()->setText(typed);
        panel.commitRename();
        // In each of these cases the field must return to the display name, so a rejected text
        // does not remain as if it were the name.
        EXPECT_EQ(panel.nameField()->text(), item(file).displayName()) << typed.toStdString();
    }
    EXPECT_EQ(platform::beepCount(), 0);
    EXPECT_TRUE(QFile::exists(file));

    // A taken name: one beep, the other file untouched.
    panel.nameField()->setText(QStringLiteral("taken.txt"));
    panel.commitRename();
    // The refusal is reported by a beep that may come after commitRename() returns, so the test
    // waits for it before it looks at the files.
    ASSERT_TRUE(waitUntil([] { return platform::beepCount() == 1; }));
    EXPECT_TRUE(QFile::exists(file));
    QFile kept(other);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // Reading the contents shows that the other file was not replaced; its mere existence would
    // not tell.
    EXPECT_EQ(kept.readAll(), QByteArray("taken"));
    EXPECT_EQ(panel.nameField()->text(), item(file).displayName());

    // Escape: the name back and the pane's rename over.
    pane.setRenamingURL(item(file).url);
    panel.nameField()->setText(QStringLiteral("typed"));
    // Escape has two effects to check: the field's text and the pane's own record of which item is
    // being renamed.
    QTest::keyClick(panel.nameField(), Qt::Key_Escape);
    EXPECT_EQ(panel.nameField()->text(), item(file).displayName());
    EXPECT_FALSE(pane.renamingURL());

    // A new name: renamed on disk and selected.
    panel.nameField()->setText(QStringLiteral("new.txt"));
    panel.commitRename();
    const QString renamed = tree(QStringLiteral("names/new.txt"));
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(renamed); }));
    EXPECT_FALSE(QFile::exists(file));
    // The selection is awaited separately because the file can exist on disk before the pane has
    // selected it.
    ASSERT_TRUE(waitUntil([&] { return pane.selection() == QSet<QUrl>{platform::fileUrl(renamed)}; }));
}

// The half-typed text must neither be committed to the first item nor carried over to the second,
// and the pane must stop regarding the first as being renamed.
TEST_F(GalleryPanel, AStepToAnotherItemEndsARenameInProgress)
{
    const QString folder = tree.dir(QStringLiteral("step"));
    const QString a = tree.file(QStringLiteral("step/a.txt"), "a");
    const QString b = tree.file(QStringLiteral("step/b.txt"), "b");
    BrowserState pane(platform::fileUrl(folder));
    ASSERT_TRUE(loadAndWait(pane));
    GalleryInfoPanel panel(item(a), &pane);
    // The pane's rename state is set by hand, as it would stand while the user types.
    pane.setRenamingURL(item(a).url);
    panel.nameField()->setText(QStringLiteral("half typed"));
    panel.setItem(item(b));
    EXPECT_FALSE(pane.renamingURL()) << "the rename of the item no longer shown ends";
    EXPECT_EQ(panel.nameField()->text(), item(b).displayName());
    EXPECT_TRUE(QFile::exists(a));
}

// The archive holds a single byte and could not be unpacked, so the extraction is replaced by a
// function that notes the destination it is given.
TEST_F(GalleryPanel, ExtractingBesideListsAPlaceholderNamedAfterTheArchive)
{
    const QString folder = tree.dir(QStringLiteral("arch"));
    const QString archive = tree.file(QStringLiteral("arch/photos.tar.gz"), "x");
    BrowserState pane(platform::fileUrl(folder));
    ASSERT_TRUE(loadAndWait(pane));
    QList<QUrl> destinations;
    ArchiveService::setExtractForTesting([&](const QUrl &, const QUrl &destination, platform::UndoManager *, BrowserState *, bool) {
        destinations.append(destination);
    });
    pane.extractBeside(platform::fileUrl(archive));
    // Checked without waiting: the placeholder has to be in the list as soon as extractBeside()
    // returns. Its name drops the double suffix, so photos.tar.gz gives photos.
    EXPECT_TRUE(std::ranges::any_of(pane.items(), [](const FileItem &item) { return item.name == QStringLiteral("photos"); }))
        << "the placeholder is listed";
    ASSERT_TRUE(waitUntil([&] { return !destinations.isEmpty(); }));
    EXPECT_EQ(destinations.front(), platform::fileUrl(tree(QStringLiteral("arch/photos"))));
    // The replacement refers to the local list and must not outlive it.
    ArchiveService::setExtractForTesting({});
}

TEST_F(GalleryPanel, TheLoaderFillsTheFactsOncePerVersion)
{
    const QString folder = tree.dir(QStringLiteral("counted"));
    for (const char *name : {"a.txt", "b.txt", ".hidden"})
        tree.file(QStringLiteral("counted/") + QLatin1String(name), "12345");
    tree.dir(QStringLiteral("counted/sub"));
    QProcess find;
    // Counts the entries a second way, outside the program: direct children whose names do not
    // start with a dot. That is a.txt, b.txt and sub, so 3; .hidden is left out.
    find.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("find '%1' -mindepth 1 -maxdepth 1 ! -name '.*' | wc -l").arg(folder)});
    ASSERT_TRUE(find.waitForFinished());
    // Trimming removes the newline, and any padding, around the number that wc prints.
    const QString expected = QString::fromLatin1(find.readAllStandardOutput()).trimmed();

    GalleryInfoPanel panel(item(folder), nullptr);
    EXPECT_EQ(value(panel.informationRows(), QStringLiteral("Items")), QStringLiteral("…"));
    // Waits for any value other than the ellipsis, so a wrong count fails at once in the next
    // check instead of running into the time limit.
    ASSERT_TRUE(waitUntil([&] { return value(panel.informationRows(), QStringLiteral("Items")) != QStringLiteral("…"); }));
    EXPECT_EQ(value(panel.informationRows(), QStringLiteral("Items")), expected);
    EXPECT_EQ(panel.loadsStarted(), 1);
    ASSERT_NE(panel.preview(), nullptr);
    EXPECT_EQ(panel.preview()->item()->url, item(folder).url);

    // The same version listed again loads nothing; a touched one loads again.
    panel.setItem(item(folder));
    EXPECT_EQ(panel.loadsStarted(), 1);
    // Changing the modification time makes it another version of the same folder, though its
    // contents are the same.
    ASSERT_EQ(QProcess::execute(QStringLiteral("touch"), {QStringLiteral("-d"), QStringLiteral("2003-03-03"), folder}), 0);
    panel.setItem(item(folder));
    // Counts loads started, not finished, so no waiting is needed.
    EXPECT_EQ(panel.loadsStarted(), 2);

    // A step to another item before the count comes: the count never lands there.
    const QString text = tree.file(QStringLiteral("plain.txt"), "x");
    GalleryInfoPanel stepping(item(folder), nullptr);
    stepping.setItem(item(text));
    // Lets the workers finish and then delivers what they posted. Without both steps the check
    // below would pass simply because the late count had not arrived yet.
    drainPools();
    GalleryPanel::settle();
    EXPECT_FALSE(labels(stepping.informationRows()).contains(QStringLiteral("Items")));
    EXPECT_EQ(stepping.item().url, item(text).url);
}

// The bar is bound to the item it shows. Its actions must reach that item even when the pane's
// selection is empty or differs.
TEST_F(GalleryPanel, TheActionBarOffersWhatSuitsTheItemAndActsOnItAlone)
{
    const QString folder = tree.dir(QStringLiteral("acts"));
    // The table creates the files as it is built, so they exist when the pane is loaded
    // afterwards.
    const struct {
        QString path;
        QString primary;
        // Open moves to the top of the More menu when another action is the primary one; when Open
        // is itself the primary it must not lead that menu as well.
        bool openInMore;
    } cases[] = {
        {tree.file(QStringLiteral("acts/a.zip"), "PK"), QStringLiteral("Extract"), true},
        {tree.file(QStringLiteral("acts/p.jpg"), "x"), QStringLiteral("Rotate"), true},
        {tree.file(QStringLiteral("acts/t.txt"), "x"), QStringLiteral("Open"), false},
        {tree.dir(QStringLiteral("acts/sub")), QStringLiteral("Open"), false},
    };
    BrowserState pane(platform::fileUrl(folder));
    ASSERT_TRUE(loadAndWait(pane));
    for (const auto &c : cases) {
        GalleryActionBar bar(item(c.path), &pane);
        EXPECT_EQ(bar.primaryButton()->text(), c.primary) << c.path.toStdString();
        // value(0) gives an empty text for an empty list, so a missing menu fails the comparison
        // instead of reading out of range.
        EXPECT_EQ(bar.moreEntries().value(0) == QStringLiteral("Open"), c.openInMore) << c.path.toStdString();
        EXPECT_TRUE(bar.moreEntries().contains(QStringLiteral("Duplicate")));
    }

    const FileItem text = item(tree(QStringLiteral("acts/t.txt")));
    GalleryActionBar bar(text, &pane);
    QList<QUrl> looked;
    QList<QUrl> described;
    // Both presenters are replaced by recorders, so no window opens and the test sees which item
    // was passed on.
    InspectorBridge::setQuickLookPresenter([&](const QList<QUrl> &urls, BrowserState *) { looked = urls; });
    InspectorBridge::setPropertiesPresenter([&](const FileItem &shown) { described.append(shown.url); });
    bar.quickLook();
    EXPECT_EQ(looked, QList<QUrl>{text.url});
    // With nothing selected, an action that went by the pane could fall back to the listed folder;
    // the next check rules that out.
    pane.setSelection({});
    bar.runMore(QStringLiteral("Get Info"));
    EXPECT_EQ(described, QList<QUrl>{text.url}) << "the item shown, not the folder";
    InspectorBridge::setQuickLookPresenter({});
    InspectorBridge::setPropertiesPresenter({});

    bar.runMore(QStringLiteral("Duplicate"));
    // The copy's name is not assumed. It is enough that exactly one item gets selected and that it
    // is not the original.
    ASSERT_TRUE(waitUntil([&] { return pane.selection().size() == 1 && !pane.selection().contains(text.url); }, 10000));
    EXPECT_TRUE(QFile::exists(pane.selection().begin()->toLocalFile()));
}
