// A sidebar row as a person meets it: its sizes, caption, trailing button, the drops it takes,
// spring loading, and how it looks at each icon size.

#include "sidebar/widgets/SidebarRow.h"

#include "app/AppState.h"
#include "browser/BrowserState.h"
#include "browser/PaneTestSupport.h"
#include "model/MountTable.h"
#include "model/locations/ServerStore.h"
#include "model/locations/TrashLocations.h"
#include "operations/FileDropOperation.h"
#include "operations/FileOperations.h"
#include "operations/FileTransferService.h"
#include "platform/FileSystemCalls.h"
#include "platform/Paths.h"
#include "platform/TimeSource.h"
#include "remote/RemoteSessionRegistry.h"
#include "sidebar/FileIconLookup.h"
#include "sidebar/PinnedItemsService.h"
#include "sidebar/SidebarMetrics.h"
#include "ui/ControlColors.h"

#include "support/SidebarRecords.h"

#include <QtCore/QDir>
#include <QtCore/QMimeData>
#include <QtGui/QDragEnterEvent>
#include <QtGui/QImage>
#include <QtCore/QPointer>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

namespace wf::test {
namespace {

using namespace std::chrono_literals;
using Edge = SidebarRow::Edge;

class SidebarRowTest : public PaneTest
{
protected:
    void SetUp() override
    {
        PaneTest::SetUp();
        defaults.setBool(QStringLiteral("Wrenfold.settings.restoreSession"), false);
        SidebarRow::setTimeSourceForTesting(clock);
        FileOperations::setTransferForTesting([this](const QList<QUrl> &urls, const QUrl &folder, platform::UndoManager *,
                                                     FileTransferKind) { moved << std::pair(urls, folder); });
        FileOperations::setCopyForTesting(
            [this](const QList<QUrl> &urls, const QUrl &folder, platform::UndoManager *) { copied << std::pair(urls, folder); });
        app = std::make_unique<AppState>(platform::fileUrl(tree.dir(QStringLiteral("start"))));
    }
    void TearDown() override
    {
        app.reset();
        SidebarRow::setTimeSourceForTesting(nullptr);
        FileOperations::setTransferForTesting({});
        FileOperations::setCopyForTesting({});
        FileDropOperation::setKeyReader({});
        RemoteSessionRegistry::shared().closeSessionsForTesting();
        ServerStore::shared().setConnections({});
        PinnedItemsService::shared().setItems({});
        MountTable::setShared(nullptr);
        SidebarMetrics::shared().setSize(SidebarIconSize::medium);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        PaneTest::TearDown();
    }

