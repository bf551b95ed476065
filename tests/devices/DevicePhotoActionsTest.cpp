// Deleting photos on a phone, copying them to Downloads and onto the Shelf, and dragging them
// out of the pane. A scripted camera decides where the hardware would; the session fetches its
// files into real temporary copies, and the copies land in real folders.

#include "activity/ActivityLog.h"
#include "archives/ArchiveEntryPromise.h"
#include "browser/BrowserState.h"
#include "browser/WindowRegistry.h"
#include "devices/DevicePhotoPromise.h"
#include "devices/DevicePhotosSession.h"
#include "drawer/ShelfService.h"
#include "model/MobileDeviceService.h"
#include "operations/DevicePhotos.h"
#include "operations/FileTransferService.h"
#include "operations/PendingDrop.h"
#include "platform/AlertService.h"
#include "platform/Beep.h"
#include "platform/NewFileMode.h"
#include "remote/RemoteSessionRegistry.h"
#include "ui/IslandNoticeService.h"
#include "views/RowDragData.h"
#include "support/LogCapture.h"
#include "support/ScriptedCameraDevice.h"
#include "support/TaskSupport.h"
#include "support/PointerDrags.h"
#include "support/TestSupport.h"
#include "support/XDisplay.h"
#include "support/XvfbChild.h"

#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFileInfo>
#include <QtCore/QMimeData>
#include <QtCore/QScopeGuard>
#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <QtGui/QWindow>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace wf;
using namespace wf::test;

namespace {

const QString kPhone = QStringLiteral("00008030-001A35E23C38802E");

QUrl photosURL()
{
    return QUrl(QStringLiteral("wrenfold-device://%1/photos").arg(kPhone.toLower()));
}

QByteArray bytesOf(int index, qint64 size)
{
    QByteArray bytes(size, '\0');
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char((i * 13 + index * 5) & 0xff);
    return bytes;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

QStringList namesIn(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    names.sort();
    return names;
}

class DevicePhotoActionsTest : public ::testing::Test
{
public:
    MobileDeviceService &devices = MobileDeviceService::shared();
    FileTransferService &transfers = FileTransferService::shared();
    std::shared_ptr<ScriptedCameraDevice> camera = std::make_shared<ScriptedCameraDevice>();
    std::shared_ptr<DevicePhotosSession> session;
    std::unique_ptr<BrowserState> pane;
    TempTree home;
    QString downloads;
    QByteArray savedConfigHome;
    std::function<int(const platform::Alert &)> answer = [](const platform::Alert &) { return 0; };

    void SetUp() override
    {
        // A configuration folder of this test's own names the Downloads folder.
        savedConfigHome = qgetenv("XDG_CONFIG_HOME");
        downloads = home.dir(QStringLiteral("My Downloads"));
        const QString config = home.dir(QStringLiteral("config"));
        QFile dirs(config + QStringLiteral("/user-dirs.dirs"));
        ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
        dirs.write("XDG_DOWNLOAD_DIR=\"" + QFile::encodeName(downloads) + "\"\n");
        dirs.close();
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));

        devices.resetForTesting();
        MobileDevice phone;
        phone.id = kPhone;
        phone.name = QStringLiteral("Studio Phone");
        devices.update(phone);
        devices.setPhotosSessionsForTesting([this](const QString &) { return session; });
        platform::AlertService::shared().clearShown();
        platform::AlertService::shared().setTestAnswerer([this](const platform::Alert &alert) { return answer(alert); });
        transfers.setIslandHosts(0);
        WindowOpenerBridge::shared().resetForTesting();
        ShelfService::shared().setItemsForTesting({});
        ActivityLog::clearEntries();
        platform::resetBeepCount();
    }
    void TearDown() override
    {
        pane.reset();
        if (session)
            session->close();
        RemoteSessionRegistry::shared().closeSessionsForTesting();
        session.reset();
        transfers.setIslandHosts(0);
        for (const FileTransferOperation &operation : QList<FileTransferOperation>(transfers.operations()))
            transfers.dismiss(operation.id);
        IslandNoticeService::shared().dismissNotice();
        platform::AlertService::shared().setTestAnswerer({});
        DevicePhotoActions::setBeforeDownloadsCopyForTesting({});
        DevicePhotoPromise::setFetchLimitForTesting({});
        WindowOpenerBridge::shared().resetForTesting();
        ShelfService::shared().setItemsForTesting({});
        devices.resetForTesting();
        qputenv("XDG_CONFIG_HOME", savedConfigHome);
        drainPools();
    }

