#include "devices/DeviceImportChoice.h"
#include "devices/widgets/DeviceImportPreview.h"
#include "ui/widgets/IslandPromptCard.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>

#include <gtest/gtest.h>

using namespace wf;
using namespace wf::test;
using DeviceImport::Grouping;

namespace {

QString shots()
{
    const QString folder = QStringLiteral(WF_BINARY_DIR "/review/device-import");
    QDir().mkpath(folder);
    return folder;
}

QList<FileItem> photos(int count, const QString &extension = QStringLiteral("JPG"), bool dated = true)
{
    QList<FileItem> items;
    for (int i = 0; i < count; ++i) {
        FileItem item;
        item.name = QStringLiteral("IMG_%1.%2").arg(1000 + i).arg(extension);
        item.url = QUrl(QStringLiteral("wrenfold-device://00008030-001a/photos/100APPLE/") + item.name);
        item.size = 2'400'000 + i * 1000;
        if (dated)
            item.createdDate = QDateTime::fromSecsSinceEpoch(1709280000 + i * 86400 * 3, Qt::UTC);
        items.append(item);
    }
    return items;
}

// The preview's layout settled: every row it holds has its place (a grab draws what is laid out).
bool laidOut(const DeviceImportPreview &preview)
{
    const QWidget *body = preview.findChild<QWidget *>(QStringLiteral("deviceImport.previewBody"));
    if (!body)
        return false;
    for (const QWidget *child : body->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (child->isVisible() && child->height() == 0)
            return false;
    return body->height() > 0 && body->graphicsEffect() == nullptr; // the fade ended
}

// What a person hears, row by row, in the preview's current body.
QStringList spoken(const DeviceImportPreview &preview)
{
    QStringList lines;
    const QWidget *body = preview.findChild<QWidget *>(QStringLiteral("deviceImport.previewBody"));
    if (!body)
        return lines;
    for (const QWidget *child : body->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (child->objectName() == u"deviceImport.caption")
            lines.append(QStringLiteral("caption: ") + child->accessibleName());
        else if (!child->accessibleName().isEmpty())
            lines.append(child->accessibleName());
    }
    return lines;
}

struct Shown {
    std::unique_ptr<DeviceImportChoice> choice;
    std::unique_ptr<QWidget> window;
    DeviceImportPreview *preview = nullptr;
};

Shown show(Grouping grouping, const QList<FileItem> &items, const QString &destination, const char *shot,
           const QHash<QUrl, QString> &places = {})
{
    Shown shown;
    const auto plan = DeviceImport::folders(items, grouping, DeviceImport::makeCalendar(QTimeZone("America/Los_Angeles")),
                                            places, QLocale(QStringLiteral("en_US")));
    shown.choice = std::make_unique<DeviceImportChoice>(grouping, items, QUrl::fromLocalFile(destination), items, plan,
                                                        DeviceImport::preview(items, plan, grouping));
    shown.window = std::make_unique<QWidget>();
    shown.window->resize(328, 260);
    shown.preview = new DeviceImportPreview(shown.choice.get(), 4, shown.window.get());
    shown.preview->setGeometry(0, 0, 328, 260);
    shown.window->show();
    EXPECT_TRUE(waitUntil([&] { return shown.window->isVisible() && laidOut(*shown.preview); }));
    if (shot)
        shown.window->grab().save(shots() + u'/' + QString::fromLatin1(shot) + QStringLiteral(".png"));
    return shown;
}

TEST(DeviceImportPreview, WithoutFoldersListsTheFirstNewPhotos)
{
    const QString pictures = QDir::homePath() + QStringLiteral("/Pictures/iPhone");
    Shown three = show(Grouping::none, photos(3), pictures, "none-3");
    EXPECT_EQ(spoken(*three.preview), (QStringList{"IMG_1000.JPG, 2.4 MB", "IMG_1001.JPG, 2.4 MB", "IMG_1002.JPG, 2.4 MB"}));
    Shown six = show(Grouping::none, photos(6), pictures, "none-6");
    const QStringList lines = spoken(*six.preview);
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines.last(), "and 2 more");
    const QWidget *destination = six.preview->findChild<QWidget *>(QStringLiteral("deviceImport.destination"));
    ASSERT_TRUE(destination);
    EXPECT_EQ(destination->accessibleName(), "~/Pictures/iPhone");
    EXPECT_EQ(destination->toolTip(), pictures);
}

TEST(DeviceImportPreview, ByKindShowsTheCaptionAndTheKindsThatHaveItems)
{
    QList<FileItem> items = photos(2);
    items += photos(1, QStringLiteral("PNG"));
    FileItem video = photos(1, QStringLiteral("MOV")).first();
    video.name = QStringLiteral("CLIP.MOV");
    video.url = QUrl(QStringLiteral("wrenfold-device://00008030-001a/photos/100APPLE/CLIP.MOV"));
    items.append(video);
    Shown shown = show(Grouping::kind, items, QDir::homePath() + QStringLiteral("/Pictures"), "kind");
    EXPECT_EQ(spoken(*shown.preview), (QStringList{"caption: New folders by kind, as set in the Import menu",
                                                    "Photos, 2 photos", "Videos, 1 photo", "Screenshots, 1 photo"}));
}

TEST(DeviceImportPreview, ByPlaceFirstFindsPlacesThenListsThemWithNoLocationLast)
{
    const QList<FileItem> items = photos(9);
    Shown shown = show(Grouping::place, items, QDir::homePath() + QStringLiteral("/Pictures"), nullptr);
    shown.choice->setFindingPlaces(true);
    shown.choice->setPreview({});
    ASSERT_TRUE(waitUntil([&] { return laidOut(*shown.preview); }));
    shown.window->grab().save(shots() + QStringLiteral("/place-finding.png"));
    EXPECT_EQ(spoken(*shown.preview),
              (QStringList{"caption: New folders by place, as set in the Import menu", "Finding places…"}));

    const QStringList cities{"Berlin", "Lyon", "Paris", "Rome", "Oslo", "Lyon", "Berlin", "Berlin"};
    QHash<QUrl, QString> places;
    for (qsizetype i = 0; i < cities.size(); ++i)
        places.insert(items[i].url, cities[i]);
    const auto plan = DeviceImport::folders(items, Grouping::place, DeviceImport::calendar(), places, QLocale());
    shown.choice->setFolders(plan);
    shown.choice->setPreview(DeviceImport::preview(items, plan, Grouping::place));
    shown.choice->setFindingPlaces(false);
    ASSERT_TRUE(waitUntil([&] {
        return shown.preview->findChild<QWidget *>("deviceImport.findingPlaces") == nullptr && laidOut(*shown.preview);
    }));
    shown.window->grab().save(shots() + QStringLiteral("/place-found.png"));
    EXPECT_EQ(spoken(*shown.preview),
              (QStringList{"caption: New folders by place, as set in the Import menu", "Berlin, 3 photos", "Lyon, 2 photos",
                           "Oslo, 1 photo", "Paris, 1 photo", "and 1 more folder", "No location, 1 photo"}));
}

TEST(DeviceImportPreview, PhotosWithoutADateStayInTheFolderItself)
{
    Shown shown = show(Grouping::day, photos(3, QStringLiteral("JPG"), false), QDir::homePath() + QStringLiteral("/Pictures/Trip"),
                       "day-undated");
    EXPECT_EQ(spoken(*shown.preview),
              (QStringList{"caption: New folders by day, as set in the Import menu", "Trip, 3 without a date"}));
}

TEST(DeviceImportPreview, ALongDestinationStaysOnOneLineCutInTheMiddle)
{
    const QString deep = QDir::homePath()
                         + QStringLiteral("/Pictures/Holidays and weekends away/2024 Summer in the mountains of the north/Phone");
    Shown shown = show(Grouping::none, photos(1), deep, "long-path");
    const QWidget *destination = shown.preview->findChild<QWidget *>(QStringLiteral("deviceImport.destination"));
    ASSERT_TRUE(destination);
    EXPECT_EQ(destination->toolTip(), deep);
    EXPECT_EQ(destination->height(), destination->fontMetrics().height());
    EXPECT_LE(destination->geometry().right(), shown.preview->width());
}

TEST(DeviceImportPreview, ThePlaceNoteIsNamedForScreenReaders)
{
    QWidget window;
    window.resize(328, 120);
    auto *consent = new DeviceImportPlaceConsent(&window);
    consent->setGeometry(0, 0, 328, 100);
    window.show();
    ASSERT_TRUE(waitUntil([&] { return window.isVisible(); }));
    window.grab().save(shots() + QStringLiteral("/place-consent.png"));
    EXPECT_EQ(consent->accessibleName(), "deviceImport.placeConsent");
    EXPECT_EQ(consent->objectName(), "deviceImport.placeConsent");
    EXPECT_EQ(DeviceImportPlaceConsent::text(), "By Place sends where your photos were taken to a map service to find the "
                                                "city or country. Nothing else leaves your computer.");
}

} // namespace
