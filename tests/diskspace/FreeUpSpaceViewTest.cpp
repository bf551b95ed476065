// The Free Up Space page over the real disk-space service, on a fixture mount table whose
// volumes are folders of the test's own: when an appearance checks, prunes or does nothing;
// the header's title, usage, progress and "Updated" text; the main block in each of its
// cases; the Trash line, the managed-space panel and the back link; the banner for skipped
// folders; the cards' actions; and the review sheet's ticks, totals and moves, over real files.

#include "diskspace/widgets/FreeUpSpaceView.h"

#include "browser/BrowserState.h"
#include "browser/PaneHost.h"
#include "diskspace/DiskNode.h"
#include "diskspace/DiskSpaceService.h"
#include "diskspace/FreeUpSpaceRules.h"
#include "diskspace/widgets/FreeUpSpaceParts.h"
#include "diskspace/LowSpaceMonitor.h"
#include "diskspace/widgets/CapacityBar.h"
#include "diskspace/widgets/CapacityLegend.h"
#include "diskspace/widgets/DiskMapView.h"
#include "diskspace/widgets/ManagedSpacePanel.h"
#include "diskspace/widgets/PermissionBanner.h"
#include "diskspace/widgets/SpaceReviewSheet.h"
#include "diskspace/widgets/SuggestionCard.h"
#include "diskspace/widgets/SuggestionsSection.h"
#include "diskspace/widgets/VolumeHeader.h"
#include "inspect/QuickLookCoordinator.h"
#include "model/MountTable.h"
#include "model/locations/LocationNames.h"
#include "model/locations/TrashLocations.h"
#include "model/locations/VolumeRoot.h"
#include "operations/FileOperations.h"
#include "platform/ByteCountFormatter.h"
#include "platform/DateFormats.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "platform/TimeSource.h"
#include "ui/FullDiskAccessState.h"
#include "ui/IslandNoticeService.h"
#include "ui/widgets/LineLimitedLabel.h"
#include "ui/widgets/PillButtonStyle.h"
#include "ui/widgets/SymbolButton.h"

#include "support/TestSupport.h"
#include "ui/ThemeTestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QJsonDocument>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <limits>

namespace wf::test {
namespace {

using namespace std::chrono_literals;
using Service = DiskSpaceService;
using Kind = SpaceSuggestion::Kind;
using Refresh = FreeUpSpaceRules::Refresh;

constexpr qint64 GB = 1'000'000'000;
constexpr qint64 MB = 1'000'000;
const QDateTime kNow = QDateTime(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC);

/// Saves a picture where a person can look at it: <build>/renders/<name>.png.
void keep(const QImage &image, const QString &name)
{
    const QString dir = QStringLiteral(WF_BINARY_DIR "/renders");
    QDir().mkpath(dir);
    image.save(dir + u'/' + name + QStringLiteral(".png"));
}

/// Holds the scanner's workers until opened; shared with them, so a worker still in the hook
/// after its test ended finds it alive.
struct Gate {
    std::atomic<bool> open = false;
    void pass()
    {
        while (!open.load())
            QThread::msleep(2);
    }
};

/// A window that records its new tabs; the active tab is the last one added.
class TabsHost : public PaneHost
{
public:
    QList<QUrl> added;
    std::vector<std::unique_ptr<BrowserState>> opened;
    void addTab(const QUrl &url) override
    {
        added << url;
        opened.push_back(std::make_unique<BrowserState>(url));
    }
    QList<BrowserState *> tabs() const override
    {
        QList<BrowserState *> list;
        for (const auto &tab : opened)
            list << tab.get();
        return list;
    }
    QUuid activeTabID() const override { return opened.empty() ? QUuid() : opened.back()->id(); }
};

/// A home on a volume of its own ("media/Vol", the startup volume), a second volume
/// ("media/Stick"), real files for the cards, and a page for one pane.
class FreeUpSpaceViewTest : public ThemeServiceTest
{
protected:
    TempTree tree;
    ScopedEnvironment env;
    std::unique_ptr<MountTable> mounts;
    Service &service = Service::shared();
    TabsHost host;
    std::unique_ptr<BrowserState> pane;
    QList<QList<QUrl>> trashed;
    QList<QList<QUrl>> previewed;
    std::shared_ptr<platform::ManualTimeSource> timers = std::make_shared<platform::ManualTimeSource>();
    QDateTime now = kNow;

    void SetUp() override
    {
        ThemeServiceTest::SetUp();
        use(std::nullopt);
        tree.dir(QStringLiteral("media/Vol/home/Downloads"));
        tree.dir(QStringLiteral("media/Stick"));
        env.set("HOME", home());
        env.set("XDG_DATA_HOME", home() + QStringLiteral("/.local/share"));
        env.set("XDG_CACHE_HOME", tree.dir(QStringLiteral("cache")));
        env.set("XDG_CONFIG_HOME", home() + QStringLiteral("/.config"));
        setMediaRoots(QStringList{tree(QStringLiteral("media"))});
        mountTable({QStringLiteral("Vol"), QStringLiteral("Stick")});
        service.resetForTesting();
        service.refreshVolumes();
        FreeUpSpaceRules::setClockForTesting([this] { return now; }, timers);
        pane = std::make_unique<BrowserState>(Service::pageURL());
        pane->setHost(&host);
        FileOperations::setMoveToTrashForTesting(
            [this](const QList<QUrl> &urls, platform::UndoManager *, const QString &) { trashed << urls; });
        QuickLookCoordinator::shared().setPresenter({[] { return false; }, [this](const QList<QUrl> &urls, QScreen *) { previewed << urls; }});
        IslandNoticeService::shared().dismissNotice();
    }
    void TearDown() override
    {
        openGates();
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<QDialog *>(widget))
                delete widget;
        }
        drainPools();
        service.resetForTesting();
        drainPools();
        DiskScanner::setBeforeFolderHookForTesting({});
        QuickLookCoordinator::shared().resetForTesting();
        FileOperations::setMoveToTrashForTesting({});
        FreeUpSpaceRules::setClockForTesting({}, {});
        IslandNoticeService::shared().dismissNotice();
        pane.reset();
        MountTable::setShared(nullptr);
        setMediaRoots(std::nullopt);
        ThemeServiceTest::TearDown();
    }

    QString home() const { return tree(QStringLiteral("media/Vol/home")); }
    QUrl volume(const QString &name) const { return platform::fileUrl(tree(QStringLiteral("media/") + name)); }
    void mountTable(const QStringList &writable)
    {
        QByteArray text = "1 0 254:0 / / ro - ext4 /dev/vda rw\n";
        int id = 40;
        for (const QString &name : writable) {
            text += QByteArray::number(id) + " 1 8:" + QByteArray::number(id) + " / " + tree(QStringLiteral("media/") + name).toUtf8()
                + " rw - ext4 /dev/sd" + QByteArray::number(id) + " rw\n";
            ++id;
        }
        mounts = std::make_unique<MountTable>(tree.file(QStringLiteral("mountinfo-%1").arg(m_tables++), text));
        MountTable::setShared(mounts.get());
    }

