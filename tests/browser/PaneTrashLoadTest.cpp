// The Trash page of a pane: the Trash folders of the home folder and of the local volumes
// listed together, one that cannot be listed left out, and the entry asked for selected
// among same-named entries of several Trash folders.

#include <QtCore/QDir>
#include "LoadTestSupport.h"

#include "operations/TrashFolders.h"

#include <sys/stat.h>
#include <unistd.h>

using namespace wf;
using namespace wf::test;

namespace {

/// The home Trash filled with `gio trash`, two local volumes with a Trash each (one of every
/// freedesktop form) and a network share whose Trash is never looked at.
class TrashFixture
{
public:
    TrashFixture()
    {
        const QString uid = QString::number(::getuid());
        // gio's local trash only: with no session bus it would otherwise try to reach a VFS
        // daemon, which can hang a CI run.
        qputenv("GIO_USE_VFS", "local");
        qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
        // Other tests of this process may have trashed their files too.
        QDir(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Trash")).removeRecursively();
        for (const char *name : {"same.txt", "home-only.txt"}) {
            const ProcessResult result = run(QStringLiteral("gio"), {QStringLiteral("trash"), tree.file(QLatin1String(name), "x")});
            EXPECT_EQ(result.exitCode, 0) << result.err.constData();
        }
        volumeTrash = tree.dir(QStringLiteral("vol1/.Trash-") + uid + QStringLiteral("/files"));
        tree.file(QStringLiteral("vol1/.Trash-") + uid + QStringLiteral("/files/same.txt"));
        tree.file(QStringLiteral("vol1/.Trash-") + uid + QStringLiteral("/files/vol1.txt"));
        tree.file(QStringLiteral("vol2/.Trash/") + uid + QStringLiteral("/files/vol2.txt"));
        ::chmod(QFile::encodeName(tree("vol2/.Trash")).constData(), 01777);
        tree.file(QStringLiteral("share/.Trash-") + uid + QStringLiteral("/files/share.txt"));
        table.emplace(tree.file(QStringLiteral("mountinfo"),
                                "40 1 8:17 / " + tree("vol1").toUtf8() + " rw - ext4 /dev/sdz1 rw\n"
                                "41 1 8:18 / " + tree("vol2").toUtf8() + " rw - vfat /dev/sdz2 rw\n"
                                "42 1 0:50 / " + tree("share").toUtf8() + " rw - cifs //nas/share rw\n"));
        MountTable::setShared(&*table);
    }

    TempTree tree;
    QString volumeTrash;
    std::optional<MountTable> table;
};

} // namespace

class PaneTrashLoad : public LoadTest
{
protected:
    void SetUp() override
    {
        if (!hasProgram(QStringLiteral("gio")))
            GTEST_SKIP() << "gio is not installed";
        LoadTest::SetUp();
    }
};

TEST_F(PaneTrashLoad, TheTrashListsEveryLocalTrashFolderAndLeavesOutOneThatCannotBeListed)
{
    TrashFixture fixture;
    LoadingPane pane(homeTrashURL());
    ASSERT_TRUE(loadAndWait(pane));
    EXPECT_EQ(namesOf(pane.items()), (QStringList{"home-only.txt", "same.txt", "same.txt", "vol1.txt", "vol2.txt"}));
    EXPECT_EQ(pane.listedURL(), homeTrashURL());

    const QString failing = fixture.volumeTrash;
    FileItemReader::setListingFaultForTesting([failing](const QString &path) -> std::optional<platform::PosixError> {
        if (path == failing)
            return platform::PosixError::fromErrno(EIO);
        return std::nullopt;
    });
    ASSERT_TRUE(loadAndWait(pane));
    EXPECT_EQ(namesOf(pane.items()), (QStringList{"home-only.txt", "same.txt", "vol2.txt"}));
    EXPECT_EQ(pane.loadError(), std::nullopt);
}

TEST_F(PaneTrashLoad, TheEntryAskedForIsSelectedRatherThanItsNamesakeInAnotherTrash)
{
    TrashFixture fixture;
    const QUrl inHome = local(homeTrashURL().toLocalFile() + QStringLiteral("/same.txt"));
    const QUrl onVolume = local(fixture.volumeTrash + QStringLiteral("/same.txt"));
    for (const QUrl &target : {inHome, onVolume}) {
        SCOPED_TRACE(target.toLocalFile().toStdString());
        LoadingPane pane(homeTrashURL());
        pane.setSelectAfterLoad(target);
        ASSERT_TRUE(loadAndWait(pane));
        EXPECT_EQ(pane.selection(), QSet<QUrl>{target});
        EXPECT_EQ(pane.revealTarget(), target);
    }
}
