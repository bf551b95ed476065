// The verification choice as stored, and the volume test under mount-table and sysfs fixtures.

#include "model/MountTable.h"
#include "operations/CopyVerification.h"
#include "platform/DefaultsStore.h"
#include "operations/ChunkedCopier.h"
#include "support/FakeSysfs.h"
#include "support/SshfsMount.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace wf;
using namespace wf::test;
using Choice = CopyVerification::Choice;

namespace {

// Each row changes the store and asks current() again without any reload in between, so a value
// remembered from the row before would fail the next one.
TEST(CopyVerification, readsTheStoredChoiceAfreshAndFallsBackToExternalAndNetwork)
{
    platform::MemoryDefaultsStore store;
    platform::DefaultsStore::setShared(&store);
    const QString key = QLatin1String(CopyVerification::kDefaultsKey);
    struct Case {
        const char *name;
        QVariant stored;
        Choice expected;
    } cases[] = {
        {"absent", QVariant(), Choice::externalAndNetwork},
        {"never", QStringLiteral("never"), Choice::never},
        {"always", QStringLiteral("always"), Choice::always},
        {"externalAndNetwork", QStringLiteral("externalAndNetwork"), Choice::externalAndNetwork},
        {"other case", QStringLiteral("Always"), Choice::externalAndNetwork},
        {"empty", QString(), Choice::externalAndNetwork},
        {"an int", QVariant::fromValue<qlonglong>(2), Choice::externalAndNetwork},
    };
    // Anything but an exact known spelling gives externalAndNetwork: "Always" with a capital, an
    // empty string and the number 2 all end there.
    for (const Case &c : cases) {
        // An invalid QVariant stands for "no entry" and removes the key. QVariant(QString()) is
        // valid, so the "empty" row really stores an empty string.
        if (c.stored.isValid())
            store.set(key, c.stored);
        else
            store.remove(key);
        EXPECT_EQ(CopyVerification::current(), c.expected) << c.name;
    }
    // The store is a local of this test, so the shared pointer is cleared before it goes out of
    // scope.
    platform::DefaultsStore::setShared(nullptr);
    EXPECT_EQ(CopyVerification::title(Choice::externalAndNetwork), QStringLiteral("External drives and network"));
    EXPECT_EQ(CopyVerification::title(Choice::never), QStringLiteral("Never"));
    EXPECT_EQ(CopyVerification::title(Choice::always), QStringLiteral("Always"));
    for (const Choice choice : CopyVerification::allChoices())
        EXPECT_EQ(CopyVerification::fromRawValue(CopyVerification::rawValue(choice)), choice);
}

// Mount lines and fake disks are tied together by device number or device name. Only a disk path
// through usb2 or a network type should give true.
TEST(CopyVerification, judgesNetworkAndRemovableVolumesByTheNearestExistingAncestor)
{
    FakeSysfs sys;
    sys.disk(QStringLiteral("pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block/sda"), "0\n", QStringLiteral("8:1"), QStringLiteral("sda1"));
    sys.disk(QStringLiteral("pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0/block/sdb"), "0\n", QStringLiteral("8:17"), QStringLiteral("sdb1"));
    // The ntfs mount line carries 0:53, a number no fake disk has. Its source field /dev/sdc1 is
    // what names this disk.
    sys.disk(QStringLiteral("pci0000:00/0000:00:14.0/usb2/2-2/2-2:1.0/host7/target7:0:0/7:0:0:0/block/sdc"), "0\n", QStringLiteral("8:33"), QStringLiteral("sdc1"));
    TempTree tree;
    QMap<QString, QString> at;
    for (const char *name : {"nfs", "cifs", "sshfs", "usb", "internal", "ntfs"})
        at[QLatin1String(name)] = tree.dir(QLatin1String(name));
    tree.dir(QStringLiteral("nfs/share/folder"));
    // The link itself lies on the root disk and its target on the share. Comparing the unresolved
    // path with the mount points would pick the root line and answer false.
    const QString linkToShare = tree.symlink(QStringLiteral("home-link"), at[QStringLiteral("nfs")] + QStringLiteral("/share"));
    const QString table = tree.file(QStringLiteral("mountinfo"),
        "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
        "40 1 0:50 / " + at[QStringLiteral("nfs")].toUtf8() + " rw - nfs4 server:/export rw\n"
        "41 1 0:51 / " + at[QStringLiteral("cifs")].toUtf8() + " rw - cifs //nas/share rw\n"
        "42 1 0:52 / " + at[QStringLiteral("sshfs")].toUtf8() + " rw - fuse.sshfs me@host: rw\n"
        "43 1 8:17 / " + at[QStringLiteral("usb")].toUtf8() + " rw - vfat /dev/sdb1 rw\n"
        "44 1 8:1 / " + at[QStringLiteral("internal")].toUtf8() + " rw - ext4 /dev/sda1 rw\n"
        "45 1 0:53 / " + at[QStringLiteral("ntfs")].toUtf8() + " rw - fuseblk /dev/sdc1 rw\n");
    MountTable mounts(table);
    MountTable::setShared(&mounts);
    struct Case {
        const char *name;
        QString path;
        bool expected;
    };
    QList<Case> cases;
    const std::pair<const char *, bool> mounts_[] = {{"nfs", true},  {"cifs", true},      {"sshfs", true},
                                                     {"usb", true},  {"internal", false}, {"ntfs", true}};
    for (const auto &[name, expected] : mounts_) {
        cases.append({name, at[QLatin1String(name)], expected});
        // Three levels are missing here, so the lookup has to climb from made.txt to the mount
        // folder before it can judge.
        cases.append({name, at[QLatin1String(name)] + QStringLiteral("/not/yet/made.txt"), expected});
    }
    cases.append({"a link to a folder of the share", linkToShare + QStringLiteral("/folder"), true});
    cases.append({"a missing path under a link to the share", linkToShare + QStringLiteral("/new/x"), true});
    cases.append({"a path on the root disk", tree(QStringLiteral("plain/x")), false});
    for (const Case &c : std::as_const(cases))
        EXPECT_EQ(CopyVerification::isExternalOrNetwork(c.path, sys.root), c.expected) << c.name << " " << c.path.toStdString();

    // With no table to read, the nfs folder that gave true above gives false: an unknown mount
    // does not count as external.
    MountTable unreadable(tree(QStringLiteral("no-such-mountinfo")));
    MountTable::setShared(&unreadable);
    EXPECT_FALSE(CopyVerification::isExternalOrNetwork(at[QStringLiteral("nfs")], sys.root));
    // Both tables are locals, so neither may stay shared after the test.
    MountTable::setShared(nullptr);
}

} // namespace

