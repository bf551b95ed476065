// Which rules act on a folder, and where rules may run with the app closed. The sandbox is the
// home folder, so home-relative folders here are real.

#include "rules/FolderRulesService.h"

#include "model/MountTable.h"
#include "model/cloud/CloudProvidersService.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "platform/UserFolders.h"

#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QScopeGuard>

#include <gtest/gtest.h>

using namespace wf;
using namespace wf::test;
using Condition = FolderRule::Condition;
using Action = FolderRule::Action;
using Scope = FolderRule::Scope;
using AT = FolderRule::Action::Type;

namespace {

// Members are initialised in declaration order, so the store exists before the history that takes
// it, and both exist before the service. Reordering them would hand over objects not yet built.
// Each instance starts with its own store, so no rules carry over between tests or table rows.
struct Services {
    Services() : history(defaults), rules(defaults, history) { }
    platform::MemoryDefaultsStore defaults;
    FolderRulesHistory history;
    FolderRulesService rules;
};

// The single condition is a filler: the tests here ask about folders and never match a file. Scope
// and enabled state are set after construction because the constructor takes neither.
FolderRule ruleFor(const QString &folder, const Action &action, const Scope &scope = Scope::of(Scope::Type::folder), bool enabled = true)
{
    FolderRule rule(platform::fileUrl(folder), {Condition::ofText(FolderRule::Condition::Type::nameContains, QStringLiteral("x"))}, action);
    rule.scope = scope;
    rule.enabled = enabled;
    return rule;
}

// The bookmark stays empty, so the rule knows its destination by path alone and the path need not
// exist.
Action toFolder(AT type, const QString &path)
{
    return Action::toFolder(type, {}, path);
}

// Keeps the order the service returned, so the comparisons check order too. An id without a label
// turns into an empty string, which makes an unexpected rule show up as a mismatch instead of
// vanishing.
QStringList names(const QList<FolderRule> &rules, const QHash<QString, QString> &labels)
{
    QStringList found;
    for (const FolderRule &rule : rules)
        found.append(labels.value(rule.id));
    return found;
}

} // namespace

TEST(FolderRuleReach, RulesApplyingToAFolder)
{
    TempTree tree;
    const QString downloads = tree.dir(QStringLiteral("Downloads"));
    // The names are near misses: DownloadsOld starts with the letters of Downloads without being
    // inside it, and Inbox/Sub and Inbox/sub differ only in case, which needs a case-sensitive
    // file system to be two folders.
    for (const char *folder : {"Downloads/x/y", "Downloads/Images/x", "DownloadsOld", "Inbox/Sub/deeper", "Inbox/sub", "Elsewhere"})
        tree.dir(QString::fromLatin1(folder));
    Services s;
    const FolderRule reach = ruleFor(downloads, Action::of(AT::trash), Scope::of(Scope::Type::includingSubfolders));
    // Paused, yet its destination still counts: Downloads/Images and what lies below it stay out
    // of reach of the rule above, although that one covers subfolders.
    const FolderRule images = ruleFor(downloads, Action::moveToSubfolder(QStringLiteral("Images")), Scope::of(Scope::Type::folder), false);
    const FolderRule sub = ruleFor(tree(QStringLiteral("Inbox")), Action::of(AT::trash), Scope::subfolder(QStringLiteral("Sub")));
    const FolderRule climbing = ruleFor(tree(QStringLiteral("Inbox")), Action::addTag(QStringLiteral("x")), Scope::subfolder(QStringLiteral("..")));
    for (const FolderRule &rule : {reach, images, sub, climbing})
        s.rules.add(rule);
    // Ids are generated when a rule is built, so the expected lists use labels that are looked up
    // by id.
    const QHash<QString, QString> labels{{reach.id, QStringLiteral("reach")}, {images.id, QStringLiteral("images")},
                                         {sub.id, QStringLiteral("sub")}, {climbing.id, QStringLiteral("climbing")}};
    struct Case {
        const char *folder;
        QStringList rules;
    };
    // Downloads/x/y gets only "reach", since "images" has the folder scope and stops at Downloads
    // itself. A subfolder scope names exactly one folder: Inbox/Sub matches, while
    // Inbox/Sub/deeper does not.
    const Case cases[] = {
        {"Downloads", {"reach", "images"}}, // the paused rule is there too
        {"Downloads/x/y", {"reach"}},
        {"Downloads/Images/x", {}}, // inside a destination of Downloads' rules
        {"Downloads/Images", {}},
        {"DownloadsOld", {}},
        {"Inbox/Sub", {"sub"}},
        {"Inbox/sub", {}},
        {"Inbox/Sub/deeper", {}},
        {"Elsewhere", {}}, // "Inbox/.." would be the tree itself, never reached
    };
    for (const Case &c : cases)
        EXPECT_EQ(names(s.rules.rulesApplyingTo(platform::fileUrl(tree(QString::fromLatin1(c.folder)))), labels), c.rules) << c.folder;
    // The tree is what Inbox/.. would resolve to, so it is asked about directly; the Elsewhere row
    // alone would not show that the climbing scope is refused.
    EXPECT_EQ(names(s.rules.rulesApplyingTo(platform::fileUrl(tree.path())), labels), QStringList()) << "a \"..\" scope reaches nowhere";
}

