/*
 * Checks how imported items are sorted into folders, how that plan is summed up for a preview, and
 * how the choices for a device are stored. The helpers build items with fixed dates, places and
 * types, and planOf() runs them through folders() and flattens the result into sorted text lines.
 * The preview tests take a plan of the same shape, a map from item URL to folder name, and count
 * its rows. The settings test writes to an in-memory store and reads it back, partly through
 * futures, while a remembered folder is deleted and made again.
 */
#include "devices/DeviceImport.h"
#include "platform/DefaultsStore.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>

#include <gtest/gtest.h>

using namespace wf;
using namespace wf::test;
using DeviceImport::Grouping;

namespace {

// Trip folders carry month names, so the locale is fixed to keep the expected strings the same on
// any machine.
const QLocale kEnglish(QStringLiteral("en_US"));

DeviceImport::Calendar losAngeles()
{
    return DeviceImport::makeCalendar(QTimeZone("America/Los_Angeles"));
}

// The text has no zone, so Qt reads it in the machine's own. Date and time are taken out and put
// together again in the Los Angeles zone: "2024-03-07T10:00:00" then means 18:00 UTC wherever the
// test runs. Text that doesn't parse gives a null date.
QDateTime at(const char *iso) // local time in Los Angeles
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).date().isValid()
               ? QDateTime(QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).date(),
                           QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).time(),
                           QTimeZone("America/Los_Angeles"))
               : QDateTime();
}

// The URL is made from the name, and plans are keyed by URL, so names within one list must differ.
// Date and type stay unset unless given, which is how undated and untyped items are made.
FileItem photo(const QString &name, const char *created = nullptr, const QString &type = {})
{
    FileItem item;
    item.url = QUrl(QStringLiteral("wrenfold-device://00008030-001a/photos/100APPLE/") + name);
    item.name = name;
    if (created)
        item.createdDate = at(created);
    if (!type.isEmpty())
        item.utType = type;
    return item;
}

FileItem folder(const QString &name)
{
    FileItem item = photo(name);
    item.isDirectory = true;
    return item;
}

// The plan as "name → folder" lines, sorted, for readable failures.
QStringList planOf(const QList<FileItem> &items, Grouping grouping, const QHash<QString, QString> &placesByName = {})
{
    QHash<QUrl, QString> places;
    for (const FileItem &item : items)
        if (placesByName.contains(item.name))
            places.insert(item.url, placesByName.value(item.name));
    const QHash<QUrl, QString> plan = DeviceImport::folders(items, grouping, losAngeles(), places, kEnglish);
    // An item the plan leaves out gives no line, so an empty expected list means that no item got
    // a folder.
    QStringList lines;
    for (const FileItem &item : items)
        if (plan.contains(item.url))
            lines.append(item.name + QStringLiteral(" → ") + plan.value(item.url));
    lines.sort();
    return lines;
}

struct PlanCase {
    const char *what;
    QList<FileItem> items;
    Grouping grouping;
    QHash<QString, QString> places;
    QStringList expected;
};

