/*
 * Checks how a rule finds its folder and its destination again after things have moved. A bookmark
 * is tried first and the stored path is the fallback; the result must be a folder, except that a
 * path under a network mount is accepted without looking. The same resolution decides whether a
 * destination counts as missing. The tests also fix what a new rule starts with and what a copy
 * takes over. Bookmarks are made from real folders, so the order of making, renaming and removing
 * them matters.
 */
#include "rules/FolderRule.h"

#include "model/FileBookmark.h"
#include "model/MountTable.h"
#include "platform/Paths.h"

#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QRegularExpression>

#include <gtest/gtest.h>

using namespace wf;
using wf::test::TempTree;
using Condition = FolderRule::Condition;
using Action = FolderRule::Action;

namespace {

// A failure becomes an empty bookmark, the same value a rule has when none could be made, so a row
// using it would then test the path alone.
QByteArray bookmarkOf(const QString &path)
{
    return fileBookmark::make(path).value_or(QByteArray());
}

// Turns the URL into a local path so that rows compare plain strings. No value means that neither
// bookmark nor path led to a folder.
std::optional<QString> resolvedPath(const QByteArray &bookmark, const QString &path)
{
    const std::optional<QUrl> url = FolderRule::resolvedURL(bookmark, path);
    return url ? platform::localPath(*url) : std::nullopt;
}

} // namespace

TEST(FolderRuleResolution, Table)
{
    TempTree tree;
    struct Case {
        const char *name;
        QByteArray bookmark;
        QString path;
        std::optional<QString> expected;
    };
    // Each case gets its own folders, made before any is moved or removed.
    const QString kept = tree.dir(QStringLiteral("kept"));
    const QString renamed = tree.dir(QStringLiteral("before"));
    // Has to be made before the rename. Afterwards the old path no longer exists, so only the
    // bookmark can lead to "after".
    const QByteArray renamedBookmark = bookmarkOf(renamed);
    ASSERT_TRUE(QDir().rename(renamed, tree(QStringLiteral("after"))));
    const QString gone = tree.dir(QStringLiteral("gone"));
    // Taken while the folder still exists, so the row has a real bookmark whose target is gone,
    // not an empty one.
    const QByteArray goneBookmark = bookmarkOf(gone);
    ASSERT_TRUE(QDir(gone).removeRecursively());
    const QString file = tree.file(QStringLiteral("file.txt"), "x");

    // The first row pairs its bookmark with a path that does not exist, which shows that the
    // bookmark wins. The foreign bookmark needs its length of 9 because of the zero byte inside;
    // without it the array would end after "book".
    const Case cases[] = {
        {"a bookmark of an existing folder", bookmarkOf(kept), tree(QStringLiteral("elsewhere")), kept},
        {"the folder renamed in place is found by its bookmark", renamedBookmark, renamed, tree(QStringLiteral("after"))},
        {"an empty bookmark and an existing folder's path", {}, kept, kept},
        {"another system's bookmark falls back to the path", QByteArray("book\0mark", 9), kept, kept},
        {"a regular file's path", {}, file, std::nullopt},
        {"a regular file's bookmark and path", bookmarkOf(file), file, std::nullopt},
        {"bookmark and path both gone", goneBookmark, gone, std::nullopt},
        {"an empty path and no bookmark", {}, QString(), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(resolvedPath(c.bookmark, c.path), c.expected);
    }
}

// A dead share must not freeze whoever asks: a path under a network mount is taken as it is.
TEST(FolderRuleResolution, APathOnANetworkMountIsNotLookedAt)
{
    TempTree tree;
    const QString share = tree.dir(QStringLiteral("share"));
    // The share is really a local folder, and only this table makes it a network mount. Looking at
    // the missing path would therefore give a quick "not there" and no result, so getting the path
    // back proves that it was not looked at.
    MountTable table(tree.file(QStringLiteral("mountinfo"),
                               "28 1 254:0 / / rw - ext4 /dev/vda rw\n"
                               "40 28 0:40 / " + share.toUtf8() + " rw - cifs //nas/share rw\n"));
    MountTable::setShared(&table);
    const QString missing = share + QStringLiteral("/not/there");
    EXPECT_EQ(resolvedPath({}, missing), missing) << "no status was read, so the missing folder resolves to itself";
    // The same holds for destinations: one that cannot be checked without touching the share is
    // not reported as missing.
    FolderRule rule;
    rule.action = Action::toFolder(Action::Type::moveToFolder, {}, missing);
    EXPECT_FALSE(rule.isDestinationMissing());
    // The table is a local object, so the shared pointer has to be cleared before the test ends.
    // The checks above are non-fatal and cannot skip this line.
    MountTable::setShared(nullptr);
}

TEST(FolderRuleResolution, ANewRuleAndItsCopy)
{
    TempTree tree;
    // A name with a double quote, a backslash and a line break still gets its rule.
    const QString folder = tree.dir(QStringLiteral("odd \"name\\\nhere"));
    const QList<Condition> conditions{Condition::ofText(Condition::Type::nameContains, QStringLiteral("invoice"))};
    const FolderRule rule(platform::fileUrl(folder), conditions, Action::of(Action::Type::trash));
    // Upper-case and without braces, unlike the default text form of QUuid, which is lower-case
    // and braced.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$")).match(rule.id).hasMatch())
        << qPrintable(rule.id);
    EXPECT_EQ(rule.folderPath, platform::canonicalPath(folder));
    EXPECT_FALSE(rule.folderBookmark.isEmpty());
    EXPECT_EQ(rule.folderBookmark, bookmarkOf(folder)) << "the same folder gives the same bytes";
    EXPECT_EQ(resolvedPath(rule.folderBookmark, rule.folderPath), folder);
    EXPECT_EQ(rule.conditions, conditions);
    EXPECT_TRUE(rule.enabled);
    EXPECT_TRUE(rule.askBeforeRunning);
    EXPECT_EQ(rule.nextCounter, 1);

    // A folder no bookmark can be made for: the rule is made all the same, found by its path.
    const FolderRule missing(platform::fileUrl(tree(QStringLiteral("later"))), {}, Action::of(Action::Type::lock));
    // An empty bookmark is a valid state for a rule; resolving then depends on the path, which
    // starts to work once the folder exists.
    EXPECT_TRUE(missing.folderBookmark.isEmpty());
    EXPECT_EQ(missing.folderPath, tree(QStringLiteral("later")));

    // The fields checked as reset below are first moved off their starting values, because one
    // left at its default would pass even if the copy simply took it over.
    FolderRule paused = rule;
    paused.enabled = false;
    paused.pausedSince = QDateTime::currentDateTimeUtc();
    paused.askBeforeRunning = false;
    paused.hasRunWithPreview = true;
    paused.continueMatching = true;
    paused.notifyWhenDone = true;
    paused.runAtLaunch = true;
    paused.scope = FolderRule::Scope::of(FolderRule::Scope::Type::includingSubfolders);
    paused.runCount = 3;
    paused.lastRun = QDateTime::currentDateTimeUtc();
    paused.nextCounter = 9;
    const QString other = tree.dir(QStringLiteral("other"));
    const auto copy = paused.copied(platform::fileUrl(other));
    ASSERT_TRUE(copy.has_value());
    EXPECT_NE(copy->id, paused.id);
    EXPECT_EQ(copy->folderPath, other);
    EXPECT_EQ(copy->folderBookmark, bookmarkOf(other));
    EXPECT_EQ(copy->conditions, paused.conditions);
    EXPECT_EQ(copy->action, paused.action);
    EXPECT_EQ(copy->scope, paused.scope);
    // What the user chose for the rule carries over: conditions, action, scope and these three
    // switches.
    EXPECT_TRUE(copy->continueMatching && copy->notifyWhenDone && copy->runAtLaunch);
    // State tied to the old folder starts afresh: the copy is enabled, asks before running, has no
    // runs behind it and counts from 1 although the source stood at 9.
    EXPECT_TRUE(copy->enabled);
    EXPECT_FALSE(copy->pausedSince);
    EXPECT_TRUE(copy->askBeforeRunning);
    EXPECT_FALSE(copy->hasRunWithPreview);
    EXPECT_EQ(copy->runCount, 0);
    EXPECT_FALSE(copy->lastRun);
    EXPECT_EQ(copy->nextCounter, 1);

    // Copying is stricter than the constructor: a folder that does not exist gives an error naming
    // the path, not a rule without a bookmark.
    const auto failed = paused.copied(platform::fileUrl(tree(QStringLiteral("nowhere"))));
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().path, tree(QStringLiteral("nowhere")));
}

