// Import New from a device pane to its end: the folder it imports into, the questions it asks,
// the copies it makes (never half-written), the lock it waits out and the photos it deletes on
// the device afterwards. A scripted camera decides where the hardware would; a Directory
// Browse camera of libgphoto2 serves real files where the bytes matter.

#include "FakeUsbmuxd.h"

#include "browser/BrowserState.h"
#include "browser/PaneHost.h"
#include "devices/DeviceImport.h"
#include "devices/DevicePhotosSession.h"
#include "devices/MobileDeviceDiscovery.h"
#include "devices/PhotoPlaceNamer.h"
#include "devices/widgets/DeviceImportPreview.h"
#include "model/MobileDeviceService.h"
#include "operations/ChunkedCopier.h"
#include "operations/DeviceImportRun.h"
#include "operations/FileTransferService.h"
#include "platform/AlertService.h"
#include "platform/Beep.h"
#include "platform/CameraDevice.h"
#include "platform/DefaultsStore.h"
#include "platform/FileChooser.h"
#include "platform/PlaceLookup.h"
#include "platform/ThreadPools.h"
#include "platform/TimeSource.h"
#include "remote/RemoteSessionRegistry.h"
#include "rules/FolderRulesService.h"
#include "ui/IslandNoticeService.h"
#include "support/ChildTest.h"
#include "support/ScriptedCameraDevice.h"
#include "support/TaskSupport.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFileInfo>
#include <QtCore/QPromise>
#include <QtCore/QRandomGenerator>
#include <QtCore/QScopeGuard>
#include <QtCore/QStandardPaths>

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>

#include <sys/stat.h>
#include <utime.h>

using namespace std::chrono_literals;
using namespace wf;
using namespace wf::test;