TEST(DeviceImportPlan, SortsItemsIntoTheFoldersOfEachGrouping)
{
    // The two share a stem, and the video is dated 24 hours and one minute later. Taken singly
    // they would fall on different days, so a shared folder shows that the pair is dated as one.
    const QList<FileItem> pair{photo("IMG_0042.HEIC", "2024-03-07T10:00:00"), photo("IMG_0042.MOV", "2024-03-08T10:01:00")};
    // From A to B is exactly 48 hours, from B to C 48 hours and one minute: the two sides of the
    // limit that splits trips.
    const QList<FileItem> threeDates{photo("A.JPG", "2024-03-01T09:00:00"), photo("B.JPG", "2024-03-03T09:00:00"),
                                     photo("C.JPG", "2024-03-05T09:01:00")};
    // Trips are split by the gap between neighbours, not by total length: D to E is 44 hours and E
    // to F 36, so the 80 hours stay one trip. An undated item gets no day folder, but one without
    // a place goes to "No location". Place names must stay a single visible folder: "a/b" becomes
    // "a-b", ".hidden" loses its dot, and ".." counts as no place. By kind, a video sharing a stem
    // with a still goes to Photos, even when the still itself goes to Screenshots, as IMG_5 shows.
    const QList<PlanCase> cases{
        {"an empty list", {}, Grouping::day, {}, {}},
        {"folders only", {folder("100APPLE"), folder("101APPLE")}, Grouping::kind, {}, {}},
        {"no folders", pair, Grouping::none, {}, {}},
        {"a photo and its video by day, dated by the earlier",
         pair, Grouping::day, {}, {"IMG_0042.HEIC → 2024-03-07", "IMG_0042.MOV → 2024-03-07"}},
        {"by month", pair, Grouping::month, {}, {"IMG_0042.HEIC → 2024-03", "IMG_0042.MOV → 2024-03"}},
        {"by trip, one day", pair, Grouping::trip, {}, {"IMG_0042.HEIC → Mar 7, 2024", "IMG_0042.MOV → Mar 7, 2024"}},
        {"an undated photo gets no day folder", {photo("IMG_1.JPG")}, Grouping::day, {}, {}},
        {"late evening stays on its local day", {photo("IMG_2.JPG", "2024-03-07T23:59:59")}, Grouping::day, {},
         {"IMG_2.JPG → 2024-03-07"}},
        {"48 hours stay one trip, a minute more starts another",
         threeDates, Grouping::trip, {},
         {"A.JPG → Mar 1 to Mar 3, 2024", "B.JPG → Mar 1 to Mar 3, 2024", "C.JPG → Mar 5, 2024"}},
        {"a trip across the new year",
         {photo("D.JPG", "2023-12-30T12:00:00"), photo("E.JPG", "2024-01-01T08:00:00"), photo("F.JPG", "2024-01-02T20:00:00")},
         Grouping::trip, {},
         {"D.JPG → Dec 30, 2023 to Jan 2, 2024", "E.JPG → Dec 30, 2023 to Jan 2, 2024",
          "F.JPG → Dec 30, 2023 to Jan 2, 2024"}},
        {"a video follows its photo's place; no place at all is No location",
         {photo("IMG_7.HEIC"), photo("IMG_7.MOV"), photo("IMG_8.JPG")}, Grouping::place, {{"IMG_7.HEIC", "Lyon"}},
         {"IMG_7.HEIC → Lyon", "IMG_7.MOV → Lyon", "IMG_8.JPG → No location"}},
        {"the first known place of a stem decides",
         {photo("IMG_9.MOV"), photo("IMG_9.HEIC")}, Grouping::place, {{"IMG_9.MOV", "Paris"}, {"IMG_9.HEIC", "Lyon"}},
         {"IMG_9.HEIC → Paris", "IMG_9.MOV → Paris"}},
        {"a place name that would leave the folder",
         {photo("P1.JPG"), photo("P2.JPG"), photo("P3.JPG")}, Grouping::place,
         {{"P1.JPG", "a/b"}, {"P2.JPG", ".."}, {"P3.JPG", ".hidden"}},
         {"P1.JPG → a-b", "P2.JPG → No location", "P3.JPG → hidden"}},
        {"by kind",
         {photo("IMG_3.HEIC", nullptr, "image/heic"), photo("IMG_3.MOV", nullptr, "video/quicktime"),
          photo("IMG_4.MOV", nullptr, "video/quicktime"), photo("IMG_5.PNG", nullptr, "image/png"),
          photo("IMG_5.MP4", nullptr, "video/mp4"), photo("IMG_6.mov")},
         Grouping::kind, {},
         {"IMG_3.HEIC → Photos", "IMG_3.MOV → Photos", "IMG_4.MOV → Videos", "IMG_5.MP4 → Photos",
          "IMG_5.PNG → Screenshots", "IMG_6.mov → Videos"}},
    };
    for (const PlanCase &c : cases)
        EXPECT_EQ(planOf(c.items, c.grouping, c.places), c.expected) << c.what;
}

TEST(DeviceImportPlan, TheKindOfAnItemComesFromItsTypeElseItsExtension)
{
    // A stored type outranks the extension, so "x.bin" typed video/mp4 is a video. With no type
    // the extension decides, and with neither the item counts as a photo.
    EXPECT_EQ(DeviceImport::kind(photo("x.mov")), DeviceImport::Kind::video);
    EXPECT_EQ(DeviceImport::kind(photo("x.bin", nullptr, "video/mp4")), DeviceImport::Kind::video);
    EXPECT_EQ(DeviceImport::kind(photo("x.png")), DeviceImport::Kind::screenshot);
    EXPECT_EQ(DeviceImport::kind(photo("x.HEIC")), DeviceImport::Kind::photo);
    EXPECT_EQ(DeviceImport::kind(photo("x")), DeviceImport::Kind::photo);
}