    /// `count` photos on the scripted camera, each of its own bytes.
    void script(int count)
    {
        for (int i = 0; i < count; ++i) {
            const QString name = QStringLiteral("IMG_%1.JPG").arg(i + 1, 4, 10, QLatin1Char('0'));
            camera->files.append(cameraFile(QStringLiteral("100APPLE"), name, 900 + i * 41));
            camera->contents.insert(name, bytesOf(i, 900 + i * 41));
        }
    }
    void open()
    {
        session = std::make_shared<DevicePhotosSession>(kPhone);
        session->attach(camera);
        RemoteSessionRegistry::shared().adopt(session, QStringLiteral("wrenfold-device://") + kPhone.toLower());
        pane = std::make_unique<BrowserState>(photosURL());
        pane->load();
        ASSERT_TRUE(waitUntil([&] { return !pane->isLoading() && pane->items().size() == camera->files.size(); }, 60000))
            << "the pane never listed";
    }
    /// The pane's photos, sorted by name, the first `count`.
    QList<FileItem> photos(int count) const
    {
        QList<FileItem> items;
        for (const FileItem &item : pane->items())
            if (!item.isDirectory)
                items.append(item);
        std::sort(items.begin(), items.end(), [](const FileItem &a, const FileItem &b) { return a.name < b.name; });
        return items.first(std::min<qsizetype>(count, items.size()));
    }
    int removals() const { return int(camera->calls.filter(QStringLiteral("remove ")).size()); }
    QStringList alertTitles() const
    {
        QStringList titles;
        for (const platform::Alert &alert : platform::AlertService::shared().shownAlerts())
            titles << alert.title;
        return titles;
    }
    /// Answers the island's prompt once it is asked; its title.
    QString answerPrompt(bool yes)
    {
        if (!waitUntil([] { return IslandNoticeService::shared().prompt().has_value(); }, 60000))
            return QStringLiteral("(no prompt)");
        const IslandNoticeService::Prompt prompt = *IslandNoticeService::shared().prompt();
        (yes ? prompt.primary : prompt.secondary).handler();
        return prompt.title;
    }
    const ActivityEntry *deviceDeletion() const
    {
        for (const ActivityEntry &entry : ActivityLog::shared().recent())
            if (entry.kind == ActivityKind::deviceDelete)
                return &entry;
        return nullptr;
    }
};

} // namespace

// ---- Deleting on the device ------------------------------------------------------------------