    /// A real file in the home, as a suggested item.
    SpaceSuggestion::Item item(const QString &relative, qint64 size, std::optional<QDateTime> lastUsed = std::nullopt,
                               std::optional<QString> detail = std::nullopt)
    {
        const QString path = tree.file(QStringLiteral("media/Vol/home/") + relative, "x");
        return {platform::fileUrl(platform::canonicalPath(path)), size, lastUsed, detail};
    }
    static VolumeUsage usage(qint64 total, qint64 available, qint64 userData = -1)
    {
        VolumeUsage usage;
        usage.name = QStringLiteral("Data");
        usage.total = total;
        usage.available = available;
        usage.userData = userData < 0 ? std::max<qint64>(total - available, 0) : userData;
        return usage;
    }
    /// A finished check of the selected volume `ago` seconds before now.
    Service::VolumeState checked(QList<SpaceSuggestion> cards = {}, qint64 ago = 10)
    {
        Service::VolumeState state;
        state.usage = usage(250 * GB, 198 * GB);
        state.summary = Service::Summary{40 * GB, 12 * GB, 3 * GB, 1 * GB};
        DiskTreeBuilder builder(service.selectedVolume().toLocalFile());
        state.result = builder.finish();
        // Kept to the test's end: the disk map's canvases keep the last tree's nodes after
        // the service let go of it.
        m_trees << state.result;
        // A new tree, as the service marks one, so that the disk map lays it out.
        state.treeRevision = nextRevision();
        state.suggestions = std::move(cards);
        state.checkedAt = now.addSecs(-ago);
        return state;
    }
    SpaceSuggestion installers()
    {
        return {Kind::installers,
                {item(QStringLiteral("Downloads/a.deb"), 600 * MB), item(QStringLiteral("Downloads/b.deb"), 400 * MB),
                 item(QStringLiteral("Downloads/c.AppImage"), 200 * MB)}};
    }
    SpaceSuggestion oldDownloads()
    {
        return {Kind::oldDownloads,
                {item(QStringLiteral("Downloads/old.pdf"), 5 * MB, kNow.addDays(-400)), item(QStringLiteral("Downloads/older.iso"), 700 * MB)}};
    }
    static SpaceSuggestion packageCache()
    {
        return {Kind::packageCache, {{platform::fileUrl(QStringLiteral("/var/cache/apt/archives")), 300 * MB}}};
    }
    /// A tree revision no state of the test had before.
    quint64 nextRevision() { return ++m_revision; }
    /// Holds every check at its first folder.
    std::shared_ptr<Gate> holdChecks()
    {
        auto gate = std::make_shared<Gate>();
        DiskScanner::setBeforeFolderHookForTesting([gate](const QString &) { gate->pass(); });
        m_gates << gate;
        return gate;
    }
    void openGates()
    {
        for (const auto &gate : m_gates)
            gate->open = true;
    }
    std::unique_ptr<FreeUpSpaceView> shownPage(int width = 900, int height = 700)
    {
        auto page = std::make_unique<FreeUpSpaceView>(pane.get());
        page->resize(width, height);
        page->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(page.get()));
        return page;
    }
    static QStringList texts(const QList<SuggestionCard *> &cards, const char *name)
    {
        QStringList list;
        for (SuggestionCard *card : cards)
            list << card->findChild<QLabel *>(QLatin1String(name))->text();
        return list;
    }

private:
    int m_tables = 0;
    quint64 m_revision = 0;
    QList<std::shared_ptr<DiskScanResult>> m_trees;
    QList<std::shared_ptr<Gate>> m_gates;

protected:
    ~FreeUpSpaceViewTest() override { openGates(); }
};

// ---- when a volume is checked ----

TEST_F(FreeUpSpaceViewTest, AnAppearanceChecksOnlyWithoutARecentCheckAndPrunesOtherwise)
{
    struct Case {
        const char *name;
        bool scanning;
        bool result;
        std::optional<qint64> ago;
        Refresh expected;
    };
    const Case cases[] = {
        {"a check runs", true, true, 10, Refresh::nothing},
        {"no check yet", false, false, std::nullopt, Refresh::check},
        {"a tree but no time", false, true, std::nullopt, Refresh::check},
        {"899 s ago", false, true, 899, Refresh::prune},
        {"900 s ago", false, true, 900, Refresh::check},
        {"in the future", false, true, -120, Refresh::prune},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Service::VolumeState state = checked({oldDownloads()});
        state.isScanning = c.scanning;
        if (!c.result)
            state.result = nullptr;
        state.checkedAt = c.ago ? std::optional(now.addSecs(-*c.ago)) : std::nullopt;
        EXPECT_EQ(FreeUpSpaceRules::refreshFor(state, now), c.expected);
    }

    // Over the service: a gone file leaves on a prune, a stale check starts a new one.
    holdChecks();
    FreeUpSpaceView page(pane.get());
    LowSpaceMonitor::shared().setDidRequestAuthorization(false);
    Service::VolumeState fresh = checked({oldDownloads()}, 899);
    fresh.suggestions[0].items << SpaceSuggestion::Item{platform::fileUrl(home() + QStringLiteral("/Downloads/gone.zip")), 9 * MB};
    service.setCurrentState(fresh);
    page.refreshIfStale();
    EXPECT_TRUE(LowSpaceMonitor::shared().didRequestAuthorization()) << "set once the page is seen";
    EXPECT_FALSE(service.isChecking(service.selectedVolume()));
    ASSERT_TRUE(waitUntil([&] { return service.currentState().suggestions.value(0).items.size() == 2; }, 20000));

    service.setCurrentState(checked({oldDownloads()}, 900));
    page.refreshIfStale();
    EXPECT_TRUE(service.isChecking(service.selectedVolume()));
    EXPECT_TRUE(service.currentState().isScanning);
    // Appearing again while it runs starts nothing new.
    const Service::VolumeState running = service.currentState();
    page.refreshIfStale();
    EXPECT_TRUE(service.isChecking(service.selectedVolume()));
    EXPECT_EQ(service.currentState().isScanning, running.isScanning);
}

