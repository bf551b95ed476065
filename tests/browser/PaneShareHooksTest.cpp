// The hooks by which share reconnecting reaches live panes: their locations, moving the panes
// of a share that came back at another folder, and loading again those on a share.
#include "PaneTestSupport.h"

#include "network/ShareReconnect.h"
#include "support/TestSupport.h"

#include <QtCore/QScopeGuard>

using namespace wf;
using namespace wf::test;

using PaneShareHooks = PaneTest;

TEST_F(PaneShareHooks, PanesOnAShareMoveBelowItsNewFolderWithoutAHistoryStep)
{
    TempTree tree;
    const QString old = tree.dir(QStringLiteral("mnt/share"));
    const QString moved = tree.dir(QStringLiteral("gvfs/smb-share:server=nas,share=share/a/b"));
    const QString beside = tree.dir(QStringLiteral("mnt/shared"));
    BrowserState onShare(local(old + QStringLiteral("/a/b")));
    BrowserState atTop(local(old));
    BrowserState besideIt(local(beside));
    BrowserState::installShareReconnectHooks();
    const auto reset = qScopeGuard([] { ShareReconnect::shared().setPaneHooks({}); });
    const ShareReconnect::PaneHooks &hooks = ShareReconnect::shared().paneHooks();

    const QStringList locations = hooks.openLocations();
    for (const QString &path : {old + QStringLiteral("/a/b"), old, beside})
        EXPECT_TRUE(locations.contains(path)) << path.toStdString();

    const QString newFolder = tree.path() + QStringLiteral("/gvfs/smb-share:server=nas,share=share");
    hooks.movePanes(old, newFolder);
    EXPECT_EQ(onShare.currentURL(), local(moved));
    EXPECT_EQ(atTop.currentURL(), local(newFolder));
    EXPECT_EQ(besideIt.currentURL(), local(beside)) << "a folder whose name only begins like the share's";
    EXPECT_TRUE(onShare.backStack().isEmpty()) << "no history step";

    const int top = atTop.refreshToken();
    const int besideToken = besideIt.refreshToken();
    hooks.reloadPanes({newFolder});
    EXPECT_GT(atTop.refreshToken(), top);
    EXPECT_EQ(besideIt.refreshToken(), besideToken);
}
