/*
 * Runs the recursive permission change on real trees and compares the outcome with what stat,
 * getfacl, chmod and setfacl report. The rule for a single item is checked first without touching
 * the disk, then whole walks with access list entries, symbolic links, items that refuse the
 * change and a mounted volume. Cases that need another user or a private mount namespace start
 * this same test program again, running a disabled helper test that prints its result for the
 * parent to parse. Tests whose needs the machine can't meet are skipped rather than failed.
 */
#include "inspect/EnclosedPermissions.h"

#include "PermissionFixtures.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QProcess>

#include <gtest/gtest.h>

#include <cstdio>

#include <unistd.h>

using namespace wf;
using test::facl;
using test::octalMode;
using test::run;
using A = SharingAccess;

namespace {

// The name is just the number as text; the checks below compare numeric qualifiers, so no such
// account has to exist.
ACLEntry entry(ACLEntry::Kind kind, quint32 qualifier, SharingAccess access)
{
    ACLEntry e;
    e.kind = kind;
    e.qualifier = qualifier;
    e.name = QString::number(qualifier);
    e.access = access;
    return e;
}

// ASSERT_EQ needs a function returning void, and on failure it leaves only this helper: the
// calling test is marked failed but runs on.
void chmodTo(const QString &path, const char *mode)
{
    ASSERT_EQ(run(QStringLiteral("chmod"), {QString::fromUtf8(mode), path}).exitCode, 0);
}

/// `stat` of the item and of what it points to, to see that nothing was touched.
QString statBoth(const QString &path)
{
    // Without -L, stat describes the link itself, with -L its target. The inode number is included
    // so that an item replaced by another of the same mode is noticed too.
    return QString::fromUtf8(run(QStringLiteral("stat"), {QStringLiteral("-c"), QStringLiteral("%a %i"), path}).out
                             + run(QStringLiteral("stat"), {QStringLiteral("-L"), QStringLiteral("-c"), QStringLiteral("%a %i"), path}).out);
}

// The hook is static and the test's lambda captures locals by reference, so it must be gone before
// another test starts a walk.
struct HookReset {
    ~HookReset() { EnclosedPermissions::setBeforeEnterHookForTesting(nullptr); }
};

} // namespace

TEST(EnclosedPermissions, TheRuleForEachItem)
{
    using EnclosedPermissions::changeFor;
    const QList<ACLEntry> entries{entry(ACLEntry::Kind::user, 65534, A::readWrite), entry(ACLEntry::Kind::group, 100, A::readOnly)};
    struct Case {
        const char *name;
        quint32 folderMode;
        bool isDirectory;
        quint32 special;
        quint32 mode;
        QList<quint32> rights;
    };
    // For files the execute bits are masked out: 0755 becomes 0644, read and write goes from 7 to
    // 6, and read only from 5 to 4. Folders keep execute, which is what lets people enter them.
    // Special bits come from the item, not from the top folder: 03000 joined with 0750 gives
    // 03750, while 04000 is dropped.
    const Case cases[] = {
        {"a file loses execute", 0755, false, 0, 0644, {06, 04}},
        {"a file loses its special bits", 0755, false, 04000, 0644, {06, 04}},
        {"a folder keeps set-group-ID and sticky", 0750, true, 03000, 03750, {07, 05}},
        {"but never gets set-user-ID", 0750, true, 04000, 0750, {07, 05}},
    };
    for (const Case &c : cases) {
        const EnclosedPermissions::Change change = changeFor(c.folderMode, entries, c.isDirectory, c.special);
        EXPECT_EQ(change.mode, c.mode) << c.name;
        ASSERT_EQ(change.grants.size(), 2) << c.name;
        EXPECT_EQ(change.grants[0].rights, c.rights[0]) << c.name;
        EXPECT_EQ(change.grants[1].rights, c.rights[1]) << c.name;
        EXPECT_EQ(change.grants[1].kind, ACLEntry::Kind::group);
    }
}