TEST_F(FreeUpSpaceViewTest, ARecentCacheSparesACheckWhileAnOldOrDamagedOneIsVoidAndChecksAgain)
{
    constexpr qint64 kHuge = std::numeric_limits<qint64>::max();
    const QString download = tree.file(QStringLiteral("media/Vol/home/Downloads/kept.iso"), "k");
    struct Row {
        const char *name;
        qint64 ago;
        std::function<void(Service::Cached &)> damage;
        bool checks;
    };
    const Row rows[] = {
        {"a valid cache a minute old", 60, {}, false},
        {"a valid cache 900 s old", 900, {}, true},
        {"the largest figure for the apps", 60, [](Service::Cached &c) { c.summary.apps = kHuge; }, true},
        {"a negative figure scanned", 60, [](Service::Cached &c) { c.summary.scanned = -9000; }, true},
        {"a negative available", 60, [](Service::Cached &c) { c.usage.available = -1; }, true},
        {"kinds that together pass the volume", 60,
         [](Service::Cached &c) { c.summary.apps = c.summary.photos = c.summary.trash = kHuge / 3; }, true},
        {"a figure past 2^53", 60, [](Service::Cached &c) { c.usage.total = (qint64(1) << 53) + 1; }, true},
        {"a negative item", 60, [](Service::Cached &c) { c.suggestions[0].items[0].size = -1000; }, true},
        {"items that together pass the volume", 60,
         [&](Service::Cached &c) {
             c.suggestions[0].items = {{platform::fileUrl(download), kHuge / 2}, {platform::fileUrl(download), kHuge / 2}};
         },
         true},
        {"a check in the future", -3 * 86400 * 365, {}, true},
    };
    int index = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Each row its own cache folder: a write the previous row's check left cannot land here.
        env.set("XDG_CACHE_HOME", tree.dir(QStringLiteral("cache-%1").arg(index++)));
        service.resetForTesting();
        service.refreshVolumes();
        // The real clock: a cache is judged against the time it is read.
        const QDateTime real = QDateTime::currentDateTimeUtc();
        now = real;
        Service::Cached cached{usage(10 * MB, 4 * MB), Service::Summary{5 * MB, MB, MB, 0},
                               {{Kind::oldDownloads, {{platform::fileUrl(download), 1}}}}, real.addSecs(-row.ago), false};
        cached.usage.volume = Service::startupVolume();
        if (row.damage)
            row.damage(cached);
        QDir().mkpath(platform::deletingLastPathComponent(Service::cacheFilePath()));
        QFile file(Service::cacheFilePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(cached.toJson()).toJson());
        file.close();

        bool started = false;
        const QMetaObject::Connection watching = QObject::connect(&service, &Service::stateChanged, [&](const QUrl &volume) {
            started = started || service.state(volume).isScanning;
        });
        auto page = shownPage();
        ASSERT_TRUE(waitUntil([&] { return !service.isReadingCache(); }, 30000));
        // Painted with whatever figures stand: a damaged file must not make a bar of exabytes.
        const QImage bar = page->capacityBar()->grab().toImage();
        EXPECT_FALSE(bar.isNull());
        for (const Service::Segment &segment : service.segments())
            EXPECT_GE(segment.bytes, 0);
        EXPECT_EQ(started, row.checks);
        if (row.checks) {
            EXPECT_FALSE(service.currentState().summary && service.currentState().summary->apps == kHuge);
            ASSERT_TRUE(waitUntil([&] { return !service.isChecking(service.selectedVolume()); }, 120000));
        } else {
            EXPECT_EQ(service.currentState().checkedAt, cached.checkedAt);
            EXPECT_EQ(service.currentState().summary, cached.summary);
        }
        QObject::disconnect(watching);
        page.reset();
        drainPools();
    }
}

TEST_F(FreeUpSpaceViewTest, AccessGrantedAfterAPartialCheckChecksAgainAndWithdrawnDoesNothing)
{
    holdChecks();
    FullDiskAccessState &access = FullDiskAccessState::shared();
    access.setGrantedForTesting(true);
    FreeUpSpaceView page(pane.get());
    Service::VolumeState state = checked();
    state.partial = true;
    service.setCurrentState(state);
    access.setGrantedForTesting(false);
    EXPECT_FALSE(service.isChecking(service.selectedVolume())) << "withdrawn";
    access.setGrantedForTesting(true);
    EXPECT_TRUE(service.isChecking(service.selectedVolume())) << "granted while partial";
    openGates();
    ASSERT_TRUE(waitUntil([&] { return !service.isChecking(service.selectedVolume()); }, 60000));

    // A full check is not repeated.
    service.setCurrentState(checked());
    access.setGrantedForTesting(false);
    access.setGrantedForTesting(true);
    EXPECT_FALSE(service.isChecking(service.selectedVolume()));
}

TEST_F(FreeUpSpaceViewTest, TheTitleIsAMenuOfTheVolumesWhoseChoiceSelectsAndChecks)
{
    holdChecks();
    FreeUpSpaceView page(pane.get());
    service.setCurrentState(checked());
    QMenu *menu = page.header()->volumeMenu();
    ASSERT_NE(menu, nullptr) << "two volumes";
    QStringList names;
    for (QAction *action : menu->actions())
        names << action->text();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Vol"), QStringLiteral("Stick")})) << "the service's order";
    EXPECT_EQ(page.header()->titleText(), QStringLiteral("Data"));
    EXPECT_EQ(page.header()->symbol(), QStringLiteral("internaldrive"));
    EXPECT_TRUE(page.header()->titleButton()->menu() == menu) << "opened by keyboard as a menu button";

    menu->actions().at(1)->trigger();
    EXPECT_EQ(service.selectedVolume(), volume(QStringLiteral("Stick")));
    EXPECT_TRUE(service.isChecking(volume(QStringLiteral("Stick")))) << "no check of it yet";
    EXPECT_EQ(page.header()->symbol(), QStringLiteral("externaldrive"));
    EXPECT_EQ(page.header()->titleText(), QStringLiteral("Stick")) << "no usage yet: the folder's name";

    // One volume: plain text.
    openGates();
    ASSERT_TRUE(waitUntil([&] { return !service.isChecking(volume(QStringLiteral("Stick"))); }, 60000));
    mountTable({QStringLiteral("Vol")});
    service.refreshVolumes();
    EXPECT_EQ(page.header()->volumeMenu(), nullptr);
    EXPECT_EQ(service.selectedVolume(), volume(QStringLiteral("Vol")));
}

TEST_F(FreeUpSpaceViewTest, TheRootVolumeHasOneNameInTheTitleAndInItsMenu)
{
    const QByteArray text = "1 0 254:0 / / rw - ext4 /dev/vda rw\n40 1 8:40 / " + tree(QStringLiteral("media/Vol")).toUtf8()
        + " rw - ext4 /dev/sd40 rw\n";
    mounts = std::make_unique<MountTable>(tree.file(QStringLiteral("mountinfo-root"), text));
    MountTable::setShared(mounts.get());
    service.refreshVolumes();
    const QUrl root = platform::fileUrl(QStringLiteral("/"));
    ASSERT_TRUE(service.volumes().contains(root));
    holdChecks();
    FreeUpSpaceView page(pane.get());
    service.setSelectedVolume(root);
    QMenu *menu = page.header()->volumeMenu();
    ASSERT_NE(menu, nullptr);
    QString inMenu;
    for (QAction *action : menu->actions()) {
        if (action->isChecked())
            inMenu = action->text();
    }
    EXPECT_EQ(inMenu, rootVolumeTitle());
    EXPECT_EQ(page.header()->titleText(), inMenu) << "before its usage is read";
    Service::VolumeState state = checked();
    state.usage->name = VolumeUsage::readNow(root).name;
    service.setCurrentState(state);
    EXPECT_EQ(page.header()->titleText(), inMenu) << "and after";
}

