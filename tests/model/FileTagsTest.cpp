/*
 * Exercises reading, toggling, replacing and undoing of file tags on real files in a temporary
 * tree. Each file gets its starting tags through setfattr and is read back through getfattr, so
 * the code under test never vouches for its own storage. The fixture gathers three side effects:
 * posted notifications, beeps and activity entries. A change is recorded when it runs inside
 * FileTags::editTags, so the tests wrap their writes in it and then compare the log with items
 * built by tagItem. The undo tests feed those logged entries back to ActivityActions::undo, which
 * adds entries of its own.
 */
#include "model/icons/FileTags.h"

#include "XattrTestSupport.h"
#include "activity/ActivityLog.h"
#include "operations/ActivityUndo.h"
#include "support/TaskSupport.h"
#include "model/icons/FileIcons.h"
#include "platform/Beep.h"
#include "platform/ExtendedAttributes.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "support/ActivityItems.h"
#include "support/TestSupport.h"
#include "window/FileContextMenuModel.h"

#include <gtest/gtest.h>


using namespace wf;
using TagColor = wf::TagColor;

namespace {

const QString kTagAttribute = QStringLiteral("user.xdg.tags");

// The log, icon cache, beep count and notification centre are reached through static calls and
// outlive one fixture. SetUp therefore brings them to a known state before a test counts anything.
class FileTagsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WF_REQUIRE_USER_XATTRS(m_tree.path());
        ActivityLog::installFileModelHooks();
        ActivityLog::clearEntries();
        FileIcons::clearAll();
        platform::resetBeepCount();
        // m_context is the key under which TearDown removes the observer. The callback captures
        // `this`, so it has to be gone before the fixture is destroyed. The tests read m_posted
        // straight after a call without running an event loop, so they rely on delivery during the
        // post itself.
        platform::NotificationCenter::shared().addObserver(QString(kFileTagsDidChange), &m_context,
                                                           [this](const platform::Notification &note) {
                                                               m_posted.append(note.object.toUrl());
                                                           });
    }

    void TearDown() override
    {
        platform::NotificationCenter::shared().removeObservers(&m_context);
        // A test may have installed a replacement that is a local of its body, and that object is
        // gone by now. Resetting the pointer keeps the next test from reaching it.
        platform::ExtendedAttributes::setShared(nullptr);
    }

    /// A file carrying `tags`, written with setfattr.
    QUrl taggedFile(const QString &name, const QStringList &tags)
    {
        return fileWithStoredTags(name, tags.join(u',').toUtf8());
    }

    /// A file whose tag attribute holds `value` byte for byte (none when empty), as another
    /// program may have written it.
    QUrl fileWithStoredTags(const QString &name, const QByteArray &value)
    {
        const QString path = m_tree.file(name);
        if (!value.isEmpty()) {
            // EXPECT and not ASSERT, because a fatal GoogleTest assertion returns without a value
            // and so cannot stand in a function that returns a QUrl.
            EXPECT_TRUE(test::setfattrValue(path, kTagAttribute, value));
        }
        return QUrl::fromLocalFile(path);
    }

    /// The stored tag attribute byte for byte, as `getfattr -e hex` reads it; none when absent.
    static std::optional<QByteArray> storedValue(const QUrl &url)
    {
        return test::getfattrHexValue(url.toLocalFile(), kTagAttribute);
    }

    /// The stored tags as getfattr reads them; none when the attribute is absent.
    static std::optional<QStringList> storedTags(const QUrl &url)
    {
        const std::optional<QByteArray> value = storedValue(url);
        if (!value)
            return std::nullopt;
        // Empty pieces are dropped, so stored "A,,B" reads as A and B. Comparisons that must see
        // the exact separators or undecodable bytes use storedValue instead.
        return QString::fromUtf8(*value).split(u',', Qt::SkipEmptyParts);
    }

    test::TempTree m_tree;
    QObject m_context;
    // URLs in order of arrival, one per notification, so repeats count: a change made in two
    // writes leaves the same URL here twice.
    QList<QUrl> m_posted;
};