TEST(EnclosedPermissions, ModesAndEntriesReachEverythingInside)
{
    test::TempTree tree;
    if (!test::keepsAccessLists(tree))
        GTEST_SKIP() << "the test folder's file system refuses access lists";
    const QString top = tree.dir(QStringLiteral("top"));
    chmodTo(top, "755");
    const QString file = tree.file(QStringLiteral("top/notes.txt"), "x");
    chmodTo(file, "644");
    const QString sub = tree.dir(QStringLiteral("top/sub"));
    chmodTo(sub, "700");
    const QString inner = tree.file(QStringLiteral("top/sub/.hidden"), "x");
    chmodTo(inner, "4755");
    const QString shared = tree.dir(QStringLiteral("top/shared"));
    chmodTo(shared, "2775");
    // Two people are put on the file beforehand: 4343 is named again in the second run and must be
    // replaced, 4242 is not and must survive.
    ASSERT_TRUE(test::setfacl({QStringLiteral("-m"), QStringLiteral("u:4242:r--,u:4343:rwx"), file}));

    // No entries: bits only.
    EnclosedPermissions::Report report = EnclosedPermissions::apply(top, 0750, {});
    EXPECT_TRUE(report.failures.isEmpty());
    // The four are notes.txt, sub, sub/.hidden and shared. The top folder is not counted, and the
    // hidden file is.
    EXPECT_EQ(report.reached, 4);
    EXPECT_EQ(octalMode(top), QStringLiteral("755")) << "the folder itself is not changed";
    EXPECT_EQ(octalMode(sub), QStringLiteral("750"));
    EXPECT_EQ(octalMode(inner), QStringLiteral("640")) << "no execute, no special bits";
    EXPECT_EQ(octalMode(shared), QStringLiteral("2750"));
    // Only the file was given entries, so a walk with an empty list must not create any on a
    // folder.
    EXPECT_FALSE(facl(sub).join(u' ').contains(QStringLiteral("user:4")));

    // Two entries: on every item, rwx on folders and rw- on files for Read & Write; another
    // person's entry stays, the same person's is replaced.
    report = EnclosedPermissions::apply(
        top, 0755, {entry(ACLEntry::Kind::user, 65534, A::readWrite), entry(ACLEntry::Kind::user, 4343, A::readOnly)});
    EXPECT_TRUE(report.failures.isEmpty());
    // With named entries the mode's group bits show the mask: the classes are read from the list.
    for (const char *kept : {"user::rw-", "group::r--", "other::r--"})
        EXPECT_TRUE(facl(file).contains(QString::fromUtf8(kept))) << kept;
    for (const char *kept : {"user::rwx", "group::r-x", "other::r-x"})
        EXPECT_TRUE(facl(sub).contains(QString::fromUtf8(kept))) << kept;
    for (const QString &folder : {sub, shared}) {
        EXPECT_TRUE(facl(folder).contains(QStringLiteral("user:65534:rwx"))) << folder.toStdString();
        EXPECT_TRUE(facl(folder).contains(QStringLiteral("user:4343:r-x"))) << folder.toStdString();
    }
    // The same two grants land differently here: 65534 gets rw- and 4343 drops from rwx to r--,
    // both without the execute they have on folders.
    const QStringList fileEntries = facl(file);
    EXPECT_TRUE(fileEntries.contains(QStringLiteral("user:65534:rw-")));
    EXPECT_TRUE(fileEntries.contains(QStringLiteral("user:4343:r--")));
    EXPECT_TRUE(fileEntries.contains(QStringLiteral("user:4242:r--")));
    EXPECT_TRUE(fileEntries.contains(QStringLiteral("group::r--")));
    EXPECT_TRUE(facl(inner).contains(QStringLiteral("user:65534:rw-")));
    // Just the leading special digit is compared, because the group digit now reflects the access
    // list mask and not the folder's own group rights.
    EXPECT_EQ(octalMode(shared).left(1), QStringLiteral("2"));

    // A top folder that does not exist is reported through its own flag, not as an item in the
    // failures list.
    EXPECT_TRUE(EnclosedPermissions::apply(tree(QStringLiteral("gone")), 0755, {}).folderUnreadable);
}