TEST_F(FreeUpSpaceViewTest, TheHeaderSaysHowFullTheDiskIsHowFarTheCheckIsAndWhenItEnded)
{
    FreeUpSpaceView page(pane.get());
    VolumeHeader *header = page.header();
    Service::VolumeState state = checked();
    service.setCurrentState(state);
    EXPECT_EQ(header->usageText(), QStringLiteral("52 GB used of 250 GB · 198 GB available"));
    state.usage = usage(100 * GB, 120 * GB);
    service.setCurrentState(state);
    EXPECT_EQ(header->usageText(), QStringLiteral("Zero bytes used of 100 GB · 120 GB available"));

    struct Progress {
        const char *name;
        qint64 userData;
        qint64 read;
        double bar;
    };
    const Progress progress[] = {
        {"a quarter", 40 * GB, 10 * GB, 0.25},
        {"more than the used space", 10 * GB, 30 * GB, 0.98},
        {"no used space", 0, 30 * GB, 0},
    };
    for (const Progress &p : progress) {
        SCOPED_TRACE(p.name);
        Service::VolumeState scanning = checked();
        scanning.usage = usage(250 * GB, 100 * GB, p.userData);
        scanning.isScanning = true;
        scanning.progress.bytes = p.read;
        service.setCurrentState(scanning);
        EXPECT_EQ(header->statusText(), QStringLiteral("Checking…"));
        EXPECT_NEAR(header->progress(), p.bar, 0.001);
    }

    struct Updated {
        const char *name;
        qint64 ago;
        QString text;
    };
    const Updated updated[] = {
        {"59 s", 59, QStringLiteral("Updated just now")},
        {"in the future", -300, QStringLiteral("Updated just now")},
        {"60 s", 60, QStringLiteral("Updated 1 min. ago")},
    };
    for (const Updated &u : updated) {
        SCOPED_TRACE(u.name);
        service.setCurrentState(checked({}, u.ago));
        EXPECT_EQ(header->statusText(), u.text);
        EXPECT_FALSE(header->rescanButton()->isHidden());
        EXPECT_EQ(header->rescanButton()->accessibleName(), QStringLiteral("Check again"));
    }
    // The text moves on by itself every 30 s.
    service.setCurrentState(checked({}, 40));
    EXPECT_EQ(header->statusText(), QStringLiteral("Updated just now"));
    now = now.addSecs(30);
    timers->advanceBy(30s);
    EXPECT_EQ(header->statusText(), QStringLiteral("Updated 1 min. ago"));
    now = now.addSecs(240);
    timers->advanceBy(240s);
    EXPECT_EQ(header->statusText(), QStringLiteral("Updated 5 min. ago"));

    // No usage: no line; no check yet: no status.
    service.setCurrentState(Service::VolumeState{});
    EXPECT_EQ(header->usageText(), QString());
    EXPECT_EQ(header->statusText(), QString());
}

// ---- the main block ----

TEST_F(FreeUpSpaceViewTest, TabGoesThroughTheCardsOneCardAtATimeAndStopsOnlyOnNamedControls)
{
    // Placeholders first, then cards, then other cards: the order is the cards' after each.
    Service::VolumeState checking;
    checking.usage = usage(250 * GB, 198 * GB);
    checking.isScanning = true;
    service.setCurrentState(checking);
    auto page = shownPage();
    service.setCurrentState(checked({oldDownloads(), installers()}));
    service.setCurrentState(checked({installers(), oldDownloads(), packageCache()}));
    // The new cards show once the layout has shown them; the section may make them anew
    // meanwhile (the service's own figures arriving), so each look asks for them.
    ASSERT_TRUE(waitUntil([&] {
        const QList<SuggestionCard *> shown = page->suggestions()->cards();
        return shown.size() == 3 && std::ranges::all_of(shown, [](SuggestionCard *c) { return c->isVisible(); });
    }, 30000));
    const QList<SuggestionCard *> cards = page->suggestions()->cards();
    ASSERT_EQ(cards.size(), 3);
    QWidget *first = cards.first()->findChild<QPushButton *>(QStringLiteral("review"));
    ASSERT_TRUE(first);
    first->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return first->hasFocus(); }, 30000));

    QList<std::pair<int, QString>> visited; // (card, button)
    QStringList nameless;
    for (int step = 0; step < 40; ++step) {
        QWidget *focused = QApplication::focusWidget();
        if (!focused)
            break;
        const auto card = std::ranges::find_if(cards, [&](SuggestionCard *c) { return c->isAncestorOf(focused); });
        if (card != cards.end())
            visited.append({int(card - cards.begin()), focused->objectName()});
        auto *button = qobject_cast<QAbstractButton *>(focused);
        if (focused->accessibleName().isEmpty() && (!button || button->text().isEmpty()))
            nameless << QString::fromLatin1(focused->metaObject()->className()) + u'#' + focused->objectName();
        QTest::keyClick(focused, Qt::Key_Tab);
        if (QApplication::focusWidget() == first)
            break;
    }
    const QList<std::pair<int, QString>> expected{{0, QStringLiteral("review")}, {0, QStringLiteral("moveToTrash")},
                                                  {1, QStringLiteral("review")}, {2, QStringLiteral("review")},
                                                  {2, QStringLiteral("copyCommand")}};
    EXPECT_EQ(visited, expected);
    EXPECT_TRUE(nameless.isEmpty()) << nameless.join(u',').toStdString();
}