TEST_F(DevicePhotoActionsTest, DeletingAsksByNameOrCountThenDeletesAndRecordsIt)
{
    script(9);
    open();
    int left = 9;
    const struct {
        const char *name;
        int count;
        bool island;
        const char *title;
    } cases[] = {
        {"one photo, alert", 1, false, "Delete “IMG_0001.JPG” from Studio Phone?"},
        {"one more, island", 1, true, "Delete “IMG_0002.JPG” from Studio Phone?"},
        {"two photos, island", 2, true, "Delete 2 items from Studio Phone?"},
        {"five photos, island", 5, true, "Delete 5 items from Studio Phone?"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The pane lists what the last case left.
        ASSERT_TRUE(waitUntil([&] { return !pane->isLoading() && pane->items().size() == left; }, 60000));
        left -= c.count;
        camera->calls.clear();
        platform::AlertService::shared().clearShown();
        ActivityLog::clearEntries();
        transfers.setIslandHosts(c.island ? 1 : 0);
        pane->setSelection({photos(1).first().url});
        const QList<FileItem> chosen = photos(c.count);
        bool done = false;
        auto drive = [&]() -> QCoro::Task<> {
            QCoro::Task<> running = DevicePhotoActions::runDelete(chosen, pane.get());
            co_await std::move(running);
            done = true;
        };
        QCoro::Task<> driving = drive();
        if (c.island) {
            ASSERT_TRUE(waitUntil([] { return IslandNoticeService::shared().prompt().has_value(); }, 60000));
            const IslandNoticeService::Prompt prompt = *IslandNoticeService::shared().prompt();
            EXPECT_EQ(prompt.title, c.title);
            EXPECT_EQ(prompt.subtitle, "They move to Recently Deleted on the iPhone for 30 days.");
            EXPECT_EQ(prompt.symbol, "exclamationmark");
            EXPECT_EQ(prompt.tone, IslandNoticeService::Tone::destructive);
            EXPECT_EQ(prompt.entries.size(), std::min(c.count, 4));
            EXPECT_EQ(prompt.entries.first().url, chosen.first().url);
            EXPECT_TRUE(prompt.entries.first().detail.has_value());
            EXPECT_EQ(prompt.entryNote, c.count == 5 ? std::optional<QString>("and 1 more") : std::nullopt);
            EXPECT_EQ(prompt.primary.title, "Delete");
            EXPECT_EQ(prompt.secondary.title, "Cancel");
            prompt.primary.handler();
        }
        ASSERT_TRUE(waitUntil([&] { return done; }, 60000));
        if (!c.island) {
            ASSERT_EQ(alertTitles(), QStringList{c.title});
            const platform::Alert alert = platform::AlertService::shared().shownAlerts().first();
            EXPECT_EQ(alert.buttons, (QStringList{"Delete", "Cancel"}));
            EXPECT_EQ(alert.style, platform::Alert::Style::Warning);
        }
        EXPECT_EQ(removals(), c.count);
        const ActivityEntry *entry = deviceDeletion();
        ASSERT_NE(entry, nullptr);
        ASSERT_EQ(entry->items.size(), c.count);
        EXPECT_EQ(entry->items.first().name, chosen.first().name);
        EXPECT_EQ(entry->items.first().from, QString::fromUtf8(chosen.first().url.toEncoded()));
        EXPECT_EQ(entry->place, "Studio Phone");
        EXPECT_TRUE(pane->selection().isEmpty());
    }
}

TEST_F(DevicePhotoActionsTest, DeletingStopsAtTheFirstFailureAndSaysWhy)
{
    script(5);
    open();
    camera->removeFailures.insert(QStringLiteral("IMG_0003.JPG"), platform::CameraError::failed(QStringLiteral("busy")));
    const QList<FileItem> chosen = photos(5);
    finish(DevicePhotoActions::runDelete(chosen, pane.get()));
    EXPECT_EQ(camera->calls.filter("remove "), (QStringList{"remove IMG_0001.JPG", "remove IMG_0002.JPG", "remove IMG_0003.JPG"}));
    const ActivityEntry *entry = deviceDeletion();
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(entry->items.size(), 2) << "only what was deleted, in one entry";
    EXPECT_EQ(entry->items[1].from, QString::fromUtf8(chosen[1].url.toEncoded()));
    ASSERT_EQ(alertTitles(), (QStringList{"Delete 5 items from Studio Phone?", "Couldn’t delete from Studio Phone"}));
    const QString message = platform::AlertService::shared().shownAlerts()[1].message;
    EXPECT_TRUE(message.contains("(WF-")) << message.toStdString();
    EXPECT_GE(platform::beepCount(), 1);
    // The pane, reloaded, lists what is left on the device.
    EXPECT_TRUE(waitUntil([&] { return !pane->isLoading() && pane->items().size() == 3; }, 60000)) << pane->items().size();
    EXPECT_EQ(photos(3).first().name, "IMG_0003.JPG");
}

TEST_F(DevicePhotoActionsTest, NothingIsDeletedWhenRefusedCancelledOrUnplugged)
{
    script(3);
    open();
    // Cancel: nothing deleted, and the pane is not even reloaded.
    int loads = 0;
    QObject::connect(pane.get(), &BrowserState::isLoadingChanged, [&] { ++loads; });
    answer = [](const platform::Alert &) { return 1; };
    finish(DevicePhotoActions::runDelete(photos(2), pane.get()));
    EXPECT_EQ(removals(), 0);
    EXPECT_EQ(loads, 0);
    EXPECT_EQ(deviceDeletion(), nullptr);

    // The same in the island.
    transfers.setIslandHosts(1);
    bool done = false;
    auto drive = [&]() -> QCoro::Task<> {
        QCoro::Task<> running = DevicePhotoActions::runDelete(photos(2), pane.get());
        co_await std::move(running);
        done = true;
    };
    QCoro::Task<> driving = drive();
    EXPECT_EQ(answerPrompt(false), "Delete 2 items from Studio Phone?");
    ASSERT_TRUE(waitUntil([&] { return done; }, 60000));
    EXPECT_EQ(removals(), 0);
    transfers.setIslandHosts(0);

    // Unplugged before the answer: the first item finds no session.
    platform::AlertService::shared().clearShown();
    answer = [](const platform::Alert &alert) {
        if (alert.title.startsWith("Delete"))
            RemoteSessionRegistry::shared().closeSessionsForTesting();
        return 0;
    };
    finish(DevicePhotoActions::runDelete(photos(2), pane.get()));
    EXPECT_EQ(removals(), 0);
    ASSERT_EQ(platform::AlertService::shared().shownAlerts().size(), 2);
    EXPECT_TRUE(platform::AlertService::shared().shownAlerts()[1].message.startsWith("The device is not connected. (WF-"));
}

TEST_F(DevicePhotoActionsTest, ACameraThatCannotDeleteIsRefusedUnasked)
{
    script(2);
    camera->deletable = false;
    open();
    for (const bool island : {false, true}) {
        SCOPED_TRACE(island ? "island" : "alert");
        transfers.setIslandHosts(island ? 1 : 0);
        platform::AlertService::shared().clearShown();
        const int beeps = platform::beepCount();
        finish(DevicePhotoActions::runDelete(photos(1), pane.get()));
        EXPECT_EQ(platform::beepCount(), beeps + 1);
        EXPECT_EQ(removals(), 0);
        EXPECT_FALSE(IslandNoticeService::shared().prompt().has_value()) << "nothing is asked";
        const QString title = QStringLiteral("Photos can’t be deleted from Studio Phone here");
        const QString message = QStringLiteral(
            "iCloud Photos is on, so this iPhone only lets you delete photos on the iPhone itself. Copying still works.");
        if (island) {
            ASSERT_TRUE(IslandNoticeService::shared().notice().has_value());
            const IslandNoticeService::Notice notice = *IslandNoticeService::shared().notice();
            EXPECT_EQ(notice.title, title);
            EXPECT_EQ(notice.subtitle, message);
            EXPECT_EQ(notice.tone, IslandNoticeService::Tone::warning);
            EXPECT_EQ(notice.symbol, "exclamationmark");
            EXPECT_EQ(notice.autoDismiss, 8.0);
            EXPECT_EQ(notice.state, pane.get());
            EXPECT_TRUE(platform::AlertService::shared().shownAlerts().isEmpty());
        } else {
            ASSERT_EQ(alertTitles(), QStringList{title});
            EXPECT_EQ(platform::AlertService::shared().shownAlerts().first().message, message);
            EXPECT_EQ(platform::AlertService::shared().shownAlerts().first().buttons, QStringList{"OK"});
        }
    }
    // No items, or a pane that shows no device: a beep only.
    const int beeps = platform::beepCount();
    finish(DevicePhotoActions::runDelete({}, pane.get()));
    BrowserState local(QUrl::fromLocalFile(home.path()));
    finish(DevicePhotoActions::runDelete(photos(1), &local));
    EXPECT_EQ(platform::beepCount(), beeps + 2);
}

// ---- Copy to Downloads -----------------------------------------------------------------------

TEST_F(DevicePhotoActionsTest, CopiesToDownloadsTakeFreeNamesAndAreShownSelected)
{
    script(3);
    camera->files.append(cameraFile(QStringLiteral("100APPLE"), QStringLiteral("Photo"), 300, QString()));
    camera->contents.insert(QStringLiteral("Photo"), bytesOf(9, 300));
    open();
    QFile taken(downloads + QStringLiteral("/IMG_0001.JPG"));
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.write("a browser's download");
    taken.close();
    QFile photo(downloads + QStringLiteral("/Photo"));
    ASSERT_TRUE(photo.open(QIODevice::WriteOnly));
    photo.close();

    QList<FileItem> items = photos(4);
    FileItem album;
    album.url = QUrl(photosURL().toString() + QStringLiteral("/100APPLE"));
    album.name = QStringLiteral("100APPLE");
    album.isDirectory = true;
    items.insert(1, album);
    const QList<QUrl> copies = finish(DevicePhotoActions::runCopyToDownloads(items, pane.get()));
    EXPECT_EQ(namesIn(downloads), (QStringList{"IMG_0001 2.JPG", "IMG_0001.JPG", "IMG_0002.JPG", "IMG_0003.JPG", "Photo", "Photo 2"}));
    EXPECT_EQ(readAll(downloads + "/IMG_0001.JPG"), "a browser's download");
    EXPECT_EQ(readAll(downloads + "/IMG_0001 2.JPG"), camera->contents.value("IMG_0001.JPG"));
    EXPECT_EQ(readAll(downloads + "/IMG_0003.JPG"), camera->contents.value("IMG_0003.JPG"));
    EXPECT_EQ(readAll(downloads + "/Photo 2"), camera->contents.value("Photo"));
    // A file like any other, not private as the session's temporary copy is.
    struct stat copyInfo {};
    ASSERT_EQ(::stat(QFile::encodeName(downloads + "/IMG_0002.JPG").constData(), &copyInfo), 0);
    EXPECT_EQ(copyInfo.st_mode & 0777, platform::newFileMode());
    ASSERT_EQ(copies.size(), 4);
    EXPECT_EQ(WindowOpenerBridge::shared().pendingRevealed(), copies);
    EXPECT_TRUE(platform::AlertService::shared().shownAlerts().isEmpty());
    // The temporary copies stay for previews and later drags.
    EXPECT_TRUE(session->hasTemporaryCopy(items[0].url.path()));

    // Again: the next free number; and a pane on Downloads selects every copy.
    const QList<QUrl> again = finish(DevicePhotoActions::runCopyToDownloads(photos(1), pane.get()));
    EXPECT_EQ(again, QList<QUrl>{QUrl::fromLocalFile(downloads + "/IMG_0001 3.JPG")});
    WindowOpenerBridge::shared().reveal(copies);
    BrowserState shown(QUrl::fromLocalFile(downloads));
    shown.load();
    ASSERT_TRUE(waitUntil([&] { return shown.selection().size() == 4; }, 60000));
    EXPECT_EQ(shown.selection(), QSet<QUrl>(copies.cbegin(), copies.cend()));

    // Folders only: nothing at all.
    const int beeps = platform::beepCount();
    EXPECT_TRUE(finish(DevicePhotoActions::runCopyToDownloads({album}, pane.get())).isEmpty());
    EXPECT_EQ(platform::beepCount(), beeps);
}

TEST_F(DevicePhotoActionsTest, AFileThatAppearsAtTheChosenNameIsNeverReplaced)
{
    script(1);
    open();
    DevicePhotoActions::setBeforeDownloadsCopyForTesting([](const QString &path) {
        QFile appeared(path);
        if (appeared.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            appeared.write("finished just now");
    });
    const QList<QUrl> copies = finish(DevicePhotoActions::runCopyToDownloads(photos(1), pane.get()));
    EXPECT_EQ(readAll(downloads + "/IMG_0001.JPG"), "finished just now");
    EXPECT_EQ(copies, QList<QUrl>{QUrl::fromLocalFile(downloads + "/IMG_0001 2.JPG")});
    EXPECT_EQ(readAll(downloads + "/IMG_0001 2.JPG"), camera->contents.value("IMG_0001.JPG"));
    EXPECT_EQ(namesIn(downloads), (QStringList{"IMG_0001 2.JPG", "IMG_0001.JPG"})) << "no hidden partial copy left";
}

TEST_F(DevicePhotoActionsTest, AFailedCopyIsReportedOnlyWhileThePaneShowsTheDevice)
{
    script(3);
    open();
    camera->downloadFailures.insert(QStringLiteral("IMG_0002.JPG"), platform::CameraError::failed(QStringLiteral("cable")));
    const QList<QUrl> copies = finish(DevicePhotoActions::runCopyToDownloads(photos(3), pane.get()));
    EXPECT_EQ(copies, QList<QUrl>{QUrl::fromLocalFile(downloads + "/IMG_0001.JPG")}) << "stops at the failure";
    EXPECT_EQ(namesIn(downloads), QStringList{"IMG_0001.JPG"});
    ASSERT_EQ(alertTitles(), QStringList{"Couldn’t copy from Studio Phone"});
    EXPECT_TRUE(platform::AlertService::shared().shownAlerts().first().message.contains("(WF-"));
    EXPECT_EQ(WindowOpenerBridge::shared().pendingRevealed(), copies) << "what was copied is still shown";

    // The pane went elsewhere meanwhile: the failure is dropped.
    platform::AlertService::shared().clearShown();
    camera->holdTransfers = true;
    const QList<FileItem> items = photos(3).mid(1);
    bool done = false;
    auto drive = [&]() -> QCoro::Task<> {
        QCoro::Task<QList<QUrl>> running = DevicePhotoActions::runCopyToDownloads(items, pane.get());
        co_await std::move(running);
        done = true;
    };
    QCoro::Task<> driving = drive();
    ASSERT_TRUE(waitUntil([&] { return camera->heldCount() > 0; }, 60000));
    pane.reset();
    camera->release();
    ASSERT_TRUE(waitUntil([&] { return done; }, 60000));
    EXPECT_TRUE(platform::AlertService::shared().shownAlerts().isEmpty());
}

// ---- The Shelf -------------------------------------------------------------------------------

TEST_F(DevicePhotoActionsTest, TheShelfGetsCopiesOfItsOwnThatOutliveTheSession)
{
    script(3);
    open();
    camera->downloadFailures.insert(QStringLiteral("IMG_0002.JPG"), platform::CameraError::failed(QStringLiteral("cable")));
    const QList<QUrl> copies = finish(DevicePhotoActions::runAddToShelf(photos(3)));
    ASSERT_EQ(copies.size(), 2) << "the failing photo is left out";
    // The Shelf reads what it is given off the GUI thread before listing it.
    EXPECT_TRUE(waitUntil([&] { return ShelfService::shared().urls() == copies; }, 20000))
        << qPrintable(QDebug::toString(ShelfService::shared().urls()));
    EXPECT_EQ(QFileInfo(copies[0].toLocalFile()).fileName(), "IMG_0001.JPG");
    EXPECT_EQ(QFileInfo(copies[1].toLocalFile()).fileName(), "IMG_0003.JPG");
    EXPECT_TRUE(copies[0].toLocalFile().startsWith(DevicePhotoActions::shelfCopiesFolder() + u'/'));
    EXPECT_TRUE(platform::AlertService::shared().shownAlerts().isEmpty()) << "silently";

    session->close();
    RemoteSessionRegistry::shared().closeSessionsForTesting();
    EXPECT_TRUE(waitUntil([&] { return namesIn(session->temporaryFolder()).isEmpty(); }, 60000));
    EXPECT_EQ(readAll(copies[0].toLocalFile()), camera->contents.value("IMG_0001.JPG"));
    EXPECT_EQ(readAll(copies[1].toLocalFile()), camera->contents.value("IMG_0003.JPG"));

    // Nothing to put there: a beep, and the Shelf is left as it is.
    const int beeps = platform::beepCount();
    FileItem album;
    album.url = QUrl(photosURL().toString() + QStringLiteral("/100APPLE"));
    album.name = QStringLiteral("100APPLE");
    album.isDirectory = true;
    EXPECT_TRUE(finish(DevicePhotoActions::runAddToShelf({album})).isEmpty());
    EXPECT_EQ(platform::beepCount(), beeps + 1);
    EXPECT_EQ(ShelfService::shared().urls(), copies);
}

// ---- Dragging out ----------------------------------------------------------------------------

namespace {

QList<const FileItem *> pointers(const QList<FileItem> &items)
{
    QList<const FileItem *> all;
    for (const FileItem &item : items)
        all << &item;
    return all;
}

} // namespace

TEST_F(DevicePhotoActionsTest, ADragCarriesDeviceURLsAndMakesFilesOnlyForOtherPrograms)
{
    script(2);
    open();
    const QList<FileItem> items = photos(2);
    std::unique_ptr<QMimeData> data(DevicePhotoPromise::make(pointers(items)));
    ASSERT_NE(data, nullptr);

    // The app's own targets read the device URLs and fetch nothing.
    const QList<QUrl> urls{items[0].url, items[1].url};
    EXPECT_EQ(DevicePhotoPromise::itemURLs(*data), urls);
    EXPECT_TRUE(ArchiveEntryPromise::carriesEntries(*data));
    EXPECT_EQ(ArchiveEntryPromise::entryURLs(*data), urls);
    EXPECT_TRUE(PendingDrop::fileURLs(*data).isEmpty());
    // The list, the columns and the grid drag rows alike.
    std::unique_ptr<QMimeData> rows(makeRowDragData(pointers(items), Qt::CopyAction));
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(ArchiveEntryPromise::entryURLs(*rows), urls);
    EXPECT_EQ(session->cameraDownloads(), 0);

    // Another program asks for files: copies equal to the photos, in a fresh folder.
    ASSERT_TRUE(data->formats().contains("text/uri-list"));
    const QList<QUrl> files = data->urls();
    ASSERT_EQ(files.size(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(files[i].toLocalFile().startsWith(DevicePhotoPromise::dragFolder() + u'/'));
        EXPECT_EQ(QFileInfo(files[i].toLocalFile()).fileName(), items[i].name);
        EXPECT_EQ(readAll(files[i].toLocalFile()), camera->contents.value(items[i].name));
    }
    EXPECT_EQ(data->urls(), files) << "a later ask gets the same list";
    EXPECT_EQ(session->cameraDownloads(), 2);

    // Dragged again: the photos are not fetched twice.
    std::unique_ptr<QMimeData> again(DevicePhotoPromise::make(pointers(items.first(1))));
    ASSERT_EQ(again->urls().size(), 1);
    EXPECT_NE(again->urls().first(), files.first()) << "a folder of its own";
    EXPECT_EQ(session->cameraDownloads(), 2);
    EXPECT_EQ(again->data("image/jpeg"), camera->contents.value(items[0].name)) << "one photo also comes as itself";

    DevicePhotoPromise::removeStaleDragFolders();
    EXPECT_FALSE(QFileInfo::exists(DevicePhotoPromise::dragFolder()));
}

namespace {

/// A window of the app whose press drags its items as a phone pane's views do.
class PhotoDragSource final : public QWidget
{
public:
    QList<FileItem> items;

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), QColor(0x33, 0x66, 0x99)); }
    void mousePressEvent(QMouseEvent *) override
    {
        runViewDrag(this, DevicePhotoPromise::make(pointers(items)), QPixmap(), QPoint(), Qt::CopyAction, Qt::CopyAction);
    }
};

} // namespace