namespace {

const QString kPhone = QStringLiteral("00008030-001A35E23C38802E");
const QString kSerial = QStringLiteral("00008030001A35E23C38802E");

QUrl photosURL()
{
    return QUrl(QStringLiteral("wrenfold-device://%1/photos").arg(kPhone.toLower()));
}

QByteArray bytesOf(int index, qint64 size)
{
    QByteArray bytes(size, '\0');
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char((i * 31 + index * 7) & 0xff);
    return bytes;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

/// Every file below `folder`, relative, sorted; hidden ones too.
QStringList filesBelow(const QString &folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(folder).relativeFilePath(it.next());
    found.sort();
    return found;
}

class NextPaneHost : public PaneHost
{
public:
    QPointer<BrowserState> next;
    BrowserState *nextPane() const override { return next.data(); }
};

/// A place lookup that sends positions away without naming any.
class AwayLookup : public platform::PlaceLookup
{
public:
    QFuture<std::optional<QString>> name(double, double) override { return QtFuture::makeReadyFuture(std::optional<QString>()); }
    bool namesPlaces() const override { return true; }
    bool sendsLocationsAway() const override { return true; }
};

/// A place lookup that can name no place.
class NamelessLookup final : public platform::PlaceLookup
{
public:
    bool namesPlaces() const override { return false; }
};

class DeviceImportRunTest : public ::testing::Test
{
public:
    platform::MemoryDefaultsStore defaults;
    std::shared_ptr<platform::ManualTimeSource> clock = std::make_shared<platform::ManualTimeSource>();
    MobileDeviceService &devices = MobileDeviceService::shared();
    FileTransferService &transfers = FileTransferService::shared();
    std::shared_ptr<ScriptedCameraDevice> camera = std::make_shared<ScriptedCameraDevice>();
    std::shared_ptr<DevicePhotosSession> session;
    std::unique_ptr<BrowserState> pane;
    NextPaneHost window;
    TempTree home;
    std::function<int(const platform::Alert &)> answer = [](const platform::Alert &) { return 0; };
    std::function<QList<QUrl>(const platform::FileChooserOptions &)> choose = [](const platform::FileChooserOptions &) {
        return QList<QUrl>();
    };
    QList<FileTransferOperation> logged;
    int passes = 0;

    void SetUp() override
    {
        platform::DefaultsStore::setShared(&defaults);
        devices.resetForTesting();
        MobileDevice phone;
        phone.id = kPhone;
        phone.name = QStringLiteral("Studio Phone");
        devices.update(phone);
        DeviceImport::setTimeSourceForTesting(clock);
        platform::AlertService::shared().clearShown();
        platform::AlertService::shared().setTestAnswerer([this](const platform::Alert &alert) { return answer(alert); });
        platform::FileChooser::shared().clearRequests();
        platform::FileChooser::shared().setTestAnswerer([this](const platform::FileChooserOptions &options) { return choose(options); });
        transfers.setActivityRecorderForTesting([this](const FileTransferOperation &operation) { logged.append(operation); });
        transfers.setIslandHosts(0);
        FolderRulesService::setPassStartedForTesting([this](BrowserState *, bool manual) { passes += manual ? 100 : 1; });
        platform::resetBeepCount();
    }
    void TearDown() override
    {
        pane.reset();
        if (session)
            session->close();
        RemoteSessionRegistry::shared().closeSessionsForTesting();
        session.reset();
        FolderRulesService::setPassStartedForTesting({});
        transfers.setActivityRecorderForTesting({});
        for (const FileTransferOperation &operation : QList<FileTransferOperation>(transfers.operations()))
            transfers.dismiss(operation.id);
        transfers.setIslandHosts(0);
        IslandNoticeService::shared().dismissNotice();
        platform::FileChooser::shared().setTestAnswerer({});
        platform::AlertService::shared().setTestAnswerer({});
        DeviceImport::setTimeSourceForTesting(nullptr);
        PhotoPlaceNamer::shared().setLookupForTesting(nullptr);
        devices.resetForTesting();
        platform::DefaultsStore::setShared(nullptr);
        drainPools();
    }

    /// Adds a small JPEG photo to the scripted camera, with a GPS position when given (made with
    /// ImageMagick and exiftool).
    bool addPhoto(const QString &name, std::optional<std::pair<double, double>> position)
    {
        const QString path = home(QStringLiteral("source-") + name);
        const auto made = [](const QString &program, const QStringList &arguments) {
            return wf::test::run(program, arguments, 60000).exitCode == 0;
        };
        if (!made("convert", {"-size", "32x24", position ? "xc:orange" : "xc:blue", path}))
            return false;
        if (position) {
            const auto [latitude, longitude] = *position;
            if (!made("exiftool", {"-q", "-overwrite_original", QStringLiteral("-GPSLatitude=%1").arg(std::abs(latitude)),
                                   latitude < 0 ? "-GPSLatitudeRef=S" : "-GPSLatitudeRef=N",
                                   QStringLiteral("-GPSLongitude=%1").arg(std::abs(longitude)),
                                   longitude < 0 ? "-GPSLongitudeRef=W" : "-GPSLongitudeRef=E", path}))
                return false;
        }
        const QByteArray bytes = readAll(path);
        platform::CameraFile file = cameraFile(QStringLiteral("100APPLE"), name, bytes.size(), QStringLiteral("image/jpeg"));
        file.date = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
        camera->files.append(file);
        camera->contents.insert(file.name, bytes);
        return true;
    }

    /// The scripted camera with `count` photos (every fourth a video), sizes and dates apart.
    void script(int count, int firstNumber = 1)
    {
        for (int i = 0; i < count; ++i) {
            const bool video = i % 4 == 3;
            const QString name = QStringLiteral("IMG_%1.%2").arg(firstNumber + i, 4, 10, QLatin1Char('0')).arg(video ? "MOV" : "JPG");
            platform::CameraFile file = cameraFile(QStringLiteral("100APPLE"), name, 1000 + i * 37,
                                                   video ? QStringLiteral("video/quicktime") : QStringLiteral("image/jpeg"));
            file.date = QDateTime::fromSecsSinceEpoch(1700000000 + i * 3600, Qt::UTC);
            camera->files.append(file);
            camera->contents.insert(name, bytesOf(i, file.size));
        }
    }
    /// The session over the scripted camera, registered, and a pane listing it.
    void open(std::shared_ptr<platform::CameraDevice> device = {})
    {
        session = std::make_shared<DevicePhotosSession>(kPhone);
        session->attach(device ? device : camera);
        RemoteSessionRegistry::shared().adopt(session, QStringLiteral("wrenfold-device://") + kPhone.toLower());
        pane = std::make_unique<BrowserState>(photosURL());
        pane->load();
        ASSERT_TRUE(waitUntil([&] { return !pane->isLoading() && !pane->items().isEmpty(); }, 60000)) << "the pane never listed";
    }

    void run(bool chooseFolder = false) { finish(DeviceImport::runImportNew(pane.get(), &window, chooseFolder)); }

    /// The import's operation in the transfer queue, or none.
    const FileTransferOperation *importOperation() const
    {
        const QList<FileTransferOperation> &all = transfers.operations();
        for (auto it = all.crbegin(); it != all.crend(); ++it)
            if (it->sourceLabelURL.scheme() == u"wrenfold-device")
                return &*it;
        return nullptr;
    }
    QStringList alertTitles() const
    {
        QStringList titles;
        for (const platform::Alert &alert : platform::AlertService::shared().shownAlerts())
            titles << alert.title;
        return titles;
    }
    QString folderFor(const char *name) const { return home.dir(QString::fromLatin1(name)); }
    void rememberFolder(const QString &path)
    {
        DeviceImport::remember(QUrl::fromLocalFile(path), kPhone, QStringLiteral("Studio Phone"), std::nullopt, defaults);
    }
    /// Puts the camera's file `name` into `folder` as an earlier import would have.
    void alreadyImported(const QString &folder, const QString &name)
    {
        QFile out(folder + u'/' + name);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(camera->contents.value(name));
    }
};

} // namespace

TEST_F(DeviceImportRunTest, APaneThatIsNoDeviceOrListsNoPhotoOnlyBeeps)
{
    // A scripted camera of two photos (or none), its session and a pane on the device.
    auto device = [](DeviceImportRunTest &t, int photos) {
        t.script(photos);
        t.session = std::make_shared<DevicePhotosSession>(kPhone);
        t.session->attach(t.camera);
        RemoteSessionRegistry::shared().adopt(t.session, QStringLiteral("wrenfold-device://") + kPhone.toLower());
        t.pane = std::make_unique<BrowserState>(photosURL());
        t.pane->load();
        ASSERT_TRUE(waitUntil([&] { return !t.pane->isLoading() && t.pane->items().size() == photos; }, 60000))
            << t.pane->loadError().value_or(QString()).toStdString();
    };
    const struct {
        const char *name;
        std::function<void(DeviceImportRunTest &)> prepare;
    } cases[] = {
        {"a local folder", [](DeviceImportRunTest &t) { t.pane = std::make_unique<BrowserState>(QUrl::fromLocalFile(t.home.path())); }},
        {"an unknown device",
         [&](DeviceImportRunTest &t) {
             device(t, 2);
             t.devices.resetForTesting();
         }},
        {"no session",
         [&](DeviceImportRunTest &t) {
             device(t, 2);
             RemoteSessionRegistry::shared().closeSessionsForTesting();
         }},
        {"an empty roll", [&](DeviceImportRunTest &t) { device(t, 0); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        camera = std::make_shared<ScriptedCameraDevice>();
        c.prepare(*this);
        const int beeps = platform::beepCount();
        run();
        EXPECT_EQ(platform::beepCount(), beeps + 1);
        EXPECT_TRUE(platform::FileChooser::shared().requests().isEmpty());
        EXPECT_TRUE(platform::AlertService::shared().shownAlerts().isEmpty());
        EXPECT_EQ(importOperation(), nullptr);
    }
}

TEST_F(DeviceImportRunTest, TheFolderIsTheChosenTheRememberedOrTheNextPanesOne)
{
    script(3);
    open();
    const QString remembered = folderFor("Remembered");
    const QString chosen = folderFor("Chosen");
    const QString other = folderFor("Other");

    // Choose Folder… asks even with a folder remembered, and starts there; a cancel ends it.
    rememberFolder(remembered);
    run(true);
    ASSERT_EQ(platform::FileChooser::shared().requests().size(), 1);
    const platform::FileChooserOptions asked = platform::FileChooser::shared().requests().first();
    EXPECT_EQ(asked.directory, QUrl::fromLocalFile(remembered));
    EXPECT_EQ(asked.acceptLabel, "Import Here");
    EXPECT_EQ(asked.message, "Choose the folder to compare with and import into. Wrenfold remembers it for Studio Phone.");
    EXPECT_TRUE(asked.canCreateFolders);
    EXPECT_EQ(importOperation(), nullptr) << "a cancelled chooser ends the run silently";
    EXPECT_TRUE(platform::AlertService::shared().shownAlerts().isEmpty());

    // One pane and nothing remembered: the chooser, whose answer is remembered.
    DeviceImport::forget(kPhone, defaults);
    platform::FileChooser::shared().clearRequests();
    choose = [&](const platform::FileChooserOptions &) { return QList<QUrl>{QUrl::fromLocalFile(chosen)}; };
    answer = [](const platform::Alert &alert) { return alert.title.startsWith("Import") ? 0 : 1; };
    run();
    EXPECT_EQ(platform::FileChooser::shared().requests().size(), 1);
    EXPECT_EQ(filesBelow(chosen), (QStringList{"IMG_0001.JPG", "IMG_0002.JPG", "IMG_0003.JPG"}));
    EXPECT_EQ(defaults.stringValue(DeviceImport::folderKey(kPhone)).value_or(QString()), chosen);

    // Two panes, the other on a local folder, nothing remembered: that folder, unasked.
    DeviceImport::forget(kPhone, defaults);
    platform::FileChooser::shared().clearRequests();
    BrowserState otherPane(QUrl::fromLocalFile(other));
    otherPane.load();
    window.next = &otherPane;
    run();
    EXPECT_TRUE(platform::FileChooser::shared().requests().isEmpty());
    EXPECT_EQ(filesBelow(other), (QStringList{"IMG_0001.JPG", "IMG_0002.JPG", "IMG_0003.JPG"}));
}

TEST_F(DeviceImportRunTest, EverythingAlreadyThereIsSaidOnceAndListsNoOperation)
{
    script(3);
    open();
    const QString folder = folderFor("Camera Roll");
    for (const QString name : {"IMG_0001.JPG", "IMG_0002.JPG", "IMG_0003.JPG"})
        alreadyImported(folder, name);
    rememberFolder(folder);

    run();
    ASSERT_EQ(platform::AlertService::shared().shownAlerts().size(), 1);
    const platform::Alert alert = platform::AlertService::shared().shownAlerts().first();
    EXPECT_EQ(alert.title, "Everything on Studio Phone is already in Camera Roll");
    EXPECT_EQ(alert.message, "3 photos checked by name and size.");
    EXPECT_EQ(alert.buttons, QStringList{"OK"});
    EXPECT_EQ(importOperation(), nullptr);

    platform::AlertService::shared().clearShown();
    transfers.setIslandHosts(1);
    run();
    EXPECT_TRUE(platform::AlertService::shared().shownAlerts().isEmpty());
    const std::optional<IslandNoticeService::Notice> notice = IslandNoticeService::shared().notice();
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->title, "Everything on Studio Phone is already in Camera Roll");
    EXPECT_EQ(notice->subtitle, "3 photos checked by name and size.");
    EXPECT_EQ(notice->symbol, "checkmark");
    EXPECT_EQ(notice->tone, IslandNoticeService::Tone::positive);
    EXPECT_EQ(notice->autoDismiss, 8.0);
    EXPECT_EQ(notice->state, pane.get());
    EXPECT_EQ(importOperation(), nullptr);
}

TEST_F(DeviceImportRunTest, TheQuestionCountsTheNewPhotosAgainstTheRoll)
{
    const struct {
        int roll;
        int present;
        const char *title;
        const char *detail;
    } cases[] = {
        {5, 0, "Import 5 photos", "None of them are in Dest yet."},
        {12, 7, "Import 5 of 12 photos", "7 already in Dest. Only the rest are copied."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        TearDown();
        SetUp();
        camera = std::make_shared<ScriptedCameraDevice>();
        script(c.roll);
        open();
        const QString folder = folderFor("Dest");
        for (int i = 0; i < c.present; ++i)
            alreadyImported(folder, camera->files[i].name);
        rememberFolder(folder);
        answer = [](const platform::Alert &) { return 1; }; // Cancel
        run();
        ASSERT_EQ(platform::AlertService::shared().shownAlerts().size(), 1);
        const platform::Alert alert = platform::AlertService::shared().shownAlerts().first();
        EXPECT_EQ(alert.title, c.title);
        EXPECT_EQ(alert.message, c.detail);
        EXPECT_EQ(alert.buttons, (QStringList{"Import", "Cancel"}));
        EXPECT_EQ(importOperation(), nullptr) << "Cancel copies nothing";
        EXPECT_EQ(filesBelow(folder).size(), c.present);
    }
}

TEST_F(DeviceImportRunTest, ByPlaceAsksOnceBeforePositionsLeaveAndALookupThatKeepsThemNeverAsks)
{
    script(3);
    open();
    const QString folder = folderFor("Dest");
    rememberFolder(folder);
    DeviceImport::setGrouping(DeviceImport::Grouping::place, kPhone, defaults);

    // A lookup that names no places: no consent, and By Place stored sorts into no folder
    // rather than putting every photo under "No location".
    PhotoPlaceNamer::shared().setLookupForTesting(std::make_shared<NamelessLookup>());
    answer = [](const platform::Alert &alert) { return alert.title.startsWith("Import") ? 0 : 1; };
    run();
    EXPECT_EQ(alertTitles(), (QStringList{"Import 3 photos", "Free up Studio Phone?"}));
    EXPECT_EQ(filesBelow(folder), (QStringList{"IMG_0001.JPG", "IMG_0002.JPG", "IMG_0003.JPG"}));

    // A lookup that sends positions away asks first; Not Now ends the run.
    const QString second = folderFor("Second");
    rememberFolder(second);
    PhotoPlaceNamer::shared().setLookupForTesting(std::make_shared<AwayLookup>());
    platform::AlertService::shared().clearShown();
    answer = [](const platform::Alert &) { return 1; };
    run();
    EXPECT_EQ(alertTitles(), QStringList{"Import 3 photos"});
    const platform::Alert consent = platform::AlertService::shared().shownAlerts().value(0);
    EXPECT_EQ(consent.buttons, (QStringList{"Allow", "Not Now"}));
    EXPECT_EQ(consent.message, DeviceImport::placeConsentText());
    EXPECT_FALSE(defaults.boolValue(QString::fromLatin1(DeviceImport::kPlacesAllowedKey)).value_or(false));
    EXPECT_TRUE(filesBelow(second).isEmpty());

    // Allow, then Import; the next run asks Import only.
    platform::AlertService::shared().clearShown();
    answer = [](const platform::Alert &alert) { return alert.title.startsWith("Free up") ? 1 : 0; };
    run();
    EXPECT_EQ(alertTitles(), (QStringList{"Import 3 photos", "Import 3 photos", "Free up Studio Phone?"}));
    EXPECT_EQ(defaults.boolValue(QString::fromLatin1(DeviceImport::kPlacesAllowedKey)), true);
    EXPECT_EQ(filesBelow(second).size(), 3);
    rememberFolder(folderFor("Third"));
    platform::AlertService::shared().clearShown();
    run();
    EXPECT_EQ(alertTitles(), (QStringList{"Import 3 photos", "Free up Studio Phone?"}));
}

TEST_F(DeviceImportRunTest, ImportingIntoTheNextPanesFolderReloadsItAndRunsItsRulesOnce)
{
    script(4);
    open();
    const QString folder = folderFor("Next");
    BrowserState next(QUrl::fromLocalFile(folder));
    next.load();
    ASSERT_TRUE(waitUntil([&] { return !next.isLoading(); }, 60000));
    window.next = &next;
    camera->deletable = false;
    run();
    EXPECT_EQ(next.items().size(), 4) << "the next pane lists the new files";
    EXPECT_EQ(passes, 1) << "one automatic rules pass";
    EXPECT_EQ(alertTitles(), QStringList{"Import 4 photos"}) << "no delete question: the camera cannot delete";

    // Nothing new: no pass, no question.
    passes = 0;
    camera->deletable = true;
    platform::AlertService::shared().clearShown();
    run();
    EXPECT_EQ(passes, 0);
    EXPECT_EQ(alertTitles(), QStringList{"Everything on Studio Phone is already in Next"});
}

TEST_F(DeviceImportRunTest, DeletingStopsAtTheFirstFailureAndSparesCopiesThatChanged)
{
    script(5);
    open();
    const QString folder = folderFor("Dest");
    rememberFolder(folder);
    camera->removeFailures.insert(QStringLiteral("IMG_0002.JPG"), platform::CameraError::failed(QStringLiteral("busy")));
    run();
    EXPECT_EQ(alertTitles(), (QStringList{"Import 5 photos", "Free up Studio Phone?", "Couldn’t delete from Studio Phone"}));
    const QList<platform::Alert> shown = platform::AlertService::shared().shownAlerts();
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown[1].message, "5 photos are now in Dest. Deleting them moves them to Recently Deleted on the iPhone for 30 days.");
    EXPECT_EQ(shown[1].buttons, (QStringList{"Delete from iPhone", "Keep"}));
    EXPECT_EQ(shown[1].style, platform::Alert::Style::Warning);
    EXPECT_TRUE(shown[2].message.endsWith(')')) << shown[2].message.toStdString();
    EXPECT_EQ(camera->count("remove IMG_0001.JPG"), 1);
    EXPECT_EQ(camera->count("remove IMG_0002.JPG"), 1);
    for (const char *kept : {"remove IMG_0003.JPG", "remove IMG_0004.MOV", "remove IMG_0005.JPG"})
        EXPECT_EQ(camera->count(QString::fromLatin1(kept)), 0) << kept;
    EXPECT_TRUE(pane->selection().isEmpty());
}

// Both questions in the island, answered through copies of their handlers. Repeated, this run
// once stalled or crashed: the island's answer was released once too often and freed under the
// later turn that resumes the asker.
TEST_F(DeviceImportRunTest, ACopyRemovedOrCutShortBeforeTheAnswerKeepsItsPhoto)
{
    script(3);
    open();
    const QString folder = folderFor("Dest");
    rememberFolder(folder);
    transfers.setIslandHosts(1);
    bool done = false;
    auto drive = [&]() -> QCoro::Task<> {
        QCoro::Task<> running = DeviceImport::runImportNew(pane.get(), &window, false);
        co_await std::move(running);
        done = true;
    };
    QCoro::Task<> driving = drive();
    auto answerPrompt = [](const QString &title) {
        const bool asked = waitUntil([&] {
            const auto &prompt = IslandNoticeService::shared().prompt();
            return prompt && prompt->title == title;
        }, 60000);
        // A copy: answering clears the held prompt, and with it the handler being run.
        if (asked) {
            const std::function<void()> answerIt = IslandNoticeService::shared().prompt()->primary.handler;
            answerIt();
        }
        return asked;
    };
    ASSERT_TRUE(answerPrompt("Import 3 photos"));
    ASSERT_TRUE(waitUntil([&] {
        const auto &prompt = IslandNoticeService::shared().prompt();
        return prompt && prompt->title == "Free up Studio Phone?";
    }, 60000)) << [&] {
        std::string why = IslandNoticeService::shared().prompt() ? IslandNoticeService::shared().prompt()->title.toStdString() : "no prompt";
        if (const FileTransferOperation *operation = importOperation())
            for (const FileTransferItem &item : operation->items)
                why += " | " + std::to_string(int(item.status)) + " " + item.error.value_or(QString()).toStdString();
        return why + " calls " + camera->calls.join(",").toStdString();
    }();
    const IslandNoticeService::Prompt question = *IslandNoticeService::shared().prompt();
    EXPECT_EQ(question.symbol, "trash");
    EXPECT_EQ(question.tone, IslandNoticeService::Tone::destructive);
    EXPECT_EQ(question.primary.title, "Delete from iPhone");
    EXPECT_EQ(question.secondary.title, "Keep");
    ASSERT_TRUE(QFile::remove(folder + "/IMG_0001.JPG"));
    ASSERT_EQ(::truncate(QFile::encodeName(folder + "/IMG_0002.JPG").constData(), 1000 + 37 - 1), 0);
    ASSERT_TRUE(answerPrompt("Free up Studio Phone?"));
    ASSERT_TRUE(waitUntil([&] { return done; }, 60000));
    EXPECT_EQ(camera->count("remove IMG_0003.JPG"), 1);
    EXPECT_EQ(camera->count("remove IMG_0001.JPG"), 0);
    EXPECT_EQ(camera->count("remove IMG_0002.JPG"), 0);
}

// ---- The copy step -------------------------------------------------------------------------

namespace {

FileItem itemNamed(const QList<FileItem> &items, const QString &name)
{
    for (const FileItem &item : items)
        if (item.name == name)
            return item;
    return {};
}

} // namespace

TEST_F(DeviceImportRunTest, TheCopyStepNamesCopiesFreelyDatesThemAndWritesItsReceipt)
{
    script(4);
    camera->files[1].folderName = QStringLiteral("101APPLE");
    camera->files[1].folder = QStringLiteral("/DCIM/101APPLE");
    camera->files[1].name = camera->files[0].name; // one name twice, in two albums
    camera->contents.insert(camera->files[0].name, bytesOf(0, camera->files[0].size));
    camera->files[1].size = camera->files[0].size;
    camera->files[3].size = 0;
    camera->contents.insert(camera->files[3].name, QByteArray());
    open();
    const QString folder = folderFor("Dest");
    const QList<FileItem> items = pane->items();
    ASSERT_EQ(items.size(), 4);

    // Under umask 027 a new file is 0640, whatever the session's private download was.
    const mode_t umaskBefore = ::umask(027);
    QCoro::Task<QList<DeviceImport::ImportedCopy>> copying =
        DeviceImport::copyNew(items, session, QUrl::fromLocalFile(folder), {}, *devices.device(kPhone), pane.get(), 7);
    const QList<DeviceImport::ImportedCopy> imported = finish(std::move(copying));
    ::umask(umaskBefore);
    ASSERT_EQ(imported.size(), 3);
    for (const DeviceImport::ImportedCopy &pair : imported) {
        struct stat status {};
        ASSERT_EQ(::stat(QFile::encodeName(pair.copy.toLocalFile()).constData(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, mode_t(0640)) << pair.item.name.toStdString();
    }
    EXPECT_EQ(QFileInfo(imported[0].copy.toLocalFile()).fileName(), "IMG_0001.JPG");
    EXPECT_EQ(QFileInfo(imported[1].copy.toLocalFile()).fileName(), "IMG_0001 copy.JPG");
    EXPECT_EQ(filesBelow(folder), (QStringList{"IMG_0001 copy.JPG", "IMG_0001.JPG", "IMG_0003.JPG"}));
    for (const DeviceImport::ImportedCopy &pair : imported)
        EXPECT_EQ(readAll(pair.copy.toLocalFile()), camera->contents.value(pair.item.name)) << pair.item.name.toStdString();

    // Linux sets no birth time: the photo's date is the copy's modification time.
    struct stat copied {};
    ASSERT_EQ(::stat(QFile::encodeName(folder + "/IMG_0003.JPG").constData(), &copied), 0);
    EXPECT_EQ(qint64(copied.st_mtime), itemNamed(items, "IMG_0003.JPG").createdDate->toSecsSinceEpoch());

    const FileTransferOperation *operation = importOperation();
    ASSERT_NE(operation, nullptr);
    EXPECT_EQ(operation->status, FileTransferStatus::failed);
    EXPECT_EQ(operation->sourceLabelURL, photosURL());
    ASSERT_EQ(operation->items.size(), 4);
    EXPECT_EQ(operation->items[0].destination.toLocalFile(), folder + "/IMG_0001.JPG");
    EXPECT_EQ(operation->items[1].destination.toLocalFile(), folder + "/IMG_0001.JPG") << "the planned path stays";
    EXPECT_EQ(operation->items[3].status, FileTransferItemStatus::failed);
    EXPECT_EQ(operation->items[3].error.value_or(QString()),
              "The device did not open its photos: The copy is incomplete. (WF-DEV-001)");
    ASSERT_TRUE(operation->receipt);
    EXPECT_EQ(operation->receipt->source, "Studio Phone");
    EXPECT_EQ(operation->receipt->files, 11);
    EXPECT_EQ(operation->receipt->verified, 3);
    EXPECT_EQ(operation->receipt->alreadyThere, 7);
    EXPECT_EQ(operation->receipt->destinations, QStringList{folder});
    EXPECT_FALSE(operation->receipt->checksum);
    EXPECT_FALSE(operation->receipt->safeToFormat);
    ASSERT_EQ(logged.size(), 1);
    EXPECT_EQ(FileTransferService::activityKind(logged.first()), ActivityKind::deviceImport);
    EXPECT_EQ(logged.first().receipt, operation->receipt);

    // The temporary copies of what was imported are gone; the failed one left none.
    EXPECT_TRUE(waitUntil([&] {
        const QStringList kept = filesBelow(session->temporaryFolder());
        return kept.size() == 1 && kept.first().endsWith("IMG_0004.MOV");
    }, 60000)) << filesBelow(session->temporaryFolder()).join(", ").toStdString();
}

/// Holds the flush of the first copy of one size until the test lets it go, and counts the
/// flushes of all others.
class HeldFlush : public ChunkedCopier::Calls
{
public:
    explicit HeldFlush(qint64 size) : m_size(size) { setShared(this); }
    ~HeldFlush() override
    {
        letGo();
        setShared(nullptr);
    }
    int fsync(int fd) override
    {
        struct stat status {};
        std::unique_lock lock(m_mutex);
        if (!m_holding && ::fstat(fd, &status) == 0 && status.st_size == m_size) {
            m_holding = true;
            m_changed.wait(lock, [this] { return m_released; });
        } else {
            ++m_others;
        }
        lock.unlock();
        return Calls::fsync(fd);
    }
    void letGo()
    {
        {
            std::lock_guard lock(m_mutex);
            m_released = true;
        }
        m_changed.notify_all();
    }
    int others()
    {
        std::lock_guard lock(m_mutex);
        return m_others;
    }

private:
    qint64 m_size = 0;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_holding = false;
    bool m_released = false;
    int m_others = 0;
};

// While the first copy is still being flushed, the next ones are written and flushed beside
// it; a later photo of the same name waits for it, so the earlier photo keeps the plain name.
TEST_F(DeviceImportRunTest, CopiesAreFlushedSeveralAtOnceAndALaterPhotoOfTheSameNameWaits)
{
    // Threads enough for several copies at once, whatever the machine.
    QThreadPool *pool = platform::ThreadPools::userInitiated();
    const int threads = pool->maxThreadCount();
    pool->setMaxThreadCount(16);
    const auto restore = qScopeGuard([&] { pool->setMaxThreadCount(threads); });
    script(6);
    camera->files[5].folderName = QStringLiteral("101APPLE");
    camera->files[5].folder = QStringLiteral("/DCIM/101APPLE");
    camera->files[5].name = camera->files[0].name;
    camera->files[5].size = camera->files[0].size;
    open();
    const QString folder = folderFor("Dest");
    // In roll order, the namesake last.
    QList<FileItem> items = pane->items();
    ASSERT_EQ(items.size(), 6);
    std::stable_sort(items.begin(), items.end(), [](const FileItem &a, const FileItem &b) {
        return a.url.path().contains(QStringLiteral("100APPLE")) && !b.url.path().contains(QStringLiteral("100APPLE"));
    });
    ASSERT_TRUE(items.last().url.path().contains(QStringLiteral("101APPLE")));

    HeldFlush flush(camera->files[0].size);
    QList<DeviceImport::ImportedCopy> imported;
    bool done = false;
    auto drive = [&]() -> QCoro::Task<> {
        QCoro::Task<QList<DeviceImport::ImportedCopy>> copying =
            DeviceImport::copyNew(items, session, QUrl::fromLocalFile(folder), {}, *devices.device(kPhone), pane.get(), 0);
        imported = co_await std::move(copying);
        done = true;
    };
    QCoro::Task<> driving = drive();
    // The four between are flushed while the first is held, and the namesake is fetched.
    const bool besides = waitUntil([&] { return flush.others() >= 4 && session->hasTemporaryCopy(items.last().url.path()); }, 60000);
    const int flushedBesides = flush.others();
    flush.letGo();
    ASSERT_TRUE(waitUntil([&] { return done; }, 60000)) << "the copy step hung";
    EXPECT_TRUE(besides) << "only " << flushedBesides << " other copies were flushed while the first one was";

    ASSERT_EQ(imported.size(), 6);
    EXPECT_EQ(imported.first().item.url, items.first().url) << "settled in order";
    EXPECT_EQ(QFileInfo(imported.first().copy.toLocalFile()).fileName(), "IMG_0001.JPG");
    EXPECT_EQ(imported.last().item.url, items.last().url);
    EXPECT_EQ(QFileInfo(imported.last().copy.toLocalFile()).fileName(), "IMG_0001 copy.JPG");
    for (const DeviceImport::ImportedCopy &pair : imported)
        EXPECT_EQ(readAll(pair.copy.toLocalFile()), camera->contents.value(pair.item.name)) << pair.item.name.toStdString();
}

TEST_F(DeviceImportRunTest, ACancelBeforeTheFirstDownloadCancelsEveryItemAndStillWritesTheReceipt)
{
    script(3);
    open();
    const QString folder = folderFor("Dest");
    camera->holdTransfers = true;
    QList<DeviceImport::ImportedCopy> imported;
    bool done = false;
    auto drive = [&]() -> QCoro::Task<> {
        QCoro::Task<QList<DeviceImport::ImportedCopy>> copying =
            DeviceImport::copyNew(pane->items(), session, QUrl::fromLocalFile(folder), {}, *devices.device(kPhone), pane.get(), 0);
        imported = co_await std::move(copying);
        done = true;
    };
    // Cancelled as soon as it is listed, before the first item.
    QMetaObject::Connection listed = QObject::connect(&transfers, &FileTransferService::operationsChanged, [&] {
        if (const FileTransferOperation *operation = importOperation(); operation && !isFinished(operation->status))
            transfers.cancel(operation->id);
    });
    QCoro::Task<> driving = drive();
    camera->release();
    ASSERT_TRUE(waitUntil([&] {
        camera->release();
        return done;
    }, 60000));
    QObject::disconnect(listed);
    EXPECT_TRUE(imported.isEmpty());
    const FileTransferOperation *operation = importOperation();
    ASSERT_NE(operation, nullptr);
    EXPECT_EQ(operation->status, FileTransferStatus::cancelled);
    ASSERT_TRUE(operation->receipt);
    EXPECT_EQ(operation->receipt->verified, 0);
    EXPECT_TRUE(filesBelow(folder).isEmpty());
}

TEST_F(DeviceImportRunTest, NothingHalfWrittenIsLeftWhenADownloadFailsOrTheCameraGoes)
{
    script(5);
    open();
    const QString folder = folderFor("Dest");
    camera->downloadFailures.insert(QStringLiteral("IMG_0002.JPG"), platform::CameraError::failed(QStringLiteral("I/O problem")));
    // The fourth download is held, and the camera goes while it is under way.
    camera->onDownload = [&](const QString &name) {
        if (name == u"IMG_0004.MOV") {
            camera->holdTransfers = true;
            QMetaObject::invokeMethod(qApp, [&] { session->cameraRemoved(); }, Qt::QueuedConnection);
        }
    };
    QCoro::Task<QList<DeviceImport::ImportedCopy>> copying =
        DeviceImport::copyNew(pane->items(), session, QUrl::fromLocalFile(folder), {}, *devices.device(kPhone), pane.get(), 0);
    const QList<DeviceImport::ImportedCopy> imported = finish(std::move(copying));
    ASSERT_EQ(imported.size(), 2);
    EXPECT_EQ(filesBelow(folder), (QStringList{"IMG_0001.JPG", "IMG_0003.JPG"})) << "no partial names, nothing of the failed items";
    for (const DeviceImport::ImportedCopy &pair : imported)
        EXPECT_EQ(readAll(pair.copy.toLocalFile()), camera->contents.value(pair.item.name));
    const FileTransferOperation *operation = importOperation();
    ASSERT_NE(operation, nullptr);
    EXPECT_EQ(operation->items[1].status, FileTransferItemStatus::failed);
    EXPECT_EQ(operation->items[3].error.value_or(QString()), "The device is not connected. (WF-DEV-001)");
    EXPECT_EQ(operation->items[4].error.value_or(QString()), "The device is not connected. (WF-DEV-001)");
    camera->release();
}

// ---- A locked device ---------------------------------------------------------------------

namespace {

void setLocked(bool locked)
{
    std::optional<MobileDevice> record = MobileDeviceService::shared().device(kPhone);
    record->isLocked = locked;
    MobileDeviceService::shared().update(*record);
}

} // namespace

TEST_F(DeviceImportRunTest, ALockMidRunShowsTheNoticeAndTheSamePhotoIsFetchedOnceUnlocked)
{
    script(3);
    open();
    const QString folder = folderFor("Dest");
    // The second photo finds the device locked.
    camera->onDownload = [&](const QString &name) {
        if (name == u"IMG_0002.JPG" && camera->count("download IMG_0002.JPG") == 1) {
            camera->transferFailure = platform::CameraError::locked();
            setLocked(true);
        }
    };
    bool done = false;
    QList<DeviceImport::ImportedCopy> imported;
    auto drive = [&]() -> QCoro::Task<> {
        QCoro::Task<QList<DeviceImport::ImportedCopy>> copying =
            DeviceImport::copyNew(pane->items(), session, QUrl::fromLocalFile(folder), {}, *devices.device(kPhone), pane.get(), 0);
        imported = co_await std::move(copying);
        done = true;
    };
    QCoro::Task<> driving = drive();
    ASSERT_TRUE(waitUntil([&] { return camera->count("download IMG_0002.JPG") >= 1; }, 60000));
    // Within one round of 0.5 s of the record showing it locked.
    clock->advanceBy(500ms);
    ASSERT_TRUE(waitUntil([&] {
        const auto &notice = IslandNoticeService::shared().notice();
        return notice && notice->title == "Unlock Studio Phone to continue";
    }, 60000));
    const IslandNoticeService::Notice notice = *IslandNoticeService::shared().notice();
    EXPECT_EQ(notice.subtitle, "The import picks up where it stopped.");
    EXPECT_EQ(notice.symbol, "lock");
    EXPECT_EQ(notice.tone, IslandNoticeService::Tone::warning);
    EXPECT_FALSE(notice.autoDismiss);
    EXPECT_EQ(notice.state, pane.get());

    const int refused = camera->count("download IMG_0002.JPG");
    camera->transferFailure.reset();
    setLocked(false);
    ASSERT_TRUE(waitUntil([&] {
        clock->advanceBy(500ms);
        return done;
    }, 60000));
    EXPECT_EQ(camera->count("download IMG_0002.JPG"), refused + 1) << "the same photo, fetched again";
    EXPECT_EQ(filesBelow(folder), (QStringList{"IMG_0001.JPG", "IMG_0002.JPG", "IMG_0003.JPG"}));
    EXPECT_EQ(imported.size(), 3);
    EXPECT_FALSE(IslandNoticeService::shared().notice() && IslandNoticeService::shared().notice()->id == notice.id);
}

TEST_F(DeviceImportRunTest, ACancelDuringTheLockedWaitFailsThatItemAndCancelsTheRest)
{
    script(3);
    open();
    const QString folder = folderFor("Dest");
    camera->onDownload = [&](const QString &name) {
        if (name == u"IMG_0001.JPG") {
            camera->transferFailure = platform::CameraError::locked();
            setLocked(true);
        }
    };
    bool done = false;
    auto drive = [&]() -> QCoro::Task<> {
        QCoro::Task<QList<DeviceImport::ImportedCopy>> copying =
            DeviceImport::copyNew(pane->items(), session, QUrl::fromLocalFile(folder), {}, *devices.device(kPhone), pane.get(), 0);
        co_await std::move(copying);
        done = true;
    };
    QCoro::Task<> driving = drive();
    ASSERT_TRUE(waitUntil([&] { return camera->count("download IMG_0001.JPG") == 1; }, 60000));
    clock->advanceBy(500ms);
    const FileTransferOperation *operation = importOperation();
    ASSERT_NE(operation, nullptr);
    transfers.cancel(operation->id);
    ASSERT_TRUE(waitUntil([&] {
        clock->advanceBy(500ms);
        return done;
    }, 60000));
    operation = importOperation();
    ASSERT_NE(operation, nullptr);
    EXPECT_EQ(operation->items[0].status, FileTransferItemStatus::failed);
    EXPECT_EQ(operation->items[0].error.value_or(QString()), "The operation was cancelled. (WF-ERR-89)");
    EXPECT_EQ(operation->items[1].status, FileTransferItemStatus::cancelled);
    EXPECT_EQ(operation->items[2].status, FileTransferItemStatus::cancelled);
    EXPECT_TRUE(operation->receipt);
    EXPECT_EQ(camera->count("download IMG_0001.JPG"), 1);
}

TEST_F(DeviceImportRunTest, ACameraThatSaysLockedWhileTheDeviceIsUnlockedGetsTwentyTries)
{
    script(2);
    open();
    const QString folder = folderFor("Dest");
    camera->transferFailure = platform::CameraError::locked();
    bool done = false;
    auto drive = [&]() -> QCoro::Task<> {
        QCoro::Task<QList<DeviceImport::ImportedCopy>> copying =
            DeviceImport::copyNew(pane->items().mid(0, 1), session, QUrl::fromLocalFile(folder), {}, *devices.device(kPhone),
                                  pane.get(), 0);
        co_await std::move(copying);
        done = true;
    };
    QCoro::Task<> driving = drive();
    ASSERT_TRUE(waitUntil([&] {
        if (camera->count("download IMG_0001.JPG") == 20)
            return true;
        clock->advanceBy(500ms);
        return false;
    }, 60000));
    ASSERT_TRUE(waitUntil([&] { return done; }, 60000));
    EXPECT_EQ(camera->count("download IMG_0001.JPG"), 20);
    const FileTransferOperation *operation = importOperation();
    ASSERT_NE(operation, nullptr);
    EXPECT_EQ(operation->items[0].status, FileTransferItemStatus::failed);
    EXPECT_EQ(operation->items[0].error.value_or(QString()).left(38), "Unlock the device to see its photos. (");
}

// ---- Real files through a Directory Browse camera -------------------------------------------

TEST_F(DeviceImportRunTest, TwelveRealFilesArriveEqualAndLeaveNoTemporaryCopyBehind)
{
    TempTree roll;
    const QString album = roll.dir("DCIM/100APPLE");
    QStringList names;
    for (int i = 0; i < 12; ++i) {
        const QString name = QStringLiteral("IMG_%1.%2").arg(100 + i).arg(i % 5 == 4 ? "MOV" : "JPG");
        QFile out(album + u'/' + name);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytesOf(i, 20000 + i * 1001));
        out.close();
        struct utimbuf times {time_t(1700000000 + i * 86400), time_t(1700000000 + i * 86400)};
        ::utime(QFile::encodeName(out.fileName()).constData(), &times);
        names << name;
    }
    qputenv("WRENFOLD_DISK_CAMERAS", (kSerial + u'=' + roll.path()).toUtf8());
    const std::shared_ptr<platform::CameraBrowser> browser = platform::CameraBrowser::gphoto(roll("no-sys"));
    const QFuture<QList<platform::CameraInfo>> scan = browser->scan();
    ASSERT_TRUE(waitUntil([&] { return scan.isFinished(); }, 60000));
    qunsetenv("WRENFOLD_DISK_CAMERAS");
    const QList<platform::CameraInfo> found = scan.result();
    const auto disk = std::find_if(found.cbegin(), found.cend(), [](const auto &c) { return c.port.startsWith("disk:"); });
    if (disk == found.cend())
        GTEST_SKIP() << "libgphoto2 has no Directory Browse camera here";
    open(browser->device(*disk));
    ASSERT_TRUE(waitUntil([&] { return pane->items().size() == 12; }, 60000));

    const QString folder = folderFor("Imported");
    rememberFolder(folder);
    answer = [](const platform::Alert &alert) { return alert.title.startsWith("Import") ? 0 : 1; }; // Keep
    run();
    names.sort();
    EXPECT_EQ(filesBelow(folder), names);
    for (const QString &name : std::as_const(names))
        EXPECT_EQ(readAll(folder + u'/' + name), readAll(album + u'/' + name)) << name.toStdString();
    EXPECT_TRUE(waitUntil([&] { return filesBelow(session->temporaryFolder()).isEmpty(); }, 60000));
    const FileTransferOperation *operation = importOperation();
    ASSERT_NE(operation, nullptr);
    EXPECT_EQ(operation->status, FileTransferStatus::completed);
}

TEST_F(DeviceImportRunTest, TheImportQuestionCarriesThePreviewInTheAlertAndTheIsland)
{
    DeviceImportPreview::install();
    script(2);
    open();
    rememberFolder(folderFor("Dest"));
    bool shown = false;
    int width = -1;
    answer = [&](const platform::Alert &alert) {
        shown = qobject_cast<DeviceImportPreview *>(alert.accessory.data()) != nullptr;
        width = alert.accessoryWidth;
        return 1;
    };
    run();
    EXPECT_TRUE(shown);
    EXPECT_EQ(width, 300);

    transfers.setIslandHosts(1);
    bool done = false;
    auto drive = [&]() -> QCoro::Task<> {
        QCoro::Task<> running = DeviceImport::runImportNew(pane.get(), &window, false);
        co_await std::move(running);
        done = true;
    };
    QCoro::Task<> driving = drive();
    ASSERT_TRUE(waitUntil([&] { return IslandNoticeService::shared().prompt().has_value(); }, 60000));
    const IslandNoticeService::Prompt prompt = *IslandNoticeService::shared().prompt();
    EXPECT_EQ(prompt.title, "Import 2 photos");
    EXPECT_EQ(prompt.symbol, "square.and.arrow.down");
    EXPECT_EQ(prompt.tone, IslandNoticeService::Tone::accent);
    EXPECT_NE(qobject_cast<DeviceImportPreview *>(prompt.accessory.data()), nullptr);
    prompt.secondary.handler();
    ASSERT_TRUE(waitUntil([&] { return done; }, 60000));
    EXPECT_EQ(importOperation(), nullptr);
    DeviceImport::setAccessoryViews({});
}

// ---- Places still being found ----------------------------------------------------------------

namespace {

// Names every place it is asked for, but only when the test lets its answers go.
class HeldLookup final : public platform::PlaceLookup
{
public:
    QString place;
    QList<std::shared_ptr<QPromise<std::optional<QString>>>> held;

    QFuture<std::optional<QString>> name(double, double) override
    {
        auto promise = std::make_shared<QPromise<std::optional<QString>>>();
        promise->start();
        held.append(promise);
        return promise->future();
    }
    void releaseAll()
    {
        for (const auto &promise : std::exchange(held, {})) {
            promise->addResult(std::optional<QString>(place));
            promise->finish();
        }
    }
    bool namesPlaces() const override { return true; }
};

} // namespace

TEST_F(DeviceImportRunTest, ImportChosenWhilePlacesAreStillFoundCopiesOnlyOnceTheyAreKnown)
{
    for (const char *tool : {"convert", "exiftool"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed";
    // A cell of its own each time, so that no name the namer kept from an earlier run answers.
    const double latitude = 10.0 + double(QRandomGenerator::global()->bounded(600)) / 10.0 + 0.05;
    const double longitude = -150.0 + double(QRandomGenerator::global()->bounded(3000)) / 10.0 + 0.05;
    ASSERT_TRUE(addPhoto(QStringLiteral("IMG_0001.JPG"), std::pair{latitude, longitude}));
    ASSERT_TRUE(addPhoto(QStringLiteral("IMG_0002.JPG"), std::nullopt));
    open();
    auto lookup = std::make_shared<HeldLookup>();
    lookup->place = QStringLiteral("Harbour Town");
    PhotoPlaceNamer::shared().setLookupForTesting(lookup);
    const QString folder = folderFor("Dest");
    rememberFolder(folder);
    DeviceImport::setGrouping(DeviceImport::Grouping::place, kPhone, defaults);
    answer = [](const platform::Alert &alert) { return alert.title.startsWith("Import") ? 0 : 1; }; // Import at once, Keep

    bool done = false;
    auto drive = [&]() -> QCoro::Task<> {
        QCoro::Task<> running = DeviceImport::runImportNew(pane.get(), &window, false);
        co_await std::move(running);
        done = true;
    };
    QCoro::Task<> driving = drive();
    ASSERT_TRUE(waitUntil([&] { return !lookup->held.isEmpty(); }, 60000)) << "the place was never looked up";
    ASSERT_EQ(alertTitles(), QStringList{"Import 2 photos"}) << "Import was answered while the place was still looked up";
    // Answered, and still nothing copied: the folders are not known yet.
    EXPECT_EQ(importOperation(), nullptr);
    EXPECT_EQ(camera->count("download IMG_0001.JPG") + camera->count("download IMG_0002.JPG"), 0);
    EXPECT_TRUE(filesBelow(folder).isEmpty());
    EXPECT_FALSE(done);

    lookup->releaseAll();
    ASSERT_TRUE(waitUntil([&] { return done; }, 60000));
    EXPECT_EQ(filesBelow(folder), (QStringList{"Harbour Town/IMG_0001.JPG", "No location/IMG_0002.JPG"}));
    EXPECT_EQ(readAll(folder + "/Harbour Town/IMG_0001.JPG"), camera->contents.value("IMG_0001.JPG"));
}

// The table of places that comes with Wrenfold sorts photos into a folder per city, and the
// photo without a position into "No location"; nobody is asked about sending positions away.
TEST_F(DeviceImportRunTest, ByPlaceWithTheShippedTableSortsPhotosIntoAFolderPerCity)
{
    for (const char *tool : {"convert", "exiftool"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed";
    ASSERT_TRUE(addPhoto(QStringLiteral("IMG_0001.JPG"), std::pair{48.8566, 2.3522}));
    ASSERT_TRUE(addPhoto(QStringLiteral("IMG_0002.JPG"), std::pair{48.8530, 2.3499}));
    ASSERT_TRUE(addPhoto(QStringLiteral("IMG_0003.JPG"), std::pair{-33.8688, 151.2093}));
    ASSERT_TRUE(addPhoto(QStringLiteral("IMG_0004.JPG"), std::nullopt));
    open();
    const QString folder = folderFor("Trips");
    rememberFolder(folder);
    DeviceImport::setGrouping(DeviceImport::Grouping::place, kPhone, defaults);
    answer = [](const platform::Alert &alert) { return alert.title.startsWith("Import") ? 0 : 1; }; // Import, Keep
    run();
    EXPECT_EQ(alertTitles(), (QStringList{"Import 4 photos", "Free up Studio Phone?"}));
    EXPECT_EQ(filesBelow(folder), (QStringList{"No location/IMG_0004.JPG", "Paris/IMG_0001.JPG", "Paris/IMG_0002.JPG",
                                               "Sydney/IMG_0003.JPG"}));
    EXPECT_EQ(readAll(folder + "/Sydney/IMG_0003.JPG"), camera->contents.value("IMG_0003.JPG"));
}

// ---- A destination that fills up -------------------------------------------------------------

// Runs in a private mount namespace (see ADestinationThatFillsUpStopsTheImportAndLeavesNothingPartial):
// the destination is a tmpfs of 1 MiB, the second photo does not fit.
TEST_F(DeviceImportRunTest, DISABLED_OnASmallTmpfs)
{
    const QString folder = folderFor("Small");
    ASSERT_TRUE(mountTmpfs(folder, QStringLiteral("size=1m,mode=0700"))) << "tmpfs could not be mounted";
    const auto unmount = qScopeGuard([&] { wf::test::run(QStringLiteral("umount"), {QStringLiteral("-l"), folder}); });
    // The second and third each take more than what the first leaves; the small ones after
    // them would fit, but an import that ran out of room goes no further.
    const qint64 sizes[] = {300 * 1024, 900 * 1024, 900 * 1024, 20 * 1024, 20 * 1024};
    for (int i = 0; i < 5; ++i) {
        const QString name = QStringLiteral("IMG_%1.JPG").arg(i + 1, 4, 10, QLatin1Char('0'));
        platform::CameraFile file = cameraFile(QStringLiteral("100APPLE"), name, sizes[i], QStringLiteral("image/jpeg"));
        file.date = QDateTime::fromSecsSinceEpoch(1700000000 + i * 60, Qt::UTC);
        camera->files.append(file);
        camera->contents.insert(name, bytesOf(i, sizes[i]));
    }
    open();
    rememberFolder(folder);
    answer = [](const platform::Alert &) { return 0; }; // Import, OK, Delete
    run();

    // The photo that fitted arrived whole; nothing of the others, no hidden partial name.
    EXPECT_EQ(filesBelow(folder), QStringList{"IMG_0001.JPG"});
    EXPECT_EQ(readAll(folder + "/IMG_0001.JPG"), camera->contents.value("IMG_0001.JPG"));
    const FileTransferOperation *operation = importOperation();
    ASSERT_NE(operation, nullptr);
    EXPECT_EQ(operation->status, FileTransferStatus::failed);
    ASSERT_EQ(operation->items.size(), 5);
    EXPECT_EQ(operation->items[0].status, FileTransferItemStatus::completed);
    for (int i = 1; i < 5; ++i) {
        EXPECT_EQ(operation->items[i].status, FileTransferItemStatus::failed) << i;
        EXPECT_EQ(operation->items[i].error.value_or(QString()), "No space left on device. (WF-ERR-28)") << i;
    }
    // The third is copied while the second is read back, and the fourth fetched meanwhile;
    // nothing after them.
    EXPECT_EQ(camera->count("download IMG_0005.JPG"), 0) << "nothing more is fetched once the folder is full";
    // The person is told why it stopped, then may free up only what arrived.
    EXPECT_EQ(alertTitles(), (QStringList{"Import 5 photos", "Import stopped: Small is full", "Free up Studio Phone?"}));
    EXPECT_EQ(platform::AlertService::shared().shownAlerts().value(1).message, "No space left on device. (WF-ERR-28)");
    ASSERT_TRUE(waitUntil([&] { return camera->count("remove IMG_0001.JPG") == 1; }, 60000));
    for (const char *kept : {"IMG_0002.JPG", "IMG_0003.JPG", "IMG_0004.JPG", "IMG_0005.JPG"})
        EXPECT_EQ(camera->count(QStringLiteral("remove ") + kept), 0) << kept;
    ASSERT_TRUE(operation->receipt);
    EXPECT_EQ(operation->receipt->verified, 1);
}

TEST(DeviceImportFull, ADestinationThatFillsUpStopsTheImportAndLeavesNothingPartial)
{
    const QString refused = runWithPrivateMounts(QStringLiteral("DeviceImportRunTest.DISABLED_OnASmallTmpfs"));
    if (!refused.isEmpty())
        GTEST_SKIP() << refused.toStdString();
}

// ---- A phone on the cable ----------------------------------------------------------------------

// The whole way a person meets it: the phone plugged in behind a USB daemon (the fake one, with
// a real pair record and lockdown over TLS), its camera found by libgphoto2 (a Directory Browse
// camera over real files, matched to the phone by its serial), then Import New from its pane.
TEST_F(DeviceImportRunTest, APhonePluggedInBehindTheDaemonImportsItsRealPhotos)
{
    FakeUsbmuxd fake;
    if (!fake.skipReason().isEmpty())
        GTEST_SKIP() << fake.skipReason().toStdString();
    TempTree roll;
    const QString album = roll.dir("DCIM/100APPLE");
    QStringList names;
    for (int i = 0; i < 6; ++i) {
        const QString name = QStringLiteral("IMG_%1.JPG").arg(200 + i);
        QFile out(album + u'/' + name);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytesOf(i, 150000 + i * 4099));
        names << name;
    }
    ScopedEnvironment environment;
    environment.set("WRENFOLD_DISK_CAMERAS", kSerial + u'=' + roll.path());
    const std::shared_ptr<platform::CameraBrowser> browser = platform::CameraBrowser::gphoto(roll("no-sys"));
    {
        const QFuture<QList<platform::CameraInfo>> scan = browser->scan();
        ASSERT_TRUE(waitUntil([&] { return scan.isFinished(); }, 60000));
        const QList<platform::CameraInfo> found = scan.result();
        if (std::none_of(found.cbegin(), found.cend(), [](const auto &c) { return c.port.startsWith("disk:"); }))
            GTEST_SKIP() << "libgphoto2 has no Directory Browse camera here";
    }
    // The phone is known only from the daemon.
    devices.resetForTesting();
    MobileDeviceDiscovery &discovery = MobileDeviceDiscovery::shared();
    discovery.resetForTesting();
    discovery.setCameraBrowserForTesting(browser);
    MobileDeviceDiscovery::installServiceHooks();
    const auto reset = qScopeGuard([&] {
        pane.reset();
        discovery.resetForTesting();
        discovery.setCameraBrowserForTesting(nullptr);
    });
    devices.start();
    ASSERT_TRUE(fake.attachPaired(kPhone));
    ASSERT_TRUE(waitUntil([&] {
        const std::optional<MobileDevice> phone = devices.device(kPhone);
        const std::shared_ptr<DevicePhotosSession> photos = discovery.photosSession(kPhone);
        return phone && phone->isConnected && phone->name == u"Test iPhone" && photos && photos->hasCamera();
    }, 120000)) << "the phone and its camera never came";

    pane = std::make_unique<BrowserState>(photosURL());
    pane->load();
    ASSERT_TRUE(waitUntil([&] { return !pane->isLoading() && pane->items().size() == 6; }, 60000)) << "the pane never listed";
    const QString folder = folderFor("From the phone");
    rememberFolder(folder);
    answer = [](const platform::Alert &alert) { return alert.title.startsWith("Import") ? 0 : 1; }; // Import, Keep
    run();

    names.sort();
    EXPECT_EQ(filesBelow(folder), names);
    for (const QString &name : std::as_const(names))
        EXPECT_EQ(wf::test::run(QStringLiteral("cmp"), {folder + u'/' + name, album + u'/' + name}).exitCode, 0) << name.toStdString();
    const FileTransferOperation *operation = importOperation();
    ASSERT_NE(operation, nullptr);
    EXPECT_EQ(operation->status, FileTransferStatus::completed);
    ASSERT_TRUE(operation->receipt);
    EXPECT_EQ(operation->receipt->source, "Test iPhone") << "the name the phone gave over lockdown";
    EXPECT_EQ(operation->receipt->verified, 6);
    EXPECT_EQ(alertTitles().value(0), "Import 6 photos");
    EXPECT_TRUE(waitUntil([&] { return filesBelow(discovery.photosSession(kPhone)->temporaryFolder()).isEmpty(); }, 60000));

    // Unplugged: the phone stays known, no longer connected.
    ASSERT_TRUE(fake.command("detach " + kPhone));
    ASSERT_TRUE(waitUntil([&] { return devices.device(kPhone) && !devices.device(kPhone)->isConnected; }, 60000));
}
