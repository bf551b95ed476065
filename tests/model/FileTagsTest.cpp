#include "model/icons/FileTags.h"

#include "XattrTestSupport.h"
#include "activity/ActivityLog.h"
#include "model/icons/FileIcons.h"
#include "platform/Beep.h"
#include "platform/ExtendedAttributes.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "support/TestSupport.h"
#include "views/ViewNotifications.h"

#include <gtest/gtest.h>


using namespace wf;
using TagColor = FileContextMenuModel::TagColor;

namespace {

const QString kTagAttribute = QStringLiteral("user.xdg.tags");

class FileTagsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WF_REQUIRE_USER_XATTRS(m_tree.path());
        ActivityLog::clearEntries();
        FileIcons::clearAll();
        platform::resetBeepCount();
        platform::NotificationCenter::shared().addObserver(QString(kFileTagsDidChange), &m_context,
                                                           [this](const platform::Notification &note) {
                                                               m_posted.append(note.object.toUrl());
                                                           });
    }

    void TearDown() override
    {
        platform::NotificationCenter::shared().removeObservers(&m_context);
        platform::ExtendedAttributes::setShared(nullptr);
    }

    /// A file carrying `tags`, written with setfattr.
    QUrl taggedFile(const QString &name, const QStringList &tags)
    {
        const QString path = m_tree.file(name);
        if (!tags.isEmpty()) {
            EXPECT_TRUE(test::setfattrValue(path, kTagAttribute, tags.join(u',').toUtf8()));
        }
        return QUrl::fromLocalFile(path);
    }

    /// The stored tags as getfattr reads them; none when the attribute is absent.
    static std::optional<QStringList> storedTags(const QUrl &url)
    {
        const std::optional<QByteArray> value = test::getfattrValue(url.toLocalFile(), kTagAttribute);
        if (!value)
            return std::nullopt;
        return QString::fromUtf8(*value).split(u',', Qt::SkipEmptyParts);
    }

    test::TempTree m_tree;
    QObject m_context;
    QList<QUrl> m_posted;
};

ActivityItem tagItem(const QUrl &url, const QString &before, const QString &after)
{
    ActivityItem item;
    item.name = url.fileName();
    item.to = platform::canonicalPath(url.toLocalFile());
    item.before = before;
    item.after = after;
    return item;
}

struct TagCase {
    const char *name;
    QStringList before;
    std::function<void(const QUrl &)> call;
    std::optional<QStringList> after; ///< none: the attribute is gone
    int notifications;
    int beeps;
    bool recorded;
};

TEST_F(FileTagsTest, CallsWriteTheExpectedTagsNotifyAndRecord)
{
    const auto toggle = [](TagColor color) { return [color](const QUrl &url) { FileTags::toggleColorTag(color, {url}); }; };
    const auto only = [](std::optional<TagColor> color) { return [color](const QUrl &url) { FileTags::setColorTag(color, url); }; };
    const auto write = [](QStringList names) { return [names](const QUrl &url) { FileTags::writeTagNames(names, url); }; };
    const QString u = QStringLiteral("Projekt \u00fc");

    const TagCase cases[] = {
        {"toggle red removes lower-case red", {"red"}, toggle(TagColor::red), std::nullopt, 1, 0, true},
        {"toggle red appends Red after Work", {"Work"}, toggle(TagColor::red), QStringList{"Work", "Red"}, 1, 0, true},
        {"toggle blue drops Blue and BLUE in one write", {"Blue", "Work", "BLUE"}, toggle(TagColor::blue), QStringList{"Work"}, 1, 0, true},
        {"toggle on an untagged file", {}, toggle(TagColor::gray), QStringList{"Gray"}, 1, 0, true},
        {"toggle keeps non-ASCII names", {u}, toggle(TagColor::orange), QStringList{u, "Orange"}, 1, 0, true},
        {"setColorTag green replaces red", {"Red", "Work"}, only(TagColor::green), QStringList{"Work", "Green"}, 2, 0, true},
        {"setColorTag none removes every colour", {"Red", "Work", "green"}, only(std::nullopt), QStringList{"Work"}, 2, 0, true},
        {"setColorTag present colour removes only the others", {"blue", "Red", "Work"}, only(TagColor::blue), QStringList{"blue", "Work"}, 1, 0, true},
        {"setColorTag on the only colour writes nothing", {"Purple", "Project"}, only(TagColor::purple), QStringList{"Purple", "Project"}, 0, 0, false},
        {"setColorTag none without colours writes nothing", {"Grey"}, only(std::nullopt), QStringList{"Grey"}, 0, 0, false},
        {"the same list again is not recorded", {"A", "B"}, write({"A", "B"}), QStringList{"A", "B"}, 1, 0, false},
        {"a reordering is recorded", {"A", "B"}, write({"B", "A"}), QStringList{"B", "A"}, 1, 0, true},
        {"an empty list removes the attribute", {"A"}, write({}), std::nullopt, 1, 0, true},
        {"an empty list on an untagged file is no refusal", {}, write({}), std::nullopt, 1, 0, false},
        {"a name holding a comma refuses the whole list", {"Keep"}, write({"ok", "a,b"}), QStringList{"Keep"}, 1, 1, false},
    };
    int index = 0;
    for (const TagCase &c : cases) {
        SCOPED_TRACE(c.name);
        ActivityLog::clearEntries();
        platform::resetBeepCount();
        m_posted.clear();
        const QUrl url = taggedFile(QStringLiteral("file-%1").arg(index++), c.before);

        FileTags::editTags({url}, [&] { c.call(url); });

        EXPECT_EQ(storedTags(url), c.after);
        EXPECT_EQ(m_posted, QList<QUrl>(c.notifications, url));
        EXPECT_EQ(platform::beepCount(), c.beeps);
        const QList<ActivityLog::Entry> entries = ActivityLog::entries();
        if (!c.recorded) {
            EXPECT_TRUE(entries.isEmpty());
            continue;
        }
        ASSERT_EQ(entries.size(), 1);
        EXPECT_EQ(entries[0].kind, ActivityKind::tags);
        EXPECT_EQ(entries[0].place, std::nullopt);
        EXPECT_EQ(entries[0].items, QList<ActivityItem>{tagItem(url, c.before.join(u'\n'), c.after.value_or(QStringList()).join(u'\n'))});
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
        EXPECT_EQ(FileTags::colorTags(url), c.colors);
        EXPECT_EQ(FileTags::tagNames(url), c.tags);
    }
}

