/*
 * Runs the photo session against a scripted camera and a clock moved by hand, so that locked
 * phones, lost cameras and two-minute timeouts play out quickly and at exact steps. The fixture
 * registers a phone with the shared device service and makes a session with the same id; a test
 * then attaches the camera, usually lists once to fill the catalog, and asks for single files. The
 * camera records its calls as text and can hold or fail its answers, and counting those calls
 * shows when the session went to the device and when it answered from what it held. Timed waits
 * end only as the clock is advanced, so they go through finishes(). The last two tests need no
 * camera: they cover the clean-up of old temporary folders and the reading of GPS texts.
 */
#include "devices/DevicePhotosSession.h"
#include "model/MobileDeviceService.h"
#include "platform/Paths.h"
#include "platform/TimeSource.h"
#include "remote/RemoteFailure.h"
#include "support/LogCapture.h"
#include "support/ScriptedCameraDevice.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace std::chrono_literals;
using namespace wf;
using namespace wf::test;

namespace {

// Written with its dash and in upper case; in item URLs it becomes a lower-case host with the dash
// kept.
const QString kPhone = QStringLiteral("00008030-001A35E23C38802E");

// The marker text matches none of the contents expected here, so a missing copy fails its
// comparison.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// Leaves the session without a camera. Each test attaches one itself, after scripting how it
// should answer an open, or leaves it out to see the session wait.
class DevicePhotosSessionTest : public ::testing::Test
{
protected:
    // Shared with the session, so advancing it here drives the session's sleeps and polls.
    std::shared_ptr<platform::ManualTimeSource> clock = std::make_shared<platform::ManualTimeSource>();
    // One instance for the whole process, which is why it is reset both before and after each
    // test.
    MobileDeviceService &service = MobileDeviceService::shared();
    std::shared_ptr<ScriptedCameraDevice> camera = std::make_shared<ScriptedCameraDevice>();
    std::shared_ptr<DevicePhotosSession> session;

    void SetUp() override
    {
        service.resetForTesting();
        MobileDevice phone;
        phone.id = kPhone;
        phone.name = QStringLiteral("Ann's iPhone");
        // The session reports a lock through this entry, and locked() reads it back, so the phone
        // has to be registered before any listing.
        service.update(phone);
        session = std::make_shared<DevicePhotosSession>(kPhone, clock);
        // The sizes equal the lengths of the contents below: "jpeg bytes!" has 11 bytes and the
        // movie 22. Progress sums are checked against them.
        camera->files = {cameraFile(QStringLiteral("100APPLE"), QStringLiteral("IMG_0001.JPG"), 11),
                         cameraFile(QStringLiteral("100APPLE"), QStringLiteral("IMG_0002.MOV"), 22, QStringLiteral("video/quicktime"))};
        camera->contents = {{QStringLiteral("IMG_0001.JPG"), "jpeg bytes!"}, {QStringLiteral("IMG_0002.MOV"), QByteArray(22, 'm')}};
    }
    void TearDown() override
    {
        // Some tests have closed the session already, so close() has to bear a second call.
        session->close();
        session.reset();
        service.resetForTesting();
    }

    /// Moves the clock on in 0.1 s steps until the future is finished; false when `steps`
    /// were not enough.
    template <typename T>
    bool finishes(const QFuture<T> &future, int steps = 30)
    {
        // Delivers what is already queued, so an answer that needs no time counts as finished
        // before the clock moves.
        platform::ManualTimeSource::deliverQueuedCalls();
        // Stops at the first step that finishes the future, so the clock goes no further than
        // needed. The default of 30 steps gives an answer 3 s of clock time.
        for (int i = 0; i < steps && !future.isFinished(); ++i)
            clock->advanceBy(100ms);
        // Calls queued by the last step are delivered before the final check; without this an
        // answer could look one step late.
        platform::ManualTimeSource::deliverQueuedCalls();
        return future.isFinished();
    }

    // A failed or unfinished listing gives an empty list, which the callers notice by its size.
    // Tests also call it just to fill the catalog and drop the result.
    QList<FileItem> listed(const QString &path = QStringLiteral("/photos"))
    {
        const auto listing = session->list(path);
        EXPECT_TRUE(finishes(listing));
        if (!listing.isFinished() || !listing.result())
            return {};
        return *listing.result();
    }

    // Reads the service's record and not the session, so it shows what other users of the service
    // see.
    bool locked() const { return service.device(kPhone)->isLocked; }
};

// An unfinished future gives the same text as a success instead of blocking in result(). A
// comparison with a real message therefore also proves that the answer is there.
template <typename T>
QString failureText(const QFuture<std::expected<T, RemoteError>> &future)
{
    if (!future.isFinished() || future.result())
        return QStringLiteral("(no failure)");
    return RemoteFailure::oneLine(future.result().error());
}

} // namespace

