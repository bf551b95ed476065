// What the compact info bar says of an item and which item it describes, and the folders the
// folder-name chip offers, apart from any widget.

#include "inspect/ImageMetadata.h"
#include "model/FileItem.h"
#include "platform/ByteCountFormatter.h"
#include "views/ListCellValues.h"
#include "window/CompactInfoText.h"

#include <QtCore/QDateTime>
#include <QtCore/QTimeZone>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

QUrl file(const char *path)
{
    return QUrl::fromLocalFile(QString::fromUtf8(path));
}

TEST(CompactInfoText, TheSubtitleNamesKindPixelsSizeAndDate)
{
    const QLocale locale(QLocale::C);
    const QDateTime date(QDate(2026, 12, 8), QTime(14, 5), QTimeZone::systemTimeZone());
    const QString dateText = locale.toString(date, listDateFormat(locale));
    const QString dot = QStringLiteral(" \u00B7 ");

    FileItem folder;
    folder.url = file("/a/Photos");
    folder.isDirectory = true;
    folder.modifiedDate = date;
    FileItem image;
    image.url = file("/a/big.png");
    image.utType = QStringLiteral("image/png");
    image.size = 1234567;
    image.modifiedDate = date;
    FileItem untyped;
    untyped.url = file("/a/blob");
    untyped.size = 0;

    const struct {
        const char *name;
        FileItem item;
        std::optional<ImageMetadata> metadata;
        QString subtitle;
    } cases[] = {
        {"a folder: its kind and date only, whatever is known of pixels or size",
         [&] { FileItem f = folder; f.size = 4096; return f; }(), ImageMetadata{10, 10},
         QStringLiteral("Folder") + dot + dateText},
        {"an image with its pixel size between kind and size", image, ImageMetadata{4032, 3024},
         kindText(QStringLiteral("image/png")) + dot + QStringLiteral("4032\u00D73024") + dot
             + platform::formattedByteCount(1234567) + dot + dateText},
        {"a photo turned by its orientation: the size as shown", image, ImageMetadata{800, 720, 6},
         kindText(QStringLiteral("image/png")) + dot + QStringLiteral("720\u00D7800") + dot
             + platform::formattedByteCount(1234567) + dot + dateText},
        {"an image whose header gives no width", image, ImageMetadata{0, 3024},
         kindText(QStringLiteral("image/png")) + dot + platform::formattedByteCount(1234567) + dot + dateText},
        {"the size not read yet", [&] { FileItem f = image; f.size.reset(); return f; }(), std::nullopt,
         kindText(QStringLiteral("image/png")) + dot + dateText},
        {"no type and no date", untyped, std::nullopt, QStringLiteral("Unknown") + dot + platform::formattedByteCount(0)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CompactInfoText::subtitle(c.item, c.metadata, locale), c.subtitle) << c.name;
}

TEST(CompactInfoText, TheDescribedItemIsTheFirstShownThenTheFirstByPath)
{
    const QUrl a = file("/x/a"), b = file("/x/b"), c = file("/x/c");
    const struct {
        const char *name;
        QList<QUrl> shown;
        QSet<QUrl> selection;
        std::optional<QUrl> described;
    } cases[] = {
        {"nothing selected", {}, {}, std::nullopt},
        {"the first in display order, not by name", {c, a}, {a, c}, c},
        {"a second item below the first changes nothing", {b, c}, {b, c}, b},
        {"none of the selection shown: the first by path", {}, {c, b}, b},
        {"a shown list that names unselected items skips them", {a, c}, {c}, c},
    };
    for (const auto &k : cases)
        EXPECT_EQ(CompactInfoText::describedURL(k.shown, k.selection), k.described) << k.name;
}

TEST(CompactInfoText, DotsFollowTheColourOrder)
{
    EXPECT_EQ(CompactInfoText::tagDots({TagColor::gray, TagColor::red, TagColor::blue}),
              (QList<TagColor>{TagColor::red, TagColor::blue, TagColor::gray}));
    EXPECT_TRUE(CompactInfoText::tagDots({}).isEmpty());
}

TEST(CompactInfoText, AncestorsWalkUpToTheRootAndNeverOfferAPagesParents)
{
    const struct {
        const char *name;
        QUrl location;
        QList<QUrl> ancestors;
    } cases[] = {
        {"a deep folder", file("/media/ann/Data/Projects"),
         {file("/media/ann/Data"), file("/media/ann"), file("/media"), file("/")}},
        {"one level below the root", file("/media"), {file("/")}},
        {"a trailing slash", file("/media/ann/"), {file("/media"), file("/")}},
        {"the root", file("/"), {}},
        {"a server location", QUrl(QStringLiteral("sftp://ann@h/home/ann")), {}},
        {"an app page", file("/__wrenfold__/Home"), {}},
        {"below an app page", file("/__wrenfold__/Activity/2026-12-08"), {}},
        {"the pages' own root", file("/__wrenfold__"), {}},
    };
    for (const auto &k : cases)
        EXPECT_EQ(folderAncestors(k.location), k.ancestors) << k.name;
}

} // namespace
} // namespace wf::test
