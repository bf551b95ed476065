// A pane on a folder of a GVfs share, whose changes GVfs does not report reliably: a copy into
// the folder it shows brings the copy into its listing at the copy's end.

#include "PaneTestSupport.h"

#include "browser/BrowserState.h"
#include "operations/FileTransferService.h"
#include "platform/Paths.h"
#include "platform/TimeSource.h"
#include "support/GvfsTable.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace wf;
using namespace wf::test;

namespace {

class PaneShareTransfers : public PaneTest
{
};

bool lists(const BrowserState &pane, const QString &name)
{
    return std::ranges::any_of(pane.items(), [&](const FileItem &item) { return item.url.fileName() == name; });
}

} // namespace

TEST_F(PaneShareTransfers, ACopyIntoTheShareFolderAPaneShowsReloadsItAtTheCopysEnd)
{
    TempTree tree;
    GvfsTable gvfs(tree.dir(QStringLiteral("gvfs")));
    ASSERT_TRUE(gvfs.setShares({gvfs.smbShare(QStringLiteral("nas.local"), QStringLiteral("team"))}));
    const QString share = tree.dir(QStringLiteral("gvfs/smb-share:server=nas.local,share=team"));
    const QString elsewhere = tree.dir(QStringLiteral("elsewhere"));
    const QString source = tree.file(QStringLiteral("a.txt"), "hello");
    FileTransferService service{platform::TimeSource::system()};
    FileTransferService::setShared(&service);
    {
        BrowserState pane(platform::fileUrl(share));
        BrowserState other(platform::fileUrl(elsewhere));
        pane.load();
        other.load();
        ASSERT_TRUE(waitUntil([&] { return !pane.isLoading() && !other.isLoading(); }, 20000));
        ASSERT_FALSE(lists(pane, QStringLiteral("a.txt")));
        const int shown = pane.refreshToken();
        const int otherShown = other.refreshToken();

        bool finished = false;
        QObject::connect(&service, &FileTransferService::operationFinished, &service, [&] { finished = true; });
        service.start(FileTransferKind::copy, {platform::fileUrl(source)}, platform::fileUrl(share));
        ASSERT_TRUE(waitUntil([&] { return finished; }, 30000));
        ASSERT_TRUE(waitUntil([&] { return lists(pane, QStringLiteral("a.txt")) && !pane.isLoading(); }, 30000));
        EXPECT_GT(pane.refreshToken(), shown) << "reloaded, not only told of a change";
        EXPECT_EQ(other.refreshToken(), otherShown) << "a pane elsewhere is left alone";
    }
    FileTransferService::setShared(nullptr);
}