TEST(FolderRuleReach, BackgroundEligibility)
{
    test::ScopedEnvironment environment;
    // Values set on the machine running the test could move the config and data folders and change
    // the answers, so the rows start with none of these variables set.
    for (const char *variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        environment.unset(variable);
    struct Case {
        const char *path;
        bool eligible;
        // Null means XDG_DATA_HOME is unset for the row, which is not the same as setting it to an
        // empty string.
        const char *dataHome = nullptr;
    };
    // LibraryX and /home/ab guard against plain prefix comparison: the first is not Library, the
    // second is not inside /home/a. The last three rows move the data folder: /home/a/Data/x is
    // refused only while it lies in the data folder, but .local/share/x stays refused even when
    // that folder is /srv/data.
    const Case cases[] = {
        {"/home/a", true},
        {"/home/a/Downloads", true},
        {"/home/a/LibraryX", true},
        {"/home/ab", false},
        {"/home/a/Library", false},
        {"/home/a/Library/Mobile", false},
        {"/mnt/Disk/x", false},
        {"/home/a/.config/x", false},
        {"/home/a/.local/share/Trash", false},
        {"/home/a/.mozilla", false},
        {"/home/a/Data/x", false, "/home/a/Data"},
        {"/home/a/Data/x", true, "/srv/data"},
        {"/home/a/.local/share/x", false, "/srv/data"},
    };
    for (const Case &c : cases) {
        // Both branches act, so a value set for one row cannot leak into the next and the rows can
        // be reordered.
        if (c.dataHome)
            environment.set("XDG_DATA_HOME", QString::fromLatin1(c.dataHome));
        else
            environment.unset("XDG_DATA_HOME");
        // The home folder is passed in as an argument, which lets the rows use invented paths
        // instead of the sandbox.
        EXPECT_EQ(FolderRulesService::isBackgroundEligible(QString::fromLatin1(c.path), QStringLiteral("/home/a")), c.eligible) << c.path;
    }
}

TEST(FolderRuleReach, WhichRulesKeepAFolderOutOfTheBackground)
{
    TempTree tree;
    const QString folder = tree.dir(QStringLiteral("Downloads"));
    const QString home = platform::homeFolderPath();
    struct Case {
        const char *name;
        Action action;
        bool keepsOut;
    };
    // For a move or an alias the place of the destination decides: inside home is fine, the
    // Library folder or another disk is not. A copy keeps the folder out even when it goes to
    // Documents in home, so there the action type decides.
    const Case cases[] = {
        {"move to a subfolder", Action::moveToSubfolder(QStringLiteral("Old")), false},
        {"move into the home folder", toFolder(AT::moveToFolder, home + QStringLiteral("/Documents/X")), false},
        {"move to the app-data area", toFolder(AT::moveToFolder, home + QStringLiteral("/Library/Application Support/X")), true},
        {"move out of home", toFolder(AT::moveToFolder, QStringLiteral("/mnt/Disk/X")), true},
        {"alias out of home", toFolder(AT::makeAlias, QStringLiteral("/mnt/Disk/X")), true},
        {"alias in home", toFolder(AT::makeAlias, home + QStringLiteral("/Links")), false},
        {"copy", toFolder(AT::copyToFolder, home + QStringLiteral("/Documents")), true},
        {"rename", Action::rename({}), false},
        {"tag", Action::addTag(QStringLiteral("Red")), false},
        {"lock", Action::of(AT::lock), false},
        {"hide the extension", Action::of(AT::hideExtension), false},
        {"trash", Action::of(AT::trash), false},
        {"upload", Action::upload(QStringLiteral("sftp://h/"), QStringLiteral("/")), true},
        {"open with", Action::openWith({}, QStringLiteral("Viewer")), true},
        {"compress", Action::of(AT::compress), true},
        {"extract", Action::of(AT::extract), true},
        {"import to Photos", Action::of(AT::importToPhotos), true},
        {"import to Music", Action::of(AT::importToMusic), true},
    };
    for (const Case &c : cases) {
        Services s;
        // This harmless rule comes first, so the search has to go past it and return the second
        // rule, which the id check below confirms.
        const FolderRule sorting = ruleFor(folder, Action::moveToSubfolder(QStringLiteral("Sorted")));
        s.rules.add(sorting);
        FolderRule rule = ruleFor(folder, c.action);
        s.rules.add(rule);
        const std::optional<FolderRule> keeping = s.rules.ruleKeepingOutOfBackground(platform::fileUrl(folder));
        EXPECT_EQ(keeping.has_value(), c.keepsOut) << c.name;
        if (keeping) {
            EXPECT_EQ(keeping->id, rule.id) << c.name;
        }
        // The harmless rule is enabled in each row, so the answer here depends only on whether the
        // other rule keeps the folder out.
        EXPECT_EQ(s.rules.runsInBackground(platform::fileUrl(folder)), !c.keepsOut) << c.name;
        // Paused, it keeps nothing out.
        rule.enabled = false;
        // The id is unchanged, so the service replaces the stored rule with the paused one instead
        // of gaining another.
        s.rules.update(rule);
        EXPECT_FALSE(s.rules.ruleKeepingOutOfBackground(platform::fileUrl(folder))) << c.name;
    }
    Services allPaused;
    // Trash is allowed in the background, as the table shows, so the refusal comes from the pause
    // alone: having no rule that objects is not enough, an enabled one is needed.
    allPaused.rules.add(ruleFor(folder, Action::of(AT::trash), Scope::of(Scope::Type::folder), false));
    EXPECT_FALSE(allPaused.rules.runsInBackground(platform::fileUrl(folder))) << "no enabled rule";
}

TEST(FolderRuleReach, ChangedPathsAndDestinations)
{
    TempTree tree;
    const QString flat = tree.dir(QStringLiteral("Flat"));
    const QString deep = tree.dir(QStringLiteral("Deep"));
    const QString inbox = tree.dir(QStringLiteral("Inbox"));
    Services s;
    s.rules.add(ruleFor(flat, Action::of(AT::trash)));
    s.rules.add(ruleFor(deep, Action::of(AT::trash), Scope::of(Scope::Type::includingSubfolders)));
    FolderRule archive = ruleFor(inbox, Action::moveToSubfolder(QStringLiteral("Archive")));
    s.rules.add(archive);
    struct Case {
        const char *name;
        QString folder;
        QStringList changed;
        bool affected;
    };
    // Appending "er/a.txt" to the Deep folder gives a path in Deeper, a sibling that shares its
    // first letters. A change below Flat does not count because its rule has the folder scope,
    // while the same kind of change below Deep does.
    const Case cases[] = {
        {"the folder itself", flat, {flat}, true},
        {"inside, rules of the folder only", flat, {flat + QStringLiteral("/sub/a.txt")}, false},
        {"inside, a rule reaching down", deep, {deep + QStringLiteral("/sub/a.txt")}, true},
        {"beside it", deep, {deep + QStringLiteral("er/a.txt")}, false},
        {"outside home", platform::fileUrl(QStringLiteral("/mnt/x")).path(), {QStringLiteral("/mnt/x/y")}, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(s.rules.isAffected(platform::fileUrl(c.folder), c.changed), c.affected) << c.name;
    // The result follows the order of the candidate folders, not of the changed paths: Deep's
    // change is listed first, yet Flat comes out first. Inbox has no change and drops out.
    EXPECT_EQ(s.rules.folders({deep + QStringLiteral("/a/b"), flat}, {platform::fileUrl(flat), platform::fileUrl(deep), platform::fileUrl(inbox)}),
              (QList<QUrl>{platform::fileUrl(flat), platform::fileUrl(deep)}));

    // A new rule stores its folder in canonical form, so the paths compared with it are built the
    // same way.
    const QString inboxPath = platform::canonicalPath(inbox);
    // The destination is Inbox/Archive. That folder and what lies below it count as inside, while
    // Archives merely begins with the same letters.
    EXPECT_TRUE(s.rules.isInsideRuleDestination(inboxPath + QStringLiteral("/Archive/2024"), inboxPath, s.rules.rules()));
    EXPECT_TRUE(s.rules.isInsideRuleDestination(inboxPath + QStringLiteral("/Archive"), inboxPath, s.rules.rules()));
    EXPECT_FALSE(s.rules.isInsideRuleDestination(inboxPath + QStringLiteral("/Archives"), inboxPath, s.rules.rules()));

    // Inbox renamed: the stored path is the old one, the resolved path the new.
    const QString renamed = tree(QStringLiteral("Inbox 2"));
    ASSERT_TRUE(QDir().rename(inbox, renamed));
    // Has to follow the rename: it fills the map from rule id to present folder that the checks
    // below rely on.
    s.rules.refreshResolvedPaths();
    const QString renamedPath = platform::canonicalPath(renamed);
    ASSERT_EQ(s.rules.resolvedPaths().value(archive.id), renamedPath) << "the bookmark found the folder";
    // Holds only if the destination is worked out from the resolved folder, giving Inbox
    // 2/Archive. Built from the stored path it would be Inbox/Archive, and nothing would match.
    EXPECT_TRUE(s.rules.isInsideRuleDestination(renamedPath + QStringLiteral("/Archive/2024"), renamedPath, s.rules.rules()));
}

TEST(FolderRuleReach, BackgroundFolders)
{
    TempTree tree;
    const QString home = platform::homeFolderPath();
    const QString tidy = tree.dir(QStringLiteral("Tidy"));
    const QString share = tree.dir(QStringLiteral("Share"));
    const QString remote = tree.dir(QStringLiteral("Remote"));
    const QString cloud = tree.dir(QStringLiteral("Cloud"));
    const QString library = home + QStringLiteral("/Library/Caches");
    // The folder is created so that its absence from the result comes from where it lies, not from
    // being missing.
    QDir().mkpath(library);
    // Share and Remote are ordinary local folders. Only this invented table, which lists them as
    // cifs and fuse.sshfs mounts below the local root disk, turns them into network places.
    MountTable table(tree.file(QStringLiteral("mountinfo"),
                               "28 1 254:0 / / rw - ext4 /dev/vda rw\n"
                               "40 28 0:40 / " + share.toUtf8() + " rw - cifs //nas/share rw\n"
                               "41 28 0:41 / " + remote.toUtf8() + " rw - fuse.sshfs me@host: rw\n"));
    MountTable::setShared(&table);
    CloudProvidersService::replaceProviderRoots({platform::canonicalPath(cloud)});
    // Declared after the table, so it runs before the table is destroyed and the shared pointer
    // never outlives it. It also runs on an early return, keeping other tests free of these mounts
    // and provider roots.
    const auto restore = qScopeGuard([] {
        MountTable::setShared(nullptr);
        CloudProvidersService::replaceProviderRoots({});
    });
    Services s;
    s.rules.add(ruleFor(tidy, Action::of(AT::trash)));
    // A second rule on the same folder: Tidy must still be listed once.
    s.rules.add(ruleFor(tidy, Action::moveToSubfolder(QStringLiteral("Old"))));
    for (const QString &folder : {share, remote, cloud, library, home})
        s.rules.add(ruleFor(folder, Action::of(AT::trash)));
    s.rules.add(ruleFor(QStringLiteral("/"), Action::of(AT::trash)));
    // Home was added after Tidy but comes first, so the list does not follow the order of adding.
    // The two network mounts, the cloud root, the Library folder and the file system root are all
    // left out.
    EXPECT_EQ(s.rules.backgroundFolders(), (QList<QUrl>{platform::fileUrl(home), platform::fileUrl(tidy)}));
}