/// The record of one file whose stored tag attribute went from `before` to `after` (values
/// as stored, tags joined by ","); the shown lists decode each tag as UTF-8.
ActivityItem tagItem(const QUrl &url, const QByteArray &before, const QByteArray &after)
{
    const auto tags = [](const QByteArray &value) {
        QByteArrayList pieces = value.split(',');
        // Splitting an empty value gives one empty piece, not an empty list. Removing it makes an
        // absent attribute equal to no tags: "" gives an empty list, and "Work,Red" gives Work and
        // Red.
        pieces.removeAll(QByteArray());
        return pieces;
    };
    const auto shown = [](const QByteArrayList &pieces) {
        QStringList names;
        for (const QByteArray &piece : pieces)
            names.append(QString::fromUtf8(piece));
        return names.join(u'\n');
    };
    ActivityItem item;
    item.name = url.fileName();
    item.to = platform::canonicalPath(url.toLocalFile());
    item.before = shown(tags(before));
    item.after = shown(tags(after));
    // The raw pieces stand beside the shown text because decoding loses information: "Caf\xE9" and
    // "Caf\xE8" both show as Caf followed by U+FFFD, and only the bytes tell them apart.
    item.beforeBytes = tags(before);
    item.afterBytes = tags(after);
    return item;
}

// One call on one file, with everything it should leave behind. `notifications` counts writes,
// refused ones included, and is independent of `recorded`: writing A,B over A,B notifies once but
// leaves no entry.
struct TagCase {
    const char *name;
    QByteArray before; ///< the stored attribute; empty: none
    std::function<void(const QUrl &)> call;
    std::optional<QByteArray> after; ///< none: the attribute is gone
    int notifications;
    int beeps;
    bool recorded;
};

