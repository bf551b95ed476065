#include "drawer/DrawerService.h"

#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "platform/TimeSource.h"
#include "support/CountingDefaultsStore.h"
#include "support/RecordingDrawerWindows.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QStandardPaths>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtTest/QSignalSpy>
#include <QtWidgets/QMenu>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace wf::test {
namespace {

using Edge = DrawerService::Edge;
using ButtonStyle = DrawerService::ButtonStyle;

/// Every key and value of a store, to compare before and after.
QVariantMap contents(const platform::DefaultsStore &store)
{
    QVariantMap map;
    for (const QString &key : store.keys())
        map.insert(key, store.value(key));
    return map;
}

/// Makes the XDG Downloads folder of this test's home "Fetched", so that a Drawer with no
/// folder stored shows it.
QUrl fixtureDownloads()
{
    const QString home = QDir::homePath();
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QDir().mkpath(config);
    QFile dirs(config + QStringLiteral("/user-dirs.dirs"));
    EXPECT_TRUE(dirs.open(QIODevice::WriteOnly | QIODevice::Truncate));
    dirs.write("XDG_DOWNLOAD_DIR=\"$HOME/Fetched\"\n");
    dirs.close();
    QDir().mkpath(home + QStringLiteral("/Fetched"));
    return platform::fileUrl(home + QStringLiteral("/Fetched"));
}

class DrawerServiceTest : public ::testing::Test
{
protected:
    std::shared_ptr<FixedDrawerScreens> screens = std::make_shared<FixedDrawerScreens>();
    std::shared_ptr<platform::ManualTimeSource> clock = std::make_shared<platform::ManualTimeSource>();
    RecordingDrawerWindows windows;

    /// What the service asked of its windows since the last take.
    QStringList drawerCalls() { return windows.take(); }

    void SetUp() override
    {
        screens->list = {{QStringLiteral("Left"), QRect(0, 0, 1920, 1080), QRect(0, 32, 1920, 1048)},
                         {QStringLiteral("Right"), QRect(1920, 0, 1280, 720), QRect(1920, 0, 1280, 690)}};
    }