// Under a real X server with a window manager: one photo too large to fetch while a drop waits
// is dragged with the mouse onto another program, which takes it by direct save. The photo comes
// off the device only then, and lands where that program named, with its bytes.
TEST_F(DevicePhotoActionsTest, APhotoTooLargeToWaitForIsWrittenWhereAnotherProgramAsks)
{
    QProcess manager;
    const auto stopManager = qScopeGuard([&] {
        manager.terminate();
        manager.waitForFinished(5000);
    });
    bool inChild = false;
    runUnderXvfbWithWindowManager("WF_DEVICE_DIRECT_SAVE_X11_CHILD", QStringLiteral("DevicePhotoActionsTest.APhotoTooLargeToWaitForIsWrittenWhereAnotherProgramAsks"),
                                  manager, inChild);
    if (!inChild)
        return;
    script(1);
    open();
    QList<FileItem> large = photos(1);
    ASSERT_EQ(large.size(), 1);
    large[0].size = 200LL * 1024 * 1024;
    const QString inbox = home.dir(QStringLiteral("Inbox"));

    LineChild target;
    target.start(QStringLiteral(WF_BINARY_DIR "/bin/wf_directsave_target"));
    ASSERT_TRUE(waitUntil([&] { return !target.send(QStringLiteral("where")).startsWith(QLatin1String("at 0 0")); }, 20000));
    const QPoint to = centreOf(target.send(QStringLiteral("where")));
    ASSERT_EQ(target.send(QStringLiteral("into ") + inbox), QStringLiteral("ok"));

    PhotoDragSource source;
    source.items = large;
    source.setWindowTitle(QStringLiteral("phone photos"));
    source.setGeometry(40, 100, 300, 200);
    source.show();
    ASSERT_TRUE(waitUntil([&] { return source.windowHandle() && source.windowHandle()->isExposed(); }, 20000));
    EXPECT_EQ(session->cameraDownloads(), 0);
    dragWithTheMouse(source.mapToGlobal(source.rect().center()), to);
    QString said;
    ASSERT_TRUE(waitUntil([&] {
        said = target.send(QStringLiteral("received"));
        return said != QLatin1String("pending") && said != QLatin1String("none");
    }, 60000)) << said.toStdString();
    const QString path = inbox + QStringLiteral("/IMG_0001.JPG");
    EXPECT_EQ(said, QStringLiteral("received ") + path);
    QFile landed(path);
    ASSERT_TRUE(landed.open(QIODevice::ReadOnly));
    EXPECT_EQ(landed.readAll(), camera->contents.value(QStringLiteral("IMG_0001.JPG")));
}