TEST_F(FileTagsTest, CallsWriteTheExpectedTagsNotifyAndRecord)
{
    const auto toggle = [](TagColor color) { return [color](const QUrl &url) { FileTags::toggleColorTag(color, {url}); }; };
    // An engaged colour leaves that colour as the only one; std::nullopt clears all colours. Tags
    // that are not colours stay in both cases.
    const auto only = [](std::optional<TagColor> color) { return [color](const QUrl &url) { FileTags::setColorTag(color, url); }; };
    const auto write = [](QStringList names) { return [names](const QUrl &url) { FileTags::writeTagNames(names, url); }; };
    const QByteArray u = QStringLiteral("Projekt \u00fc").toUtf8();
    // Tags another program wrote in Latin-1: shown with U+FFFD, stored bytes kept.
    const QByteArray cafeLatin1("Caf\xE9");
    // Differs from cafeLatin1 in the last byte only, yet both decode to the same shown name. A
    // toggle that decoded and encoded again would store the same replacement bytes for both, and
    // the byte comparison below would fail.
    const QByteArray cafeOther("Caf\xE8");
    const QString cafeShown = QStringLiteral("Caf\uFFFD");

    // The notification counts show how setColorTag works. It writes once per colour it removes and
    // once more if it has to add one: "Red,Work" to green takes two writes, "blue,Red,Work" to
    // blue takes one, and "Purple,Project" to purple takes none. A toggle takes a single write
    // even when it drops both Blue and BLUE.
    const TagCase cases[] = {
        {"toggle red removes lower-case red", "red", toggle(TagColor::red), std::nullopt, 1, 0, true},
        {"toggle red appends Red after Work", "Work", toggle(TagColor::red), "Work,Red", 1, 0, true},
        {"toggle blue drops Blue and BLUE in one write", "Blue,Work,BLUE", toggle(TagColor::blue), "Work", 1, 0, true},
        {"toggle on an untagged file", "", toggle(TagColor::gray), "Gray", 1, 0, true},
        {"toggle keeps non-ASCII names", u, toggle(TagColor::orange), u + ",Orange", 1, 0, true},
        {"toggle keeps another program's Latin-1 tag byte for byte", cafeLatin1 + ",Work", toggle(TagColor::red),
         cafeLatin1 + ",Work,Red", 1, 0, true},
        {"two tags shown alike keep their own bytes", cafeLatin1 + "," + cafeOther, toggle(TagColor::red),
         cafeLatin1 + "," + cafeOther + ",Red", 1, 0, true},
        {"a shown list written back keeps the Latin-1 tag and drops another", "Red," + cafeLatin1 + ",Work",
         write({cafeShown, "Work"}), cafeLatin1 + ",Work", 1, 0, true},
        {"setColorTag keeps the Latin-1 tag through two writes", cafeLatin1 + ",Red", only(TagColor::green),
         cafeLatin1 + ",Green", 2, 0, true},
        {"setColorTag green replaces red", "Red,Work", only(TagColor::green), "Work,Green", 2, 0, true},
        {"setColorTag none removes every colour", "Red,Work,green", only(std::nullopt), "Work", 2, 0, true},
        {"setColorTag present colour removes only the others", "blue,Red,Work", only(TagColor::blue), "blue,Work", 1, 0, true},
        {"setColorTag on the only colour writes nothing", "Purple,Project", only(TagColor::purple), "Purple,Project", 0, 0, false},
        {"setColorTag none without colours writes nothing", "Grey", only(std::nullopt), "Grey", 0, 0, false},
        {"the same list again is not recorded", "A,B", write({"A", "B"}), "A,B", 1, 0, false},
        {"a reordering is recorded", "A,B", write({"B", "A"}), "B,A", 1, 0, true},
        {"an empty list removes the attribute", "A", write({}), std::nullopt, 1, 0, true},
        {"an empty list on an untagged file is no refusal", "", write({}), std::nullopt, 1, 0, false},
        {"a name holding a comma refuses the whole list", "Keep", write({"ok", "a,b"}), "Keep", 1, 1, false},
    };
    int index = 0;
    for (const TagCase &c : cases) {
        SCOPED_TRACE(c.name);
        // All cases run within one SetUp, so the log, beep count and posted list are emptied here.
        // Otherwise a case would also count what its predecessors left.
        ActivityLog::clearEntries();
        platform::resetBeepCount();
        m_posted.clear();
        // The running index gives each case a fresh file, so no attribute from an earlier case can
        // be mistaken for a result.
        const QUrl url = fileWithStoredTags(QStringLiteral("file-%1").arg(index++), c.before);

        FileTags::editTags({url}, [&] { c.call(url); });

        EXPECT_EQ(storedValue(url), c.after);
        // The expected list is the same URL repeated `notifications` times, which checks both the
        // number of posts and the file each one names. Zero gives an empty list.
        EXPECT_EQ(m_posted, QList<QUrl>(c.notifications, url));
        EXPECT_EQ(platform::beepCount(), c.beeps);
        const QList<ActivityEntry> entries = ActivityLog::entries();
        if (!c.recorded) {
            EXPECT_TRUE(entries.isEmpty());
            continue;
        }
        // Fatal, since the next lines index entries[0]. Two writes inside one editTags call still
        // have to give a single entry, as in the case where green replaces red.
        ASSERT_EQ(entries.size(), 1);
        EXPECT_EQ(entries[0].kind, ActivityKind::tags);
        EXPECT_EQ(entries[0].place, std::nullopt);
        // A removed attribute is std::nullopt in the table but an empty tag list in the record, so
        // value_or turns it into empty bytes for tagItem.
        EXPECT_EQ(test::withoutDiskFacts(entries[0].items), QList<ActivityItem>{tagItem(url, c.before, c.after.value_or(QByteArray()))});
    }
}

TEST_F(FileTagsTest, ColorTagsMatchNamesIgnoringCaseOnly)
{
    struct Case {
        const char *name;
        QStringList tags;
        QSet<TagColor> colors;
    };
    const Case cases[] = {
        {"purple among other tags", {"purple", "Project"}, {TagColor::purple}},
        {"Grey is not a colour", {"Grey"}, {}},
        {"two colours in any case", {"RED", "blue", "Blue"}, {TagColor::red, TagColor::blue}},
        {"no tags", {}, {}},
    };
    int index = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QUrl url = taggedFile(QStringLiteral("colors-%1").arg(index++), c.tags);
        // Colours come back as a set, so "blue" and "Blue" count once, while tagNames returns all
        // three stored names in their order and spelling.
        EXPECT_EQ(FileTags::colorTags(url), c.colors);
        EXPECT_EQ(FileTags::tagNames(url), c.tags);
    }
}

