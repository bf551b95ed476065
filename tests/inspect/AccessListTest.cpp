/*
 * Checks AccessList against the system's own tools. Most tests prepare an item with setfacl or
 * chmod, read or change it through AccessList, and compare the outcome with the lines from facl or
 * the mode from octalMode. Expected lines carry numeric ids, with 65534 standing for nobody. Two
 * hooks in AccessList let a test act between the status read and the write, to swap the item or
 * make the write fail. Tests that need access lists or another account skip themselves where the
 * machine has none.
 */
#include "inspect/AccessList.h"

#include "inspect/FileSystemAttributes.h"
#include "platform/Paths.h"
#include "PermissionFixtures.h"
#include "support/FatVolume.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

using namespace wf;
using test::facl;
using test::octalMode;
using test::run;
using test::setfacl;

namespace {

using Kind = ACLEntry::Kind;
using A = SharingAccess;

QUrl url(const QString &path)
{
    return platform::fileUrl(path);
}

/// A temp tree whose file system keeps access lists, or why not.
class AclTree
{
public:
    AclTree()
    {
        if (!test::keepsAccessLists(m_tree))
            m_skipReason = QStringLiteral("the test folder's file system refuses access lists (or setfacl is missing)");
    }
    const test::TempTree &tree() const { return m_tree; }
    QString skipReason() const { return m_skipReason; }

private:
    test::TempTree m_tree;
    // Stays empty when the file system keeps access lists; SKIP_WITHOUT_ACLS takes any other text
    // as the reason to skip.
    QString m_skipReason;
};

// GTEST_SKIP returns from the function it is expanded in, so this has to be a macro: inside a
// helper function it would leave only the helper and the test would run on.
#define SKIP_WITHOUT_ACLS(acl)                                                                                                   \
    if (!(acl).skipReason().isEmpty())                                                                                           \
    GTEST_SKIP() << qPrintable((acl).skipReason())

// Reads the list afresh on each call and returns a copy of the first entry with this kind and
// numeric id, so the index in the copy is the one the entry had at that moment.
ACLEntry entryOf(const QString &path, Kind kind, quint32 qualifier)
{
    const auto list = AccessList::read(url(path));
    if (list) {
        for (const ACLEntry &entry : list->entries) {
            if (entry.kind == kind && entry.qualifier == qualifier)
                return entry;
        }
    }
    // Reached both when the read fails and when nothing matches. The failure is recorded without
    // stopping the test, and the caller goes on with a default entry.
    ADD_FAILURE() << "no entry for " << qualifier;
    return {};
}

/// Restores the hooks whatever the test's outcome.
struct HookReset {
    // The hooks are static state of AccessList, so one left set would run in later tests of the
    // same process, after the locals its lambda captured by reference are gone. A destructor also
    // runs when a failed ASSERT leaves the test early.
    ~HookReset()
    {
        AccessList::setAfterStatusReadHook(nullptr);
        AccessList::setBeforeWriteHook(nullptr);
    }
};

} // namespace