TEST_F(DevicePhotosSessionTest, AListingOpensTheCameraAndGivesEveryFileOneFolderBelowPhotos)
{
    session->attach(camera);
    const QList<FileItem> items = listed();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].url.toString(), "wrenfold-device://00008030-001a35e23c38802e/photos/100APPLE/IMG_0001.JPG");
    EXPECT_EQ(items[0].name, "IMG_0001.JPG");
    EXPECT_FALSE(items[0].isDirectory);
    EXPECT_EQ(items[0].size, 11);
    EXPECT_EQ(items[0].utType.value_or(QString()), "image/jpeg");
    EXPECT_EQ(items[1].utType.value_or(QString()), "video/quicktime");
    // The time that the scripted file carries. The camera gives one date, and it fills all three
    // date fields.
    EXPECT_EQ(items[0].modifiedDate, QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
    EXPECT_EQ(items[0].createdDate, items[0].modifiedDate);
    EXPECT_EQ(items[0].dateAdded, items[0].modifiedDate);
    EXPECT_EQ(camera->count("open"), 1);

    // A different path on purpose: the path does not narrow the listing, and the catalog from the
    // first call is used again.
    const QList<FileItem> again = listed(QStringLiteral("/"));
    EXPECT_EQ(FileItem::urls(again), FileItem::urls(items)) << "every folder lists the whole roll";
    EXPECT_EQ(camera->count("open"), 1) << "a ready catalog is listed as it is";
}

TEST_F(DevicePhotosSessionTest, NamesFromTheDeviceMakePathsOrLeaveTheItemOut)
{
    // Five files make two items. The first has no names and becomes Roll/Photo, the second is an
    // ordinary one; "..", a folder with a slash in it and a second file at a taken path are left
    // out, which gives the three log lines.
    camera->files = {cameraFile(QString(), QString(), 5),
                     cameraFile(QStringLiteral("100APPLE"), QStringLiteral("IMG 3#.JPG"), 6),
                     cameraFile(QStringLiteral("100APPLE"), QStringLiteral(".."), 7),
                     cameraFile(QStringLiteral("a/b"), QStringLiteral("IMG_0009.JPG"), 8),
                     cameraFile(QStringLiteral("100APPLE"), QStringLiteral("IMG 3#.JPG"), 9)};
    // Only the last part of the folder goes into the path, so this file lands on the same path as
    // the second one although it lies on another storage.
    camera->files[4].folder = QStringLiteral("/store_2/DCIM/100APPLE"); // a second storage
    camera->contents = {{QStringLiteral("IMG 3#.JPG"), "abcdef"}};
    session->attach(camera);
    // Set up before the listing, since it has to be there when the lines are written.
    LogCapture log("com.fenwickery.wrenfold.device");
    const QList<FileItem> items = listed();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].url.path(), "/photos/Roll/Photo");
    EXPECT_EQ(items[0].name, "Photo");
    EXPECT_EQ(items[1].url.toString(QUrl::FullyEncoded),
              "wrenfold-device://00008030-001a35e23c38802e/photos/100APPLE/IMG%203%23.JPG");
    // The two files differ in size, 6 and 9, which shows which of them was kept.
    EXPECT_EQ(items[1].size, 6) << "of two files at one path the first is listed";
    EXPECT_EQ(log.count("left out"), 3);
    EXPECT_EQ(log.count("listed 2 items, 0 with a location"), 1);

    // Raw and percent-encoded paths name the same file.
    for (const QString &path : {QStringLiteral("/photos/100APPLE/IMG 3#.JPG"), QStringLiteral("/photos/100APPLE/IMG%203%23.JPG")}) {
        SCOPED_TRACE(path.toStdString());
        const auto size = session->size(path);
        ASSERT_TRUE(finishes(size));
        // A failure turns into an empty value here and so cannot pass for a size.
        EXPECT_EQ(size.result().value_or(std::nullopt), 6);
    }
    // A name that the catalog does not hold is an error, not a size left empty.
    const auto unknown = session->size(QStringLiteral("/photos/100APPLE/IMG_4040.JPG"));
    ASSERT_TRUE(finishes(unknown));
    EXPECT_EQ(failureText(unknown), "That item is no longer on the device. (WF-DEV-001)");
}