    /// A row laid out 240 px wide whose background reads are done.
    std::unique_ptr<SidebarRow> makeRow(const SidebarItem &item, bool active = false, bool inFavorites = false,
                                        std::optional<SidebarRow::SectionDrop> sectionDrop = std::nullopt)
    {
        std::function<void(const QUrl &)> reorder;
        std::function<void(const QList<QUrl> &, Edge)> pin;
        if (item.id.startsWith(QLatin1String("pin:")))
            reorder = [this](const QUrl &url) { reordered << url; };
        if (inFavorites)
            pin = [this](const QList<QUrl> &urls, Edge edge) { pinned << std::pair(urls, edge); };
        auto row = std::make_unique<SidebarRow>(*app, item, active, reorder, sectionDrop, inFavorites, pin);
        QSignalSpy loaded(row.get(), &SidebarRow::loaded);
        EXPECT_TRUE(loaded.wait(5000)) << "the row's reads finish";
        row->resize(240, row->sizeHint().height());
        return row;
    }
    static std::unique_ptr<QMimeData> files(const QList<QUrl> &urls)
    {
        auto data = std::make_unique<QMimeData>();
        data->setUrls(urls);
        return data;
    }
    static bool enter(SidebarRow &row, const QMimeData &data, double y)
    {
        QDragEnterEvent event(QPoint(20, int(y)), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(&row, &event);
        return event.isAccepted();
    }
    static void leave(SidebarRow &row)
    {
        QDragLeaveEvent event;
        QCoreApplication::sendEvent(&row, &event);
    }
    static bool drop(SidebarRow &row, const QMimeData &data, double y)
    {
        QDropEvent event(QPointF(20, y), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(&row, &event);
        return event.isAccepted();
    }
    static void hover(QWidget &widget, bool in)
    {
        if (in) {
            QEnterEvent event(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
            QCoreApplication::sendEvent(&widget, &event);
        } else {
            QEvent event(QEvent::Leave);
            QCoreApplication::sendEvent(&widget, &event);
        }
    }
    SidebarItem folderItem(const QString &id, const QString &relative)
    {
        SidebarItem item = sidebarItem(id, platform::lastPathComponent(relative), platform::fileUrl(tree.dir(relative)));
        item.icon = SidebarItem::Symbol{QStringLiteral("folder"), {}};
        return item;
    }

    TempTree tree;
    std::shared_ptr<platform::ManualTimeSource> clock = std::make_shared<platform::ManualTimeSource>();
    std::unique_ptr<AppState> app;
    QList<std::pair<QList<QUrl>, QUrl>> moved, copied;
    QList<std::pair<QList<QUrl>, Edge>> pinned;
    QList<QUrl> reordered;
};

TEST(SidebarRowMetrics, SizesFollowTheIconSize)
{
    const SidebarRowMetrics small = SidebarRowMetrics::forSize(SidebarIconSize::small);
    const SidebarRowMetrics medium = SidebarRowMetrics::forSize(SidebarIconSize::medium);
    const SidebarRowMetrics large = SidebarRowMetrics::forSize(SidebarIconSize::large);
    const auto fields = [](const SidebarRowMetrics &m) {
        return std::vector<double>{m.spacing,  m.verticalPadding, m.iconFrame,   m.templateFrame, m.dotSymbol,
                                   m.otherSymbol, m.nameFont,     m.captionFont, m.badgeFont,     m.badgeHeight};
    };
    EXPECT_EQ(fields(small), (std::vector<double>{7, 3, 16, 17, 9, 12, 11, 9, 8, 13.5}));
    EXPECT_EQ(fields(medium), (std::vector<double>{9, 3, 18, 19, 11, 15, 13, 10, 8.5, 14}));
    EXPECT_EQ(fields(large), (std::vector<double>{11, 4, 24, 25, 13, 18, 15, 11, 10, 15.5}));
}

namespace {

/// The file system calls with the free space of one folder's volume set by the test.
class FreeSpaceCalls : public platform::FileSystemCalls
{
public:
    QByteArray path;
    std::atomic<quint64> freeBlocks{0};
    std::atomic<int> reads{0};
    std::expected<struct statvfs, int> statvfs(const QByteArray &asked) override
    {
        std::expected<struct statvfs, int> real = platform::FileSystemCalls::statvfs(asked);
        if (asked != path || !real)
            return real;
        ++reads;
        real->f_frsize = 1'000'000;
        real->f_bavail = freeBlocks.load();
        return real;
    }
};

} // namespace

TEST_F(SidebarRowTest, ADrivesFreeSpaceFollowsTheTransfersThatWriteToIt)
{
    const QString drive = tree.dir(QStringLiteral("backup"));
    FreeSpaceCalls calls;
    calls.path = drive.toUtf8();
    calls.freeBlocks = 5000;
    platform::FileSystemCalls::setShared(&calls);
    FileTransferService service{clock};
    FileTransferService::setShared(&service);
    {
        SidebarItem volume = sidebarItem(QStringLiteral("vol:") + drive, QStringLiteral("backup"), platform::fileUrl(drive));
        volume.canEject = true;
        const std::unique_ptr<SidebarRow> row = makeRow(volume);
        EXPECT_EQ(row->freeSpace(), QStringLiteral("5 GB"));

        // A transfer to the drive runs: every 30 s the space is read again.
        FileTransferOperation copy;
        copy.id = QUuid::createUuid();
        copy.kind = FileTransferKind::copy;
        copy.destinationFolder = platform::fileUrl(drive);
        copy.items = {{QUuid::createUuid(), platform::fileUrl(tree.file(QStringLiteral("a.bin"))), platform::fileUrl(drive + QStringLiteral("/a.bin")),
                       1, 0, 0, FileTransferItemStatus::queued, std::nullopt}};
        const QUuid id = service.startExternal(copy);
        calls.freeBlocks = 4000;
        clock->advanceBy(29s);
        EXPECT_EQ(row->freeSpace(), QStringLiteral("5 GB")) << "not before 30 s";
        clock->advanceBy(2s);
        ASSERT_TRUE(waitUntil([&] { return row->freeSpace() == QStringLiteral("4 GB"); }));
        calls.freeBlocks = 3000;
        clock->advanceBy(31s);
        ASSERT_TRUE(waitUntil([&] { return row->freeSpace() == QStringLiteral("3 GB"); })) << "and again while it runs";

        // Its end reads it at once.
        calls.freeBlocks = 2500;
        service.updateItem(id, 0, FileTransferItemStatus::completed);
        service.setReceipt(std::nullopt, id);
        ASSERT_TRUE(waitUntil([&] { return row->freeSpace() == QStringLiteral("2.5 GB"); }));
    }
    FileTransferService::setShared(nullptr);
    platform::FileSystemCalls::setShared(nullptr);
}

TEST_F(SidebarRowTest, TrailingButtonTooltipAndCaption)
{
    const QString drive = tree.dir(QStringLiteral("stick"));
    SidebarItem volume = sidebarItem(QStringLiteral("vol:") + drive, QStringLiteral("stick"), platform::fileUrl(drive));
    volume.canEject = true;
    SidebarItem labelled = volume;
    labelled.subtitle = QStringLiteral("nas");

    const RemoteConnection sftp = remoteConnection(RemoteScheme::sftp, QStringLiteral("host"));
    const RemoteConnection smb = remoteConnection(RemoteScheme::smb, QStringLiteral("nas"), QStringLiteral("/Media"));
    const RemoteConnection idle = remoteConnection(RemoteScheme::ftp, QStringLiteral("idle"));
    ServerStore::shared().setConnections({sftp, smb, idle});
    RemoteSessionRegistry::shared().openSessionForTesting(sftp);
    MountTable table(tree.file(QStringLiteral("mountinfo"), "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
                                                            "2 1 0:50 / /mnt/media rw - cifs //NAS/Media rw\n"));
    MountTable::setShared(&table);
    const auto server = [](const RemoteConnection &c) {
        return sidebarItem(QStringLiteral("server:") + c.id(), c.host, QUrl(QStringLiteral("sftp://") + c.host));
    };
    const QUrl pinnedFolder = platform::fileUrl(tree.dir(QStringLiteral("fav")));
    PinnedItemsService::shared().setItems({pinnedFolder});
    SidebarItem pin = sidebarItem(QStringLiteral("pin:") + pinnedFolder.path(), QStringLiteral("fav"), pinnedFolder);

    struct Case {
        const char *name;
        SidebarItem item;
        QString buttonWhileResting;
        QString buttonWhileHovered;
        QString tooltip;
        bool freeSpaceCaption;
    };
    const Case cases[] = {
        {"a drive", volume, "Eject", "Eject", "stick", true},
        {"a drive with a subtitle is never measured", labelled, "Eject", "Eject", "stick", false},
        {"a connected in-app server", server(sftp), "Disconnect", "Disconnect", "host", false},
        {"a mounted share", server(smb), "Disconnect", "Disconnect", "nas", false},
        {"a server not connected", server(idle), "", "", "idle", false},
        {"a favourite: remove only while hovered", pin, "", "Remove from Favorites", "fav", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<SidebarRow> row = makeRow(c.item);
        EXPECT_EQ(row->toolTip(), c.tooltip);
        const auto help = [&] { return row->accessoryButton() ? row->accessoryButton()->toolTip() : QString(); };
        EXPECT_EQ(help(), c.buttonWhileResting);
        hover(*row, true);
        EXPECT_EQ(help(), c.buttonWhileHovered);
        hover(*row, false);
        EXPECT_EQ(help(), c.buttonWhileResting);
        if (c.freeSpaceCaption) {
            ASSERT_TRUE(row->freeSpace().has_value());
            EXPECT_EQ(row->caption(), *row->freeSpace() + QStringLiteral(" free"));
        } else {
            EXPECT_FALSE(row->freeSpace().has_value());
            EXPECT_EQ(row->caption(), c.item.subtitle);
        }
    }

    // The buttons act: a server's disconnect closes its session, a favourite is unpinned.
    RemoteSessionRegistry::shared().clearDisconnectedKeysForTesting();
    makeRow(server(sftp))->accessoryButton()->click();
    EXPECT_EQ(RemoteSessionRegistry::shared().disconnectedKeysForTesting(), QStringList{sftp.sessionKey()});
    EXPECT_FALSE(RemoteSessionRegistry::shared().hasSession(sftp.sessionKey()));
    const std::unique_ptr<SidebarRow> favourite = makeRow(pin);
    hover(*favourite, true);
    favourite->accessoryButton()->click();
    EXPECT_TRUE(PinnedItemsService::shared().items().isEmpty());
}

// A narrow sidebar cuts a share's badge before its name: the name keeps its first 12
// characters wherever a row without a badge would keep them.
TEST_F(SidebarRowTest, TheBadgeGivesWayBeforeTheNameLosesItsFirstTwelveCharacters)
{
    const QString name = QStringLiteral("team-projects-archive");
    SidebarItem plain = sidebarItem(QStringLiteral("netmount:/mnt/team"), name, platform::fileUrl(tree.dir(QStringLiteral("team"))));
    plain.canEject = true;
    SidebarItem badged = plain;
    badged.badge = QStringLiteral("SMB");
    const std::unique_ptr<SidebarRow> without = makeRow(plain);
    const std::unique_ptr<SidebarRow> with = makeRow(badged);
    int kept = 0;
    for (int width = 60; width <= 400; width += 4) {
        without->resize(width, without->sizeHint().height());
        with->resize(width, with->sizeHint().height());
        if (!without->shownName().startsWith(name.left(12)))
            continue;
        ++kept;
        EXPECT_TRUE(with->shownName().startsWith(name.left(12))) << width << " px: " << with->shownName().toStdString();
    }
    EXPECT_GT(kept, 0) << "some width keeps twelve characters";
    with->resize(400, with->sizeHint().height());
    EXPECT_EQ(with->shownName(), name) << "room for the name and the badge";
}

// A server's name is cut within the room left of its Disconnect button, never drawn on under
// it, whatever the width; the badge gives way before the name is cut.
TEST_F(SidebarRowTest, AServerNameIsCutWithinTheRoomLeftOfItsButtonAndTheBadgeGivesWayFirst)
{
    const RemoteConnection sftp = remoteConnection(RemoteScheme::sftp, QStringLiteral("host"));
    ServerStore::shared().setConnections({sftp});
    RemoteSessionRegistry::shared().openSessionForTesting(sftp);
    const QString name = QStringLiteral("Build box of the night shift");
    SidebarItem item = sidebarItem(QStringLiteral("server:") + sftp.id(), name, QUrl(QStringLiteral("sftp://host")));
    item.badge = QStringLiteral("SFTP");
    const std::unique_ptr<SidebarRow> row = makeRow(item);
    ASSERT_TRUE(row->accessoryButton()) << "a connected server's row has its Disconnect button";
    row->show(); // a hidden widget hears of its resizes only when it shows
    bool badgeBesideTheWholeName = false;
    bool wholeNameWithoutTheBadge = false;
    for (int width = 600; width >= 40; width -= 2) {
        SCOPED_TRACE(width);
        row->resize(width, row->height());
        const QString shown = row->shownName();
        const QRectF text = row->nameRect();
        // No room at all past the icon: nothing of the name is drawn.
        EXPECT_TRUE(text.right() <= row->accessoryButton()->geometry().left() || (text.width() == 0 && shown.size() <= 1))
            << shown.toStdString();
        EXPECT_GE(text.left(), 0);
        EXPECT_TRUE(shown == name || shown.endsWith(QChar(0x2026)) || shown.isEmpty()) << shown.toStdString();
        EXPECT_TRUE(name.startsWith(shown.chopped(shown.endsWith(QChar(0x2026)) ? 1 : 0))) << shown.toStdString();
        if (row->showsBadge()) {
            EXPECT_EQ(shown, name) << "the badge goes before the name is cut";
            EXPECT_EQ(row->toolTip(), name);
            badgeBesideTheWholeName = true;
        } else {
            EXPECT_EQ(row->toolTip(), name + QStringLiteral(" (SFTP)"));
            wholeNameWithoutTheBadge = wholeNameWithoutTheBadge || shown == name;
        }
    }
    EXPECT_TRUE(badgeBesideTheWholeName);
    EXPECT_TRUE(wholeNameWithoutTheBadge);
    EXPECT_LT(row->shownName().size(), 12) << "at 40 px the name is cut to the room there is";

    // A short name is kept whole where it fits beside the button, and the long one is not: the
    // row of "pwdq@127.0.0.1" at a width that holds "NAS".
    item.name = QStringLiteral("NAS");
    const std::unique_ptr<SidebarRow> short_ = makeRow(item);
    short_->resize(100, short_->height());
    EXPECT_EQ(short_->shownName(), QStringLiteral("NAS"));
    EXPECT_LE(short_->nameRect().right(), short_->accessoryButton()->geometry().left());
    item.name = QStringLiteral("pwdq@127.0.0.1");
    const std::unique_ptr<SidebarRow> long_ = makeRow(item);
    long_->resize(100, long_->height());
    EXPECT_TRUE(long_->shownName().endsWith(QChar(0x2026))) << long_->shownName().toStdString();
    EXPECT_LE(long_->nameRect().right(), long_->accessoryButton()->geometry().left());
}

TEST_F(SidebarRowTest, ACountShowsAtTheDefaultWidthAndTheNameIsCutBeforeItGoes)
{
    const QString name = QStringLiteral("Links You Sent");
    SidebarItem item = sidebarItem(QStringLiteral("shared-links"), name, QUrl(QStringLiteral("wrenfold:Shared")));
    item.badge = QStringLiteral("12");
    const std::unique_ptr<SidebarRow> row = makeRow(item);
    row->show(); // a hidden widget hears of its resizes only when it shows
    row->resize(int(AppState::defaultSidebarWidth()), row->height());
    EXPECT_TRUE(row->showsBadge()) << "at the sidebar's default width";
    EXPECT_EQ(row->toolTip(), name);

    bool countBesideACutName = false;
    bool gone = false;
    for (int width = 400; width >= 40; width -= 2) {
        SCOPED_TRACE(width);
        row->resize(width, row->height());
        const QString shown = row->shownName();
        if (row->showsBadge()) {
            // The count stays while the name keeps its first characters; past that it goes,
            // and the name is cut within the room, as any row's.
            EXPECT_TRUE(shown.startsWith(name.left(SidebarRow::kKeptNameCharacters))) << shown.toStdString();
            EXPECT_FALSE(gone) << "the count went at a wider row";
            countBesideACutName = countBesideACutName || shown != name;
        } else {
            gone = true;
        }
    }
    EXPECT_TRUE(countBesideACutName);
    EXPECT_FALSE(row->showsBadge()) << "at 40 px";
    EXPECT_EQ(row->toolTip(), name + QStringLiteral(" (12)"));
}

TEST_F(SidebarRowTest, AServerRowOffersDisconnectOnceAConnectIsNoted)
{
    const RemoteConnection sftp = remoteConnection(RemoteScheme::sftp, QStringLiteral("host"));
    ServerStore::shared().setConnections({sftp});
    const std::unique_ptr<SidebarRow> row =
        makeRow(sidebarItem(QStringLiteral("server:") + sftp.id(), sftp.host, QUrl(QStringLiteral("sftp://host"))));
    EXPECT_FALSE(row->accessoryButton());
    // A connect elsewhere (its card, the sheet) opens the session, then notes it in the store.
    RemoteSessionRegistry::shared().openSessionForTesting(sftp);
    ServerStore::shared().noteConnected(sftp);
    ASSERT_TRUE(row->accessoryButton()) << "no hover needed";
    EXPECT_EQ(row->accessoryButton()->toolTip(), QStringLiteral("Disconnect"));
}

// A disconnected server's row loses its button as the sidebar is rebuilt under the pointer: Qt
// is still handing enter and leave events to that button when the row hears its leave.
TEST_F(SidebarRowTest, TheButtonUnderThePointerGoesSafelyWhenItsServerDisconnects)
{
    const RemoteConnection sftp = remoteConnection(RemoteScheme::sftp, QStringLiteral("host"));
    ServerStore::shared().setConnections({sftp});
    RemoteSessionRegistry::shared().openSessionForTesting(sftp);
    QWidget window;
    window.resize(260, 80);
    auto *container = new QWidget(&window);
    container->resize(260, 80);
    std::unique_ptr<SidebarRow> made =
        makeRow(sidebarItem(QStringLiteral("server:") + sftp.id(), sftp.host, QUrl(QStringLiteral("sftp://host"))));
    SidebarRow *row = made.release();
    row->setParent(container);
    row->move(0, 20);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QPointer<RowAccessoryButton> button = row->accessoryButton();
    ASSERT_TRUE(button);
    QTest::mouseMove(button, button->rect().center());
    ASSERT_TRUE(waitUntil([&] { return button->underMouse(); }, 5000));

    RemoteSessionRegistry::shared().closeSessionsForTesting();
    container->hide(); // as a rebuild hides the old sections
    EXPECT_FALSE(row->accessoryButton()) << "no disconnect button for a server that is not connected";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(button);
    delete container;
    QTest::mouseMove(&window, QPoint(5, 5));
}

TEST_F(SidebarRowTest, FreeSpaceIsWhatDfCallsAvailable)
{
    const QString folder = tree.dir(QStringLiteral("measured"));
    const ProcessResult df = run(QStringLiteral("df"), {QStringLiteral("-B1"), QStringLiteral("--output=avail"), folder});
    ASSERT_EQ(df.exitCode, 0) << df.err.constData();
    const qint64 expected = df.out.split('\n').value(1).trimmed().toLongLong();
    const std::optional<qint64> free = SidebarRow::freeBytes(platform::fileUrl(folder));
    ASSERT_TRUE(free.has_value());
    // Other programs write meanwhile: the two readings agree to within 64 MiB.
    EXPECT_LT(std::abs(*free - expected), qint64(64) << 20) << *free << " against " << expected;
    EXPECT_FALSE(SidebarRow::freeBytes(QUrl(QStringLiteral("sftp://host/"))).has_value());
}

TEST_F(SidebarRowTest, FilesDropIntoTheFolderByTheKeysHeldAtTheDrop)
{
    const SidebarItem item = folderItem(QStringLiteral("documents"), QStringLiteral("Documents"));
    const QList<QUrl> urls{platform::fileUrl(tree.file(QStringLiteral("a.txt")))};
    struct Case {
        const char *name;
        Qt::KeyboardModifiers keys;
        bool copies;
    };
    const Case cases[] = {
        {"no key: one volume, a move", Qt::NoModifier, false},
        {"Shift: a move", Qt::ShiftModifier, false},
        {"Ctrl: a copy", Qt::ControlModifier, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        moved.clear();
        copied.clear();
        FileDropOperation::setKeyReader([keys = c.keys] { return keys; });
        const std::unique_ptr<SidebarRow> row = makeRow(item);
        ASSERT_TRUE(row->isFolder());
        const auto data = files(urls);
        ASSERT_TRUE(enter(*row, *data, row->height() / 2.0));
        EXPECT_TRUE(row->targets().dropTargeted);
        EXPECT_TRUE(drop(*row, *data, row->height() / 2.0));
        EXPECT_FALSE(row->targets().dropTargeted);
        EXPECT_TRUE(waitUntil([&] { return !moved.isEmpty() || !copied.isEmpty(); }));
        const auto expected = QList<std::pair<QList<QUrl>, QUrl>>{{urls, item.url}};
        EXPECT_EQ(c.copies ? copied : moved, expected);
        EXPECT_TRUE((c.copies ? moved : copied).isEmpty());
    }
}

TEST_F(SidebarRowTest, FavoritesRowsPinAtTheirEdgesAndTakeMovedFavourites)
{
    const QUrl a = platform::fileUrl(tree.dir(QStringLiteral("a")));
    const QUrl b = platform::fileUrl(tree.dir(QStringLiteral("b")));
    PinnedItemsService::shared().setItems({a, b});
    SidebarItem item = sidebarItem(QStringLiteral("pin:") + b.path(), QStringLiteral("b"), b);
    const std::unique_ptr<SidebarRow> row = makeRow(item, false, true);
    const QList<QUrl> urls{platform::fileUrl(tree.dir(QStringLiteral("new")))};

    const auto data = files(urls);
    ASSERT_TRUE(enter(*row, *data, 1));
    EXPECT_EQ(row->targets().pinEdge, Edge::top);
    EXPECT_FALSE(row->targets().dropTargeted);
    EXPECT_TRUE(drop(*row, *data, 1));
    EXPECT_EQ(pinned, (QList<std::pair<QList<QUrl>, Edge>>{{urls, Edge::top}}));
    EXPECT_TRUE(moved.isEmpty() && copied.isEmpty());

    const auto favourite = files({PinnedItemsService::favoriteURL(a)});
    ASSERT_TRUE(enter(*row, *favourite, row->height() / 2.0));
    EXPECT_TRUE(row->targets().reorderTargeted);
    EXPECT_TRUE(drop(*row, *favourite, row->height() / 2.0));
    EXPECT_EQ(reordered, QList<QUrl>{a});

    // A row of another section refuses a moved favourite.
    const std::unique_ptr<SidebarRow> place = makeRow(folderItem(QStringLiteral("desktop"), QStringLiteral("Desktop")));
    EXPECT_FALSE(enter(*place, *favourite, 5));
}

TEST_F(SidebarRowTest, TheHomeTrashNeverTakesFiles)
{
    QDir().mkpath(platform::localPathOrEmpty(homeTrashURL()));
    SidebarItem trash = sidebarItem(QStringLiteral("trash"), QStringLiteral("Trash"), homeTrashURL());
    const std::unique_ptr<SidebarRow> row = makeRow(trash);
    EXPECT_FALSE(row->isFolder());
    EXPECT_FALSE(enter(*row, *files({platform::fileUrl(tree.file(QStringLiteral("x.txt")))}), 5));
}

TEST_F(SidebarRowTest, SpringLoadingOpensTheFolderAfterTheDelayOnly)
{
    const SidebarItem item = folderItem(QStringLiteral("downloads"), QStringLiteral("Downloads"));
    const auto delay = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::duration<double>(FileDropOperation::springLoadingDelay()));
    const auto data = files({platform::fileUrl(tree.file(QStringLiteral("a.txt")))});
    BrowserState *pane = SidebarRow::locationPane(*app);
    ASSERT_NE(pane, nullptr);
    const QUrl start = pane->currentURL();

    {
        SCOPED_TRACE("leaving 0.1 s early");
        const std::unique_ptr<SidebarRow> row = makeRow(item);
        ASSERT_TRUE(enter(*row, *data, 10));
        clock->advanceBy(delay - 100ms);
        leave(*row);
        clock->advanceBy(1s);
        EXPECT_EQ(pane->currentURL(), start);
    }
    {
        SCOPED_TRACE("hovering for the delay");
        const std::unique_ptr<SidebarRow> row = makeRow(item);
        ASSERT_TRUE(enter(*row, *data, 10));
        clock->advanceBy(delay);
        EXPECT_EQ(pane->currentURL(), item.url);
    }
}

TEST_F(SidebarRowTest, RowsDrawAtEachSize)
{
    const QString drive = tree.dir(QStringLiteral("stick"));
    SidebarItem place = folderItem(QStringLiteral("documents"), QStringLiteral("Documents"));
    SidebarItem volume = sidebarItem(QStringLiteral("vol:") + drive, QStringLiteral("stick"), platform::fileUrl(drive));
    volume.canEject = true;
    volume.icon = SidebarItem::Symbol{QStringLiteral("externaldrive"), {}};
    const RemoteConnection sftp = remoteConnection(RemoteScheme::sftp, QStringLiteral("host"), {}, QStringLiteral("Build box"));
    ServerStore::shared().setConnections({sftp});
    RemoteSessionRegistry::shared().openSessionForTesting(sftp);
    SidebarItem server = sidebarItem(QStringLiteral("server:") + sftp.id(), QStringLiteral("Build box"), QUrl(QStringLiteral("sftp://host")));
    server.icon = SidebarItem::Symbol{QStringLiteral("lock.shield"), {}};
    server.badge = QStringLiteral("SFTP");
    server.subtitle = QStringLiteral("host");
    SidebarItem tag = sidebarItem(QStringLiteral("tag:red"), QStringLiteral("Red"), QUrl::fromLocalFile(QStringLiteral("/__wrenfold__/Tags/Red")));
    tag.icon = SidebarItem::Symbol{QStringLiteral("circle.fill"), SidebarTint::tagColor(TagColor::red)};
    const QUrl favourite = platform::fileUrl(tree.dir(QStringLiteral("Projects")));
    SidebarItem pin = sidebarItem(QStringLiteral("pin:") + favourite.path(), QStringLiteral("Projects"), favourite);

    const QString out = qEnvironmentVariable("WF_LOOK_DIR");
    for (const SidebarIconSize size : {SidebarIconSize::small, SidebarIconSize::medium, SidebarIconSize::large}) {
        SidebarMetrics::shared().setSize(size);
        const SidebarRowMetrics m = SidebarRowMetrics::forSize(size);
        struct Shown {
            const char *name;
            SidebarItem item;
            bool active, hovered, targeted;
        };
        const Shown rows[] = {
            {"place", place, false, false, false},   {"drive", volume, false, false, false},
            {"server", server, false, false, false}, {"hovered-favourite", pin, false, true, false},
            {"active", place, true, false, false},   {"tag", tag, false, false, false},
            {"drop-target", place, false, false, true},
        };
        for (const Shown &shown : rows) {
            SCOPED_TRACE(shown.name);
            const std::unique_ptr<SidebarRow> row = makeRow(shown.item, shown.active);
            if (shown.hovered)
                hover(*row, true);
            if (shown.targeted)
                enter(*row, *files({platform::fileUrl(tree.file(QStringLiteral("t.txt")))}), row->height() / 2.0);
            EXPECT_GE(row->height(), int(m.iconFrame + 2 * m.verticalPadding));
            const QImage image = row->grab().toImage().convertToFormat(QImage::Format_ARGB32);
            if (!out.isEmpty())
                image.save(QStringLiteral("%1/row-%2-%3.png").arg(out).arg(int(size)).arg(QLatin1String(shown.name)));
            // Away from the rounded corners and the contents: the background the state asks for.
            const QColor background = image.pixelColor(image.width() / 2, 1);
            if (shown.active || shown.targeted) {
                EXPECT_EQ(background.rgb(), ControlColors::selection().rgb());
            }
            if (shown.hovered) {
                EXPECT_NE(background.rgb(), row->palette().window().color().rgb());
            }
        }
    }
}

} // namespace
} // namespace wf::test