namespace {

TEST(CopyVerification, anSshfsMountCountsAsNetworkAndTakesACopy)
{
    SshfsMount mount;
    if (!mount.skipReason.isEmpty())
        GTEST_SKIP() << mount.skipReason.toStdString();
    // The table may have been read before this mount was made; without a fresh read the new mount
    // would be missing from it.
    MountTable::shared().invalidate();
    EXPECT_TRUE(CopyVerification::isExternalOrNetwork(mount.mountDir));
    EXPECT_TRUE(CopyVerification::isExternalOrNetwork(mount.mountDir + QStringLiteral("/not/made/yet")));
    EXPECT_FALSE(CopyVerification::isExternalOrNetwork(sandboxDir()));

    // No unnamed files over sshfs: the copy goes by a hidden name, verified.
    TempTree tree;
    // 3145735 bytes is an odd number, so an even chunk size leaves a short last chunk to copy.
    const QString source = tree.file(QStringLiteral("notes.txt"), QByteArray(3 * 1048576 + 7, 'n'));
    const auto copied = ChunkedCopier::copy(source, mount.mountDir + QStringLiteral("/notes.txt"), true, {});
    ASSERT_TRUE(copied) << copied.error().description().toStdString();
    // Compares with the exported folder, not the mount, so the bytes must have reached the serving
    // side.
    EXPECT_EQ(run(QStringLiteral("cmp"), {source, mount.exportDir + QStringLiteral("/notes.txt")}).exitCode, 0);
    // Hidden entries are listed too, so a temporary name left behind would show up beside
    // notes.txt.
    EXPECT_EQ(QDir(mount.exportDir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("notes.txt")});
}

} // namespace