TEST_F(FreeUpSpaceViewTest, TheMainBlockShowsPlaceholdersCardsOrAWordThatNothingNeedsDoing)
{
    FreeUpSpaceView page(pane.get());
    SuggestionsSection *section = page.suggestions();

    // The first check of the startup volume: a stand-in per kind the Trash takes.
    Service::VolumeState first;
    first.usage = usage(250 * GB, 198 * GB);
    first.isScanning = true;
    service.setCurrentState(first);
    EXPECT_EQ(section->headlineText(), QStringLiteral("Checking your disk"));
    const QList<SuggestionCard *> placeholders = section->cards();
    ASSERT_EQ(placeholders.size(), 6);
    for (SuggestionCard *card : placeholders) {
        SCOPED_TRACE(title(card->kind()).toStdString());
        EXPECT_TRUE(card->isPlaceholder());
        EXPECT_DOUBLE_EQ(card->opacity(), 0.7);
        EXPECT_EQ(card->findChild<QLabel *>(QStringLiteral("cardCount"))->text(), QStringLiteral("Checking…"));
        EXPECT_NE(card->findChild<QWidget *>(QStringLiteral("cardSpinner")), nullptr);
        auto *review = card->findChild<QPushButton *>(QStringLiteral("review"));
        EXPECT_EQ(review->text(), QStringLiteral("Review…"));
        EXPECT_FALSE(review->isEnabled());
    }
    EXPECT_EQ(placeholders.first()->findChild<LineLimitedLabel *>(QStringLiteral("cardBody"))->text(),
              QStringLiteral("Filled in when the check finishes."));

    // Cards: the headline counts what goes to the Trash.
    const SpaceSuggestion setup = installers();
    const SpaceSuggestion downloads = oldDownloads();
    service.setCurrentState(checked({setup, downloads, packageCache()}));
    EXPECT_EQ(section->headlineText(), QStringLiteral("You can free up %1").arg(platform::formattedByteCount(1905 * MB)));
    EXPECT_EQ(service.reclaimableBytes(), 1905 * MB);
    const QList<SuggestionCard *> cards = section->cards();
    ASSERT_EQ(cards.size(), 3);
    EXPECT_EQ(texts(cards, "cardSize"), (QStringList{QStringLiteral("1.2 GB"), QStringLiteral("705 MB"), QStringLiteral("300 MB")}));
    EXPECT_EQ(texts(cards, "cardCount"), (QStringList{QStringLiteral("3 items"), QStringLiteral("2 items"), QStringLiteral("1 item")}));
    struct Buttons {
        Kind kind;
        QStringList buttons;
    };
    const Buttons buttons[] = {
        {Kind::installers, {QStringLiteral("Review"), QStringLiteral("Move to Trash")}},
        {Kind::oldDownloads, {QStringLiteral("Review…")}},
        {Kind::packageCache, {QStringLiteral("Review…"), QStringLiteral("Copy Command")}},
    };
    for (qsizetype i = 0; i < cards.size(); ++i) {
        SCOPED_TRACE(title(buttons[i].kind).toStdString());
        EXPECT_EQ(cards[i]->kind(), buttons[i].kind);
        QStringList shown;
        for (QPushButton *button : cards[i]->findChildren<QPushButton *>())
            shown << button->text();
        EXPECT_EQ(shown, buttons[i].buttons);
    }

    // Only what root frees: the empty state, then its card.
    service.setCurrentState(checked({packageCache()}));
    EXPECT_EQ(section->emptyTitle(), QStringLiteral("Your computer has plenty of space"));
    EXPECT_EQ(section->emptySymbol(), QStringLiteral("checkmark.circle"));
    {
        // The message wraps to as many lines as it needs, none cut off.
        page.resize(1100, 800);
        page.show();
        QWidget *block = section->findChild<QWidget *>(QStringLiteral("suggestionsEmpty"));
        ASSERT_NE(block, nullptr);
        QLabel *message = nullptr;
        for (QLabel *label : block->findChildren<QLabel *>())
            if (label->text().startsWith(QStringLiteral("Nothing here needs")))
                message = label;
        ASSERT_NE(message, nullptr);
        ASSERT_TRUE(waitUntil([&] { return message->isVisible() && message->width() > 0; }, 10000));
        EXPECT_LE(message->width(), 360);
        EXPECT_GE(message->height(), message->heightForWidth(message->width()));
        EXPECT_GT(message->heightForWidth(message->width()), message->fontMetrics().height()) << "two lines at least";
        page.hide();
    }
    ASSERT_EQ(section->cards().size(), 1);
    EXPECT_EQ(section->cards().first()->kind(), Kind::packageCache);
    {
        // Its body reads whole at the card's width: who may remove the copies is never cut off.
        page.resize(1100, 800);
        page.show();
        auto *body = section->cards().first()->findChild<LineLimitedLabel *>(QStringLiteral("cardBody"));
        ASSERT_NE(body, nullptr);
        ASSERT_TRUE(waitUntil([&] { return body->isVisible() && body->width() > 0; }, 10000));
        EXPECT_EQ(body->lines().join(u' '), body->text()) << body->lines().join(u'|').toStdString();
        page.hide();
    }

    // Full or healthy, by the low-space threshold.
    struct Space {
        const char *name;
        std::optional<VolumeUsage> usage;
        bool full;
    };
    const Space spaces[] = {
        {"500 GB, 19,999,999,999 free", usage(500 * GB, 19'999'999'999), true},
        {"500 GB, 20 GB free", usage(500 * GB, 20 * GB), false},
        {"300 GB, under 15 GB free", usage(300 * GB, 15 * GB - 1), true},
        {"300 GB, 15 GB free", usage(300 * GB, 15 * GB), false},
        {"100 GB, under 10 GB free", usage(100 * GB, 10 * GB - 1), true},
        {"100 GB, 10 GB free", usage(100 * GB, 10 * GB), false},
        {"no size", usage(0, 0), false},
        {"no usage", std::nullopt, false},
    };
    for (const Space &s : spaces) {
        SCOPED_TRACE(s.name);
        Service::VolumeState state = checked();
        state.usage = s.usage;
        service.setCurrentState(state);
        EXPECT_EQ(section->emptyTitle(), s.full ? QStringLiteral("Nothing obvious to remove") : QStringLiteral("Your computer has plenty of space"));
        EXPECT_EQ(section->emptySymbol(), s.full ? QStringLiteral("magnifyingglass") : QStringLiteral("checkmark.circle"));
    }
    QPushButton *map = section->findChild<QPushButton *>(QStringLiteral("showDiskMap"));
    ASSERT_NE(map, nullptr);
    map->click();
    EXPECT_TRUE(pane->showsDiskMap());
    EXPECT_FALSE(page.diskMap()->isHidden());
    pane->setShowsDiskMap(false);

    // Another volume: the way to the disk map, stand-ins never.
    service.setSelectedVolume(volume(QStringLiteral("Stick")));
    service.setCurrentState(first);
    EXPECT_EQ(section->headlineText(), QStringLiteral("Checking your disk"));
    EXPECT_TRUE(section->cards().isEmpty());
    service.setCurrentState(checked());
    EXPECT_EQ(section->emptyTitle(), QStringLiteral("See what's on this disk"));
    EXPECT_EQ(section->emptySymbol(), QStringLiteral("externaldrive"));
    EXPECT_TRUE(section->trashLineText().isEmpty());
    EXPECT_EQ(section->managedPanel(), nullptr);
}

TEST(FreeUpSpaceGrid, ColumnsAsWideAsTheWidestCardAsks)
{
    using FreeUpSpaceRules::GridColumns;
    using FreeUpSpaceRules::gridColumns;
    EXPECT_EQ(gridColumns(1000), (GridColumns{3, (1000 - 28) / 3.0}));
    EXPECT_EQ(gridColumns(1000, 360), (GridColumns{2, 420})) << "two of at most 420";
    EXPECT_EQ(gridColumns(1200, 360), (GridColumns{3, (1200 - 28) / 3.0}));
    EXPECT_EQ(gridColumns(1000, 100), gridColumns(1000)) << "never below 270";
    EXPECT_EQ(gridColumns(1000, 900), (GridColumns{2, 420})) << "never above 420";
    EXPECT_EQ(gridColumns(300, 360).count, 1);
}

TEST_F(FreeUpSpaceViewTest, CardTitlesStandWholeWhereTheColumnsCanHoldThem)
{
    for (const int width : {900, 1200}) {
        SCOPED_TRACE(width);
        const std::unique_ptr<FreeUpSpaceView> page = shownPage(width);
        SuggestionsSection *section = page->suggestions();
        Service::VolumeState first;
        first.usage = usage(250 * GB, 198 * GB);
        first.isScanning = true;
        for (const Service::VolumeState &state : {first, checked({installers(), oldDownloads(), packageCache()})}) {
            service.setCurrentState(state);
            ASSERT_FALSE(section->cards().isEmpty());
            // The section may make its cards anew while the page settles: each look asks for them.
            ASSERT_TRUE(waitUntil([&] {
                const QList<SuggestionCard *> shown = section->cards();
                return !shown.isEmpty() && std::ranges::all_of(shown, [](SuggestionCard *c) { return c->isVisible() && c->width() > 0; });
            }, 30000));
            for (SuggestionCard *card : section->cards()) {
                SCOPED_TRACE(title(card->kind()).toStdString());
                auto *heading = card->findChild<ElidingLabel *>(QStringLiteral("cardTitle"));
                ASSERT_NE(heading, nullptr);
                EXPECT_EQ(heading->text(), heading->fullText()) << "cut at " << card->width() << " px";
                EXPECT_LE(card->width(), int(FreeUpSpaceRules::kGridMaximumColumn));
            }
        }
    }
}

TEST_F(FreeUpSpaceViewTest, SizesThatChangeCountFromWhatWasShownToTheNewFigure)
{
    FreeUpSpaceView page(pane.get());
    SuggestionsSection *section = page.suggestions();
    const auto headline = [&] { return section->findChild<QLabel *>(QStringLiteral("suggestionsHeadline")); };
    const auto cardSize = [&] {
        return section->cards().isEmpty() ? nullptr : section->cards().first()->findChild<QLabel *>(QStringLiteral("cardSize"));
    };
    const QString before = platform::formattedByteCount(1200 * MB);
    const QString after = platform::formattedByteCount(1000 * MB);

    // The first figures show as they are.
    service.setCurrentState(checked({installers()}));
    ASSERT_NE(headline(), nullptr);
    EXPECT_EQ(headline()->text(), QStringLiteral("You can free up %1").arg(before));
    ASSERT_NE(cardSize(), nullptr);
    EXPECT_EQ(cardSize()->text(), before);

    // One installer gone: both figures start from what they showed and end on the new one,
    // which a screen reader hears at once.
    SpaceSuggestion fewer = installers();
    fewer.items.removeLast();
    service.setCurrentState(checked({fewer}));
    EXPECT_EQ(headline()->text(), QStringLiteral("You can free up %1").arg(before));
    EXPECT_EQ(headline()->accessibleName(), QStringLiteral("You can free up %1").arg(after));
    EXPECT_EQ(section->headlineText(), QStringLiteral("You can free up %1").arg(after));
    EXPECT_EQ(cardSize()->text(), before);
    EXPECT_TRUE(waitUntil([&] { return headline()->text() == QStringLiteral("You can free up %1").arg(after) && cardSize()->text() == after; },
                          20'000));

    // A kind that joins the page fades in; one that stays does not.
    service.setCurrentState(checked({fewer, oldDownloads()}));
    const QList<SuggestionCard *> joined = section->cards();
    ASSERT_EQ(joined.size(), 2);
    EXPECT_EQ(joined[0]->graphicsEffect(), nullptr);
    auto *fade = qobject_cast<QGraphicsOpacityEffect *>(joined[1]->graphicsEffect());
    ASSERT_NE(fade, nullptr);
    EXPECT_LT(fade->opacity(), 1.0);
    EXPECT_TRUE(waitUntil([&] { return joined[1]->graphicsEffect() == nullptr; }, 20'000)) << "in, it is drawn as it is";

    // After a page without a figure, the next one shows as it is.
    Service::VolumeState checking;
    checking.usage = usage(250 * GB, 198 * GB);
    checking.isScanning = true;
    service.setCurrentState(checking);
    service.setCurrentState(checked({installers()}));
    EXPECT_EQ(headline()->text(), QStringLiteral("You can free up %1").arg(before));
}

TEST_F(FreeUpSpaceViewTest, TheTrashLineThePanelAndTheBackLinkShowOnlyWhereTheyApply)
{
    FreeUpSpaceView page(pane.get());
    SuggestionsSection *section = page.suggestions();
    struct Line {
        const char *name;
        std::optional<qint64> trash;
        bool checkedYet;
        QString text;
    };
    const Line lines[] = {
        {"no measurement", std::nullopt, true, {}},
        {"an empty Trash", 0, true, {}},
        {"no check yet", 800 * MB, false, {}},
        {"800 MB", 800 * MB, true, QStringLiteral("Plus 800 MB already in the Trash.")},
    };
    for (const Line &l : lines) {
        SCOPED_TRACE(l.name);
        service.setTrashBytes(l.trash);
        Service::VolumeState state = checked();
        if (!l.checkedYet)
            state.checkedAt = std::nullopt;
        service.setCurrentState(state);
        EXPECT_EQ(section->trashLineText(), l.text);
    }
    section->findChild<QPushButton *>(QStringLiteral("openTrash"))->click();
    EXPECT_EQ(pane->currentURL(), homeTrashURL());

    // Coming from the Trash: the back link, and the header nearer the top.
    FreeUpSpaceView fromTrash(pane.get());
    pane->navigate(Service::pageURL(), true, false);
    EXPECT_FALSE(page.backLink()->parentWidget()->isHidden());
    EXPECT_EQ(page.headerTopPadding(), 10);
    page.backLink()->click();
    EXPECT_EQ(pane->currentURL(), homeTrashURL());
    BrowserState elsewhere(Service::pageURL());
    FreeUpSpaceView plain(&elsewhere);
    EXPECT_TRUE(plain.backLink()->parentWidget()->isHidden());
    EXPECT_EQ(plain.headerTopPadding(), 22);

    // The panel: only what the check could not place, named after how the check went.
    Service::VolumeState state = checked();
    service.setCurrentState(state);
    std::optional<qint64> other;
    for (const Service::Segment &segment : service.segments())
        if (segment.kind == Service::Segment::Kind::other)
            other = segment.bytes;
    ASSERT_TRUE(other && *other > 0);
    ASSERT_NE(section->managedPanel(), nullptr);
    EXPECT_EQ(section->managedPanel()->findChild<QLabel *>(QStringLiteral("managedSpaceLabel"))->text(), QStringLiteral("System data"));
    state.partial = true;
    service.setCurrentState(state);
    EXPECT_EQ(section->managedPanel()->findChild<QLabel *>(QStringLiteral("managedSpaceLabel"))->text(), QStringLiteral("Not checked"));
    EXPECT_TRUE(ManagedSpacePanel::cells(usage(250 * GB, 198 * GB), 0, false).isEmpty());
    EXPECT_TRUE(ManagedSpacePanel::cells(usage(250 * GB, 198 * GB), std::nullopt, false).isEmpty());
    // Everything placed: no panel at all.
    state.partial = false;
    state.summary = Service::Summary{52 * GB, 12 * GB, 3 * GB, 1 * GB};
    service.setCurrentState(state);
    EXPECT_EQ(section->managedPanel(), nullptr);
}

// ---- the banner ----

TEST_F(FreeUpSpaceViewTest, ABannerNamesHowManyOfThePersonsFoldersWereSkippedAndListsThem)
{
    FreeUpSpaceView page(pane.get());
    const QStringList skippedPaths{home() + QStringLiteral("/Private"), home() + QStringLiteral("/Mail/inbox"),
                                   home() + QStringLiteral("/.secrets")};
    Service::VolumeState state = checked();
    state.partial = true;
    DiskTreeBuilder builder(service.selectedVolume().toLocalFile());
    auto result = builder.finish();
    for (const QString &path : skippedPaths) {
        tree.dir(QStringLiteral("media/Vol/home/") + path.mid(home().size() + 1));
        result->skipped << platform::fileUrl(path);
    }
    result->skippedCount = 3;
    state.result = result;
    state.treeRevision = nextRevision();
    service.setCurrentState(state);
    ASSERT_FALSE(page.banner()->isHidden());
    EXPECT_EQ(page.banner()->bodyText(), QStringLiteral("Wrenfold couldn't read 3 folders, so these numbers may be missing some space."));
    ASSERT_FALSE(page.banner()->showButton()->isHidden());
    EXPECT_TRUE(page.systemFoldersText().isEmpty());

    SkippedFoldersSheet sheet(result->skipped, result->skippedCount, pane.get(), nullptr);
    EXPECT_EQ(sheet.paths(), (QStringList{QStringLiteral("~/Private"), QStringLiteral("~/Mail/inbox"), QStringLiteral("~/.secrets")}));
    EXPECT_TRUE(sheet.moreText().isEmpty());
    QList<QPushButton *> reveals;
    for (QPushButton *button : sheet.findChildren<QPushButton *>())
        if (button->text() == u"Show in Folder")
            reveals << button;
    ASSERT_EQ(reveals.size(), 3);
    reveals[1]->click();
    EXPECT_EQ(host.added, QList<QUrl>{platform::fileUrl(home() + QStringLiteral("/Mail"))});
    EXPECT_EQ(host.opened.back()->selectAfterLoad(), std::optional(platform::fileUrl(skippedPaths[1])));
    EXPECT_EQ(SkippedFoldersSheet(result->skipped, 250, pane.get(), nullptr).moreText(), QStringLiteral("and 247 more"));

    // Only folders an ordinary account may not read: a quiet line, no banner.
    DiskTreeBuilder other(service.selectedVolume().toLocalFile());
    auto systemOnly = other.finish();
    systemOnly->skipped = {platform::fileUrl(QStringLiteral("/root")), platform::fileUrl(QStringLiteral("/var/lib/private"))};
    systemOnly->skippedCount = 2;
    state.result = systemOnly;
    state.treeRevision = nextRevision();
    service.setCurrentState(state);
    EXPECT_TRUE(page.banner()->isHidden());
    EXPECT_EQ(page.systemFoldersText(), QStringLiteral("2 system folders could not be read"));

    // After a restart the figures come from the cache: no count, nothing to list.
    state.result = nullptr;
    state.treeRevision = nextRevision();
    service.setCurrentState(state);
    EXPECT_FALSE(page.banner()->isHidden());
    EXPECT_EQ(page.banner()->bodyText(), QStringLiteral("Wrenfold couldn't read some folders, so these numbers may be missing some space."));
    EXPECT_TRUE(page.banner()->showButton()->isHidden());

    // A full check: no banner.
    state.partial = false;
    service.setCurrentState(state);
    EXPECT_TRUE(page.banner()->isHidden());
}

// ---- the cards ----

TEST_F(FreeUpSpaceViewTest, ACardsMoveToTrashHandsAllItsItemsOverInOneCallAndCopyCommandCopies)
{
    const SpaceSuggestion setup = installers();
    service.setCurrentState(checked({setup, packageCache()}));
    FreeUpSpaceView page(pane.get());
    QList<SuggestionCard *> cards = page.suggestions()->cards();
    ASSERT_EQ(cards.size(), 2);
    cards[0]->findChild<QPushButton *>(QStringLiteral("moveToTrash"))->click();
    ASSERT_TRUE(waitUntil([&] { return !trashed.isEmpty(); }, 20000));
    EXPECT_EQ(trashed, (QList<QList<QUrl>>{{setup.items[0].url, setup.items[1].url, setup.items[2].url}}));

    cards = page.suggestions()->cards();
    cards.last()->findChild<QPushButton *>(QStringLiteral("copyCommand"))->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("sudo apt-get clean"));
    const auto &notice = IslandNoticeService::shared().notice();
    ASSERT_TRUE(notice.has_value());
    EXPECT_EQ(notice->title, QStringLiteral("Command copied"));
    EXPECT_EQ(notice->subtitle, QStringLiteral("Paste it in a terminal to run it."));
    EXPECT_EQ(notice->autoDismiss, std::optional<double>(4));
}

// ---- the review sheet ----

TEST_F(FreeUpSpaceViewTest, TheReviewSheetTicksTotalsAndMovesTheChosenItemsInCardOrder)
{
    const SpaceSuggestion setup = installers();
    const SpaceSuggestion downloads = oldDownloads();
    service.setCurrentState(checked({setup, downloads}));
    const auto page = shownPage();

    // Old downloads open with nothing ticked.
    page->review(downloads);
    SpaceReviewSheet *sheet = page->reviewSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->size(), QSize(620, 480));
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->mainButton()->text(), QStringLiteral("Move to Trash"));
    EXPECT_FALSE(sheet->mainButton()->isEnabled());
    EXPECT_EQ(sheet->selectButton()->text(), QStringLiteral("Select All"));
    // Return does nothing while nothing is ticked; Escape closes.
    QTest::keyClick(sheet, Qt::Key_Return);
    EXPECT_TRUE(sheet->isVisible());
    QTest::keyClick(sheet, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return page->reviewSheet() == nullptr; }, 10000));
    EXPECT_TRUE(trashed.isEmpty());

    // Installers open all ticked.
    page->review(setup);
    sheet = page->reviewSheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    EXPECT_EQ(sheet->mainButton()->text(), QStringLiteral("Move 3 to Trash (1.2 GB)"));
    EXPECT_EQ(sheet->selectButton()->text(), QStringLiteral("Select None"));
    const QList<ReviewRow *> rows = sheet->rows();
    ASSERT_EQ(rows.size(), 3);
    rows[1]->checkBox()->click();
    EXPECT_EQ(sheet->mainButton()->text(), QStringLiteral("Move 2 to Trash (800 MB)"));
    EXPECT_EQ(sheet->selectButton()->text(), QStringLiteral("Select All"));
    sheet->selectButton()->click();
    EXPECT_EQ(sheet->mainButton()->text(), QStringLiteral("Move 3 to Trash (1.2 GB)"));
    sheet->selectButton()->click();
    EXPECT_EQ(sheet->choice().count(), 0);
    EXPECT_FALSE(sheet->mainButton()->isEnabled());
    // A click on a row's empty part flips it like its box.
    const QPoint empty(rows[2]->width() / 2, rows[2]->height() / 2);
    QTest::mouseClick(rows[2], Qt::LeftButton, {}, empty);
    EXPECT_TRUE(rows[2]->checkBox()->isChecked());
    QTest::mouseClick(rows[0], Qt::LeftButton, {}, QPoint(rows[0]->width() / 2, rows[0]->height() / 2));
    EXPECT_EQ(sheet->mainButton()->text(), QStringLiteral("Move 2 to Trash (800 MB)"));

    // Quick Look keeps the sheet and its ticks.
    QMenu *menu = sheet->makeMenu(rows[1]->item().url, sheet);
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("Quick Look"));
    EXPECT_EQ(menu->actions()[1]->text(), QStringLiteral("Show in Folder"));
    menu->actions()[0]->trigger();
    EXPECT_EQ(previewed, QList<QList<QUrl>>{{rows[1]->item().url}});
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->choice().count(), 2);

    // Return moves the ticked, in the card's order, after the sheet has gone.
    QTest::keyClick(sheet, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return page->reviewSheet() == nullptr && !trashed.isEmpty(); }, 20000));
    EXPECT_EQ(trashed, (QList<QList<QUrl>>{{setup.items[0].url, setup.items[2].url}}));
}

