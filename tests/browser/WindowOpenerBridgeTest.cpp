#include "NewItemsSupport.h"

#include "app/AppState.h"
#include "browser/WindowRegistry.h"
#include "platform/TimeSource.h"

#include <QtGui/QWindow>
#include <QtWidgets/QWidget>

using namespace std::chrono_literals;

namespace wf::test {
namespace {

class WindowOpenerBridgeTest : public NewItemsTest
{
protected:
    WindowOpenerBridge &bridge = WindowOpenerBridge::shared();
    std::shared_ptr<platform::ManualTimeSource> clock = std::make_shared<platform::ManualTimeSource>(10s);
    QList<std::optional<QUrl>> opened; ///< what the recording open-window action was asked

    void SetUp() override
    {
        NewItemsTest::SetUp();
        bridge.resetForTesting();
        bridge.setTimeSourceForTesting(clock);
    }
    void TearDown() override
    {
        bridge.resetForTesting();
        bridge.setTimeSourceForTesting(nullptr);
        NewItemsTest::TearDown();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void recordOpens()
    {
        bridge.setOpenWindow([this](std::optional<QUrl> folder) { opened.append(folder); });
    }
};

TEST_F(WindowOpenerBridgeTest, ClaimOpenRefusesTheSameURLForHalfASecond)
{
    struct Claim {
        std::chrono::milliseconds at;
        QString path;
        bool expected;
    };
    struct Case {
        const char *name;
        QList<Claim> claims;
    };
    const Case cases[] = {
        {"the same URL at 0, 0.2 and 0.6 s",
         {{0ms, QStringLiteral("/a/b"), true}, {200ms, QStringLiteral("/a/b"), false}, {600ms, QStringLiteral("/a/b"), true}}},
        {"A, B, A at once: only the last claim is remembered",
         {{0ms, QStringLiteral("/a"), true}, {0ms, QStringLiteral("/b"), true}, {0ms, QStringLiteral("/a"), true}}},
        {"a trailing slash is the same request", {{0ms, QStringLiteral("/a/b/"), true}, {100ms, QStringLiteral("/a/b"), false}}},
        {"exactly 0.5 s later passes", {{0ms, QStringLiteral("/c"), true}, {500ms, QStringLiteral("/c"), true}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto start = clock->now() + 10s; // well past any earlier claim
        for (const Claim &claim : c.claims) {
            clock->advanceTo(start + claim.at);
            EXPECT_EQ(bridge.claimOpen(QUrl::fromLocalFile(claim.path)), claim.expected) << claim.path.toStdString();
        }
    }
}

TEST_F(WindowOpenerBridgeTest, RevealLeavesTheItemAndOpensItsParentOnceAWindowCan)
{
    // Before any window: only the pending value remains.
    bridge.reveal(platform::fileUrl(QStringLiteral("/srv/a/one.txt")));
    EXPECT_EQ(bridge.pendingReveal(), platform::fileUrl(QStringLiteral("/srv/a/one.txt")));
    bridge.openWorkspace(QStringLiteral("w1"));
    EXPECT_EQ(bridge.pendingWorkspaceID(), QStringLiteral("w1"));

    recordOpens();
    bridge.reveal(QUrl::fromLocalFile(QStringLiteral("/srv/./b//two.txt")));
    EXPECT_EQ(bridge.pendingReveal(), QUrl::fromLocalFile(QStringLiteral("/srv/./b//two.txt"))) << "a second request overwrites the first";
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], platform::fileUrl(QStringLiteral("/srv/b")));
    EXPECT_EQ(opened[0]->toString(), QStringLiteral("file:///srv/b")) << "the canonical parent";
}

TEST_F(WindowOpenerBridgeTest, ARevealIsClaimedByThePaneListingItsFolder)
{
    TempTree tree;
    const QString photo = tree.file(QStringLiteral("pics/photo.jpg"));
    tree.file(QStringLiteral("pics/other.jpg"));
    bridge.reveal(local(photo));

    LivePane elsewhere(local(tree.dir(QStringLiteral("docs"))));
    ASSERT_TRUE(loadAndWait(elsewhere));
    EXPECT_EQ(bridge.pendingReveal(), local(photo)) << "left for the pane of its folder";

    AppState state;
    LivePane pane(local(tree(QStringLiteral("pics"))));
    state.setTabs({&pane});
    ASSERT_TRUE(loadAndWait(pane));
    EXPECT_EQ(pane.selection(), QSet<QUrl>{local(photo)});
    EXPECT_FALSE(bridge.pendingReveal());
}

TEST_F(WindowOpenerBridgeTest, OpenWorkspaceBringsForwardItsLiveWindowOrLeavesTheIdPending)
{
    recordOpens();
    auto widget = std::make_unique<QWidget>();
    widget->show();
    AppState state;
    state.setActiveWorkspaceID(QStringLiteral("w"));
    WindowEntry *entry = WindowRegistry::shared().registerWindow(widget->windowHandle(), &state);

    // A minimized window showing it is restored, nothing is opened.
    widget->setWindowState(Qt::WindowMinimized);
    bridge.openWorkspace(QStringLiteral("w"));
    EXPECT_FALSE(widget->windowHandle()->windowStates().testFlag(Qt::WindowMinimized));
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_FALSE(bridge.pendingWorkspaceID());

    // The only window showing it is closing: a new window, the id left for it.
    widget.reset();
    ASSERT_FALSE(entry->window());
    bridge.openWorkspace(QStringLiteral("w"));
    EXPECT_EQ(opened, (QList<std::optional<QUrl>>{std::nullopt}));
    EXPECT_EQ(bridge.pendingWorkspaceID(), QStringLiteral("w"));
    EXPECT_EQ(bridge.takePendingWorkspaceID(), QStringLiteral("w"));
    EXPECT_FALSE(bridge.pendingWorkspaceID());
}

} // namespace
} // namespace wf::test
