// Free names for copies and new items, the folder helpers, the volume identifier, the collision
// setting and the Trash step of a Replace, on real temporary trees.

#include "activity/ActivityContext.h"
#include "model/MountTable.h"
#include "operations/FileOperations.h"
#include "operations/FileTransferService.h"
#include "operations/TrashFolders.h"
#include "operations/TrashJournal.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"

#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

using namespace wf;
using wf::test::TempTree;

namespace {

QUrl local(const QString &path) { return platform::fileUrl(path); }

QString nameOf(const QUrl &url) { return platform::lastPathComponent(platform::localPathOrEmpty(url)); }

TEST(FileOperationPrimitives, freeNamesForCopiesAndNewItemsSkipEverythingThatHoldsAName)
{
    enum class Kind { copy, newItem };
    struct Case {
        const char *name;
        Kind kind;
        QStringList existingFiles;
        QStringList existingFolders;
        QString asked;
        QString expected;
        bool sourceIsFolder = false;
    } cases[] = {
        {"nothing there", Kind::copy, {}, {}, "photo.jpg", "photo.jpg"},
        {"taken once", Kind::copy, {"photo.jpg"}, {}, "photo.jpg", "photo copy.jpg"},
        {"taken twice", Kind::copy, {"photo.jpg", "photo copy.jpg"}, {}, "photo.jpg", "photo copy 2.jpg"},
        {"taken three times", Kind::copy, {"photo.jpg", "photo copy.jpg", "photo copy 2.jpg"}, {}, "photo.jpg", "photo copy 3.jpg"},
        {"no extension", Kind::copy, {"README"}, {}, "README", "README copy"},
        {"no extension, copy taken", Kind::copy, {"README", "README copy"}, {}, "README", "README copy 2"},
        {"only the last extension splits", Kind::copy, {"archive.tar.gz"}, {}, "archive.tar.gz", "archive.tar copy.gz"},
        {"a hidden name does not split", Kind::copy, {".hidden"}, {}, ".hidden", ".hidden copy"},
        {"a trailing dot does not split", Kind::copy, {"name."}, {}, "name.", "name. copy"},
        {"a folder keeps its whole name", Kind::copy, {}, {"Photos.2024"}, "Photos.2024", "Photos.2024 copy", true},
        {"a folder named like an application", Kind::copy, {}, {"Tool.app"}, "Tool.app", "Tool.app copy", true},
        {"a folder holding the copy name", Kind::copy, {"photo.jpg"}, {"photo copy.jpg"}, "photo.jpg", "photo copy 2.jpg"},
        {"new file: free", Kind::newItem, {}, {}, "archive.tar.gz", "archive.tar.gz"},
        {"new file: counter before the last extension", Kind::newItem, {"archive.tar.gz"}, {}, "archive.tar.gz", "archive.tar 2.gz"},
        {"new file: hidden name", Kind::newItem, {".env"}, {}, ".env", ".env 2"},
    };
    for (const Case &c : cases) {
        TempTree tree;
        for (const QString &name : c.existingFiles)
            tree.file(name);
        for (const QString &name : c.existingFolders)
            tree.dir(name);
        const QUrl itemURL = local(tree(c.asked));
        const QUrl got = (c.kind == Kind::copy ? FileOperations::uniqueDestination(c.asked, local(tree.path()), itemURL)
                                               : FileOperations::freeNewItemURL(c.asked, local(tree.path())))
                             .value_or(QUrl());
        EXPECT_EQ(nameOf(got), c.expected) << c.name;
        EXPECT_FALSE(platform::existsWithoutFollowingLinks(platform::localPathOrEmpty(got))) << c.name;
        if (c.sourceIsFolder) {
            EXPECT_EQ(FileOperations::splitExtension(c.asked, itemURL), std::pair(c.asked, QString())) << c.name;
        }
    }

    // A dangling link holds its name for both rules, and newFile does not write through it.
    TempTree tree;
    tree.symlink(QStringLiteral("notes.txt"), tree(QStringLiteral("gone/notes.txt")));
    EXPECT_EQ(nameOf(FileOperations::uniqueDestination(QStringLiteral("notes.txt"), local(tree.path())).value_or(QUrl())),
              QStringLiteral("notes copy.txt"));
    EXPECT_EQ(nameOf(FileOperations::freeNewItemURL(QStringLiteral("notes.txt"), local(tree.path())).value_or(QUrl())),
              QStringLiteral("notes 2.txt"));
    const auto created = FileOperations::newFile(local(tree.path()), QStringLiteral("notes.txt"));
    ASSERT_TRUE(created.has_value());
    EXPECT_EQ(nameOf(*created), QStringLiteral("notes 2.txt"));
    EXPECT_FALSE(QFileInfo::exists(tree(QStringLiteral("gone/notes.txt"))));
}

// A name that is not one child of the folder would build a path elsewhere ("../x" climbs out,
// ".." is the parent itself): every free-name rule refuses it, local folder or not.
TEST(FileOperationPrimitives, freeNamesRefuseANameThatIsNotOneChild)
{
    TempTree tree;
    tree.dir(QStringLiteral("inner"));
    const QString badNames[] = {QStringLiteral("../escape.txt"), QStringLiteral("a/b"), QStringLiteral(".."),
                                QStringLiteral("."), QStringLiteral(""), QStringLiteral("nul") + QChar(0) + QStringLiteral("x")};
    const QUrl folders[] = {local(tree(QStringLiteral("inner"))), QUrl(QStringLiteral("sftp://host/home/me/"))};
    for (const QUrl &folder : folders) {
        for (const QString &name : badNames) {
            SCOPED_TRACE(qPrintable(folder.toString() + QStringLiteral(" / ") + QString(name).replace(QChar(0), u'0')));
            const auto copyName = FileOperations::uniqueDestination(name, folder);
            ASSERT_FALSE(copyName.has_value()) << qPrintable(copyName->toString());
            EXPECT_EQ(copyName.error().code, EINVAL);
            const auto newItemName = FileOperations::freeNewItemURL(name, folder);
            ASSERT_FALSE(newItemName.has_value()) << qPrintable(newItemName->toString());
            EXPECT_EQ(newItemName.error().code, EINVAL);
            const auto queuedName = FileTransferService::shared().uniqueDestination(name, folder);
            ASSERT_FALSE(queuedName.has_value());
            EXPECT_EQ(queuedName.error().code, EINVAL);
        }
    }
    // A copy of the root itself has no name to place: its queued item fails at once and the
    // runner never touches the folder.
    const FileTransferItem item = FileTransferService::shared().makeItem(local(QStringLiteral("/")), local(tree(QStringLiteral("inner"))));
    EXPECT_EQ(item.status, FileTransferItemStatus::failed);
    EXPECT_TRUE(item.destination.isEmpty());
    EXPECT_TRUE(item.error.has_value());
    const test::ProcessResult listing = test::run(QStringLiteral("find"), {tree.path()});
    EXPECT_EQ(listing.out.count('\n'), 2) << listing.out.constData();
}

TEST(FileOperationPrimitives, splitExtensionSplitsAtTheLastInnerDotUnlessARealFolderIsThere)
{
    TempTree tree;
    const QString folder = tree.dir(QStringLiteral("Photos.2024"));
    const QString linkToFolder = tree.symlink(QStringLiteral("Linked.d"), folder);
    const QString file = tree.file(QStringLiteral("a.tar.gz"));
    struct Case {
        const char *name;
        QString itemName;
        QUrl itemURL;
        std::pair<QString, QString> expected;
    } cases[] = {
        {"a real folder", "Photos.2024", local(folder), {"Photos.2024", ""}},
        {"a link to a folder splits", "Linked.d", local(linkToFolder), {"Linked", "d"}},
        {"a file", "a.tar.gz", local(file), {"a.tar", "gz"}},
        {"a missing item", "x.txt", local(tree(QStringLiteral("missing.txt"))), {"x", "txt"}},
        {"no item", "x.txt", QUrl(), {"x", "txt"}},
        {"a leading dot", ".hidden", QUrl(), {".hidden", ""}},
        {"a trailing dot", "name.", QUrl(), {"name.", ""}},
        {"not a local file", "x.txt", QUrl(QStringLiteral("https://example.com/x.txt")), {"x", "txt"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FileOperations::splitExtension(c.itemName, c.itemURL), c.expected) << c.name;
}

TEST(FileOperationPrimitives, folderHelpersListHiddenEntriesAndNeverTakeALinkForAFolder)
{
    TempTree tree;
    tree.file(QStringLiteral("box/.DS_Store"));
    tree.file(QStringLiteral("box/.env"));
    tree.file(QStringLiteral("box/a.txt"));
    const QString linkToFolder = tree.symlink(QStringLiteral("link"), tree(QStringLiteral("box")));

    QStringList listed;
    for (const QUrl &url : FileOperations::folderContents(local(tree(QStringLiteral("box")))))
        listed.append(nameOf(url));
    // The directory's own order, as ls -U gives it.
    const test::ProcessResult ls = test::run(QStringLiteral("ls"), {QStringLiteral("-1aU"), tree(QStringLiteral("box"))});
    QStringList expected;
    for (const QByteArray &line : ls.out.split('\n'))
        if (!line.isEmpty() && line != "." && line != ".." && line != ".DS_Store")
            expected.append(QString::fromUtf8(line));
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(expected.size(), 2);
    EXPECT_TRUE(FileOperations::folderContents(local(tree(QStringLiteral("missing")))).isEmpty());
    EXPECT_TRUE(FileOperations::folderContents(QUrl(QStringLiteral("sftp://host/box"))).isEmpty());

    struct Case {
        const char *name;
        QUrl url;
        bool plain;
    } cases[] = {
        {"a folder", local(tree(QStringLiteral("box"))), true},
        {"a link to a folder", local(linkToFolder), false},
        {"a file", local(tree(QStringLiteral("box/a.txt"))), false},
        {"a missing path", local(tree(QStringLiteral("missing"))), false},
        {"not a local file", QUrl(QStringLiteral("sftp://host/box")), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FileOperations::isPlainFolder(c.url), c.plain) << c.name;

}

TEST(FileOperationPrimitivesPermissions, aFolderAnotherUserMayNotReadListsAsEmpty)
{
    const test::NobodyRunner nobody;
    if (!nobody.skipReason().isEmpty())
        GTEST_SKIP() << qPrintable(nobody.skipReason());
    const QString closed = nobody.folder() + QStringLiteral("/closed");
    ASSERT_TRUE(QDir().mkpath(closed + QStringLiteral("/inside")));
    ASSERT_EQ(::chmod(QFile::encodeName(closed).constData(), 0700), 0);
    const test::ProcessResult child = nobody.runSelf({"--gtest_filter=FileOperationPrimitivesAsNobody.Child"},
                                                     {{"WF_PRIMITIVES_NOBODY_FOLDER", closed}});
    ASSERT_TRUE(child.finished) << "the child hung";
    const QByteArray out = child.out + child.err;
    EXPECT_EQ(child.exitCode, 0) << out.constData();
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.constData();
}

TEST(FileOperationPrimitivesAsNobody, Child)
{
    const QString closed = qEnvironmentVariable("WF_PRIMITIVES_NOBODY_FOLDER");
    if (closed.isEmpty())
        GTEST_SKIP() << "runs only as another user, started by FileOperationPrimitivesPermissions";
    ASSERT_NE(::geteuid(), 0u);
    EXPECT_TRUE(FileOperations::folderContents(local(closed)).isEmpty());
    EXPECT_TRUE(FileOperations::isPlainFolder(local(closed)));
    EXPECT_FALSE(FileOperations::isPlainFolder(local(closed + QStringLiteral("/inside"))));
}

TEST(FileOperationPrimitives, removeFolderIfEmptyTakesOnlyDSStoreWithIt)
{
    TempTree tree;
    tree.file(QStringLiteral("onlyStore/.DS_Store"));
    tree.file(QStringLiteral("hidden/.hidden"));
    struct Case {
        const char *name;
        QString folder;
        bool gone;
        bool exists;
    } cases[] = {
        {"only .DS_Store", tree(QStringLiteral("onlyStore")), true, false},
        {"a hidden file stays", tree(QStringLiteral("hidden")), false, true},
        {"already gone", tree(QStringLiteral("missing")), true, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(FileOperations::removeFolderIfEmpty(local(c.folder)), c.gone) << c.name;
        EXPECT_EQ(QFileInfo::exists(c.folder), c.exists) << c.name;
    }
    EXPECT_TRUE(QFileInfo::exists(tree(QStringLiteral("hidden/.hidden"))));
}

TEST(FileOperationPrimitives, volumeIdentifierNamesTheMountHoldingThePathAsWritten)
{
    TempTree tree;
    const QString a = tree.dir(QStringLiteral("a"));
    const QString b = tree.dir(QStringLiteral("b"));
    const QString bindOne = tree.dir(QStringLiteral("bind1"));
    const QString bindTwo = tree.dir(QStringLiteral("bind2"));
    const QString table = tree.file(QStringLiteral("mountinfo"),
        "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
        "40 1 8:17 / " + a.toUtf8() + " rw - ext4 /dev/sdb1 rw\n"
        "41 1 0:52 / " + b.toUtf8() + " rw - nfs4 server:/export rw\n"
        "42 1 8:33 /x " + bindOne.toUtf8() + " rw - ext4 /dev/sdc1 rw\n"
        "43 1 8:33 /x " + bindTwo.toUtf8() + " rw - ext4 /dev/sdc1 rw\n");
    MountTable mounts(table);
    MountTable::setShared(&mounts);
    auto id = [](const QString &path) { return FileOperations::volumeIdentifier(local(path)); };
    EXPECT_EQ(id(a + QStringLiteral("/one/x")), QStringLiteral("8:17 ") + a);
    EXPECT_EQ(id(a + QStringLiteral("/one/x")), id(a + QStringLiteral("/two")));
    EXPECT_NE(id(a), id(b));
    EXPECT_EQ(id(b + QStringLiteral("/f")), QStringLiteral("0:52 ") + b);
    EXPECT_EQ(id(tree(QStringLiteral("elsewhere"))), QStringLiteral("8:1 /"));
    // One disk bound at two places gives two identifiers: a rename between them fails anyway.
    EXPECT_NE(id(bindOne), id(bindTwo));
    EXPECT_EQ(FileOperations::volumeIdentifier(QUrl(QStringLiteral("sftp://host/a"))), std::nullopt);

    MountTable unreadable(tree(QStringLiteral("no-such-mountinfo")));
    MountTable::setShared(&unreadable);
    EXPECT_EQ(id(a), std::nullopt);
    // Two absent identifiers compare equal.
    EXPECT_EQ(id(a), id(b));
    MountTable::setShared(nullptr);
}

TEST(FileOperationPrimitives, copyCollisionBehaviorIsKeepBothOnlyForThatExactText)
{
    platform::MemoryDefaultsStore store;
    platform::DefaultsStore::setShared(&store);
    struct Case {
        const char *name;
        QVariant stored;
        CopyCollisionBehavior::Value expected;
    } cases[] = {
        {"absent", QVariant(), CopyCollisionBehavior::ask},
        {"ask", QStringLiteral("ask"), CopyCollisionBehavior::ask},
        {"keepBoth", QStringLiteral("keepBoth"), CopyCollisionBehavior::keepBoth},
        {"other case", QStringLiteral("KeepBoth"), CopyCollisionBehavior::ask},
        {"a number", QVariant::fromValue<qlonglong>(1), CopyCollisionBehavior::ask},
        {"a list holding the text", QVariantList{QStringLiteral("keepBoth")}, CopyCollisionBehavior::ask},
    };
    for (const Case &c : cases) {
        if (c.stored.isValid())
            store.set(CopyCollisionBehavior::settingKey, c.stored);
        else
            store.remove(CopyCollisionBehavior::settingKey);
        EXPECT_EQ(CopyCollisionBehavior::current(), c.expected) << c.name;
    }
    platform::DefaultsStore::setShared(nullptr);
    EXPECT_EQ(CopyCollisionBehavior::settingKey, QStringLiteral("Wrenfold.settings.copyCollisionBehavior"));
    EXPECT_EQ(CopyCollisionBehavior::title(CopyCollisionBehavior::ask), QStringLiteral("Ask what to do"));
    EXPECT_EQ(CopyCollisionBehavior::title(CopyCollisionBehavior::keepBoth), QStringLiteral("Keep both (rename to “copy”)"));
}

std::expected<QUrl, platform::PosixError> trashNow(const QUrl &url)
{
    std::optional<std::expected<QUrl, platform::PosixError>> result;
    auto run = [&]() -> QCoro::Task<> { result = co_await FileOperations::trashOrRemove(url); };
    QCoro::Task<> running = run();
    EXPECT_TRUE(test::waitUntil([&] { return result.has_value(); }, 30000)) << "trashOrRemove hung";
    return result.value_or(std::unexpected(platform::PosixError::fromErrno(ETIMEDOUT)));
}

TEST(FileOperationPrimitives, trashOrRemoveNeverDeletesWhenTheTrashFails)
{
    TempTree tree;
    const QString file = platform::canonicalPath(tree.file(QStringLiteral("keep/photo.jpg"), "the person's photo"));
    tree.file(QStringLiteral("keep/Album/one.jpg"), "1");
    const QString album = platform::canonicalPath(tree(QStringLiteral("keep/Album")));
    auto journal = std::make_shared<TrashJournal>();
    ActivityContext context = ActivityContext::current();
    context.currentTrashJournal = journal;
    const ActivityContext::Scope scope(context);
    // A volume without a Trash: the item stays.
    TrashChooser::setFaultForTesting([](const QString &) { return platform::PosixError::fromErrno(ENOTSUP); });
    struct Case {
        const char *name;
        QUrl url;
        int error;
    } cases[] = {
        {"a file", local(file), ENOTSUP},
        {"a folder", local(album), ENOTSUP},
        {"not a local file", QUrl(QStringLiteral("sftp://host/keep/photo.jpg")), EINVAL},
    };
    for (const Case &c : cases) {
        const auto result = trashNow(c.url);
        ASSERT_FALSE(result.has_value()) << c.name;
        EXPECT_EQ(result.error().code, c.error) << c.name;
    }
    TrashChooser::setFaultForTesting({});
    const test::ProcessResult found = test::run(QStringLiteral("find"), {tree(QStringLiteral("keep")), QStringLiteral("-type"), QStringLiteral("f")});
    EXPECT_TRUE(found.out.contains("keep/photo.jpg")) << found.out.constData();
    EXPECT_TRUE(found.out.contains("keep/Album/one.jpg")) << found.out.constData();
    EXPECT_TRUE(journal->snapshot().isEmpty());

    // With a Trash the item goes there, and the journal says where.
    const auto trashed = trashNow(local(album));
    ASSERT_TRUE(trashed.has_value()) << trashed.error().description.toStdString();
    EXPECT_TRUE(isInsideTrash(*trashed));
    EXPECT_TRUE(QFileInfo::exists(platform::localPathOrEmpty(*trashed) + QStringLiteral("/one.jpg")));
    EXPECT_FALSE(QFileInfo::exists(album));
    EXPECT_EQ(journal->snapshot(), (QList<std::pair<QUrl, QUrl>>{{local(album), *trashed}}));
}

} // namespace