TEST(FolderRuleResolution, Destinations)
{
    TempTree tree;
    const QString folder = tree.dir(QStringLiteral("Downloads"));
    const QString target = tree.dir(QStringLiteral("Archive"));
    FolderRule rule;
    rule.folderPath = folder;

    // The destination is the given folder with the name appended, without looking at the disk, so
    // a subfolder yet to be made is not missing.
    rule.action = Action::moveToSubfolder(QStringLiteral("Old"));
    EXPECT_EQ(rule.destination(platform::fileUrl(folder)), platform::fileUrl(folder + QStringLiteral("/Old")))
        << "given before the subfolder exists";
    EXPECT_FALSE(rule.isDestinationMissing());

    for (const Action::Type type : {Action::Type::moveToFolder, Action::Type::copyToFolder, Action::Type::makeAlias}) {
        SCOPED_TRACE(rawValue(type).toStdString());
        rule.action = Action::toFolder(type, bookmarkOf(target), target);
        EXPECT_EQ(rule.destination(platform::fileUrl(folder)), platform::fileUrl(target));
        EXPECT_FALSE(rule.isDestinationMissing());
        rule.action.path = tree(QStringLiteral("deleted"));
        // Without this the bookmark would still lead to Archive, whatever the path says, and the
        // destination would not be missing.
        rule.action.bookmark.clear();
        EXPECT_EQ(rule.destination(platform::fileUrl(folder)), std::nullopt);
        EXPECT_TRUE(rule.isDestinationMissing());
    }
    // These actions have no destination folder, so an absent destination alone does not mean that
    // one is missing; isDestinationMissing tells the two cases apart.
    for (const Action::Type type : {Action::Type::trash, Action::Type::upload, Action::Type::rename, Action::Type::openWith}) {
        rule.action = Action::of(type);
        EXPECT_EQ(rule.destination(platform::fileUrl(folder)), std::nullopt);
        EXPECT_FALSE(rule.isDestinationMissing());
    }
}