TEST_F(FileTagsTest, ToggleOverTwoFilesWorksOnEachOnItsOwn)
{
    const QUrl tagged = taggedFile(QStringLiteral("tagged"), {"Red"});
    const QUrl plain = taggedFile(QStringLiteral("plain"), {"Work"});

    FileTags::editTags({tagged, plain}, [&] { FileTags::toggleColorTag(TagColor::red, {tagged, plain}); });

    EXPECT_EQ(storedTags(tagged), std::nullopt);
    EXPECT_EQ(storedTags(plain), (QStringList{"Work", "Red"}));
    EXPECT_EQ(m_posted, (QList<QUrl>{tagged, plain}));
    ASSERT_EQ(ActivityLog::entries().size(), 1);
    EXPECT_EQ(ActivityLog::entries()[0].items,
              (QList<ActivityItem>{tagItem(tagged, "Red", ""), tagItem(plain, "Work", "Work\nRed")}));
}

TEST_F(FileTagsTest, ALinksTagsAreItsOwnAndCannotBeWritten)
{
    const QUrl target = taggedFile(QStringLiteral("target"), {"Keep"});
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
    FileIcons::storeIcon(QImage(4, 4, QImage::Format_ARGB32), url);
    test::RefusingAttributes refusing;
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
    m_posted.clear();

    ActivityLog::undo(ActivityLog::entries()[0]);

    EXPECT_EQ(storedTags(first), (QStringList{"Red", "Work"}));
    EXPECT_EQ(storedTags(second), std::nullopt);
    EXPECT_EQ(m_posted, (QList<QUrl>{first, second}));
    const QList<ActivityLog::Entry> entries = ActivityLog::entries();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[1].kind, ActivityKind::tags);
    EXPECT_EQ(entries[1].items,
              (QList<ActivityItem>{tagItem(first, "Red\nWork\nBlue", "Red\nWork"), tagItem(second, "Blue", "")}));
}

TEST_F(FileTagsTest, EditTagsRunsTheChangeOnceEvenWithoutFiles)
{
    int runs = 0;
    FileTags::editTags({}, [&] { ++runs; });
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(ActivityLog::entries().isEmpty());
}

TEST_F(FileTagsTest, ANonFileUrlHasNoTagsAndRefusesWrites)
{
    const QUrl remote(QStringLiteral("sftp://host/home/me/file"));
    EXPECT_TRUE(FileTags::tagNames(remote).isEmpty());
    FileTags::setTagNames({"Red"}, remote);
    EXPECT_EQ(platform::beepCount(), 1);
}

} // namespace
