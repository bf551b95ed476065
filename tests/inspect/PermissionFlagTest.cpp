#include "inspect/PermissionFlag.h"
#include "inspect/SharingAccess.h"

#include <gtest/gtest.h>

using namespace wf;

TEST(PermissionFlag, RiskyModesAndTheirWarnings)
{
    using F = PermissionFlag;
    struct Case {
        const char *name;
        quint32 mode;
        quint32 special;
        bool isDirectory;
        QList<PermissionFlag> flags;
    };
    const Case cases[] = {
        {"sticky folder open to all", 0777, 01000, true, {}},
        {"sticky file open to all", 0777, 01000, false, {F::worldWritable}},
        {"both ids in order", 0644, 06000, false, {F::setuid, F::setgid}},
        {"others write on a sticky folder", 0002, 07000, true, {F::setuid, F::setgid}},
        {"special bits only from special", 04644, 0, false, {}},
        {"plain world-writable folder", 0777, 0, true, {F::worldWritable}},
        {"group write is not world write", 0664, 0, false, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(permissionFlags(c.mode, c.special, c.isDirectory), c.flags) << c.name;

    EXPECT_EQ(permissionWarning(F::worldWritable, true),
              QStringLiteral("Anyone with an account on this computer can add, rename and delete items in this folder."));
    EXPECT_EQ(permissionWarning(F::worldWritable, false), QStringLiteral("Anyone with an account on this computer can change this file."));
    EXPECT_EQ(permissionWarning(F::setuid, true), QStringLiteral("Runs with its owner's privileges, whoever opens it."));
    EXPECT_EQ(permissionWarning(F::setuid, false), permissionWarning(F::setuid, true));
    EXPECT_EQ(permissionWarning(F::setgid, true), QStringLiteral("New items inside inherit this folder's group instead of yours."));
    EXPECT_EQ(permissionWarning(F::setgid, false), QStringLiteral("Runs with its group's privileges, whoever opens it."));

    EXPECT_EQ(rawValue(F::worldWritable), QStringLiteral("worldWritable"));
    EXPECT_EQ(fromRawValue<PermissionFlag>(u"setgid"), F::setgid);
    EXPECT_EQ(fromRawValue<PermissionFlag>(u"SetGid"), std::nullopt);
}

TEST(SharingAccess, LevelsRightsAndRawValues)
{
    using A = SharingAccess;
    EXPECT_EQ((allCases<SharingAccess>()), (std::array{A::readWrite, A::readOnly, A::noAccess}));
    struct Case {
        SharingAccess level;
        const char *raw;
        quint32 folder;
        quint32 file;
    };
    const Case cases[] = {{A::readWrite, "Read & Write", 07, 06}, {A::readOnly, "Read only", 05, 04}, {A::noAccess, "No Access", 0, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(rawValue(c.level), QString::fromUtf8(c.raw));
        EXPECT_EQ(fromRawValue<SharingAccess>(QString::fromUtf8(c.raw)), c.level);
        EXPECT_EQ(sharingAccessTitle(c.level), QString::fromUtf8(c.raw));
        EXPECT_EQ(rights(c.level, true), c.folder);
        EXPECT_EQ(rights(c.level, false), c.file);
        // What a level writes reads back as that level.
        EXPECT_EQ(sharingAccessOf(rights(c.level, true)), c.level);
        EXPECT_EQ(sharingAccessOf(rights(c.level, false)), c.level);
    }
    for (const char *other : {"Read Only", "read & write", " No Access", ""})
        EXPECT_EQ(fromRawValue<SharingAccess>(QString::fromUtf8(other)), std::nullopt) << other;
    EXPECT_EQ(sharingAccessOf(02), A::readWrite);
    EXPECT_EQ(sharingAccessOf(01), A::noAccess);
}