TEST_F(FreeUpSpaceViewTest, ReviewRowsSayWhereEachItemLiesAndShowInFolderOpensATab)
{
    const QDateTime opened(QDate(2025, 3, 5), QTime(9, 0), Qt::UTC);
    const SpaceSuggestion card{Kind::largeUnopened,
                               {item(QStringLiteral("Videos/film.mkv"), 3 * GB),
                                item(QStringLiteral("Documents/scan.pdf"), 2 * GB, opened, QStringLiteral("Not opened for 14 months"))}};
    service.setCurrentState(checked({card}));
    const auto page = shownPage();
    page->review(card);
    SpaceReviewSheet *sheet = page->reviewSheet();
    ASSERT_NE(sheet, nullptr);
    const QList<ReviewRow *> rows = sheet->rows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]->nameText(), QStringLiteral("film.mkv"));
    EXPECT_EQ(rows[0]->detailText(), QStringLiteral("~/Videos"));
    EXPECT_EQ(rows[1]->detailText(), QStringLiteral("Not opened for 14 months · Last opened %1")
                                         .arg(QLocale().toString(opened.toLocalTime().date(), platform::dayFormat(QLocale()))));
    EXPECT_EQ(rows[0]->checkBox()->accessibleName(), QStringLiteral("film.mkv"));
    EXPECT_EQ(rows[0]->revealButton()->accessibleName(), QStringLiteral("Show in Folder"));

    rows[1]->checkBox()->click();
    rows[1]->revealButton()->click();
    ASSERT_TRUE(waitUntil([&] { return page->reviewSheet() == nullptr; }, 10000));
    EXPECT_EQ(host.added, QList<QUrl>{platform::fileUrl(platform::canonicalPath(home() + QStringLiteral("/Documents")))});
    EXPECT_EQ(host.opened.back()->selectAfterLoad(), std::optional(card.items[1].url));
    EXPECT_TRUE(trashed.isEmpty()) << "showing moves nothing";
}

