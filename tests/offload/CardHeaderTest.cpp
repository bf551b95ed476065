// The header of a camera card's root: its button and destination menu by what is set and
// plugged in, the summary line by the card's record and its count, the icon-only form in a
// narrow pane, and the recounts that changes on the card and saved settings bring.

#include "offload/widgets/CardHeader.h"

#include "browser/BrowserState.h"
#include "network/VolumeChangeWatcher.h"
#include "offload/CardOffload.h"
#include "operations/CardOffloadRun.h"
#include "platform/ByteCountFormatter.h"
#include "platform/DefaultsStore.h"
#include "ui/IslandNoticeService.h"
#include "ui/widgets/AccentSplitButton.h"
#include "ui/widgets/SymbolTile.h"
#include "window/widgets/EnvironmentValues.h"
#include "support/CountingDefaultsStore.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QLocale>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

using namespace wf;
using namespace wf::test;

namespace {

QString shots()
{
    const QString folder = QStringLiteral(WF_BINARY_DIR "/review/card-header");
    QDir().mkpath(folder);
    return folder;
}

QUrl local(const QString &path)
{
    return QUrl::fromLocalFile(path);
}

class CardHeaderTest : public ::testing::Test
{
public:
    CountingDefaultsStore defaults;
    TempTree tree;
    CameraCard card;
    BrowserState pane {QUrl::fromLocalFile(QDir::homePath())};
    QList<std::pair<CameraCard, BrowserState *>> offloads;

    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        platform::DefaultsStore::setShared(&defaults);
        card = CameraCard {local(tree.dir(QStringLiteral("EOS_DIGITAL"))), QStringLiteral("EOS_DIGITAL"), QStringLiteral("card-1")};
        CardOffload::setOffloadForTesting([this](const CameraCard &offloaded, BrowserState *from) { offloads.append({offloaded, from}); });
        CardOffloadMonitor::shared().setRunning({});
        IslandNoticeService::shared().dismissNotice();
    }
    void TearDown() override
    {
        CardOffload::setOffloadForTesting({});
        CardOffloadMonitor::shared().setRunning({});
        IslandNoticeService::shared().dismissNotice();
        drainPools();
        platform::DefaultsStore::setShared(nullptr);
        QLocale::setDefault(QLocale::c());
    }

    /// `count` photos of `size` bytes each on the card.
    void shoot(int count, int size = 10, int from = 0)
    {
        for (int i = from; i < from + count; ++i)
            tree.file(QStringLiteral("EOS_DIGITAL/DCIM/100CANON/IMG_%1.JPG").arg(i), QByteArray(size, 'x'));
    }
    QUrl destination(const QString &name) { return local(tree.dir(QStringLiteral("drives/") + name)); }

    /// A header in a host of `width` carrying `chrome`, shown, with its first count landed.
    struct Hosted {
        QWidget host;
        CardHeader *header;
        Hosted(const CameraCard &card, BrowserState *pane, int width = 900, PaneChrome chrome = PaneChrome::full)
        {
            EnvironmentValues::setPaneChrome(&host, chrome);
            header = new CardHeader(card, pane, &host);
            header->resize(width, header->sizeHint().height());
            host.resize(width, header->sizeHint().height());
            host.show();
        }
    };
    static void waitForCount(const CardHeader &header, int landed = 1)
    {
        ASSERT_TRUE(waitUntil([&] { return header.countsLanded() >= landed; }, 60000));
    }
    static QLabel *label(const CardHeader &header, const char *name) { return header.findChild<QLabel *>(QLatin1String(name)); }
    static bool shows(const CardHeader &header, const char *name)
    {
        auto *widget = header.findChild<QWidget *>(QLatin1String(name));
        return widget && widget->isVisibleTo(&header);
    }
    /// The menu as its rows read, submenus as "title > row, row", after it has opened and the
    /// folders have been looked at.
    static QStringList menuRows(CardHeader &header)
    {
        QMenu *menu = header.offloadMenu();
        const int looked = header.folderLooksLanded();
        menu->popup(header.mapToGlobal(QPoint(0, 0)));
        EXPECT_TRUE(waitUntil([&] { return header.folderLooksLanded() > looked; }, 60000));
        QStringList rows;
        for (QAction *action : menu->actions()) {
            if (action->isSeparator()) {
                rows << (action->text().isEmpty() ? QStringLiteral("--") : QStringLiteral("[%1]").arg(action->text()));
            } else if (action->menu()) {
                QStringList items;
                for (QAction *item : action->menu()->actions())
                    items << item->text() + (item->isEnabled() ? QString() : QStringLiteral(" (off)"));
                rows << action->text() + QStringLiteral(" > ") + items.join(QStringLiteral(", "));
            } else {
                rows << action->text() + (action->isEnabled() ? QString() : QStringLiteral(" (off)"));
            }
        }
        menu->hide();
        return rows;
    }
};

} // namespace

