// The start page's servers bar and its cards: selection, the address, the eject button, a
// connect the card waits for, mount notices, the keyboard and the menu; over a mount table
// read from a mountinfo file and sessions in the real registry.
#include "remote/widgets/ServersBar.h"

#include "model/MountTable.h"
#include "model/locations/ServerStore.h"
#include "network/MountWatcher.h"
#include "operations/widgets/TransferGauges.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "remote/RemoteSessionRegistry.h"
#include "remote/widgets/ServerCard.h"
#include "ui/widgets/ContextMenuKey.h"
#include "ui/widgets/MenuAccessibility.h"

#include "support/AccessibleTree.h"
#include "support/MemorySecrets.h"
#include "support/SidebarRecords.h"
#include "support/TestSupport.h"
#include "ui/ThemeTestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QPromise>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QEnterEvent>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QVBoxLayout>

#include <QCoro/QCoroFuture>

#include <gtest/gtest.h>
#include <QtTest/QSignalSpy>

namespace wf {
namespace {

using test::remoteConnection;
using test::waitUntil;

// Without a user or port the fields stay empty rather than taking a default, and that difference
// shows in the card's address. The port is set afterwards because the shared helper is not given
// one here.
RemoteConnection server(RemoteScheme scheme, const char *host, const char *path, std::optional<QString> user = std::nullopt,
                        std::optional<int> port = std::nullopt)
{
    RemoteConnection connection = remoteConnection(scheme, QString::fromUtf8(host), QString::fromUtf8(path), {}, user);
    connection.port = port;
    return connection;
}

// Sends the enter or leave event straight to the widget, so the tests do not depend on where the
// real pointer is. sendEvent returns after the event is handled, so the result can be checked on
// the next line.
void hover(QWidget *widget, bool inside)
{
    if (inside) {
        QEnterEvent enter(QPointF(20, 10), QPointF(20, 10), widget->mapToGlobal(QPointF(20, 10)));
        QApplication::sendEvent(widget, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(widget, &leave);
    }
}

// The cards read shared state: the session registry, the server store and the shared mount table.
// The fixture resets all three around each test so that nothing carries over to the next.
class ServerCardTest : public test::ThemeServiceTest
{
protected:
    void SetUp() override
    {
        ThemeServiceTest::SetUp();
        RemoteSessionRegistry::shared().closeSessionsForTesting();
        ServerStore::shared().setConnections({});
        // Installs a table that holds just the root file system, so the mounts of the machine
        // running the test do not count.
        mountTable({});
    }
    void TearDown() override
    {
        // The window goes first, and the bar and cards with it, while the shared objects they read
        // still exist.
        window.reset();
        RemoteSessionRegistry::shared().closeSessionsForTesting();
        ServerStore::shared().setConnections({});
        // The shared pointer is cleared here because the table belongs to this fixture and is
        // destroyed with it.
        MountTable::setShared(nullptr);
        // Deletes the objects waiting on deleteLater now, before the base class takes down the
        // theme they may still use.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ThemeServiceTest::TearDown();
    }
    void mountTable(const QByteArray &lines)
    {
        // The root line is written every time, so passing nothing means "nothing else is mounted"
        // and not an empty file.
        tree.file(QStringLiteral("mountinfo"), "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n" + lines);
        // The table is created and shared once; later calls just rewrite its file. A card
        // therefore sees a new mount state when it asks the same table again, not because the
        // table was swapped.
        if (!table) {
            table = std::make_unique<MountTable>(tree(QStringLiteral("mountinfo")));
            MountTable::setShared(table.get());
        }
    }
    /// A bar on a shown window, as the start page holds it.
    ServersBar &bar(const QList<RemoteConnection> &servers, const std::optional<QString> &selected = std::nullopt)
    {
        // Replacing the window deletes the bar and cards of an earlier call, so references and
        // card pointers taken before it must not be used afterwards.
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        // The lambdas stand in for the start page. Selecting is recorded and then handed back
        // through setSelectedID, so the mark on a card comes from the owner's answer. They reach
        // the bar through the member, which is set by the time a user action can call them.
        shown = new ServersBar(
            [this](const RemoteConnection &c) {
                selections << c.id();
                shown->setSelectedID(c.id());
            },
                               [this](const RemoteConnection &c) { return connectServer(c); },
                               [this](const RemoteConnection &c) { disconnects << c.id(); });
        layout->addWidget(shown);
        shown->setServers(servers, selected);
        window->resize(900, 200);
        window->show();
        // Visibility, focus and the pulse depend on a window that is really shown, so this waits
        // for it.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return *shown;
    }
    // Takes the connection by value because a coroutine may outlive its caller's argument while it
    // is suspended at the gate.
    QCoro::Task<> connectServer(RemoteConnection connection)
    {
        // Recorded before any suspension, so a test can count the connects while one of them is
        // still waiting.
        connects << connection.id();
        if (gate)
            co_await gate->future();
    }

    test::TempTree tree;
    std::unique_ptr<MountTable> table;
    std::unique_ptr<QWidget> window;
    ServersBar *shown = nullptr;
    QStringList selections;
    QStringList connects;
    QStringList disconnects;
    // Left empty, a connect finishes at once. When set, the connect stays open until the test
    // finishes the promise.
    std::optional<QPromise<void>> gate;
};

TEST_F(ServerCardTest, SelectionFollowsTheIDAndAnEmptyBarHasNoCards)
{
    // Both servers have the same host and path and differ in user and port, so marking the right
    // card has to go by the whole id.
    const RemoteConnection a = server(RemoteScheme::sftp, "host", "/");
    const RemoteConnection b = server(RemoteScheme::sftp, "host", "/", QStringLiteral("me"), 2222);
    const struct {
        const char *name;
        std::optional<QString> selected;
        QList<bool> marked;
    } cases[] = {
        {"no id", std::nullopt, {false, false}},
        {"an unknown id", QStringLiteral("sftp://nobody@nowhere:22/"), {false, false}},
        {"the second", b.id(), {false, true}},
    };
    // Each pass builds a new bar; the checks after the loop look at the bar of the last one.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ServersBar &shownBar = bar({a, b}, c.selected);
        QList<bool> marked;
        for (const ServerCard *card : shownBar.cards())
            marked << card->isSelected();
        EXPECT_EQ(marked, c.marked);
    }
    EXPECT_EQ(shown->cards().at(0)->subtitle(), QStringLiteral("host")) << "no user and no port: the host alone";
    EXPECT_EQ(shown->cards().at(1)->subtitle(), QStringLiteral("me@host:2222"));
    EXPECT_EQ(shown->cards().at(1)->width(), ServerCard::kWidth);
    // The tooltip leaves out the port that the subtitle shows.
    EXPECT_EQ(shown->cards().at(1)->toolTip(), QStringLiteral("Double-click to connect to me@host"));

    ServersBar &empty = bar({});
    EXPECT_TRUE(empty.cards().isEmpty());
}

TEST_F(ServerCardTest, TheEjectButtonShowsOnlyOnAConnectedCardUnderThePointer)
{
    const RemoteConnection box = server(RemoteScheme::sftp, "box", "/srv", QStringLiteral("ann"));
    ServerCard *card = bar({box}).cards().constFirst();
    EXPECT_FALSE(card->isConnected());
    // The pointer is already over the card before the session opens. The eject button must then
    // appear with the refresh alone, without a new enter event.
    hover(card, true);
    EXPECT_FALSE(card->disconnectButton()->isVisible()) << "disconnected: no eject, even hovered";
    EXPECT_EQ(card->accessibleDescription(), QStringLiteral("ann@box, Disconnected"));

    RemoteSessionRegistry::shared().openSessionForTesting(box);
    // Refreshing updates the existing cards in place, which is why the card pointer taken above is
    // still used after it.
    shown->refreshConnections();
    EXPECT_TRUE(card->isConnected());
    EXPECT_TRUE(card->disconnectButton()->isVisible());
    EXPECT_EQ(card->disconnectButton()->toolTip(), QStringLiteral("Disconnect ann@box"));
    EXPECT_EQ(card->accessibleDescription(), QStringLiteral("ann@box, Connected"));
    EXPECT_TRUE(waitUntil([&] { return card->pulseProgress() > 0; })) << "the halo pulses";
    // Hiding the window has to stop the animation, and showing it again has to resume it without
    // another refresh.
    window->hide();
    EXPECT_FALSE(card->isPulsing()) << "not while nobody sees it";
    window->show();
    EXPECT_TRUE(card->isPulsing());
    hover(card, false);
    EXPECT_FALSE(card->disconnectButton()->isVisible());

    // The eject button disconnects, and the card asks again at once.
    hover(card, true);
    // The test's disconnect callback just records the id, so the session is closed here
    // beforehand. The card still believes it is connected, and the click is what makes it find
    // out.
    RemoteSessionRegistry::shared().closeSessionsForTesting();
    card->disconnectButton()->click();
    EXPECT_EQ(disconnects, QStringList{box.id()});
    EXPECT_FALSE(card->isConnected());
    EXPECT_FALSE(card->disconnectButton()->isVisible());
}

TEST_F(ServerCardTest, ADoubleClickConnectsOnceWhileTheCardWaits)
{
    const RemoteConnection box = server(RemoteScheme::sftp, "box", "/srv");
    // The gate has to be in place before the double click, or the connect would finish at once and
    // there would be no waiting state to check.
    gate.emplace();
    gate->start();
    ServerCard *card = bar({box}).cards().constFirst();
    const QPoint middle(ServerCard::kWidth / 2, card->height() / 2);

    QTest::mouseClick(card, Qt::LeftButton, {}, middle);
    EXPECT_EQ(selections, QStringList{box.id()});
    EXPECT_TRUE(connects.isEmpty()) << "a single click only selects";

    QTest::mouseDClick(card, Qt::LeftButton, {}, middle);
    // The connect runs up to its wait inside the double click, so the call is already recorded
    // here without turning the event loop.
    ASSERT_EQ(connects, QStringList{box.id()});
    EXPECT_TRUE(card->isConnecting());
    EXPECT_DOUBLE_EQ(card->drawnOpacity(), ServerCard::kConnectingOpacity);
    EXPECT_TRUE(card->spinner()->isVisible());
    hover(card, true);
    EXPECT_FALSE(card->disconnectButton()->isVisible()) << "the spinner, never the eject button";
    QTest::mouseDClick(card, Qt::LeftButton, {}, middle);
    EXPECT_EQ(connects.size(), 1) << "a second double click while connecting is ignored";

    // The session opens meanwhile; when the connect returns, the card asks again.
    RemoteSessionRegistry::shared().openSessionForTesting(box);
    // Listens before the gate is opened, so the signal cannot be missed however soon the connect
    // resumes.
    QSignalSpy settled(card, &ServerCard::connectFinished);
    gate->finish();
    ASSERT_TRUE(waitUntil([&] { return settled.size() == 1; }));
    EXPECT_FALSE(card->isConnecting());
    EXPECT_DOUBLE_EQ(card->drawnOpacity(), 1.0);
    EXPECT_FALSE(card->spinner()->isVisible());
    // No refreshConnections() was called: finishing the connect is what made the card look up the
    // session opened meanwhile.
    EXPECT_TRUE(card->isConnected());
}

TEST_F(ServerCardTest, AMountNoticeMakesTheCardAskAgain)
{
    const RemoteConnection media = server(RemoteScheme::smb, "nas", "/Media");
    // The card matches by the mount's source: //nas/Media is host "nas" with path "/Media". The
    // directory it is mounted on plays no part, as the second mount below shows.
    mountTable("2 1 0:50 / /media/ann/Media rw - cifs //nas/Media rw\n");
    ServerCard *card = bar({media}).cards().constFirst();
    EXPECT_TRUE(card->isConnected()) << "asked when shown";
    // An SMB share that is mounted reads "Mounted", where an SFTP server with an open session
    // reads "Connected".
    EXPECT_EQ(card->accessibleDescription(), QStringLiteral("nas, Mounted"));

    // Unmounted in another program: the watcher's notice removes the dot.
    mountTable({});
    // The card keeps its last answer. The file has already changed, but the state shown changes
    // with the notice.
    EXPECT_TRUE(card->isConnected()) << "nothing asks before the notice";
    platform::NotificationCenter::shared().post(
        {QLatin1String(MountWatcher::kDidUnmount), platform::fileUrl(QStringLiteral("/media/ann/Media")), {}});
    EXPECT_FALSE(card->isConnected());
    // The same share on another directory: the answer must be yes again although the mount path
    // differs from the first one.
    mountTable("2 1 0:50 / /mnt/Media-1 rw - cifs //nas/Media rw\n");
    platform::NotificationCenter::shared().post(
        {QLatin1String(MountWatcher::kDidMount), platform::fileUrl(QStringLiteral("/mnt/Media-1")), {}});
    EXPECT_TRUE(card->isConnected()) << "mounted again under another name";
}

TEST_F(ServerCardTest, KeyboardMovesSelectsConnectsAndOpensTheMenu)
{
    const RemoteConnection a = server(RemoteScheme::sftp, "alpha", "/");
    const RemoteConnection b = server(RemoteScheme::smb, "nas", "/Media");
    ServersBar &shownBar = bar({a, b});
    QList<std::pair<QString, QPoint>> menus;
    shownBar.setMenuAction([&](const RemoteConnection &c, const QPoint &at) { menus.append({c.id(), at}); });
    ServerCard *first = shownBar.cards().at(0);
    ServerCard *second = shownBar.cards().at(1);
    EXPECT_EQ(first->focusPolicy(), Qt::StrongFocus);
    first->setFocus();
    // Focus arrives once the window is active, which can take some turns of the event loop; key
    // presses sent earlier could go nowhere.
    ASSERT_TRUE(waitUntil([&] { return first->hasFocus(); }));
    // Keys go to the window, not to a chosen card, so each press lands on whatever holds the
    // focus, as it does for a user.
    const auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = {}) { QTest::keyClick(window->windowHandle(), key, modifiers); };