TEST_F(FreeUpSpaceViewTest, ARuntimesReviewNamesRowsByRefAndCopiesTheTickedRefsCommand)
{
    const QString user = home() + QStringLiteral("/.local/share/flatpak");
    const SpaceSuggestion card{Kind::unusedRuntimes,
                               {{platform::fileUrl(user + QStringLiteral("/runtime/org.gnome.Platform/x86_64/45")), 900 * MB, std::nullopt,
                                 QStringLiteral("org.gnome.Platform/x86_64/45")},
                                {platform::fileUrl(QStringLiteral("/var/lib/flatpak/runtime/org.kde.Platform/x86_64/5.15")), 700 * MB,
                                 std::nullopt, QStringLiteral("org.kde.Platform/x86_64/5.15")}}};
    service.setCurrentState(checked({card}));
    const auto page = shownPage();
    page->review(card);
    SpaceReviewSheet *sheet = page->reviewSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->mainButton()->text(), QStringLiteral("Copy Command"));
    const QList<ReviewRow *> rows = sheet->rows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]->nameText(), QStringLiteral("org.gnome.Platform/x86_64/45"));
    EXPECT_EQ(rows[0]->detailText(), QStringLiteral("Your installation"));
    EXPECT_EQ(rows[1]->detailText(), QStringLiteral("System installation"));
    rows[1]->checkBox()->click();
    sheet->mainButton()->click();
    ASSERT_TRUE(waitUntil([&] { return page->reviewSheet() == nullptr; }, 10000));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), command(Kind::unusedRuntimes, {card.items[0]}));
    EXPECT_TRUE(trashed.isEmpty());
}