// Keeps the order of the preview, unlike planOf(), because the order of the rows is part of what
// is tested.
QStringList rowsOf(const DeviceImport::Preview &preview)
{
    QStringList rows;
    for (const DeviceImport::FolderCount &row : preview.folders)
        rows.append(QStringLiteral("%1 %2").arg(row.name).arg(row.count));
    return rows;
}

TEST(DeviceImportPlan, ThePreviewCountsAndOrdersTheFolders)
{
    QList<FileItem> items;
    QHash<QUrl, QString> plan;
    // "No location" has the highest count yet must come last. Lyon and Paris tie at three, so
    // their order has to come from the name.
    const QList<std::pair<QString, int>> places{{QStringLiteral("Paris"), 3}, {QStringLiteral("No location"), 5},
                                                 {QStringLiteral("Lyon"), 3}, {QStringLiteral("Berlin"), 4}};
    for (const auto &[place, count] : places)
        for (int i = 0; i < count; ++i) {
            items.append(photo(QStringLiteral("%1_%2.JPG").arg(place).arg(i)));
            plan.insert(items.last().url, place);
        }
    // This item is missing from the plan, so it adds to withoutFolder and makes no row.
    items.append(photo("loose.JPG"));
    const DeviceImport::Preview byPlace = DeviceImport::preview(items, plan, Grouping::place);
    EXPECT_EQ(rowsOf(byPlace), (QStringList{"Berlin 4", "Lyon 3", "Paris 3", "No location 5"}));
    EXPECT_EQ(byPlace.withoutFolder, 1);

    // By date: an undated folder last, equal dates by name.
    const QList<FileItem> dated{photo("a.JPG", "2024-03-02T10:00:00"), photo("b.JPG"), photo("c.JPG", "2024-03-01T10:00:00"),
                                photo("d.JPG", "2024-03-01T10:00:00")};
    // The names are picked so that sorting by name alone would fail: "Aaa undated" would come
    // first, and "March 2" before "Same day" and "Zed". A folder takes its date from its items.
    const QHash<QUrl, QString> days{{dated[0].url, "March 2"}, {dated[1].url, "Aaa undated"}, {dated[2].url, "Zed"},
                                    {dated[3].url, "Same day"}};
    EXPECT_EQ(rowsOf(DeviceImport::preview(dated, days, Grouping::day)),
              (QStringList{"Same day 1", "Zed 1", "March 2 1", "Aaa undated 1"}));

    // With one item of each kind the counts decide nothing. The expected order is neither that of
    // the input nor the alphabet, which would put Screenshots before Videos.
    QList<FileItem> kinds{photo("s.PNG"), photo("v.MOV"), photo("p.JPG")};
    const QHash<QUrl, QString> byKind = DeviceImport::folders(kinds, Grouping::kind, losAngeles(), {}, kEnglish);
    EXPECT_EQ(rowsOf(DeviceImport::preview(kinds, byKind, Grouping::kind)),
              (QStringList{"Photos 1", "Videos 1", "Screenshots 1"}));

    // An empty plan is valid: the three items are then counted as going without a folder.
    const DeviceImport::Preview none = DeviceImport::preview(kinds, {}, Grouping::none);
    EXPECT_TRUE(none.folders.isEmpty());
    EXPECT_EQ(none.withoutFolder, 3);
    EXPECT_EQ(DeviceImport::preview({}, {}, Grouping::day), DeviceImport::Preview());
}

TEST(DeviceImportPlan, TripNamesFollowTheLocale)
{
    const DeviceImport::Calendar calendar = losAngeles();
    // A trip within one day is named by a single date. Over several days the year appears once, at
    // the end, unless the trip crosses into a new year, when both ends carry it.
    EXPECT_EQ(DeviceImport::tripName(at("2024-03-07T08:00:00"), at("2024-03-07T22:00:00"), calendar, kEnglish),
              "Mar 7, 2024");
    EXPECT_EQ(DeviceImport::tripName(at("2024-03-07T08:00:00"), at("2024-03-12T22:00:00"), calendar, kEnglish),
              "Mar 7 to Mar 12, 2024");
    EXPECT_EQ(DeviceImport::tripName(at("2023-12-30T08:00:00"), at("2024-01-02T22:00:00"), calendar, kEnglish),
              "Dec 30, 2023 to Jan 2, 2024");
    // A locale whose short dates hold "/" or ":" still gives a file name.
    const QString other = DeviceImport::tripName(at("2024-03-07T08:00:00"), at("2024-03-07T09:00:00"), calendar,
                                                 QLocale(QStringLiteral("de_DE")));
    EXPECT_FALSE(other.contains(u'/') || other.contains(u':')) << other.toStdString();
}