    std::unique_ptr<DrawerService> make(platform::DefaultsStore &store)
    {
        auto drawer = std::make_unique<DrawerService>(store, screens, clock);
        drawer->setWindowsForTesting(&windows);
        return drawer;
    }
};

// ---- Creation ---------------------------------------------------------------------------------

TEST_F(DrawerServiceTest, CreationReadsEachSettingAndWritesNothing)
{
    const QUrl downloads = fixtureDownloads();
    struct Expected {
        Edge edge = Edge::right;
        std::optional<QUrl> folder;
        bool showsRail = false;
        double width = 360;
        std::optional<double> maxHeight;
        double buttonSize = 36;
        ButtonStyle style = ButtonStyle::normal;
        std::optional<double> position;
    };
    struct Case {
        const char *name;
        QList<std::pair<const char *, QVariant>> stored;
        std::function<void(Expected &)> change;
    };
    const auto key = [](const char *tail) { return QStringLiteral("Wrenfold.settings.drawer.") + QLatin1StringView(tail); };
    const Case cases[] = {
        {"nothing stored", {}, [](Expected &) {}},
        {"width above the limit", {{"width", 1000.0}}, [](Expected &e) { e.width = 560; }},
        {"width below the limit", {{"width", 10.0}}, [](Expected &e) { e.width = 300; }},
        {"width as text", {{"width", QStringLiteral("400")}}, [](Expected &) {}},
        {"width as an int", {{"width", QVariant::fromValue<qlonglong>(400)}}, [](Expected &e) { e.width = 400; }},
        {"height below the limit", {{"height", 5.0}}, [](Expected &e) { e.maxHeight = 220; }},
        {"height above the limit", {{"height", 50000.0}}, [](Expected &e) { e.maxHeight = 10000; }},
        {"height as text", {{"height", QStringLiteral("300")}}, [](Expected &) {}},
        {"size above the limit", {{"buttonSize", 100.0}}, [](Expected &e) { e.buttonSize = 64; }},
        {"size below the limit", {{"buttonSize", 10.0}}, [](Expected &e) { e.buttonSize = 28; }},
        {"position below 0", {{"buttonPosition", -0.3}}, [](Expected &e) { e.position = 0; }},
        {"position above 1", {{"buttonPosition", 1.7}}, [](Expected &e) { e.position = 1; }},
        {"position inside", {{"buttonPosition", 0.25}}, [](Expected &e) { e.position = 0.25; }},
        {"position as an int", {{"buttonPosition", QVariant::fromValue<qlonglong>(1)}}, [](Expected &e) { e.position = 1; }},
        {"position as text", {{"buttonPosition", QStringLiteral("0.75")}}, [](Expected &) {}},
        {"edge left", {{"edge", QStringLiteral("left")}}, [](Expected &e) { e.edge = Edge::left; }},
        {"edge in capitals", {{"edge", QStringLiteral("LEFT")}}, [](Expected &) {}},
        {"edge capitalized", {{"edge", QStringLiteral("Left")}}, [](Expected &) {}},
        {"style slim", {{"buttonStyle", QStringLiteral("slim")}}, [](Expected &e) { e.style = ButtonStyle::slim; }},
        {"style capitalized", {{"buttonStyle", QStringLiteral("Slim")}}, [](Expected &) {}},
        {"button shown", {{"showsRail", true}}, [](Expected &e) { e.showsRail = true; }},
        {"button as text", {{"showsRail", QStringLiteral("YES")}}, [](Expected &) {}},
        {"a folder that does not exist", {{"folder", QStringLiteral("/no/such/folder")}},
         [](Expected &e) { e.folder = platform::fileUrl(QStringLiteral("/no/such/folder")); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CountingDefaultsStore store;
        for (const auto &[tail, value] : c.stored)
            ASSERT_TRUE(store.set(key(tail), value));
        store.written.clear();
        const QVariantMap before = contents(store);
        Expected expected;
        expected.folder = downloads;
        c.change(expected);

        const std::unique_ptr<DrawerService> drawer = make(store);
        EXPECT_EQ(drawer->edge(), expected.edge);
        EXPECT_EQ(drawer->folder(), expected.folder);
        EXPECT_EQ(drawer->showsRail(), expected.showsRail);
        EXPECT_EQ(drawer->width(), expected.width);
        EXPECT_EQ(drawer->maxHeight(), expected.maxHeight);
        EXPECT_EQ(drawer->buttonSize(), expected.buttonSize);
        EXPECT_EQ(drawer->buttonStyle(), expected.style);
        EXPECT_EQ(drawer->buttonPosition(), expected.position);
        EXPECT_TRUE(drawer->initialized());
        EXPECT_FALSE(drawer->isOpen());
        EXPECT_TRUE(drawer->query().isEmpty());
        EXPECT_FALSE(drawer->tree());
        EXPECT_TRUE(store.written.isEmpty()) << qPrintable(store.written.join(u' '));
        EXPECT_EQ(contents(store), before);
        EXPECT_TRUE(drawerCalls().isEmpty()) << "creation places nothing";
    }
}

TEST_F(DrawerServiceTest, WithoutADownloadsFolderNoFolderIsShown)
{
    fixtureDownloads();
    ASSERT_TRUE(QDir(QDir::homePath() + QStringLiteral("/Fetched")).removeRecursively());
    platform::MemoryDefaultsStore store;
    EXPECT_EQ(make(store)->folder(), std::nullopt);
}

// The typed store refuses numbers that are not finite, so these readings are the rules' alone.
TEST_F(DrawerServiceTest, NumbersThatAreNotFiniteReadAsTheirFallbacks)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(DrawerService::widthFromStored(nan), 360);
    EXPECT_EQ(DrawerService::widthFromStored(inf), 360);
    EXPECT_EQ(DrawerService::maxHeightFromStored(inf), 220);
    EXPECT_EQ(DrawerService::maxHeightFromStored(-inf), 220);
    EXPECT_EQ(DrawerService::maxHeightFromStored(nan), 220);
    EXPECT_EQ(DrawerService::buttonSizeFromStored(nan), 36);
    EXPECT_EQ(DrawerService::buttonPositionFromStored(inf), std::nullopt);
    EXPECT_EQ(DrawerService::buttonPositionFromStored(nan), std::nullopt);
}

TEST_F(DrawerServiceTest, TitlesAndRawValuesInOrder)
{
    EXPECT_EQ(allCases<Edge>(), (std::array{Edge::right, Edge::left}));
    EXPECT_EQ(allCases<ButtonStyle>(), (std::array{ButtonStyle::normal, ButtonStyle::slim}));
    EXPECT_EQ(rawValue(Edge::left), QStringLiteral("left"));
    EXPECT_EQ(rawValue(ButtonStyle::slim), QStringLiteral("slim"));
    EXPECT_EQ(DrawerService::title(Edge::right), QStringLiteral("Right Edge"));
    EXPECT_EQ(DrawerService::title(Edge::left), QStringLiteral("Left Edge"));
    EXPECT_EQ(DrawerService::title(ButtonStyle::normal), QStringLiteral("Normal"));
    EXPECT_EQ(DrawerService::title(ButtonStyle::slim), QStringLiteral("Slim"));
}

// ---- Assignments ------------------------------------------------------------------------------

TEST_F(DrawerServiceTest, AssignmentsStoreTheirSettings)
{
    CountingDefaultsStore store;
    const std::unique_ptr<DrawerService> drawer = make(store);
    const QString widthKey = QLatin1StringView(DrawerService::kWidthKey);
    const QString heightKey = QLatin1StringView(DrawerService::kHeightKey);
    const QString railKey = QLatin1StringView(DrawerService::kShowsRailKey);
    const QString positionKey = QLatin1StringView(DrawerService::kButtonPositionKey);

    // The width is stored as given; the limits apply when it is read at the next start.
    QSignalSpy widths(drawer.get(), &DrawerService::widthChanged);
    drawer->setWidth(900);
    EXPECT_EQ(store.doubleValue(widthKey), 900.0);
    EXPECT_EQ(drawer->width(), 900);
    EXPECT_EQ(widths.count(), 1);
    EXPECT_EQ(make(store)->width(), 560);

    // A height limit, then none: the key goes.
    drawer->setMaxHeight(400);
    EXPECT_EQ(store.doubleValue(heightKey), 400.0);
    drawer->setMaxHeight(std::nullopt);
    EXPECT_FALSE(store.contains(heightKey));
    EXPECT_EQ(make(store)->maxHeight(), std::nullopt);

    // Leaving search mode empties the query.
    drawer->setIsSearching(true);
    drawer->setQuery(QStringLiteral("report"));
    QSignalSpy queries(drawer.get(), &DrawerService::queryChanged);
    drawer->setIsSearching(false);
    EXPECT_TRUE(drawer->query().isEmpty());
    EXPECT_FALSE(drawer->isSearching());
    EXPECT_EQ(queries.count(), 1);

    // An equal value is stored again and places the button again, without a signal.
    drawerCalls();
    QSignalSpy rails(drawer.get(), &DrawerService::showsRailChanged);
    const int railWrites = store.writesOf(railKey);
    drawer->setShowsRail(false);
    EXPECT_EQ(store.writesOf(railKey), railWrites + 1);
    EXPECT_EQ(store.boolValue(railKey), false);
    EXPECT_EQ(drawerCalls(), QStringList{QStringLiteral("hideRail")});
    EXPECT_EQ(rails.count(), 0);
    const int widthWrites = store.writesOf(widthKey);
    drawer->setWidth(900);
    EXPECT_EQ(store.writesOf(widthKey), widthWrites + 1);
    EXPECT_EQ(widths.count(), 1);
    EXPECT_TRUE(drawerCalls().isEmpty()) << "the width does not move the button";

    // The other button settings store their raw values and place the button.
    drawer->setEdge(Edge::left);
    drawer->setButtonStyle(ButtonStyle::slim);
    drawer->setButtonSize(48);
    EXPECT_EQ(store.stringValue(QLatin1StringView(DrawerService::kEdgeKey)), QStringLiteral("left"));
    EXPECT_EQ(store.stringValue(QLatin1StringView(DrawerService::kButtonStyleKey)), QStringLiteral("slim"));
    EXPECT_EQ(store.doubleValue(QLatin1StringView(DrawerService::kButtonSizeKey)), 48.0);
    EXPECT_EQ(drawerCalls().size(), 3);

    // Once initialized, the position is stored, and none removes it.
    drawer->setButtonPosition(0.4);
    EXPECT_EQ(store.doubleValue(positionKey), 0.4);
    drawer->setButtonPosition(std::nullopt);
    EXPECT_FALSE(store.contains(positionKey));
    EXPECT_EQ(drawerCalls().size(), 2);
}

TEST_F(DrawerServiceTest, UnpinningForgetsTheFrameThePersonGaveIt)
{
    platform::MemoryDefaultsStore store;
    const std::unique_ptr<DrawerService> drawer = make(store);
    drawer->setIsPinned(true);
    drawer->pinnedFrame = QRectF(10, 10, 400, 600);
    drawer->setPinnedTop(120);
    drawer->setIsPinned(true);
    EXPECT_TRUE(drawer->pinnedFrame) << "pinning again changes nothing";
    QSignalSpy tops(drawer.get(), &DrawerService::pinnedTopChanged);
    drawer->setIsPinned(false);
    EXPECT_FALSE(drawer->pinnedFrame);
    EXPECT_EQ(drawer->pinnedTop(), std::nullopt);
    EXPECT_EQ(tops.count(), 1);
}

// ---- The button and the screens -------------------------------------------------------------

TEST_F(DrawerServiceTest, ShowingTheButtonTakesTheScreenUnderThePointer)
{
    platform::MemoryDefaultsStore store;
    const std::unique_ptr<DrawerService> drawer = make(store);
    const QString railKey = QLatin1StringView(DrawerService::kShowsRailKey);
    screens->at = QPoint(2400, 300);
    QSignalSpy rails(drawer.get(), &DrawerService::showsRailChanged);

    drawer->toggleButton();
    ASSERT_TRUE(drawer->currentRailScreen());
    EXPECT_EQ(drawer->currentRailScreen()->name, QStringLiteral("Right"));
    EXPECT_TRUE(drawer->showsRail());
    EXPECT_EQ(store.typeOf(railKey), platform::DefaultsStore::Type::Bool);
    EXPECT_EQ(store.boolValue(railKey), true);
    EXPECT_EQ(drawerCalls(), QStringList{QStringLiteral("showRail 3124,307 76x76")}) << "centred at the right edge of Right";

    // Hiding it keeps the screen it was on.
    screens->at = QPoint(100, 100);
    drawer->toggleButton();
    EXPECT_EQ(drawer->currentRailScreen()->name, QStringLiteral("Right"));
    EXPECT_EQ(store.boolValue(railKey), false);
    EXPECT_EQ(rails.count(), 2);

    // The focus window's screen comes before the pointer's.
    screens->focusScreen = QStringLiteral("Left");
    screens->at = QPoint(2400, 300);
    drawer->toggleButton();
    EXPECT_EQ(drawer->currentRailScreen()->name, QStringLiteral("Left"));
}

TEST_F(DrawerServiceTest, ThePointerOnNoScreenMeansThePrimaryOne)
{
    platform::MemoryDefaultsStore store;
    const std::unique_ptr<DrawerService> drawer = make(store);
    struct Case {
        const char *name;
        QPoint at;
        std::optional<QString> screen;
    };
    const Case cases[] = {
        {"on the second", QPoint(1920, 0), QStringLiteral("Right")},
        {"on the first", QPoint(1919, 1079), QStringLiteral("Left")},
        {"below the shorter screen", QPoint(2000, 900), QStringLiteral("Left")},
        {"far away", QPoint(-500, -500), QStringLiteral("Left")},
    };
    for (const Case &c : cases) {
        screens->at = c.at;
        const std::optional<DrawerScreen> found = drawer->screenUnderPointer();
        EXPECT_EQ(found ? std::optional(found->name) : std::nullopt, c.screen) << c.name;
    }
    screens->list.clear();
    EXPECT_EQ(drawer->screenUnderPointer(), std::nullopt) << "no screen at all";
}

TEST_F(DrawerServiceTest, StartFollowsTheAppsPopupsAndTheScreens)
{
    platform::MemoryDefaultsStore store;
    const std::unique_ptr<DrawerService> drawer = make(store);
    drawer->start();
    EXPECT_EQ(drawerCalls(), QStringList{QStringLiteral("hideRail")});
    EXPECT_FALSE(drawer->menuIsOpen());

    // A menu and its submenu are one opening.
    QMenu menu;
    QMenu *sub = menu.addMenu(QStringLiteral("More"));
    sub->addAction(QStringLiteral("Inner"));
    menu.popup(QPoint(20, 20));
    ASSERT_TRUE(waitUntil([&] { return drawer->menuIsOpen(); }));
    sub->popup(QPoint(120, 20));
    ASSERT_TRUE(waitUntil([&] { return sub->isVisible(); }));
    sub->hide();
    EXPECT_TRUE(drawer->menuIsOpen());
    menu.hide();
    EXPECT_TRUE(waitUntil([&] { return !drawer->menuIsOpen(); }));
    EXPECT_EQ(drawerCalls(), QStringList{QStringLiteral("hideHint")});

    // Any popup window counts, and each opening hides the hint once.
    {
        QWidget popup(nullptr, Qt::Popup);
        popup.resize(100, 60);
        popup.show();
        ASSERT_TRUE(waitUntil([&] { return drawer->menuIsOpen(); }));
        popup.hide();
        EXPECT_TRUE(waitUntil([&] { return !drawer->menuIsOpen(); }));
        popup.show();
        ASSERT_TRUE(waitUntil([&] { return drawer->menuIsOpen(); }));
    }
    EXPECT_TRUE(waitUntil([&] { return !drawer->menuIsOpen(); })) << "a popup destroyed while it shows";
    EXPECT_EQ(drawerCalls(), (QStringList{QStringLiteral("hideHint"), QStringLiteral("hideHint")}));

    // A tool tip is no menu.
    {
        QWidget tip(nullptr, Qt::ToolTip);
        tip.show();
        QWidget popup(nullptr, Qt::Popup);
        popup.show();
        ASSERT_TRUE(waitUntil([&] { return drawer->menuIsOpen(); }));
        popup.hide();
        EXPECT_TRUE(waitUntil([&] { return !drawer->menuIsOpen(); })) << "the tip still shows";
    }
    drawerCalls();

    // Each change of the screens queues one screensChanged().
    QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_TRUE(screen);
    const QRect larger = screen->geometry().adjusted(0, 0, 200, 100);
    Q_EMIT screen->geometryChanged(larger);
    Q_EMIT screen->availableGeometryChanged(larger);
    Q_EMIT qApp->primaryScreenChanged(screen);
    EXPECT_TRUE(drawerCalls().isEmpty()) << "queued, not called at once";
    QStringList calls;
    EXPECT_TRUE(waitUntil([&] {
        calls += drawerCalls();
        return calls.size() >= 3;
    }));
    EXPECT_EQ(calls, QStringList(3, QStringLiteral("hideRail")));

    // Starting again adds no second set of observers.
    drawer->start();
    EXPECT_TRUE(drawerCalls().isEmpty());
    Q_EMIT screen->geometryChanged(larger);
    calls.clear();
    EXPECT_TRUE(waitUntil([&] {
        calls += drawerCalls();
        return !calls.isEmpty();
    }));
    platform::ManualTimeSource::deliverQueuedCalls();
    calls += drawerCalls();
    EXPECT_EQ(calls.size(), 1);
}

// ---- The shared Drawer ------------------------------------------------------------------------

TEST(DrawerServiceShared, FollowsTheStoreATestInstalled)
{
    platform::MemoryDefaultsStore store;
    store.setBool(QLatin1StringView(DrawerService::kShowsRailKey), true);
    platform::DefaultsStore::setShared(&store);
    DrawerService::resetSharedForTesting();
    DrawerService &drawer = DrawerService::shared();
    EXPECT_TRUE(drawer.isShared());
    EXPECT_TRUE(drawer.showsRail());
    drawer.toggleButton();
    EXPECT_EQ(store.boolValue(QLatin1StringView(DrawerService::kShowsRailKey)), false);
    DrawerService other(store);
    EXPECT_FALSE(other.isShared());

    platform::DefaultsStore::setShared(nullptr);
    DrawerService::resetSharedForTesting();
}

} // namespace
} // namespace wf::test
