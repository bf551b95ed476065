/*
 * Holds a folder through a FolderHandle, then renames, moves and deletes it on disk, and compares
 * the URL the handle reports after each step. The second test asks for handles that must be
 * refused. Both work on real folders in a TempTree and take the FileIdentity first, because hold()
 * wants it next to the URL.
 */
#include "model/FolderHandle.h"

#include "platform/Paths.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace wf;
using wf::test::TempTree;

namespace {

QUrl local(const QString &path)
{
    return platform::fileUrl(path);
}

} // namespace

TEST(FolderHandle, FollowsAFolderWhereverItGoesUntilItIsDeleted)
{
    TempTree tree;
    const QString folder = tree.dir(QStringLiteral("a/listed"));
    tree.dir(QStringLiteral("b/c/d/e"));
    const std::optional<FileIdentity> identity = fileIdentity(local(folder));
    ASSERT_TRUE(identity.has_value());
    const std::shared_ptr<const FolderHandle> handle = FolderHandle::hold(local(folder), *identity);
    ASSERT_TRUE(handle) << "a folder on a fixed local disk is held";
    EXPECT_EQ(handle->currentURL(), local(folder));

    struct Step {
        const char *name;
        QString to;
    };
    // Each step starts where the one before ended, so their order matters. The last name, "gone
    // (deleted)", is given to a folder that still exists: the ending alone must not be taken for a
    // deletion.
    const Step steps[] = {
        {"renamed", tree(QStringLiteral("a/renamed"))},
        {"moved four levels down", tree(QStringLiteral("b/c/d/e/renamed"))},
        {"renamed to a name that is not UTF-8", platform::pathFromNative(tree(QStringLiteral("b/x-")).toUtf8() + "\xe9")},
        {"named as the kernel marks a deleted folder", tree(QStringLiteral("b/gone (deleted)"))},
    };
    QString at = folder;
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        // Native bytes go to rename() because one target ends in the lone byte 0xE9, which is not
        // valid UTF-8.
        ASSERT_EQ(std::rename(platform::nativePath(at)->constData(), platform::nativePath(step.to)->constData()), 0);
        at = step.to;
        EXPECT_EQ(handle->currentURL(), local(at));
    }
    ASSERT_EQ(::rmdir(platform::nativePath(at)->constData()), 0);
    EXPECT_EQ(handle->currentURL(), std::nullopt) << "deleted";
}

TEST(FolderHandle, HoldsOnlyTheFolderThatWasListed)
{
    TempTree tree;
    const QString folder = tree.dir(QStringLiteral("listed"));
    const QString file = tree.file(QStringLiteral("file.txt"));
    const std::optional<FileIdentity> identity = fileIdentity(local(folder));
    ASSERT_TRUE(identity.has_value());
    // The URL still leads to a folder, but with an inode one off the identity passed in, so the
    // handle is null.
    EXPECT_FALSE(FolderHandle::hold(local(folder), FileIdentity{identity->device, identity->inode + 1}))
        << "replaced since it was listed";
    EXPECT_FALSE(FolderHandle::hold(local(file), *fileIdentity(local(file)))) << "not a folder";
    EXPECT_FALSE(FolderHandle::hold(QUrl(QStringLiteral("sftp://host/srv")), *identity));
}