// ---- looks ----

TEST_F(FreeUpSpaceViewTest, LooksOfThePageAndTheSheet)
{
    holdChecks();
    service.setTrashBytes(800 * MB);
    struct Look {
        const char *name;
        std::function<void()> arrange;
        int width;
    };
    const SpaceSuggestion setup = installers();
    const Look looks[] = {
        {"checking",
         [&] {
             Service::VolumeState state;
             state.usage = usage(250 * GB, 198 * GB);
             state.isScanning = true;
             state.progress.bytes = 20 * GB;
             service.setCurrentState(state);
         },
         900},
        {"cards", [&] { service.setCurrentState(checked({setup, oldDownloads(), packageCache()})); }, 900},
        {"healthy", [&] { service.setCurrentState(checked()); }, 900},
        {"banner",
         [&] {
             Service::VolumeState state = checked({setup});
             state.partial = true;
             state.result = nullptr;
             state.treeRevision = nextRevision();
             service.setCurrentState(state);
         },
         900},
        {"narrow", [&] { service.setCurrentState(checked({setup})); }, 380},
    };
    for (const bool themed : {false, true}) {
        use(themed ? std::optional<const char *>("orchid") : std::nullopt);
        for (const Look &look : looks) {
            SCOPED_TRACE(look.name);
            FreeUpSpaceView page(pane.get());
            look.arrange();
            page.resize(look.width, 720);
            page.layout()->activate();
            ASSERT_TRUE(waitUntil([&] { return !page.capacityBar()->isAnimating(); }, 30000));
            keep(page.grab().toImage(), QStringLiteral("free-up-space-%1-%2").arg(QLatin1String(look.name), themed ? u"orchid" : u"system"));
        }
        SpaceReviewSheet sheet(setup, pane.get(), nullptr);
        sheet.layout()->activate();
        keep(sheet.grab().toImage(), QStringLiteral("review-sheet-%1").arg(themed ? u"orchid" : u"system"));
    }
}

} // namespace
} // namespace wf::test