TEST(AccessList, ReadsEntriesAtWhatTheyReallyGrant)
{
    AclTree acl;
    SKIP_WITHOUT_ACLS(acl);
    struct Case {
        const char *name;
        QStringList setfacl; // -m specs, in order
        QList<std::tuple<Kind, QString, A>> expected;
    };
    const QString nobody = QStringLiteral("nobody");
    // The name of this group differs between distributions, so it is asked for. The cases set the
    // group by number, which works as long as nobody's primary group is 65534.
    const QString nogroup = QString::fromUtf8(run(QStringLiteral("id"), {QStringLiteral("-gn"), nobody}).out.trimmed());
    // The specs run one by one because setfacl recalculates the mask with each named entry: the
    // mask has to come last to stay narrower. There rw- under the mask r-- leaves r--, hence
    // readOnly. In the last case the specs go in unsorted and come back as users by number, 4242
    // before 65534, then the group. No account may own 4242, or its name would appear instead.
    const Case cases[] = {
        {"none", {}, {}},
        {"read", {QStringLiteral("u:nobody:r--")}, {{Kind::user, nobody, A::readOnly}}},
        {"read and write", {QStringLiteral("u:nobody:rw-")}, {{Kind::user, nobody, A::readWrite}}},
        {"nothing denies", {QStringLiteral("u:nobody:---")}, {{Kind::user, nobody, A::noAccess}}},
        {"a group", {QStringLiteral("g:65534:rw-")}, {{Kind::group, nogroup, A::readWrite}}},
        {"the mask limits", {QStringLiteral("u:nobody:rw-"), QStringLiteral("m::r--")}, {{Kind::user, nobody, A::readOnly}}},
        {"users before groups, unnamed as numbers",
         {QStringLiteral("g:65534:r--"), QStringLiteral("u:4242:rw-"), QStringLiteral("u:nobody:r--")},
         {{Kind::user, QStringLiteral("4242"), A::readWrite}, {Kind::user, nobody, A::readOnly}, {Kind::group, nogroup, A::readOnly}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = acl.tree().file(QString::fromUtf8(c.name), "x");
        for (const QString &spec : c.setfacl)
            ASSERT_TRUE(setfacl({QStringLiteral("-m"), spec, path}));
        const auto list = AccessList::read(url(path));
        ASSERT_TRUE(list.has_value()) << list.error().description.toStdString();
        EXPECT_FALSE(list->unsupported);
        // Has to stop the test on a mismatch, because the loop below indexes both lists with the
        // same i.
        ASSERT_EQ(list->entries.size(), c.expected.size());
        for (int i = 0; i < c.expected.size(); ++i) {
            const auto &[kind, name, access] = c.expected[i];
            const ACLEntry &entry = list->entries[i];
            EXPECT_EQ(entry.index, i);
            EXPECT_EQ(entry.kind, kind);
            EXPECT_EQ(entry.name, name);
            EXPECT_EQ(entry.access, access) << rawValue(entry.access).toStdString();
            // An id joins position, kind and name with colons, so it changes when an entry moves
            // to another position.
            EXPECT_EQ(entry.id(), QStringLiteral("%1:%2:%3").arg(i).arg(entry.kindText(), name));
        }
        // A file given no specs has only its plain mode, which does not count as an extended list.
        EXPECT_EQ(fileSystemAttributes(url(path))->hasExtendedACL, !c.setfacl.isEmpty());
    }
}

// One long sequence on the same file: each step starts from the entries the step before it left,
// so steps cannot be reordered or dropped alone.
TEST(AccessList, ChangesLandAsGetfaclShowsThem)
{
    AclTree acl;
    SKIP_WITHOUT_ACLS(acl);
    const QString file = acl.tree().file(QStringLiteral("notes.txt"), "x");
    const QString folder = acl.tree().dir(QStringLiteral("shared"));
    // Fixed modes keep the umask out of the results. The 644 here is what gives group::r-- and
    // other::r-- in the check after the last removal.
    ASSERT_EQ(run(QStringLiteral("chmod"), {QStringLiteral("644"), file}).exitCode, 0);
    ASSERT_EQ(run(QStringLiteral("chmod"), {QStringLiteral("755"), folder}).exitCode, 0);

    // A person added Read only gets read, and on a folder also the right to enter it.
    ASSERT_TRUE(AccessList::add(url(file), Kind::user, QStringLiteral("nobody"), A::readOnly));
    ASSERT_TRUE(AccessList::add(url(folder), Kind::user, QStringLiteral("nobody"), A::readOnly));
    EXPECT_TRUE(facl(file).contains(QStringLiteral("user:65534:r--"))) << facl(file).join(u' ').toStdString();
    EXPECT_TRUE(facl(folder).contains(QStringLiteral("user:65534:r-x"))) << facl(folder).join(u' ').toStdString();

    // Changing keeps the entry's place among the others.
    ASSERT_TRUE(setfacl({QStringLiteral("-m"), QStringLiteral("u:4242:r--,u:4343:r--"), file}));
    const QStringList before = facl(file);
    ASSERT_TRUE(AccessList::change(url(file), entryOf(file, Kind::user, 4343), A::readWrite));
    QStringList expected = before;
    // Only two lines may differ. The entry itself becomes rw-, and the mask, being the union of
    // the named entries and the group's rights, grows from r-- to rw- with it.
    expected.replace(expected.indexOf(QStringLiteral("user:4343:r--")), QStringLiteral("user:4343:rw-"));
    expected.replace(expected.indexOf(QStringLiteral("mask::r--")), QStringLiteral("mask::rw-"));
    EXPECT_EQ(facl(file), expected);

    // Adding a person who is already there changes their entry.
    ASSERT_TRUE(AccessList::add(url(file), Kind::user, QStringLiteral("nobody"), A::readWrite));
    EXPECT_EQ(facl(file).count(QStringLiteral("user:65534:rw-")), 1);

    // Remove finds its entry by whom it names, even after another program put one before it.
    const ACLEntry target = entryOf(file, Kind::user, 4343);
    // User 4000 sorts ahead of the others, so 4343 moves from index 1 to index 2 and the index
    // stored in target now belongs to 4242. Removing by index would take the wrong person out.
    ASSERT_TRUE(setfacl({QStringLiteral("-m"), QStringLiteral("u:4000:r--"), file}));
    ASSERT_TRUE(AccessList::remove(url(file), target));
    const QStringList afterRemove = facl(file);
    EXPECT_FALSE(afterRemove.contains(QStringLiteral("user:4343:rw-")));
    for (const char *kept : {"user:4000:r--", "user:4242:r--", "user:65534:rw-"})
        EXPECT_TRUE(afterRemove.contains(QString::fromUtf8(kept))) << kept;

    // The last named entry gone, the mask goes too: the mode's group bits are the group's own.
    for (quint32 id : {4000u, 4242u, 65534u})
        ASSERT_TRUE(AccessList::remove(url(file), entryOf(file, Kind::user, id)));
    // The whole list is compared, so a leftover mask line would fail here as surely as a leftover
    // person.
    EXPECT_EQ(facl(file), (QStringList{QStringLiteral("user::rw-"), QStringLiteral("group::r--"), QStringLiteral("other::r--")}));
    EXPECT_FALSE(fileSystemAttributes(url(file))->hasExtendedACL);

    EXPECT_EQ(AccessList::add(url(file), Kind::user, QStringLiteral("no-such-person"), A::readOnly).error().description,
              QStringLiteral("No user named “no-such-person”."));
}

TEST(AccessList, WritingTheModeKeepsNamedEntries)
{
    AclTree acl;
    SKIP_WITHOUT_ACLS(acl);
    const QString folder = acl.tree().dir(QStringLiteral("project"));
    // This also sets the mask to rwx, which matters below: once a list has a mask, the group digit
    // of the mode shows the mask and not the group's own rights.
    ASSERT_TRUE(setfacl({QStringLiteral("-m"), QStringLiteral("u:nobody:rwx"), folder}));

    // With a list in place the middle digit, 5, has to reach the group:: entry. A bare chmod 750
    // would put it into the mask instead and cut nobody down from rwx to r-x.
    ASSERT_TRUE(AccessList::writeMode(url(folder), 0750));
    const QStringList entries = facl(folder);
    EXPECT_TRUE(entries.contains(QStringLiteral("group::r-x"))) << entries.join(u' ').toStdString();
    EXPECT_TRUE(entries.contains(QStringLiteral("user:65534:rwx")));
    EXPECT_TRUE(entries.contains(QStringLiteral("other::---")));
    EXPECT_EQ(entryOf(folder, Kind::user, 65534).access, A::readWrite);
    EXPECT_EQ(AccessList::read(url(folder))->owningGroupRights, 05u) << "the group's own rights, not the mask's rwx";

    // Special bits go with a chmod that leaves the mask as the list gave it.
    ASSERT_TRUE(AccessList::writeMode(url(folder), 02750));
    // The digits are 2 for set-group-ID, 7 for the owner, 7 from the mask rwx and 0 for others.
    // The group's own r-x does not show in the mode.
    EXPECT_EQ(octalMode(folder), QStringLiteral("2770"));
    EXPECT_TRUE(facl(folder).contains(QStringLiteral("mask::rwx")));

    // Without a list, one chmod of all twelve bits.
    const QString plain = acl.tree().file(QStringLiteral("tool"), "x");
    ASSERT_TRUE(AccessList::writeMode(url(plain), 04751));
    EXPECT_EQ(octalMode(plain), QStringLiteral("4751"));
}

// A mask set narrower than an entry (chmod g-w does that) is what the people really have; a
// later change recalculates the mask without giving anyone back what it took.
TEST(AccessList, RecalculatingTheMaskGrantsNobodyMore)
{
    AclTree acl;
    SKIP_WITHOUT_ACLS(acl);
    const QString file = acl.tree().file(QStringLiteral("report.txt"), "x");
    ASSERT_TRUE(setfacl({QStringLiteral("-m"), QStringLiteral("u:4242:rw-,g::rw-"), file}));
    // On a file with a list, chmod g-w narrows the mask from rw- to r--. The entries still say
    // rw-, but only r-- is in effect.
    ASSERT_EQ(run(QStringLiteral("chmod"), {QStringLiteral("g-w"), file}).exitCode, 0);

    // A mask taken as the plain union of rw-, rw- and the new r-- would be rw- and hand write
    // access back to 4242 and the group. To avoid that, the stored entries are first cut to what
    // the old mask let through: rw- under r-- becomes r--.
    ASSERT_TRUE(AccessList::add(url(file), Kind::user, QStringLiteral("nobody"), A::readOnly));
    const QStringList entries = facl(file);
    EXPECT_TRUE(entries.contains(QStringLiteral("user:4242:r--"))) << entries.join(u' ').toStdString();
    EXPECT_TRUE(entries.contains(QStringLiteral("group::r--")));
    EXPECT_EQ(entryOf(file, Kind::user, 4242).access, A::readOnly);
}

TEST(AccessList, FailuresLeaveTheItemAsItWas)
{
    AclTree acl;
    SKIP_WITHOUT_ACLS(acl);
    const HookReset reset;
    const QString file = acl.tree().file(QStringLiteral("kept.txt"), "x");
    ASSERT_TRUE(setfacl({QStringLiteral("-m"), QStringLiteral("u:nobody:r--"), file}));
    const QStringList before = facl(file);

    // The error number the hook returns is reported as if the write itself had failed with it.
    // Reading is not affected, so entryOf below still works while the hook is set.
    AccessList::setBeforeWriteHook([] { return EROFS; });
    const AccessList::Result refused = AccessList::change(url(file), entryOf(file, Kind::user, 65534), A::readWrite);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().description, QStringLiteral("Read-only file system"));
    EXPECT_EQ(facl(file), before);
    // Cleared so that writeMode below fails because its path is missing and not because of the
    // hook.
    AccessList::setBeforeWriteHook(nullptr);

    EXPECT_EQ(AccessList::read(url(acl.tree()(QStringLiteral("gone")))).error().code, ENOENT);
    EXPECT_EQ(AccessList::writeMode(url(acl.tree()(QStringLiteral("gone"))), 0644).error().description,
              QStringLiteral("No such file or directory"));
}

TEST(AccessList, AVolumeWithoutListsSaysSo)
{
    const test::FatVolume volume;
    if (!volume.skipReason().isEmpty())
        GTEST_SKIP() << qPrintable(volume.skipReason());
    const QString path = volume.path(QStringLiteral("NOTES.TXT"));
    ASSERT_TRUE(test::touch(path));

    // Reading and writing treat the lack of lists differently: a read succeeds with unsupported
    // set and no entries, while add below fails with an error.
    const auto list = AccessList::read(url(path));
    ASSERT_TRUE(list.has_value()) << list.error().description.toStdString();
    EXPECT_TRUE(list->unsupported);
    EXPECT_TRUE(list->entries.isEmpty());
    EXPECT_FALSE(fileSystemAttributes(url(path))->hasExtendedACL);
    EXPECT_EQ(AccessList::add(url(path), Kind::user, QStringLiteral("nobody"), A::readOnly).error().description,
              QStringLiteral("Operation not supported"));
}

TEST(AccessList, ReadingChangesNothing)
{
    // The support check on a disk that answers reads as if no list were there must not touch
    // the item: its change time stays, for a file and for a folder.
    const test::FatVolume volume;
    AclTree acl;
    QStringList paths;
    // Either disk is enough for this test, so each adds its paths only if it is available, and the
    // skip comes only when both are missing.
    if (volume.skipReason().isEmpty()) {
        paths << volume.path(QStringLiteral("READ.TXT"));
        ASSERT_TRUE(test::touch(paths.last()));
        paths << volume.path(QStringLiteral("FOLDER"));
        ASSERT_TRUE(QDir().mkpath(paths.last()));
    }
    if (acl.skipReason().isEmpty()) {
        paths << acl.tree().file(QStringLiteral("plain.txt"), "x") << acl.tree().dir(QStringLiteral("plain"));
    }
    if (paths.isEmpty())
        GTEST_SKIP() << "neither a FAT volume nor a disk with access lists";
    // Compares the change time because writing a mode, an owner or an access list moves it while
    // the modification time stays. Nanoseconds are included, since two instants this close mostly
    // share the same second. lstat keeps to the item itself if it is a link.
    const auto changed = [](const QString &path) {
        struct stat status {};
        EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &status), 0) << path.toStdString();
        return std::pair(status.st_ctim.tv_sec, status.st_ctim.tv_nsec);
    };
    for (const QString &path : paths) {
        SCOPED_TRACE(path.toStdString());
        const auto before = changed(path);
        // A change time has the clock's grain: a write now would show.
        ::usleep(20'000);
        ASSERT_TRUE(AccessList::read(url(path)).has_value());
        EXPECT_EQ(changed(path), before);
    }
}