TEST_F(FileTagsTest, ToggleOverTwoFilesWorksOnEachOnItsOwn)
{
    const QUrl tagged = taggedFile(QStringLiteral("tagged"), {"Red"});
    const QUrl plain = taggedFile(QStringLiteral("plain"), {"Work"});

    // One toggle has opposite results here: the file with Red loses it and the other gains it. The
    // decision is made per file, not once for the selection, yet both changes land in one entry
    // with two items in the order the files were given.
    FileTags::editTags({tagged, plain}, [&] { FileTags::toggleColorTag(TagColor::red, {tagged, plain}); });

    EXPECT_EQ(storedTags(tagged), std::nullopt);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(storedTags(plain), (QStringList{"Work", "Red"}));
    EXPECT_EQ(m_posted, (QList<QUrl>{tagged, plain}));
    ASSERT_EQ(ActivityLog::entries().size(), 1);
    EXPECT_EQ(test::withoutDiskFacts(ActivityLog::entries()[0].items),
              (QList<ActivityItem>{tagItem(tagged, "Red", ""), tagItem(plain, "Work", "Work,Red")}));
}

TEST_F(FileTagsTest, ALinksTagsAreItsOwnAndCannotBeWritten)
{
    const QUrl target = taggedFile(QStringLiteral("target"), {"Keep"});
    // Linux allows user.* attributes on regular files and directories but not on a symbolic link
    // itself, so a write that does not follow the link is refused. Folder glyphs behave
    // differently: they are read and written through a link.
    const QUrl link = QUrl::fromLocalFile(m_tree.symlink(QStringLiteral("link"), target.toLocalFile()));

    EXPECT_TRUE(FileTags::tagNames(link).isEmpty()) << "the listing reads the link itself, not its target";
    FileTags::editTags({link}, [&] { FileTags::toggleColorTag(TagColor::red, {link}); });

    EXPECT_EQ(platform::beepCount(), 1);
    EXPECT_EQ(m_posted, QList<QUrl>{link}) << "the notification follows a refused write too";
    EXPECT_EQ(storedTags(target), QStringList{"Keep"});
    EXPECT_TRUE(ActivityLog::entries().isEmpty());
}

TEST_F(FileTagsTest, ARefusedWriteBeepsAndStillInvalidatesAndNotifies)
{
    const QUrl url = taggedFile(QStringLiteral("file"), {"Red", "Work"});
    // Puts an icon in the cache so that its absence afterwards proves it was dropped. An empty
    // cache would satisfy that check without showing anything.
    FileIcons::storeIcon(QImage(4, 4, QImage::Format_ARGB32), url);
    test::RefusingAttributes refusing;
    // Installed after the file has its tags, so just the calls under test meet the refusal.
    platform::ExtendedAttributes::setShared(&refusing);

    bool changeRan = false;
    FileTags::editTags({url}, [&] {
        FileTags::setColorTag(TagColor::green, url); // removes red, adds green: two refused writes
        changeRan = true;
    });

    EXPECT_TRUE(changeRan) << "the caller goes on after a refusal";
    EXPECT_EQ(platform::beepCount(), 2);
    EXPECT_EQ(m_posted, (QList<QUrl>{url, url}));
    EXPECT_EQ(FileIcons::cachedIcon(url), std::nullopt);
    EXPECT_EQ(storedTags(url), (QStringList{"Red", "Work"}));
    EXPECT_TRUE(ActivityLog::entries().isEmpty());
}