TEST_F(DevicePhotoActionsTest, LargeUnpluggedOrUntypedDragsOfferWhatTheyCan)
{
    script(2);
    open();
    QList<FileItem> items = photos(2);

    // 100 MiB not fetched yet: no files for other programs, nothing fetched.
    QList<FileItem> large = items;
    large[0].size = 50LL * 1024 * 1024;
    large[1].size = 50LL * 1024 * 1024;
    std::unique_ptr<QMimeData> big(DevicePhotoPromise::make(pointers(large)));
    EXPECT_FALSE(big->formats().contains("text/uri-list"));
    EXPECT_TRUE(big->urls().isEmpty());
    EXPECT_EQ(session->cameraDownloads(), 0);
    // Once fetched, the same size is no wait.
    finish(DevicePhotoActions::runCopyToDownloads(items, pane.get()));
    std::unique_ptr<QMimeData> fetched(DevicePhotoPromise::make(pointers(large)));
    EXPECT_TRUE(fetched->formats().contains("text/uri-list"));

    // Unplugged, the temporary copies still there: no list, and a line says why.
    std::unique_ptr<QMimeData> unplugged(DevicePhotoPromise::make(pointers(items)));
    RemoteSessionRegistry::shared().closeSessionsForTesting();
    {
        LogCapture log("com.fenwickery.wrenfold.device");
        EXPECT_TRUE(unplugged->urls().isEmpty());
        EXPECT_EQ(log.count("The device is not connected."), 1);
    }

    // The type: the item's, else the extension's, else generic data.
    FileItem untyped;
    untyped.url = QUrl(photosURL().toString() + QStringLiteral("/100APPLE/Photo"));
    untyped.name = QStringLiteral("Photo");
    EXPECT_EQ(DevicePhotoPromise::mimeTypeOf(untyped), "application/octet-stream");
    untyped.name = QStringLiteral("IMG_0001.JPG");
    EXPECT_EQ(DevicePhotoPromise::mimeTypeOf(untyped), "image/jpeg");
    untyped.utType.emplace(QStringLiteral("video/quicktime"));
    EXPECT_EQ(DevicePhotoPromise::mimeTypeOf(untyped), "video/quicktime");
}

