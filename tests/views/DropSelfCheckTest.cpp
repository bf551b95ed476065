// A folder dragged onto a link that leads into itself is refused: at once on a local disk,
// and on a network mount once the link has been resolved off the GUI thread (the lexical test
// holds until then, so a stalled server never holds the drag).

#include "views/DropSelfCheck.h"

#include "model/MountTable.h"
#include "platform/Paths.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace wf;
using namespace wf::test;

namespace {

struct LinkIntoDraggedFolder {
    TempTree tree;
    QUrl dragged = platform::fileUrl(tree.dir(QStringLiteral("Projects")));
    QUrl linkIntoIt = platform::fileUrl(tree.symlink(QStringLiteral("Shortcut"), tree(QStringLiteral("Projects/2026"))));
    QUrl elsewhere = platform::fileUrl(tree.dir(QStringLiteral("Archive")));

    LinkIntoDraggedFolder() { tree.dir(QStringLiteral("Projects/2026")); }
};

} // namespace

TEST(DropSelfCheck, ALinkIntoADraggedFolderIsRefusedOnALocalDiskAtOnce)
{
    LinkIntoDraggedFolder fixture;
    DropSelfCheck check;
    EXPECT_TRUE(check.holds(fixture.linkIntoIt, {fixture.dragged}));
    EXPECT_TRUE(check.holds(fixture.dragged, {fixture.dragged}));
    EXPECT_FALSE(check.holds(fixture.elsewhere, {fixture.dragged}));
}

TEST(DropSelfCheck, OnANetworkMountTheLinkIsResolvedOffTheGuiThreadAndThenRefused)
{
    LinkIntoDraggedFolder fixture;
    const QString point = fixture.tree.path();
    TempTree info;
    MountTable asShare(info.file(QStringLiteral("mountinfo"), "40 1 0:40 / " + point.toUtf8() + " rw - nfs4 nas:/home rw\n"));
    MountTable::setShared(&asShare);
    DropSelfCheck check;
    // The first look is lexical: the link's path is not inside the dragged folder.
    EXPECT_FALSE(check.holds(fixture.linkIntoIt, {fixture.dragged}));
    EXPECT_TRUE(waitUntil([&] { return check.holds(fixture.linkIntoIt, {fixture.dragged}); }, 20000));
    EXPECT_FALSE(check.holds(fixture.elsewhere, {fixture.dragged}));
    check.forget();
    EXPECT_FALSE(check.holds(fixture.linkIntoIt, {fixture.dragged})) << "forgotten: asked again";
    EXPECT_TRUE(waitUntil([&] { return check.holds(fixture.linkIntoIt, {fixture.dragged}); }, 20000));
    MountTable::setShared(nullptr);
}