TEST(DeviceImportPlan, DayFoldersAgreeWithDateAroundMidnightAndDaylightSavingChanges)
{
    // 2024's changes in Los Angeles: 10 March 10:00 UTC and 3 November 09:00 UTC.
    QList<qint64> instants;
    // At the first two centres local clocks change at 2:00, so -7201 seconds lands on 23:59:59 of
    // the day before, and -1 and 0 fall on either side of the change. A fixed offset from UTC
    // would go wrong on one side.
    for (qint64 centre : {qint64(1710064800), qint64(1730624400), qint64(1709280000 + 8 * 3600)})
        for (qint64 offset : {-7201, -3600, -1, 0, 1, 3599, 3600})
            instants.append(centre + offset);
    // Three centres with seven offsets make 21 instants; the last is dropped to leave 20.
    instants = instants.mid(0, 20);
    ASSERT_EQ(instants.size(), 20);
    for (qint64 epoch : instants) {
        FileItem item = photo(QStringLiteral("IMG_%1.JPG").arg(epoch));
        // The date is handed over in UTC on purpose: the folder must follow the calendar's zone,
        // not the zone of the date. Epoch 1710057599 is already 10 March in UTC but still 9 March
        // in Los Angeles.
        item.createdDate = QDateTime::fromSecsSinceEpoch(epoch, Qt::UTC);
        const QHash<QUrl, QString> plan = DeviceImport::folders({item}, Grouping::day, losAngeles(), {}, kEnglish);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        QProcess date;
        // Set for the child process alone, so date prints the Los Angeles day while the zone of
        // the test process stays as it was. The "@" form passes the instant itself, with no zone
        // to interpret.
        environment.insert(QStringLiteral("TZ"), QStringLiteral("America/Los_Angeles"));
        date.setProcessEnvironment(environment);
        date.start(QStringLiteral("date"), {QStringLiteral("-d"), QStringLiteral("@%1").arg(epoch), QStringLiteral("+%Y-%m-%d")});
        ASSERT_TRUE(date.waitForFinished(30000));
        EXPECT_EQ(plan.value(item.url), QString::fromLatin1(date.readAllStandardOutput().trimmed())) << epoch;
    }
}

TEST(DeviceImportPlan, GroupingTextsAndRawValues)
{
    // Raw values are matched with their case, and text that isn't recognised falls back to no
    // folders instead of failing.
    EXPECT_EQ(DeviceImport::groupingFromRaw("trip"), Grouping::trip);
    EXPECT_EQ(DeviceImport::groupingFromRaw("Trip"), Grouping::none);
    EXPECT_EQ(DeviceImport::groupingFromRaw("weekly"), Grouping::none);
    QStringList titles;
    // The order of allGroupings() is checked along with the titles, since the list is compared as
    // it comes.
    for (Grouping grouping : DeviceImport::allGroupings())
        titles.append(DeviceImport::menuTitle(grouping));
    EXPECT_EQ(titles, (QStringList{"No Folders", "By Day", "By Month", "By Trip", "By Place", "By Kind"}));
    EXPECT_EQ(DeviceImport::previewCaption(Grouping::none), QString());
    EXPECT_EQ(DeviceImport::previewCaption(Grouping::trip), "New folders by trip, as set in the Import menu");
    EXPECT_EQ(DeviceImport::settingsDetail(Grouping::none, "~/Pictures"), "Imports new photos into ~/Pictures");
    EXPECT_EQ(DeviceImport::settingsDetail(Grouping::place, "~/Pictures"),
              "Imports new photos into ~/Pictures, in folders by place");
}