    press(Qt::Key_Right);
    EXPECT_TRUE(second->hasFocus());
    press(Qt::Key_Right);
    EXPECT_TRUE(second->hasFocus()) << "the last card keeps the focus";
    // Space selects the focused card without connecting, like a single click; Return further down
    // does both, so the two lists grow differently.
    press(Qt::Key_Space);
    EXPECT_EQ(selections, QStringList{b.id()});
    EXPECT_TRUE(connects.isEmpty());
    press(Qt::Key_Left);
    EXPECT_TRUE(first->hasFocus());
    press(Qt::Key_Return);
    EXPECT_EQ(selections, (QStringList{b.id(), a.id()})) << "Return selects and connects";
    EXPECT_EQ(connects, QStringList{a.id()});
    // Installed before the Menu key and Shift+F10 are pressed, since the menus those two keys open
    // are counted below.
    installContextMenuKey();
    press(Qt::Key_Menu);
    press(Qt::Key_F10, Qt::ShiftModifier);
    // Sent to the second card while the first still has the focus, so the menu has to be for the
    // card under the pointer. That is why the third entry is b and the first two are a.
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, QPoint(40, 10), second->mapToGlobal(QPoint(40, 10)));
    QApplication::sendEvent(second, &rightClick);
    ASSERT_EQ(menus.size(), 3) << "the Menu key, Shift+F10 and a right click";
    EXPECT_EQ(menus.at(0).first, a.id());
    EXPECT_EQ(menus.at(1).first, a.id());
    EXPECT_EQ(menus.at(2).first, b.id());
    EXPECT_EQ(menus.at(2).second, second->mapToGlobal(QPoint(40, 10))) << "a right click's menu opens at the pointer";

    // Screen readers hear one button named by the server, with its address and state.
    QAccessibleInterface *node = QAccessible::queryAccessibleInterface(second);
    ASSERT_TRUE(node);
    EXPECT_EQ(node->role(), QAccessible::Button);
    EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("Media · nas"));
    EXPECT_EQ(node->text(QAccessible::Description), QStringLiteral("nas, Disconnected"));
    EXPECT_EQ(node->childCount(), 0) << "the badge is not read a second time";
    // Space had selected this card earlier. Return on the first card moved the selection, and the
    // accessible state must follow it on both cards.
    EXPECT_FALSE(node->state().selected);
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(first)->state().selected) << "Return selected the first";
}

} // namespace
} // namespace wf