TEST_F(FileTagsTest, UndoWritesTheBeforeListsBackAndIsRecordedItself)
{
    const QUrl first = taggedFile(QStringLiteral("first"), {"Red", "Work"});
    const QUrl second = taggedFile(QStringLiteral("second"), {});
    FileTags::editTags({first, second}, [&] { FileTags::toggleColorTag(TagColor::blue, {first, second}); });
    ASSERT_EQ(ActivityLog::entries().size(), 1);
    ASSERT_EQ(storedTags(second), QStringList{"Blue"});
    // Forgets the notifications of the toggle, leaving just those that undo posts.
    m_posted.clear();

    (void)test::finish(ActivityActions::undo(ActivityLog::entries()[0]));

    EXPECT_EQ(storedTags(first), (QStringList{"Red", "Work"}));
    // The file had no attribute before the toggle. Undo has to remove it again, not leave an empty
    // value behind.
    EXPECT_EQ(storedTags(second), std::nullopt);
    EXPECT_EQ(m_posted, (QList<QUrl>{first, second}));
    const QList<ActivityEntry> entries = ActivityLog::entries();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[1].kind, ActivityKind::tags);
    // The undo's own record has the two lists swapped: for the first file the toggle went from
    // "Red,Work" to "Red,Work,Blue", and the undo goes back the other way.
    EXPECT_EQ(test::withoutDiskFacts(entries[1].items),
              (QList<ActivityItem>{tagItem(first, "Red,Work,Blue", "Red,Work"), tagItem(second, "Blue", "")}));
}

TEST_F(FileTagsTest, UndoPutsBackTagBytesThatAreNotUtf8)
{
    // Another program's Latin-1 tag that the change removed: only the record still has it.
    const QByteArray latin1("Caf\xE9,Work");
    const QUrl url = fileWithStoredTags(QStringLiteral("latin1"), latin1);
    ASSERT_EQ(storedValue(url), latin1);
    FileTags::editTags({url}, [&] { FileTags::writeTagNames({"Work"}, url); });
    ASSERT_EQ(storedValue(url), QByteArray("Work"));
    ASSERT_EQ(ActivityLog::entries().size(), 1);
    EXPECT_EQ(test::withoutDiskFacts(ActivityLog::entries()[0].items), QList<ActivityItem>{tagItem(url, latin1, "Work")});

    (void)test::finish(ActivityActions::undo(ActivityLog::entries()[0]));
    EXPECT_EQ(storedValue(url), latin1);
    ASSERT_EQ(ActivityLog::entries().size(), 2);
    // Each undo appends a record that can itself be undone. Entry 0 goes from the Latin-1 list to
    // Work, entry 1 back, entry 2 to Work again, and undoing entry 2 restores the Latin-1 bytes
    // once more. The indexes below follow this chain.
    EXPECT_EQ(test::withoutDiskFacts(ActivityLog::entries()[1].items), QList<ActivityItem>{tagItem(url, "Work", latin1)});

    // Undoing the undo removes it again, and a toggle's undo leaves it alone.
    (void)test::finish(ActivityActions::undo(ActivityLog::entries()[1]));
    EXPECT_EQ(storedValue(url), QByteArray("Work"));
    (void)test::finish(ActivityActions::undo(ActivityLog::entries()[2]));
    ASSERT_EQ(storedValue(url), latin1);
    FileTags::editTags({url}, [&] { FileTags::toggleColorTag(TagColor::red, {url}); });
    EXPECT_EQ(storedValue(url), latin1 + ",Red");
    (void)test::finish(ActivityActions::undo(ActivityLog::entries().constLast()));
    EXPECT_EQ(storedValue(url), latin1);
}

TEST_F(FileTagsTest, EditTagsRunsTheChangeOnceEvenWithoutFiles)
{
    int runs = 0;
    // The callback may do work beyond tags, so it has to run even when there is nothing to compare
    // before and after. Without items, no entry is made.
    FileTags::editTags({}, [&] { ++runs; });
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(ActivityLog::entries().isEmpty());
}

TEST_F(FileTagsTest, ANonFileUrlHasNoTagsAndRefusesWrites)
{
    // QUrl::toLocalFile() gives an empty string for a scheme other than file, so there is no path
    // to read or write. Reading answers with an empty list, while writing beeps once as for any
    // refused write.
    const QUrl remote(QStringLiteral("sftp://host/home/me/file"));
    EXPECT_TRUE(FileTags::tagNames(remote).isEmpty());
    FileTags::setTagNames({"Red"}, remote);
    EXPECT_EQ(platform::beepCount(), 1);
}

} // namespace
