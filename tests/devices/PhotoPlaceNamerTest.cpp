#include "devices/DeviceImportChoice.h"
#include "devices/DevicePhotosSession.h"
#include "devices/PhotoPlaceNamer.h"
#include "model/MobileDeviceService.h"
#include "platform/PlaceLookup.h"
#include "platform/TimeSource.h"
#include "support/ScriptedCameraDevice.h"
#include "support/TestSupport.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QPromise>
#include <QtCore/QStandardPaths>

#include <gtest/gtest.h>

using namespace wf;
using namespace wf::test;

namespace {

// Names every cell from a table and counts what it was asked; can hold its answers back.
class CountingLookup final : public platform::PlaceLookup
{
public:
    QHash<QString, QString> table; ///< by cell key
    QStringList asked;
    bool sendsAway = false;
    bool hold = false;
    QList<std::pair<QString, std::shared_ptr<QPromise<std::optional<QString>>>>> held;

    QFuture<std::optional<QString>> name(double latitude, double longitude) override
    {
        const QString cell = PhotoPlaceNamer::key({latitude, longitude});
        asked.append(cell);
        auto promise = std::make_shared<QPromise<std::optional<QString>>>();
        promise->start();
        if (hold) {
            held.append({cell, promise});
            return promise->future();
        }
        answer(*promise, cell);
        return promise->future();
    }
    void answer(QPromise<std::optional<QString>> &promise, const QString &cell)
    {
        promise.addResult(table.contains(cell) ? std::optional<QString>(table.value(cell)) : std::nullopt);
        promise.finish();
    }
    void releaseAll()
    {
        for (auto &[cell, promise] : held)
            answer(*promise, cell);
        held.clear();
    }
    bool namesPlaces() const override { return true; }
    bool sendsLocationsAway() const override { return sendsAway; }
};

QUrl photoURL(int i)
{
    return QUrl(QStringLiteral("wrenfold-device://00008030-001a/photos/100APPLE/IMG_%1.JPG").arg(i, 4, 10, QLatin1Char('0')));
}

QHash<QUrl, QString> named(PhotoPlaceNamer &namer, const QHash<QUrl, PhotoCoordinate> &coordinates,
                           platform::CancelToken cancel = {})
{
    std::optional<QHash<QUrl, QString>> result;
    [](PhotoPlaceNamer &namer, QHash<QUrl, PhotoCoordinate> coordinates, platform::CancelToken cancel,
       std::optional<QHash<QUrl, QString>> &result) -> QCoro::Task<> {
        result = co_await namer.names(coordinates, cancel);
    }(namer, coordinates, cancel, result);
    EXPECT_TRUE(waitUntil([&] { return result.has_value(); }, 30000));
    return result.value_or(QHash<QUrl, QString>());
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(PhotoPlaceNamer, KeysAreCellsOfATenthOfADegreeAsCFormatsThem)
{
    EXPECT_EQ(PhotoPlaceNamer::key({37.3318, -122.0312}), "37.3,-122.0");
    EXPECT_EQ(PhotoPlaceNamer::key({-0.04, 0.04}), "-0.0,0.0");
    EXPECT_EQ(PhotoPlaceNamer::key({37.26, 1}), PhotoPlaceNamer::key({37.34, 1}));
    EXPECT_NE(PhotoPlaceNamer::key({37.34, 1}), PhotoPlaceNamer::key({37.36, 1}));
}

TEST(PhotoPlaceNamer, LooksEachCellUpOnceAndKeepsTheNamesInItsFile)
{
    TempTree tree;
    const QString file = tree("cache/PhotoPlaces.json");
    auto lookup = std::make_shared<CountingLookup>();
    lookup->table = {{"37.3,-122.0", "Cupertino"}, {"48.9,2.4", "a/b"}, {"45.8,4.8", ".."}};
    PhotoPlaceNamer namer(file);
    namer.setLookupForTesting(lookup);

    QHash<QUrl, PhotoCoordinate> coordinates;
    for (int i = 0; i < 500; ++i)
        coordinates.insert(photoURL(i), {37.30 + (i % 40) * 0.001, -122.0312});
    QHash<QUrl, QString> names = named(namer, coordinates);
    EXPECT_EQ(lookup->asked, QStringList{"37.3,-122.0"});
    EXPECT_EQ(names.size(), 500);
    EXPECT_EQ(names.value(photoURL(7)), "Cupertino");
    names = named(namer, coordinates);
    EXPECT_EQ(lookup->asked.size(), 1) << "a second run asks nothing";
    EXPECT_EQ(names.size(), 500);

    // A name that would lead elsewhere is made safe, or counts as none.
    names = named(namer, {{photoURL(1), {48.8566, 2.3522}}, {photoURL(2), {45.76, 4.83}}});
    EXPECT_EQ(names.value(photoURL(1)), "a-b");
    EXPECT_FALSE(names.contains(photoURL(2)));

    const ProcessResult valid = run("python3", {"-m", "json.tool", file});
    EXPECT_EQ(valid.exitCode, 0) << valid.err.toStdString();
    EXPECT_FALSE(readAll(file).contains('\n')) << "written compactly";

    // A new namer reads the file once.
    PhotoPlaceNamer again(file);
    auto quiet = std::make_shared<CountingLookup>();
    again.setLookupForTesting(quiet);
    EXPECT_EQ(named(again, {{photoURL(3), {37.33, -122.03}}}).value(photoURL(3)), "Cupertino");
    EXPECT_TRUE(quiet->asked.isEmpty());
}

TEST(PhotoPlaceNamer, ALookupWithoutANameLeavesTheFileAsItWas)
{
    TempTree tree;
    const QString file = tree.file("PhotoPlaces.json", "{\"1.0,1.0\":\"Somewhere\"}");
    const QDateTime before = QFileInfo(file).lastModified();
    PhotoPlaceNamer namer(file);
    auto lookup = std::make_shared<CountingLookup>();
    namer.setLookupForTesting(lookup);
    EXPECT_TRUE(named(namer, {{photoURL(1), {10, 10}}}).isEmpty());
    EXPECT_EQ(lookup->asked.size(), 1);
    EXPECT_EQ(readAll(file), "{\"1.0,1.0\":\"Somewhere\"}");
    EXPECT_EQ(QFileInfo(file).lastModified(), before);
}

TEST(PhotoPlaceNamer, ACorruptFileIsAnEmptyCacheAndIsWrittenAnew)
{
    TempTree tree;
    const QString file = tree.file("PhotoPlaces.json", "{\"1.0,1.0\": \"Some");
    PhotoPlaceNamer namer(file);
    EXPECT_TRUE(namer.cache().isEmpty());
    auto lookup = std::make_shared<CountingLookup>();
    lookup->table = {{"1.0,1.0", "Here"}};
    namer.setLookupForTesting(lookup);
    EXPECT_EQ(named(namer, {{photoURL(1), {1, 1}}}).value(photoURL(1)), "Here");
    const ProcessResult valid = run("python3", {"-m", "json.tool", file});
    EXPECT_EQ(valid.exitCode, 0) << valid.err.toStdString();
    EXPECT_TRUE(valid.out.contains("Here"));
}

TEST(PhotoPlaceNamer, NothingIsLookedUpAfterCancelling)
{
    TempTree tree;
    PhotoPlaceNamer namer(tree("PhotoPlaces.json"));
    auto lookup = std::make_shared<CountingLookup>();
    namer.setLookupForTesting(lookup);
    platform::CancelToken cancel;
    cancel.cancel();
    EXPECT_TRUE(named(namer, {{photoURL(1), {1, 1}}, {photoURL(2), {2, 2}}}, cancel).isEmpty());
    EXPECT_TRUE(lookup->asked.isEmpty());
}

// A lookup that can name no place.
class NamelessLookup final : public platform::PlaceLookup
{
public:
    bool namesPlaces() const override { return false; }
};

TEST(PhotoPlaceNamer, TheShippedLookupNamesPlacesAndSendsNothing)
{
    EXPECT_TRUE(PhotoPlaceNamer::shared().lookup().namesPlaces());
    EXPECT_FALSE(PhotoPlaceNamer::shared().lookup().sendsLocationsAway());
    EXPECT_TRUE(DeviceImport::isAvailable(DeviceImport::Grouping::place, PhotoPlaceNamer::shared().lookup()));
    EXPECT_EQ(DeviceImport::unavailableReason(DeviceImport::Grouping::place, PhotoPlaceNamer::shared().lookup()), QString());

    // A lookup that names no place leaves By Place shown but not to be chosen, and says why.
    const NamelessLookup nameless;
    EXPECT_FALSE(DeviceImport::isAvailable(DeviceImport::Grouping::place, nameless));
    EXPECT_EQ(DeviceImport::unavailableReason(DeviceImport::Grouping::place, nameless),
              "Place names aren’t available: Wrenfold has no table of places on this computer.");
    EXPECT_TRUE(DeviceImport::isAvailable(DeviceImport::Grouping::day, nameless));
    EXPECT_TRUE(DeviceImport::isAvailable(DeviceImport::Grouping::place, CountingLookup()));
}

class DeviceImportChoiceTest : public ::testing::Test
{
protected:
    const QString phone = QStringLiteral("00008030-001A35E23C38802E");
    std::shared_ptr<platform::ManualTimeSource> clock = std::make_shared<platform::ManualTimeSource>();
    std::shared_ptr<ScriptedCameraDevice> camera = std::make_shared<ScriptedCameraDevice>();
    std::shared_ptr<DevicePhotosSession> session;
    QList<FileItem> roll;
    TempTree tree;

    void SetUp() override
    {
        MobileDeviceService::shared().resetForTesting();
        MobileDevice device;
        device.id = phone;
        device.name = QStringLiteral("Ann's iPhone");
        MobileDeviceService::shared().update(device);
        session = std::make_shared<DevicePhotosSession>(phone, clock);
    }
    void TearDown() override
    {
        session->close();
        session.reset();
        MobileDeviceService::shared().resetForTesting();
    }

    // A roll of a photo taken in Paris, its video, and a photo without a position.
    bool makeRoll()
    {
        for (const char *tool : {"convert", "exiftool"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                return false;
        if (run("convert", {"-size", "32x24", "xc:orange", tree("paris.jpg")}).exitCode != 0
            || run("exiftool", {"-q", "-overwrite_original", "-GPSLatitude=48.8566", "-GPSLatitudeRef=N",
                                "-GPSLongitude=2.3522", "-GPSLongitudeRef=E", tree("paris.jpg")})
                       .exitCode != 0
            || run("convert", {"-size", "32x24", "xc:blue", tree("plain.jpg")}).exitCode != 0)
            return false;
        camera->files = {cameraFile("100APPLE", "IMG_0001.JPG", 10, "image/jpeg"),
                         cameraFile("100APPLE", "IMG_0001.MOV", 3, "video/quicktime"),
                         cameraFile("100APPLE", "IMG_0002.JPG", 10, "image/jpeg")};
        camera->contents = {{"IMG_0001.JPG", readAll(tree("paris.jpg"))}, {"IMG_0002.JPG", readAll(tree("plain.jpg"))}};
        session->attach(camera);
        const auto listing = session->list(QStringLiteral("/photos"));
        const bool listed = waitUntil([&] {
            platform::ManualTimeSource::deliverQueuedCalls();
            clock->advanceBy(std::chrono::milliseconds(100));
            return listing.isFinished();
        }, 30000);
        if (!listed || !listing.result())
            return false;
        roll = *listing.result();
        return roll.size() == 3;
    }

    std::unique_ptr<DeviceImportChoice> placeChoice()
    {
        return std::make_unique<DeviceImportChoice>(DeviceImport::Grouping::place, roll, QUrl::fromLocalFile(tree("Pictures")),
                                                    roll, QHash<QUrl, QString>(), DeviceImport::Preview{{}, 0});
    }
};

QStringList rowsOf(const DeviceImport::Preview &preview)
{
    QStringList rows;
    for (const DeviceImport::FolderCount &row : preview.folders)
        rows.append(QStringLiteral("%1 %2").arg(row.name).arg(row.count));
    return rows;
}

TEST_F(DeviceImportChoiceTest, WithALookupThatNamesNoPlaceNoPhotoIsReadForItsPlace)
{
    ASSERT_TRUE(makeRoll());
    PhotoPlaceNamer namer(tree("cache/PhotoPlaces.json"));
    namer.setLookupForTesting(std::make_shared<NamelessLookup>());
    const qsizetype callsBefore = camera->calls.size();
    auto choice = placeChoice();
    int previews = 0;
    QObject::connect(choice.get(), &DeviceImportChoice::previewChanged, [&] { ++previews; });
    choice->findPlaces(*session, namer);
    EXPECT_FALSE(choice->isFindingPlaces());
    EXPECT_EQ(rowsOf(choice->preview()), QStringList{"No location 3"});
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(camera->calls.size(), callsBefore) << camera->calls.join(", ").toStdString();
    EXPECT_TRUE(session->coordinates().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(tree("cache/PhotoPlaces.json")));
}

// The table of places that comes with Wrenfold names the photo taken in Paris, and keeps the
// name for the next run.
TEST_F(DeviceImportChoiceTest, TheShippedLookupNamesThePhotosCityFromItsPosition)
{
    ASSERT_TRUE(makeRoll());
    PhotoPlaceNamer namer(tree("cache/PhotoPlaces.json"));
    auto choice = placeChoice();
    choice->findPlaces(*session, namer);
    ASSERT_TRUE(waitUntil([&] {
        platform::ManualTimeSource::deliverQueuedCalls();
        return !choice->hasPlacesTask();
    }, 60000));
    EXPECT_EQ(rowsOf(choice->preview()), (QStringList{"Paris 2", "No location 1"}));
    EXPECT_EQ(namer.cache(), (QHash<QString, QString>{{"48.9,2.4", "Paris"}}));
}

TEST_F(DeviceImportChoiceTest, ALookupThatNamesPlacesFillsThePlanFromThePhotosPositions)
{
    ASSERT_TRUE(makeRoll());
    PhotoPlaceNamer namer(tree("cache/PhotoPlaces.json"));
    auto lookup = std::make_shared<CountingLookup>();
    lookup->table = {{"48.9,2.4", "Paris"}};
    lookup->sendsAway = true;
    namer.setLookupForTesting(lookup);
    auto choice = placeChoice();
    QList<bool> finding;
    QObject::connect(choice.get(), &DeviceImportChoice::findingPlacesChanged,
                     [&] { finding.append(choice->isFindingPlaces()); });
    choice->findPlaces(*session, namer);
    ASSERT_TRUE(waitUntil([&] {
        platform::ManualTimeSource::deliverQueuedCalls();
        return !choice->hasPlacesTask();
    }, 30000));
    EXPECT_FALSE(choice->isFindingPlaces());
    EXPECT_EQ(finding, (QList<bool>{true, false}));
    EXPECT_EQ(rowsOf(choice->preview()), (QStringList{"Paris 2", "No location 1"}));
    EXPECT_EQ(lookup->asked, QStringList{"48.9,2.4"});
    EXPECT_TRUE(namer.lookup().sendsLocationsAway());
}

TEST_F(DeviceImportChoiceTest, ACancelledLookUpChangesNothing)
{
    ASSERT_TRUE(makeRoll());
    PhotoPlaceNamer namer(tree("cache/PhotoPlaces.json"));
    auto lookup = std::make_shared<CountingLookup>();
    lookup->table = {{"48.9,2.4", "Paris"}};
    lookup->hold = true;
    namer.setLookupForTesting(lookup);
    auto choice = placeChoice();
    int changes = 0;
    QObject::connect(choice.get(), &DeviceImportChoice::previewChanged, [&] { ++changes; });
    QObject::connect(choice.get(), &DeviceImportChoice::foldersChanged, [&] { ++changes; });
    choice->findPlaces(*session, namer);
    ASSERT_TRUE(waitUntil([&] {
        platform::ManualTimeSource::deliverQueuedCalls();
        return !lookup->held.isEmpty();
    }, 30000));
    choice->cancelPlaces();
    lookup->releaseAll();
    ASSERT_TRUE(waitUntil([&] { return !choice->hasPlacesTask(); }, 30000));
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(choice->preview().folders.isEmpty());
    EXPECT_TRUE(choice->isFindingPlaces()) << "the question is gone; nothing is told any more";
}

} // namespace