TEST_F(CardHeaderTest, TheButtonAndTheMenuFollowTheDestinations)
{
    shoot(3);
    const QUrl footage = destination(QStringLiteral("Footage"));
    const QUrl a = destination(QStringLiteral("A")), b = destination(QStringLiteral("B")), c = destination(QStringLiteral("C"));
    const CardOffload::Record record {QStringLiteral("EOS_DIGITAL 2024-05-01"), std::nullopt, 0, 0};
    struct Case {
        const char *name;
        QList<QUrl> destinations;
        bool withRecord;
        const char *unplug;      ///< a destination folder taken away after saving
        bool running;
        QString button;
        QStringList menu;
    };
    const Case cases[] = {
        {"none", {}, false, nullptr, false, "Offload…", {"Choose Drive…"}},
        {"one", {footage}, false, nullptr, false, "Offload to Footage", {"[Offload To]", "Footage > Show, Remove", "Add Backup Drive…"}},
        {"one with a record", {footage}, true, nullptr, false, "Offload to Footage",
         {"[Offload To]", "Footage > Show, Remove", "Add Backup Drive…", "Show Last Offload (off)"}},
        {"three", {a, b, c}, false, nullptr, false, "Offload to A + 2",
         {"[Offload To]", "A > Show, Remove", "B > Show, Remove", "C > Show, Remove"}},
        {"B unplugged", {a, b, c}, true, "B", false, "Offload to A + 2",
         {"[Offload To]", "A > Show, Remove", "B (not connected) > Show (off), Remove", "C > Show, Remove", "Show Last Offload (off)"}},
        {"running", {footage}, false, nullptr, true, "Offloading…", {"[Offload To]", "Footage > Show, Remove", "Add Backup Drive…"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CardOffload::saveDestinations(c.destinations, defaults);
        if (c.withRecord)
            CardOffload::saveRecord(record, card, defaults);
        if (c.unplug) {
            ASSERT_TRUE(QDir(tree(QStringLiteral("drives/") + QLatin1String(c.unplug))).removeRecursively());
        }
        CardOffloadMonitor::shared().setRunning(c.running ? QSet<QString> {card.identity} : QSet<QString> {});
        Hosted hosted(card, &pane);
        CardHeader &header = *hosted.header;
        waitForCount(header);
        AccentSplitButton *button = header.offloadButton();
        EXPECT_EQ(button->title(), c.button);
        EXPECT_EQ(button->primaryButton()->toolTip(), c.button);
        EXPECT_EQ(button->primaryButton()->isEnabled(), !c.running);
        EXPECT_EQ(button->isDimmed(), c.running);
        EXPECT_TRUE(button->menuButton()->isEnabled()) << "the menu stays usable";
        EXPECT_EQ(menuRows(header), c.menu);
        if (c.running) {
            hosted.host.grab().save(shots() + QStringLiteral("/running.png"));
        }

        // Every row of a destination's submenu does what it says.
        if (c.unplug) {
            QAction *unplugged = header.offloadMenu()->actions().at(2);
            QAction *remove = unplugged->menu()->actions().at(1);
            remove->trigger();
            EXPECT_EQ(CardOffload::destinations(defaults).size(), 2);
            EXPECT_EQ(header.offloadButton()->title(), "Offload to A + 1") << "the button follows a saved list at once";
            ASSERT_TRUE(QDir().mkpath(tree(QStringLiteral("drives/B"))));
        }
        CardOffload::saveDestinations({}, defaults);
        defaults.remove(QString::fromLatin1(CardOffload::kCardsKey));
    }
}

TEST_F(CardHeaderTest, ShowAndShowLastOffloadMoveThePaneWithHistory)
{
    shoot(2);
    const QUrl footage = destination(QStringLiteral("Footage"));
    const QString folder = tree.dir(QStringLiteral("drives/Footage/EOS_DIGITAL 2024-05-01"));
    CardOffload::saveDestinations({footage}, defaults);
    CardOffload::saveRecord({QStringLiteral("EOS_DIGITAL 2024-05-01"), std::nullopt, 0, 0}, card, defaults);
    Hosted hosted(card, &pane);
    CardHeader &header = *hosted.header;
    waitForCount(header);
    EXPECT_EQ(menuRows(header).last(), "Show Last Offload");
    const QUrl start = pane.currentURL();
    header.offloadMenu()->findChild<QAction *>(QStringLiteral("cardOffload.showLast"))->trigger();
    EXPECT_EQ(pane.currentURL().toLocalFile(), folder);
    menuRows(header);
    header.offloadMenu()->actions().at(1)->menu()->actions().at(0)->trigger();
    EXPECT_EQ(QDir(pane.currentURL().toLocalFile()).canonicalPath(), QDir(footage.toLocalFile()).canonicalPath());
    pane.goBack();
    pane.goBack();
    EXPECT_EQ(pane.currentURL(), start) << "both moves are in the history";

    // The button starts an offload of this card from this pane.
    header.offloadButton()->primaryButton()->click();
    ASSERT_EQ(offloads.size(), 1);
    EXPECT_EQ(offloads[0].first, card);
    EXPECT_EQ(offloads[0].second, &pane);
}

TEST_F(CardHeaderTest, TheSummaryTellsTheCountAndTheStatusByTheRecord)
{
    const QDateTime twoHoursAgo = QDateTime::currentDateTime().addSecs(-2 * 3600);
    struct Case {
        const char *name;
        int files;
        int size;
        QString status; ///< the status's text, empty for none
    };
    const Case cases[] = {
        {"equal", 120, 10, "Verified 2 hours ago"},
        {"more", 132, 10, "12 new since the last offload"},
        {"fewer", 100, 10, ""},
        {"other bytes", 120, 11, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QDir(tree(QStringLiteral("EOS_DIGITAL/DCIM"))).removeRecursively());
        shoot(c.files, c.size);
        CardOffload::saveRecord({QStringLiteral("EOS_DIGITAL 2024-05-01"), twoHoursAgo, 120, 1200}, card, defaults);
        Hosted hosted(card, &pane);
        CardHeader &header = *hosted.header;
        waitForCount(header);
        ASSERT_TRUE(header.summary());
        EXPECT_EQ(header.summary()->files, c.files);
        EXPECT_EQ(label(header, "cardHeader.count")->text(), QStringLiteral("%1 files").arg(c.files));
        EXPECT_EQ(label(header, "cardHeader.bytes")->text(), platform::formattedByteCount(qint64(c.files) * c.size));
        const bool verified = c.status.startsWith(QLatin1String("Verified"));
        const bool newFiles = !c.status.isEmpty() && !verified;
        EXPECT_EQ(shows(header, "cardOffload.verified"), verified);
        EXPECT_EQ(shows(header, "cardHeader.newFiles"), newFiles);
        if (verified) {
            EXPECT_EQ(label(header, "cardHeader.verifiedText")->text(), c.status);
        }
        if (newFiles) {
            EXPECT_EQ(label(header, "cardHeader.newFiles")->text(), c.status);
        }
        if (verified || newFiles)
            hosted.host.grab().save(shots() + QStringLiteral("/status-%1.png").arg(QLatin1String(c.name)));
    }
}

TEST_F(CardHeaderTest, BeforeTheFirstCountTheLineIsBlankButKeepsItsHeight)
{
    shoot(4);
    auto header = std::make_unique<CardHeader>(card, &pane);
    QLabel *count = label(*header, "cardHeader.count");
    EXPECT_EQ(count->text(), " ");
    EXPECT_FALSE(header->summary());
    const int blank = header->sizeHint().height();
    header->resize(900, blank);
    header->show();
    waitForCount(*header);
    EXPECT_EQ(count->text(), "4 files");
    EXPECT_EQ(header->sizeHint().height(), blank);
}

TEST_F(CardHeaderTest, TheChromeSetsTheMetricsAndANarrowPaneGetsTheIconOnlyButton)
{
    shoot(1);
    CardOffload::saveDestinations({destination(QStringLiteral("Footage"))}, defaults);
    for (const auto &[chrome, tile, name] : {std::tuple {PaneChrome::full, 48, 22}, {PaneChrome::medium, 36, 17}, {PaneChrome::compact, 48, 22}}) {
        SCOPED_TRACE(int(chrome));
        Hosted hosted(card, &pane, 900, chrome);
        EXPECT_EQ(hosted.header->findChild<SymbolTile *>()->side(), tile);
        EXPECT_EQ(hosted.header->findChild<QLabel *>(QStringLiteral("browserHeaderTitle"))->font().pixelSize(), name);
        EXPECT_FALSE(hosted.header->offloadButton()->isIconOnly());
    }
    Hosted narrow(card, &pane, 360);
    waitForCount(*narrow.header);
    EXPECT_EQ(label(*narrow.header, "cardHeader.count")->text(), "1 file");
    AccentSplitButton *button = narrow.header->offloadButton();
    EXPECT_TRUE(button->isIconOnly());
    EXPECT_EQ(button->primaryButton()->toolTip(), "Offload to Footage");
    EXPECT_EQ(button->primaryButton()->accessibleName(), "Offload to Footage");
    narrow.host.grab().save(shots() + QStringLiteral("/narrow.png"));
    narrow.header->resize(900, narrow.header->height());
    EXPECT_FALSE(button->isIconOnly()) << "widening brings the title back";
}

TEST_F(CardHeaderTest, AChangeOnTheCardRecountsAndWithdrawsTheVerifiedNotice)
{
    shoot(2);
    const QUrl footage = destination(QStringLiteral("Footage"));
    CardOffload::saveDestinations({footage}, defaults);
    Hosted hosted(card, &pane);
    CardHeader &header = *hosted.header;
    waitForCount(header);
    ASSERT_TRUE(header.watcher());
    ASSERT_TRUE(waitUntil([&] { return header.watcher()->state() == VolumeChangeWatcher::State::watching; }, 60000));

    // A fence: another tree watched through the same inotify instance. Its report comes after
    // every event read before it, the card's included.
    TempTree other;
    int fenced = 0;
    VolumeChangeWatcher fence(local(other.path()), [&] { ++fenced; });
    ASSERT_TRUE(waitUntil([&] { return fence.state() == VolumeChangeWatcher::State::watching; }, 60000));
    tree.file(QStringLiteral("EOS_DIGITAL/.Spotlight-V100/x"), "x");
    tree.file(QStringLiteral("EOS_DIGITAL/._a"), "x");
    other.file(QStringLiteral("ping"), "x");
    ASSERT_TRUE(waitUntil([&] { return fenced >= 1; }, 60000));
    EXPECT_EQ(header.changes(), 0) << "bookkeeping on the card is not a change";
    EXPECT_EQ(header.countsLanded(), 1);

    CardOffload::showVerified(card, 2, {footage}, QStringLiteral("EOS_DIGITAL 2024-05-01"), &pane);
    ASSERT_TRUE(IslandNoticeService::shared().notice());
    tree.file(QStringLiteral("EOS_DIGITAL/DCIM/100CANON/IMG_9.JPG"), "new");
    ASSERT_TRUE(waitUntil([&] { return header.summary() && header.summary()->files == 3; }, 60000));
    EXPECT_GE(header.changes(), 1);
    EXPECT_FALSE(IslandNoticeService::shared().notice()) << "the verified notice is withdrawn";
    EXPECT_EQ(label(header, "cardHeader.count")->text(), "3 files");

    // Leaving the pane ends the watch.
    header.hide();
    EXPECT_FALSE(header.watcher());
}

TEST_F(CardHeaderTest, SavingTheDestinationsElsewhereRecountsEveryHeader)
{
    shoot(2);
    Hosted first(card, &pane), second(card, &pane);
    waitForCount(*first.header);
    waitForCount(*second.header);
    // Nothing on the card changes: only the save can make them count again. The old count
    // stays while the new one runs.
    CardOffload::saveDestinations({destination(QStringLiteral("Footage"))}, defaults);
    ASSERT_TRUE(first.header->summary());
    EXPECT_EQ(first.header->summary()->files, 2);
    waitForCount(*first.header, 2);
    waitForCount(*second.header, 2);
    EXPECT_EQ(second.header->summary()->files, 2);
    EXPECT_EQ(second.header->offloadButton()->title(), "Offload to Footage");
}