TEST(EnclosedPermissions, LinksAndTheirTargetsAreLeftAlone)
{
    test::TempTree tree;
    test::TempTree outside;
    const HookReset reset;
    const QString secret = outside.file(QStringLiteral("keys/id"), "x");
    chmodTo(secret, "600");
    const QString keys = outside(QStringLiteral("keys"));
    chmodTo(keys, "700");
    const QString top = tree.dir(QStringLiteral("top"));
    const QString sibling = tree.file(QStringLiteral("top/sibling.txt"), "x");
    const QString links[] = {tree.symlink(QStringLiteral("top/to-file"), secret), tree.symlink(QStringLiteral("top/to-folder"), keys),
                             tree.symlink(QStringLiteral("top/to-sibling"), sibling)};
    // Taken before the walk, so that both the links and what they lead to can be compared
    // afterwards.
    QStringList before;
    for (const QString &link : links)
        before.append(statBoth(link));
    const QString outsideBefore = statBoth(secret) + statBoth(keys);

    EnclosedPermissions::Report report = EnclosedPermissions::apply(top, 0777, {});
    EXPECT_TRUE(report.failures.isEmpty());
    // Only sibling.txt counts: the three links are neither reached nor reported as failures.
    EXPECT_EQ(report.reached, 1);
    EXPECT_EQ(octalMode(sibling), QStringLiteral("666"));
    // The walk rightly changed the sibling to 666. Its mode is put back because the reading
    // through to-sibling follows the link and would otherwise differ from the earlier one.
    chmodTo(sibling, "644");
    for (qsizetype i = 0; i < before.size(); ++i)
        EXPECT_EQ(statBoth(links[i]), before[i]) << links[i].toStdString();
    EXPECT_EQ(statBoth(secret) + statBoth(keys), outsideBefore);

    // A folder swapped for a link while the walk waits is not entered.
    const QString folder = tree.dir(QStringLiteral("top/folder"));
    tree.file(QStringLiteral("top/folder/a.txt"), "x");
    // The hook is called with a path just before the walk enters that folder. Swapping the folder
    // for a link to keys at this moment shows that the type found earlier is not relied on: a walk
    // that followed the link would turn keys from 700 into 777 and break the comparison below.
    EnclosedPermissions::setBeforeEnterHookForTesting([&](const QByteArray &path) {
        if (QFile::decodeName(path) == folder) {
            QDir(folder).removeRecursively();
            QFile::link(keys, folder);
        }
    });
    report = EnclosedPermissions::apply(top, 0777, {});
    EXPECT_TRUE(report.failures.isEmpty());
    EXPECT_EQ(statBoth(secret) + statBoth(keys), outsideBefore);
}

// Not a check but the body of a child process. The DISABLED_ prefix keeps it out of normal runs,
// and the parents name it in a filter together with the flag that runs disabled tests. It prints
// one line, such as "WFRESULT 8|closed: reason|root1.txt: reason", which the parents split at the
// bars.
TEST(EnclosedPermissionsHelper, DISABLED_ApplyAndPrint)
{
    const EnclosedPermissions::Report report = EnclosedPermissions::apply(qEnvironmentVariable("WF_APPLY_PATH"), 0755, {});
    std::printf("WFRESULT %lld", qlonglong(report.reached));
    for (const auto &[path, reason] : report.failures)
        std::printf("|%s: %s", qPrintable(QFileInfo(path).fileName()), qPrintable(reason));
    std::printf("\n");
}