// Not a test of its own: SomeoneElsesItemIsRefused starts it in a second process and passes the
// path in WF_WRITE_PATH. The DISABLED_ prefix keeps it out of normal runs. It judges nothing and
// only prints a WFRESULT line, which the parent process looks for.
TEST(AccessListHelper, DISABLED_WriteModeAndPrint)
{
    const AccessList::Result result = AccessList::writeMode(platform::fileUrl(qEnvironmentVariable("WF_WRITE_PATH")), 0666);
    std::printf("WFRESULT %s\n", result ? "ok" : result.error().description.toUtf8().constData());
}

TEST(AccessList, SomeoneElsesItemIsRefused)
{
    const test::NobodyRunner nobody;
    if (!nobody.skipReason().isEmpty())
        GTEST_SKIP() << qPrintable(nobody.skipReason());
    const QString path = nobody.folder() + QStringLiteral("/roots.txt");
    ASSERT_TRUE(test::touch(path));
    // Set explicitly so that a write of 0666 that got through would show in the mode at the end.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);

    // The filter must match the helper's full name, and without the first flag gtest would leave
    // out a disabled test. The file belongs to the account running this test, so a chmod by the
    // helper's account is refused by the system.
    const test::ProcessResult helper = nobody.runSelf(
        {QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=AccessListHelper.DISABLED_WriteModeAndPrint")},
        {{QStringLiteral("WF_WRITE_PATH"), path}});
    EXPECT_TRUE(helper.out.contains("WFRESULT Operation not permitted")) << helper.out.constData() << helper.err.constData();
    EXPECT_EQ(octalMode(path), QStringLiteral("644"));
}

TEST(AccessList, NoWriteGoesThroughALink)
{
    AclTree acl;
    SKIP_WITHOUT_ACLS(acl);
    const HookReset reset;
    // The target lies in a tree of its own, so a write that followed the link would reach outside
    // the folder being worked on.
    test::TempTree outside;
    const QString target = outside.file(QStringLiteral("private.txt"), "x");
    ASSERT_EQ(run(QStringLiteral("chmod"), {QStringLiteral("600"), target}).exitCode, 0);
    const QStringList targetBefore = facl(target);
    const QString link = acl.tree().symlink(QStringLiteral("link"), target);

    EXPECT_EQ(AccessList::writeMode(url(link), 0666).error().code, ELOOP);
    EXPECT_EQ(AccessList::add(url(link), Kind::user, QStringLiteral("nobody"), A::readWrite).error().code, ELOOP);
    // Reading refuses a link too, so the target's entries are never presented as the link's own.
    EXPECT_EQ(AccessList::read(url(link)).error().code, ELOOP);

    // An item swapped for a link after its status read is refused, not followed.
    const QString swapped = acl.tree().file(QStringLiteral("swapped.txt"), "x");
    // Runs after AccessList has read the item's status and before it writes. The status therefore
    // describes a regular file, while the path by then leads to target.
    AccessList::setAfterStatusReadHook([&](const QByteArray &) {
        QFile::remove(swapped);
        QFile::link(target, swapped);
    });
    EXPECT_EQ(AccessList::writeMode(url(swapped), 0666).error().code, ELOOP);
    // The first swap left a link at this path. It is replaced by a regular file, so the next call
    // again starts from one and the hook swaps it during that call.
    QFile::remove(swapped);
    acl.tree().file(QStringLiteral("swapped.txt"), "x");
    EXPECT_EQ(AccessList::add(url(swapped), Kind::user, QStringLiteral("nobody"), A::readWrite).error().code, ELOOP);

    // Swapped for another file: not the item that was read.
    const QString other = acl.tree().file(QStringLiteral("other.txt"), "y");
    // The rename puts another regular file at the path in one step. There is no link to refuse
    // here, so only comparing the opened item with the status read earlier reveals the swap, which
    // is why the code is ESTALE and not ELOOP.
    AccessList::setAfterStatusReadHook([&](const QByteArray &) { ::rename(QFile::encodeName(other).constData(), QFile::encodeName(swapped).constData()); });
    QFile::remove(swapped);
    acl.tree().file(QStringLiteral("swapped.txt"), "x");
    EXPECT_EQ(AccessList::writeMode(url(swapped), 0666).error().code, ESTALE);

    // The error codes alone would not show a write that happened before the refusal, so the
    // target's mode and entries are compared as well.
    EXPECT_EQ(octalMode(target), QStringLiteral("600"));
    EXPECT_EQ(facl(target), targetBefore);
}