// Waits for a background answer and returns it. A timeout is recorded as a failure, but result()
// then still blocks until the future has a value.
template<typename T>
T awaited(const QFuture<T> &future)
{
    EXPECT_TRUE(waitUntil([&] { return future.isFinished(); }, 30000));
    return future.result();
}

TEST(DeviceImportSettings, RemembersForgetsAndReadsWhatWasStored)
{
    platform::MemoryDefaultsStore defaults;
    TempTree tree;
    const QString pictures = tree.dir("Pictures");
    const QString gone = tree.dir("Gone");
    const QString phone = QStringLiteral("00008030-001A35E23C38802E");
    const QString pad = QStringLiteral("00008101-AAAA");

    DeviceImport::remember(QUrl::fromLocalFile(pictures), phone, "Ann's iPhone", MobileDevice::Class::iPhone, defaults);
    // Remembering the same device again without a class must neither list it twice nor wipe the
    // class stored a moment ago; both are checked below.
    DeviceImport::remember(QUrl::fromLocalFile(pictures), phone, "Ann's iPhone", std::nullopt, defaults);
    DeviceImport::remember(QUrl::fromLocalFile(gone), pad, "Pad", MobileDevice::Class::iPad, defaults);
    EXPECT_EQ(defaults.arrayValue(DeviceImport::kDevicesKey), (QVariantList{phone, pad}));
    // The key holds the udid in lower case, although the device list keeps the spelling it was
    // given.
    EXPECT_EQ(defaults.stringValue("Wrenfold.deviceImport.folder.00008030-001a35e23c38802e"), pictures);
    EXPECT_EQ(defaults.stringValue(DeviceImport::classKey(phone)), "iPhone");

    // Unknown stored values read as their defaults.
    DeviceImport::setGrouping(Grouping::month, pad, defaults);
    // Written straight to the store, past the setters, to put in values that the code itself
    // doesn't know.
    defaults.setString(DeviceImport::groupingKey(phone), "weekly");
    defaults.setString(DeviceImport::classKey(phone), "Watch");
    // With its name gone, the record must still come back with a usable one, here "iPhone".
    defaults.remove(DeviceImport::nameKey(phone));
    const std::optional<DeviceImport::Remembered> record = awaited(DeviceImport::remembered(phone, defaults));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->name, "iPhone");
    EXPECT_EQ(record->deviceClass, MobileDevice::Class::iPhone);
    EXPECT_EQ(record->grouping, Grouping::none);
    EXPECT_EQ(record->folder, QUrl::fromLocalFile(pictures));

    // A deleted folder: missing from the list, its keys kept; back when it is there again.
    ASSERT_TRUE(QDir(gone).removeRecursively());
    // The folder is looked up on disk at the time of asking, so a remembered path by itself is not
    // enough.
    EXPECT_FALSE(awaited(DeviceImport::rememberedFolder(pad, defaults)));
    QList<DeviceImport::Remembered> all = awaited(DeviceImport::remembered(defaults));
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all[0].udid, phone);
    EXPECT_EQ(defaults.stringValue(DeviceImport::folderKey(pad)), gone);
    // The grouping set before the folder vanished is still there, so the device gets its old
    // choice back along with its folder.
    EXPECT_EQ(DeviceImport::grouping(pad, defaults), Grouping::month);
    // Made again at the same path, with no new call to remember(): the kept keys are enough to
    // bring the second device back.
    tree.dir("Gone");
    EXPECT_EQ(awaited(DeviceImport::remembered(defaults)).size(), 2);

    // This setting belongs to no single device, so forgetting one must leave it alone while that
    // device's four keys and its list entry go.
    defaults.setBool(DeviceImport::kPlacesAllowedKey, true);
    DeviceImport::forget(pad, defaults);
    EXPECT_EQ(defaults.arrayValue(DeviceImport::kDevicesKey), (QVariantList{phone}));
    for (const QString &key : {DeviceImport::folderKey(pad), DeviceImport::nameKey(pad), DeviceImport::classKey(pad),
                               DeviceImport::groupingKey(pad)})
        EXPECT_FALSE(defaults.contains(key)) << key.toStdString();
    EXPECT_EQ(defaults.boolValue(DeviceImport::kPlacesAllowedKey), true);
    // A device that was never remembered gives an empty answer, the same as one whose folder is
    // gone.
    EXPECT_FALSE(awaited(DeviceImport::rememberedFolder(QStringLiteral("never-seen"), defaults)));
}

} // namespace