TEST(EnclosedPermissions, ItemsThatCannotBeChangedAreCountedAndNamed)
{
    const test::NobodyRunner nobody;
    if (!nobody.skipReason().isEmpty())
        GTEST_SKIP() << qPrintable(nobody.skipReason());
    const QString top = nobody.folder() + QStringLiteral("/tree");
    ASSERT_TRUE(QDir().mkpath(top + QStringLiteral("/mine/deeper")));
    ASSERT_TRUE(QDir().mkpath(top + QStringLiteral("/closed")));
    for (const char *name : {"/a.txt", "/mine/b.txt", "/mine/deeper/c.txt", "/root1.txt", "/root2.txt", "/closed/x.txt"})
        ASSERT_TRUE(test::touch(top + QString::fromUtf8(name)));
    // Everything is nobody's, except two files and a folder nobody may enter.
    ASSERT_EQ(run(QStringLiteral("chown"), {QStringLiteral("-R"), QStringLiteral("65534:65534"), top}).exitCode, 0);
    // Has to follow the recursive chown, which would otherwise hand these four back to user 65534.
    // A process that is neither root nor the owner may not change their mode.
    for (const char *name : {"/root1.txt", "/root2.txt", "/closed", "/closed/x.txt"})
        ASSERT_EQ(::chown(QFile::encodeName(top + QString::fromUtf8(name)).constData(), 0, 0), 0);
    // Owned by root with mode 700, the folder can neither be changed nor listed by the helper, so
    // x.txt inside it stays unknown to the walk.
    chmodTo(top + QStringLiteral("/closed"), "700");
    // Starts at 600 so that the 644 checked at the end can only come from the walk.
    chmodTo(top + QStringLiteral("/a.txt"), "600");

    // The walk must run as the unprivileged user, since root would be refused nothing here. The
    // path travels in an environment variable because the helper is an ordinary test without
    // arguments.
    const test::ProcessResult helper = nobody.runSelf(
        {QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=EnclosedPermissionsHelper.DISABLED_ApplyAndPrint")},
        {{QStringLiteral("WF_APPLY_PATH"), top}});
    QByteArray line;
    for (const QByteArray &l : helper.out.split('\n')) {
        // The test framework prints its own lines around the result, so the marked line is picked
        // out; 9 is the length of "WFRESULT " with its space.
        if (l.startsWith("WFRESULT "))
            line = l.mid(9);
    }
    const QStringList parts = QString::fromUtf8(line).split(u'|');
    // One count and three failures make four parts. Both output streams are shown on a mismatch,
    // as the child's own messages are otherwise lost.
    ASSERT_EQ(parts.size(), 4) << helper.out.constData() << helper.err.constData();
    // Reached means found, not changed: a.txt, root1.txt, root2.txt, mine, b.txt, deeper, c.txt
    // and closed make 8, including the three that fail.
    EXPECT_EQ(parts[0], QStringLiteral("8")) << "the closed folder's item is not reached";
    QStringList failures = parts.mid(1);
    // Folder entries come in no fixed order, so the failures are sorted before being compared.
    failures.sort();
    EXPECT_EQ(failures, (QStringList{QStringLiteral("closed: Operation not permitted"), QStringLiteral("root1.txt: Operation not permitted"),
                                     QStringLiteral("root2.txt: Operation not permitted")}));
    // Refusals do not stop the walk: items that belong to the helper's user are still changed,
    // down to the deepest file.
    EXPECT_EQ(octalMode(top + QStringLiteral("/a.txt")), QStringLiteral("644"));
    EXPECT_EQ(octalMode(top + QStringLiteral("/mine/deeper")), QStringLiteral("755"));
    EXPECT_EQ(octalMode(top + QStringLiteral("/mine/deeper/c.txt")), QStringLiteral("644"));
}

TEST(EnclosedPermissions, AVolumeMountedInsideIsLeftAsItIs)
{
    if (::geteuid() != 0 || !test::hasProgram(QStringLiteral("unshare")))
        GTEST_SKIP() << "needs root and unshare for a private tmpfs";
    test::TempTree tree;
    const QString top = tree.dir(QStringLiteral("top"));
    const QString mount = tree.dir(QStringLiteral("top/volume"));
    tree.file(QStringLiteral("top/plain.txt"), "x");
    // Mounted, filled and walked inside one private mount namespace; the modes are read there.
    const QString script = QStringLiteral("mount -t tmpfs -o mode=0700 tmpfs \"$1\" && echo x > \"$1/f\" && chmod 600 \"$1/f\" "
                                          "&& \"$2\" --gtest_also_run_disabled_tests --gtest_filter=EnclosedPermissionsHelper.DISABLED_ApplyAndPrint "
                                          "&& stat -c 'MODE %a' \"$1\" \"$1/f\"");
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("WF_APPLY_PATH"), top);
    child.setProcessEnvironment(environment);
    // After the script, sh takes its arguments from $0 on: the second "sh" fills $0, the mount
    // point is $1 and this test program is $2. Private propagation keeps the tmpfs from showing up
    // outside the namespace.
    child.start(QStringLiteral("unshare"), {QStringLiteral("-m"), QStringLiteral("--propagation"), QStringLiteral("private"),
                                            QStringLiteral("sh"), QStringLiteral("-c"), script, QStringLiteral("sh"), mount,
                                            QCoreApplication::applicationFilePath()});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QByteArray output = child.readAllStandardOutput();
    // The script's steps are chained with &&, so a refused mount means the helper never ran and
    // there is no result to judge.
    if (!output.contains("WFRESULT"))
        GTEST_SKIP() << "no private tmpfs here: " << child.readAllStandardError().toStdString();
    EXPECT_TRUE(output.contains("WFRESULT 1\n")) << "only plain.txt is reached: " << output.toStdString();
    // Had the walk crossed into the volume, these would read 755 and 644. The modes must be read
    // inside the script, as the mount vanishes with the namespace.
    EXPECT_TRUE(output.contains("MODE 700\nMODE 600")) << output.toStdString();
    EXPECT_EQ(octalMode(tree(QStringLiteral("top/plain.txt"))), QStringLiteral("644"));
}