TEST_F(DevicePhotosSessionTest, ChangesOtherThanDeletingAreRefused)
{
    session->attach(camera);
    // Makes the photo known first, so the refusals below are about the change and not about a
    // missing item.
    listed();
    const QString photo = QStringLiteral("/photos/100APPLE/IMG_0001.JPG");
    const QString readOnly = QStringLiteral("Photos on the device can only be copied, not changed. (WF-DEV-001)");
    // The calls are made while this table is built, so all five are under way before the first is
    // checked.
    const struct {
        const char *name;
        RemoteSession::Result<void> answer;
    } cases[] = {
        {"upload", session->upload(QUrl::fromLocalFile(QStringLiteral("/tmp/x")), photo)},
        {"upload from a file", session->upload(QUrl::fromLocalFile(QStringLiteral("/tmp/x")), photo, 0, {})},
        {"make folder", session->makeFolder(QStringLiteral("/photos/New"))},
        {"rename", session->rename(photo, QStringLiteral("/photos/100APPLE/b.JPG"))},
        {"replace", session->replace(photo, QStringLiteral("/photos/100APPLE/b.JPG"))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(finishes(c.answer));
        EXPECT_EQ(failureText(c.answer), readOnly);
    }
    // Stands apart from the table because it is checked by its error kind and not by the message.
    const auto permissions = session->setPermissions(0644, photo);
    ASSERT_TRUE(finishes(permissions));
    ASSERT_FALSE(permissions.result());
    EXPECT_EQ(permissions.result().error().kind(), RemoteError::Kind::deviceFramework);

    // From here on the answers are read without moving the clock, so they have to be ready when
    // the call returns; result() would block otherwise.
    EXPECT_FALSE(session->modificationDate(photo).result().has_value());
    EXPECT_TRUE(session->setModificationDate(QDateTime::currentDateTimeUtc(), photo).isFinished());
    EXPECT_FALSE(session->isFolder(QStringLiteral("/photos/100APPLE")).result());
    EXPECT_FALSE(session->supportsResume());
    EXPECT_FALSE(session->canReplaceAtomically());
    EXPECT_FALSE(session->homePath().result().has_value());
    EXPECT_FALSE(session->permissions(photo).result().has_value());
    // A rename or replace must not have been carried out by deleting the original.
    EXPECT_EQ(camera->count("remove IMG_0001.JPG"), 0);
}

TEST_F(DevicePhotosSessionTest, ALockedPhoneFailsOnThe51stCheckAndTheTwoSecondPollUnlocksIt)
{
    // Scripted before the camera is attached, so that no open can succeed first.
    camera->openAnswer = std::unexpected(platform::CameraError::locked());
    session->attach(camera);
    // Connected before the listing starts, so it also counts the reload sent when the phone turns
    // out to be locked.
    QSignalSpy reloads(&service, &MobileDeviceService::tabsShouldReload);
    const auto listing = session->list(QStringLiteral("/photos"));
    // Fifty steps of 0.1 s are 5 s. The listing is still waiting then, and the service does not
    // yet call the phone locked.
    EXPECT_FALSE(finishes(listing, 50)) << "fifty checks are not enough to call it locked";
    EXPECT_FALSE(locked());
    // One more step, at 5.1 s, settles it: the listing fails and the lock is published together
    // with one reload.
    ASSERT_TRUE(finishes(listing, 1));
    EXPECT_EQ(failureText(listing), "Unlock the device to see its photos. (WF-DEV-001)");
    EXPECT_TRUE(locked());
    EXPECT_EQ(reloads.count(), 1);
    // Taken as a base because the number of opens during the wait does not matter; only the polls
    // after it are counted.
    const int opens = camera->count("open");

    // One interval brings exactly one more open. It fails again, so the phone stays locked.
    clock->advanceBy(2s);
    platform::ManualTimeSource::deliverQueuedCalls();
    EXPECT_EQ(camera->count("open"), opens + 1) << "a locked phone is tried every 2 s";
    EXPECT_TRUE(locked());

    // An empty expected is a success, so the next poll opens the phone.
    camera->openAnswer = {};
    clock->advanceBy(2s);
    platform::ManualTimeSource::deliverQueuedCalls();
    EXPECT_FALSE(locked());
    ASSERT_EQ(reloads.count(), 2) << "the pane reloads and lists by itself";
    // The signal's first argument is the device's id, which tells a pane whether the reload
    // concerns it.
    EXPECT_EQ(reloads.last().first().toString(), kPhone);
    EXPECT_EQ(listed().size(), 2);
    // Ten seconds would hold five more polls. The count stays at one failed and one successful
    // poll, and the listing just before opened nothing either.
    clock->advanceBy(10s);
    EXPECT_EQ(camera->count("open"), opens + 2) << "polling stops once the phone opened";
}

TEST_F(DevicePhotosSessionTest, WithoutACameraAListingGivesUpAfterAHundredSleeps)
{
    const auto listing = session->list(QStringLiteral("/photos"));
    // 99 steps of 0.1 s are not enough and the 100th ends the wait, so a listing gives a camera 10
    // s to appear.
    EXPECT_FALSE(finishes(listing, 99));
    ASSERT_TRUE(finishes(listing, 1));
    EXPECT_EQ(failureText(listing), "The device is not connected. (WF-DEV-001)");

    // A camera that comes during the wait is used.
    const auto waiting = session->list(QStringLiteral("/photos"));
    // The camera is attached after 1 s of the wait. The listing already waiting must then finish
    // within five more steps, without being asked again.
    EXPECT_FALSE(finishes(waiting, 10));
    session->attach(camera);
    ASSERT_TRUE(finishes(waiting, 5));
    EXPECT_TRUE(waiting.result().has_value());
}

TEST_F(DevicePhotosSessionTest, ACatalogThatNeverComesTimesOutAfter1200Sleeps)
{
    // The open is neither answered nor refused, so only the session's own limit can end the
    // listing.
    camera->holdOpens = true;
    session->attach(camera);
    const auto listing = session->list(QStringLiteral("/photos"));
    // 1200 steps of 0.1 s make 120 s; after 1199 the listing still waits. With a camera attached
    // the limit is this longer one and not the 10 s for a missing camera.
    EXPECT_FALSE(finishes(listing, 1199));
    ASSERT_TRUE(finishes(listing, 1));
    EXPECT_EQ(failureText(listing), "The device took too long to list its photos. Try again. (WF-DEV-001)");
}

TEST_F(DevicePhotosSessionTest, AnOpenThatFailsOtherwiseFailsTheListingWithTheDevicesReason)
{
    // Neither a lock nor a removal, so the device's own text is passed on inside the message.
    camera->openAnswer = std::unexpected(platform::CameraError::failed(QStringLiteral("PTP I/O Error")));
    session->attach(camera);
    const auto listing = session->list(QStringLiteral("/photos"));
    ASSERT_TRUE(finishes(listing));
    EXPECT_EQ(failureText(listing), "The device did not open its photos: PTP I/O Error (WF-DEV-001)");
    // The failure is not remembered: the same camera stays attached, and a new listing tries the
    // open again.
    camera->openAnswer = {};
    EXPECT_EQ(listed().size(), 2) << "the next listing opens again";
}

TEST_F(DevicePhotosSessionTest, DownloadsAreMadeOnceAndASecondCallerJoinsTheFirst)
{
    session->attach(camera);
    listed();
    // Keeps the first transfer running while the second caller arrives; otherwise the second would
    // just be given the finished copy.
    camera->holdTransfers = true;
    qint64 firstBytes = 0;
    qint64 secondBytes = 0;
    TransferOptions first;
    // Progress comes as the bytes since the last report, so the sum has to reach the file's size.
    first.progress = [&](qint64 bytes) { firstBytes += bytes; };
    TransferOptions second;
    second.progress = [&](qint64 bytes) { secondBytes += bytes; };
    const auto one = session->download(QStringLiteral("/photos/100APPLE/IMG_0001.JPG"), first);
    const auto two = session->download(QStringLiteral("/photos/100APPLE/IMG_0001.JPG"), second);
    // Checked before the transfer is released, so it shows that the second call joined and did not
    // merely wait its turn.
    EXPECT_EQ(camera->count("download IMG_0001.JPG"), 1) << "one camera request";
    // The item's folder becomes one folder name with its slashes turned into underscores:
    // /photos/100APPLE gives _photos_100APPLE. While it is being written the copy has a leading
    // dot and its own suffix, so it cannot be taken for a finished one.
    const QString partial = session->temporaryFolder() + "/_photos_100APPLE/.IMG_0001.JPG.wfpart";
    camera->release();
    ASSERT_TRUE(finishes(one));
    ASSERT_TRUE(finishes(two));
    ASSERT_TRUE(one.result());
    EXPECT_EQ(*one.result(), *two.result());
    const QString copy = one.result()->toLocalFile();
    EXPECT_EQ(copy, session->temporaryFolder() + "/_photos_100APPLE/IMG_0001.JPG");
    EXPECT_EQ(readAll(copy), "jpeg bytes!");
    EXPECT_FALSE(QFileInfo::exists(partial));
    // Both callers are told of all 11 bytes, the one that joined included.
    EXPECT_EQ(firstBytes, 11);
    EXPECT_EQ(secondBytes, 11);
    EXPECT_TRUE(session->temporaryFolder().startsWith(platform::cacheDir()));
    struct stat folder {};
    ASSERT_EQ(::stat(QFile::encodeName(session->temporaryFolder()).constData(), &folder), 0);
    // The mask drops the file type bits. What remains must be owner access only, since the folder
    // holds private photos.
    EXPECT_EQ(folder.st_mode & 0777, 0700u);

    // A copy that is still there is answered at once, with one report of the whole size.
    const auto three = session->download(QStringLiteral("/photos/100APPLE/IMG_0001.JPG"), first);
    EXPECT_TRUE(three.isFinished());
    EXPECT_EQ(firstBytes, 22);
    EXPECT_EQ(camera->count("download IMG_0001.JPG"), 1);

    // After close the copies are gone and the next download asks the camera again.
    session->close();
    EXPECT_FALSE(QFileInfo::exists(copy));
    camera->holdTransfers = false;
    const auto four = session->download(QStringLiteral("/photos/100APPLE/IMG_0001.JPG"));
    ASSERT_TRUE(finishes(four));
    EXPECT_EQ(camera->count("download IMG_0001.JPG"), 2);
    EXPECT_EQ(readAll(four.result()->toLocalFile()), "jpeg bytes!");
}

TEST_F(DevicePhotosSessionTest, AFailedDownloadLeavesNoPartialCopy)
{
    session->attach(camera);
    listed();
    // Set after the listing, so the open and the catalog succeed and only the transfer fails.
    camera->transferFailure = platform::CameraError::failed(QStringLiteral("PTP General Error"));
    const auto answer = session->download(QStringLiteral("/photos/100APPLE/IMG_0002.MOV"));
    ASSERT_TRUE(finishes(answer));
    ASSERT_FALSE(answer.result());
    // The hidden filter matters, because the partial file's name starts with a dot.
    EXPECT_EQ(QDir(session->temporaryFolder() + "/_photos_100APPLE").entryList(QDir::Files | QDir::Hidden), QStringList());
}

TEST_F(DevicePhotosSessionTest, ACancelledDownloadIsCancelledAndLeavesNothing)
{
    session->attach(camera);
    listed();
    camera->holdTransfers = true;
    TransferOptions options;
    const auto answer = session->download(QStringLiteral("/photos/100APPLE/IMG_0002.MOV"), options);
    // Cancelled while the camera holds the transfer; the running download sees it through the
    // options it was started with.
    options.cancel.cancel();
    // The device reports an ordinary failure. The session has to answer with the cancelled kind
    // all the same, because the caller asked for it.
    camera->transferFailure = platform::CameraError::failed(QStringLiteral("Canceled"));
    camera->release();
    ASSERT_TRUE(finishes(answer));
    ASSERT_FALSE(answer.result());
    EXPECT_EQ(answer.result().error().kind(), RemoteError::Kind::cancelled);
    EXPECT_EQ(QDir(session->temporaryFolder() + "/_photos_100APPLE").entryList(QDir::Files | QDir::Hidden), QStringList());
}

TEST_F(DevicePhotosSessionTest, ARemovedCameraEndsEveryCallStillWaitingOnIt)
{
    session->attach(camera);
    listed();
    // Holds the download and the removal alike, so both are open when the camera goes.
    camera->holdTransfers = true;
    const auto download = session->download(QStringLiteral("/photos/100APPLE/IMG_0002.MOV"));
    const auto removal = session->remove(QStringLiteral("/photos/100APPLE/IMG_0001.JPG"), false);
    // Two waiters for one photo. For each, the outer optional says that it was answered and the
    // inner one whether it got an image.
    std::optional<std::optional<QImage>> thumbnails[2];
    const QUrl photo = session->itemURL(QStringLiteral("/photos/100APPLE/IMG_0001.JPG"));
    for (auto &answer : thumbnails) {
        // Session, address and target are parameters and not captures, because the lambda object
        // is gone while its coroutine still waits.
        [](DevicePhotosSession &s, QUrl url, std::optional<std::optional<QImage>> &into) -> QCoro::Task<> {
            into = co_await s.thumbnail(url);
        }(*session, photo, answer);
    }
    EXPECT_EQ(camera->count("thumbnail IMG_0001.JPG"), 1) << "waiters of one file share a request";
    EXPECT_FALSE(download.isFinished());

    session->cameraRemoved();
    // Only queued calls are delivered and the clock stands still, so the calls must be ended by
    // the removal itself and not by a timeout.
    platform::ManualTimeSource::deliverQueuedCalls();
    ASSERT_TRUE(download.isFinished());
    ASSERT_TRUE(removal.isFinished());
    EXPECT_EQ(failureText(download), "The device is not connected. (WF-DEV-001)");
    EXPECT_EQ(failureText(removal), "The device is not connected. (WF-DEV-001)");
    ASSERT_TRUE(waitUntil([&] { return thumbnails[0] && thumbnails[1]; }));
    // A lost camera means no image for a waiter, not an error it would have to handle.
    EXPECT_FALSE(thumbnails[0]->has_value());
    EXPECT_FALSE(thumbnails[1]->has_value());

    // The camera's late answers change nothing.
    camera->release();
    platform::ManualTimeSource::deliverQueuedCalls();
    EXPECT_FALSE(QFileInfo::exists(session->temporaryFolder() + "/_photos_100APPLE/IMG_0002.MOV"));
    const auto later = session->download(QStringLiteral("/photos/100APPLE/IMG_0002.MOV"));
    // Without a camera a download fails at once; it does not wait for one to appear.
    ASSERT_TRUE(later.isFinished());
    EXPECT_EQ(failureText(later), "The device is not connected. (WF-DEV-001)");
}

TEST_F(DevicePhotosSessionTest, ACameraJobThatFindsTheDeviceGoneDropsTheCamera)
{
    session->attach(camera);
    listed();
    // Transfer failures apply to deleting as well. Here the device reports that it is gone, and
    // nothing calls cameraRemoved().
    camera->transferFailure = platform::CameraError::removed();
    const auto removal = session->remove(QStringLiteral("/photos/100APPLE/IMG_0001.JPG"), false);
    ASSERT_TRUE(finishes(removal));
    EXPECT_EQ(failureText(removal), "The device is not connected. (WF-DEV-001)");
    // The failed job alone is enough for the session to let go of the camera.
    EXPECT_FALSE(session->hasCamera());
}

TEST_F(DevicePhotosSessionTest, DeletingForgetsTheItemAndItsCopy)
{
    session->attach(camera);
    listed();
    EXPECT_TRUE(session->canDeleteOneFile());
    // Leaves a copy in the temporary folder, so that the deletion has something to clear besides
    // the catalog entry.
    const auto copy = session->download(QStringLiteral("/photos/100APPLE/IMG_0001.JPG"));
    ASSERT_TRUE(finishes(copy));
    LogCapture log("com.fenwickery.wrenfold.device");
    const auto removal = session->remove(QStringLiteral("/photos/100APPLE/IMG_0001.JPG"), true);
    ASSERT_TRUE(finishes(removal));
    EXPECT_TRUE(removal.result());
    EXPECT_EQ(log.count("deleted IMG_0001.JPG"), 1);
    EXPECT_FALSE(QFileInfo::exists(copy.result()->toLocalFile()));
    const auto again = session->size(QStringLiteral("/photos/100APPLE/IMG_0001.JPG"));
    // Read without a wait: size() has to answer at once from the catalog, which no longer holds
    // the item.
    EXPECT_EQ(failureText(again), "That item is no longer on the device. (WF-DEV-001)");

    // Changed on a camera that is already open, so the session must look at its present state and
    // not keep the first answer.
    camera->deletable = false;
    EXPECT_FALSE(session->canDeleteOneFile()) << "a storage that refuses deleting (iCloud Photos on)";
    session->cameraRemoved();
    EXPECT_FALSE(session->canDeleteOneFile());
}

TEST_F(DevicePhotosSessionTest, ThumbnailsAreKeptAndAnUnknownItemHasNone)
{
    session->attach(camera);
    listed();
    camera->thumbnailImage = QImage(160, 120, QImage::Format_RGB32);
    // Asks once and waits for the coroutine. An empty result means that there is no image; a
    // request that never answers is recorded as a failure as well.
    const auto ask = [&](const QUrl &url) {
        std::optional<std::optional<QImage>> answer;
        [](DevicePhotosSession &s, QUrl url, std::optional<std::optional<QImage>> &into) -> QCoro::Task<> {
            into = co_await s.thumbnail(url);
        }(*session, url, answer);
        EXPECT_TRUE(waitUntil([&] { return answer.has_value(); }));
        return answer.value_or(std::nullopt);
    };
    const QUrl photo = session->itemURL(QStringLiteral("/photos/100APPLE/IMG_0001.JPG"));
    ASSERT_TRUE(ask(photo).has_value());
    // Asked again on purpose: this second answer has to come from the session, as the count below
    // shows.
    EXPECT_EQ(ask(photo)->size(), QSize(160, 120));
    EXPECT_EQ(camera->count("thumbnail IMG_0001.JPG"), 1) << "a held thumbnail is answered at once";
    EXPECT_FALSE(ask(session->itemURL(QStringLiteral("/photos/100APPLE/NOPE.JPG"))).has_value());
    // Counts requests under any name, so it also proves that the unknown item was not sent to the
    // camera.
    EXPECT_EQ(camera->calls.filter("thumbnail").size(), 1);
}

TEST_F(DevicePhotosSessionTest, ADownloadIntoAFileReplacesItAndNeverAFolder)
{
    session->attach(camera);
    listed();
    TempTree tree;
    const QString target = tree.file("IMG_0001.JPG", "old");
    const auto placed = session->download(QStringLiteral("/photos/100APPLE/IMG_0001.JPG"), QUrl::fromLocalFile(target), 0, {});
    // Waits in real time while delivering queued calls and leaves the clock alone, so no step
    // count limits how long placing the file may take.
    ASSERT_TRUE(waitUntil([&] {
        platform::ManualTimeSource::deliverQueuedCalls();
        return placed.isFinished();
    }));
    ASSERT_TRUE(placed.result());
    EXPECT_EQ(readAll(target), "jpeg bytes!");
    // The old file is replaced under its own name, and no partial or backup file stays beside it,
    // hidden or not.
    EXPECT_EQ(QDir(tree.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList {"IMG_0001.JPG"});

    const QString folder = tree.dir("Album");
    // Something inside the folder makes a loss visible: a refusal that had already emptied it
    // would fail the last check.
    tree.file("Album/keep.txt", "kept");
    const auto refused = session->download(QStringLiteral("/photos/100APPLE/IMG_0001.JPG"), QUrl::fromLocalFile(folder), 0, {});
    ASSERT_TRUE(waitUntil([&] {
        platform::ManualTimeSource::deliverQueuedCalls();
        return refused.isFinished();
    }));
    ASSERT_FALSE(refused.result());
    EXPECT_EQ(refused.result().error().kind(), RemoteError::Kind::alreadyExists);
    EXPECT_EQ(readAll(folder + "/keep.txt"), "kept");
}

TEST_F(DevicePhotosSessionTest, AHeicWithoutItsPositionInTheStartIsReadWholeOnce)
{
    // Only this test needs outside tools, so the check stands here and not in the fixture.
    for (const char *tool : {"convert", "heif-enc", "exiftool"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed";
    }
    TempTree tree;
    const auto run = [](const QString &program, const QStringList &arguments) {
        const ProcessResult result = wf::test::run(program, arguments, 60000);
        return result.finished && result.exitCode == 0;
    };
    ASSERT_TRUE(run("convert", {"-size", "320x240", "xc:orange", tree("h.png")}));
    ASSERT_TRUE(run("heif-enc", {"-q", "50", tree("h.png"), "-o", tree("IMG_0002.HEIC")}));
    ASSERT_TRUE(run("exiftool", {"-q", "-overwrite_original", "-GPSLatitude=48.8566", "-GPSLatitudeRef=N", "-GPSLongitude=2.3522",
                                 "-GPSLongitudeRef=E", tree("IMG_0002.HEIC")}));
    // Two ways for the first read to give nothing: a start cut to 64 bytes, too short to hold the
    // position, and a camera that refuses such reads. Both must lead to one download of the whole
    // photo.
    const struct {
        const char *name;
        std::optional<platform::CameraError> readStartFailure;
        qint64 limit;
    } cases[] = {
        {"the start holds no position", std::nullopt, 64},
        {"the camera cannot read a start", platform::CameraError::notSupported(), -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new camera and session for each case, so neither call counts nor positions carry over
        // from the one before.
        camera = std::make_shared<ScriptedCameraDevice>();
        // The size is a made-up 100; the position comes from the real file given as the contents
        // below.
        camera->files = {cameraFile(QStringLiteral("100APPLE"), QStringLiteral("IMG_0002.HEIC"), 100, QStringLiteral("image/heic")),
                         cameraFile(QStringLiteral("100APPLE"), QStringLiteral("IMG_0003.MOV"), 3, QStringLiteral("video/quicktime"))};
        camera->contents = {{QStringLiteral("IMG_0002.HEIC"), readAll(tree("IMG_0002.HEIC"))}};
        camera->readStartFailure = c.readStartFailure;
        camera->readStartLimit = c.limit;
        session = std::make_shared<DevicePhotosSession>(kPhone, clock);
        session->attach(camera);
        const QList<FileItem> items = listed();
        // The second round asks for the same items again and must cause no further camera calls,
        // which the counts of 1 below confirm.
        for (int round = 0; round < 2; ++round) {
            bool done = false;
            [](DevicePhotosSession &s, QList<QUrl> urls, bool &done) -> QCoro::Task<> {
                co_await s.readLocations(urls);
                done = true;
            }(*session, FileItem::urls(items), done);
            ASSERT_TRUE(waitUntil([&] {
                platform::ManualTimeSource::deliverQueuedCalls();
                return done;
            }));
        }
        const QUrl photo = session->itemURL(QStringLiteral("/photos/100APPLE/IMG_0002.HEIC"));
        ASSERT_TRUE(session->coordinates().contains(photo));
        EXPECT_NEAR(session->coordinates()[photo].latitude, 48.8566, 1e-6);
        EXPECT_NEAR(session->coordinates()[photo].longitude, 2.3522, 1e-6);
        EXPECT_EQ(session->coordinates().size(), 1) << "a movie has none";
        EXPECT_EQ(camera->count("readStart IMG_0002.HEIC"), 1) << "once per item";
        EXPECT_EQ(camera->count("download IMG_0002.HEIC"), 1);
        // The movie is passed over before any read, and the scripted camera has no contents for
        // it.
        EXPECT_EQ(camera->count("readStart IMG_0003.MOV"), 0);
        session->close();
    }
}

TEST(DevicePhotosTemporaryFolders, WhatAnEarlierRunLeftIsRemovedButNeverALinkOrAnotherFolder)
{
    const QDir cache(platform::cacheDir());
    ASSERT_TRUE(cache.mkpath("Wrenfold-device-old/_photos_100APPLE"));
    // A file deep inside the old folder, so removing it takes more than deleting an empty
    // directory.
    QFile stale(cache.filePath("Wrenfold-device-old/_photos_100APPLE/IMG_0001.JPG"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    TempTree outside;
    const QString precious = outside.file("precious.txt", "mine");
    ASSERT_TRUE(cache.mkpath("Wrenfold-device-linked"));
    // The link leads out of the cache. A clean-up that followed it would delete the file kept
    // there.
    ASSERT_TRUE(QFile::link(outside.path(), cache.filePath("Wrenfold-device-linked/_photos_Roll")));
    // Lacks the name prefix that marks the session's folders, so it must be left alone.
    ASSERT_TRUE(cache.mkpath("Other"));
    QFile other(cache.filePath("Other/keep.txt"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();

    DevicePhotosSession::removeStaleTemporaryFolders();
    EXPECT_FALSE(QFileInfo::exists(cache.filePath("Wrenfold-device-old")));
    // The link itself is still there, so a folder holding one is not cleared away.
    EXPECT_TRUE(QFileInfo(cache.filePath("Wrenfold-device-linked/_photos_Roll")).isSymLink());
    EXPECT_EQ(readAll(precious), "mine");
    EXPECT_TRUE(QFileInfo::exists(cache.filePath("Other/keep.txt")));
    // Left by the clean-up on purpose and removed here, since the cache folder is shared with
    // other tests. QDir takes away the link and not what it points to.
    QDir(cache.filePath("Wrenfold-device-linked")).removeRecursively();
    QDir(cache.filePath("Other")).removeRecursively();
}

TEST(PhotoCoordinate, GPSTextsGiveACoordinateOnlyWhenTheyHoldTwoNumbersInRange)
{
    // South and west make a number negative: 122.03118 W becomes -122.03118, while -33.9 S is
    // negative already and is not turned round again. A single number, a latitude of 95 or a
    // longitude of 181 gives nothing, and neither does 0,0, although both its numbers are in
    // range.
    const struct {
        const char *text;
        std::optional<PhotoCoordinate> expected;
    } cases[] = {
        {"37.33182 N, 122.03118 W", PhotoCoordinate {37.33182, -122.03118}},
        {"-33.9 S 151.2 E", PhotoCoordinate {-33.9, 151.2}},
        {"48.8566 N, 2.3522 E", PhotoCoordinate {48.8566, 2.3522}},
        {"+12.5,-7", PhotoCoordinate {12.5, -7}},
        {"0,0", std::nullopt},
        {"42.1", std::nullopt},
        {"95,10", std::nullopt},
        {"10,181", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(PhotoCoordinate::fromGPSText(QString::fromLatin1(c.text)), c.expected);
    }
}