TEST_F(DevicePhotoActionsTest, ADragDroppedInsideTheAppIsFetchedOnlyAtTheDrop)
{
    script(2);
    open();
    const QList<FileItem> items = photos(2);
    std::unique_ptr<QMimeData> data(DevicePhotoPromise::make(pointers(items)));
    ASSERT_NE(data, nullptr);
    const QString folder = home.dir(QStringLiteral("Dropped"));
    BrowserState target(QUrl::fromLocalFile(folder));
    target.load();
    ASSERT_TRUE(waitUntil([&] { return !target.isLoading(); }, 60000));
    EXPECT_EQ(session->cameraDownloads(), 0);

    // What a pane does with the drop: the URLs it reads, copied like a server's items.
    finish(target.dropItems(ArchiveEntryPromise::entryURLs(*data), QUrl::fromLocalFile(folder), true));
    ASSERT_TRUE(waitUntil([&] { return namesIn(folder) == QStringList{"IMG_0001.JPG", "IMG_0002.JPG"}; }, 60000))
        << namesIn(folder).join(", ").toStdString();
    for (const FileItem &item : items)
        EXPECT_EQ(readAll(folder + u'/' + item.name), camera->contents.value(item.name)) << item.name.toStdString();
    EXPECT_EQ(session->cameraDownloads(), 2);
}