// chmod and setfacl over a copy, split by kind as the rule is, give the same listing.
TEST(EnclosedPermissions, TheSameResultAsChmodAndSetfacl)
{
    test::TempTree tree;
    if (!test::keepsAccessLists(tree))
        GTEST_SKIP() << "the test folder's file system refuses access lists";
    const QString top = tree.dir(QStringLiteral("ours"));
    for (const char *file : {"a.txt", "sub/b.txt", "sub/deeper/c.txt", ".hidden", "tool"})
        tree.file(QStringLiteral("ours/") + QString::fromUtf8(file), "x");
    tree.dir(QStringLiteral("ours/shared"));
    tree.symlink(QStringLiteral("ours/link"), QStringLiteral("a.txt"));
    // The copy is made after the starting modes and entries are set, and cp -a carries them over,
    // so both trees start alike. With -mindepth 1 the top folder is left out, as apply leaves it,
    // and -type skips the link. Numeric chmod keeps set-group-ID on folders but clears special
    // bits on files, which matches the rule.
    const QString script = QStringLiteral("chmod 600 ours/a.txt && chmod 700 ours/sub && chmod 4755 ours/tool && chmod 2775 ours/shared "
                                          "&& setfacl -m u:4242:rwx ours/sub/b.txt && cp -a ours peer "
                                          "&& find peer -mindepth 1 -type d -exec chmod 755 {} + -exec setfacl -m u:65534:rwx,u:4343:r-x {} + "
                                          "&& find peer -mindepth 1 -type f -exec chmod 644 {} + -exec setfacl -m u:65534:rw-,u:4343:r-- {} +");
    ASSERT_EQ(run(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("cd \"$1\" && ") + script, QStringLiteral("sh"), tree.path()}).exitCode, 0);

    const EnclosedPermissions::Report report =
        EnclosedPermissions::apply(top, 0755, {entry(ACLEntry::Kind::user, 65534, A::readWrite), entry(ACLEntry::Kind::user, 4343, A::readOnly)});
    EXPECT_TRUE(report.failures.isEmpty());
    // Listing from inside each folder gives both trees the same relative paths, and sorting
    // removes the differences in directory order. Owners are printed as numbers.
    const auto listing = [&](const char *folder) {
        return run(QStringLiteral("sh"),
                   {QStringLiteral("-c"), QStringLiteral("cd \"$1\" && find . -printf '%m %y %p\\n' | sort && getfacl -R -n -p . | sort"),
                    QStringLiteral("sh"), tree(QString::fromUtf8(folder))})
            .out;
    };
    const QByteArray ours = listing("ours");
    // Guards against two listings that agree only because both are empty or untouched. The shared
    // folder shows 2775 and not 2755 because the rwx entry widens the mask, and the mask is what
    // the group digit shows.
    EXPECT_TRUE(ours.contains("user:65534:rw-") && ours.contains("2775 d ./shared")) << ours.constData();
    EXPECT_EQ(ours, listing("peer"));
}
