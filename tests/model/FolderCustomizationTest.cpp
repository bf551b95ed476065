/*
 * Checks how a folder's custom glyph is stored in an extended attribute and how glyph and tag
 * colour become a composed icon. The first half compares attribute bytes through setfattr and
 * getfattr, covering the JSON form, reading rules, links, removal and refused writes. The second
 * half inspects pixels, mostly against the plain folder that composeIcon gives without glyph or
 * tint. Tests that swap the shared attribute access for a refusing one have to put it back,
 * because the setting is global. Several composed icons are also saved as PNG files for a person
 * to view.
 */
#include "model/icons/FolderCustomization.h"

#include "XattrTestSupport.h"
#include "model/icons/FileIcons.h"
#include "platform/ExtendedAttributes.h"
#include "platform/SymbolNames.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtGui/QColor>

#include <gtest/gtest.h>

#include <cmath>

using namespace wf;
namespace FC = wf::FolderCustomization;
using Glyph = FC::Glyph;

namespace {

const QString kAttribute = QString::fromLatin1(FC::kAttributeName);

// Clears the icon cache before each test and resets the shared attribute access after it, so
// neither a cached picture nor a refusing replacement carries over to the next test.
class FolderCustomizationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WF_REQUIRE_USER_XATTRS(m_tree.path());
        FileIcons::clearAll();
    }
    void TearDown() override { platform::ExtendedAttributes::setShared(nullptr); }

    // Creates the folder in the temporary tree as well as naming it, so each call needs a name not
    // yet used in the test.
    QUrl folder(const QString &name) { return QUrl::fromLocalFile(m_tree.dir(name)); }

    test::TempTree m_tree;
};

// ---- the attribute ------------------------------------------------------------------------

TEST_F(FolderCustomizationTest, GlyphsAreWrittenByteForByte)
{
    struct Case {
        const char *name;
        QString value;
        bool isSymbol;
        // The raw string literals spell the escapes as they are stored: \n there is a backslash
        // and an n, two bytes, not a line break.
        QByteArray bytes;
    };
    const Case cases[] = {
        {"star symbol", "star.fill", true, R"({"sym":"star.fill"})"},
        {"folder symbol", "folder.fill", true, R"({"sym":"folder.fill"})"},
        {"a solidus is escaped", "a/b", false, R"({"emoji":"a\/b"})"},
        {"non-ASCII stays raw UTF-8", QStringLiteral("\U0001F680\u00e9"), false, "{\"emoji\":\"\xF0\x9F\x9A\x80\xC3\xA9\"}"},
        {"quotes, backslashes and controls", QStringLiteral("\"\\\n\t\x01"), false, R"({"emoji":"\"\\\n\t\u0001"})"},
        {"text is written as given", QStringLiteral(" ab "), false, R"({"emoji":" ab "})"},
    };
    // Anchors the expected literals themselves. {"sym":"star.fill"} is 19 bytes: 7 up to and
    // including the colon, 11 for the quoted name and 1 for the closing brace.
    ASSERT_EQ(cases[0].bytes.size(), 19);
    ASSERT_EQ(cases[1].bytes.size(), 21);
    int index = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QUrl url = folder(QStringLiteral("bytes-%1").arg(index++));
        // Starts from a longer value, so a write that left the tail of the old one in place would
        // show up in the byte comparison.
        ASSERT_TRUE(test::setfattrValue(url.toLocalFile(), kAttribute, "{\"emoji\":\"old and longer than the new value\"}"));

        EXPECT_TRUE(FC::setGlyph(c.value, c.isSymbol, url));

        EXPECT_EQ(test::getfattrValue(url.toLocalFile(), kAttribute), c.bytes) << "replaces the old value";
        const std::optional<Glyph> back = FC::glyph(url);
        // The kind has to survive as well as the text: "a/b" written as an emoji must not come
        // back as a symbol.
        EXPECT_EQ(back, c.isSymbol ? Glyph::symbol(c.value) : Glyph::emoji(c.value)) << "reads back";
    }
}

TEST_F(FolderCustomizationTest, ReadingRules)
{
    struct Case {
        const char *name;
        QByteArray bytes;
        std::optional<Glyph> glyph;
    };
    // The order of choice is a non-empty emoji string first, then sym. An empty emoji lets sym
    // through, whereas 5, null or an object is treated as if the key were not there. Text that is
    // not a JSON object gives no glyph at all.
    const Case cases[] = {
        {"not JSON", "star.fill", std::nullopt},
        {"an array", R"(["sym","star.fill"])", std::nullopt},
        {"a bare string", R"("star.fill")", std::nullopt},
        {"an empty value", "", std::nullopt},
        {"empty emoji falls to sym", R"({"emoji":"","sym":"star.fill"})", Glyph::symbol("star.fill")},
        {"both set: the emoji wins", R"({"sym":"star.fill","emoji":"ab"})", Glyph::emoji("ab")},
        {"a number counts as absent", R"({"emoji":5,"sym":7})", std::nullopt},
        {"null and objects count as absent", R"({"emoji":null,"sym":{"a":1}})", std::nullopt},
        {"other keys are ignored", R"({"x":1,"sym":"a\/b"})", Glyph::symbol("a/b")},
        {"spaced JSON is read too", " { \"emoji\" : \"\xF0\x9F\x9A\x80\" } ", Glyph::emoji(QStringLiteral("\U0001F680"))},
    };
    int index = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QUrl url = folder(QStringLiteral("read-%1").arg(index++));
        // Here an empty value really is stored, which differs from having no attribute. That
        // second case is checked after the loop, and both read as no glyph.
        ASSERT_TRUE(test::setfattrValue(url.toLocalFile(), kAttribute, c.bytes));
        EXPECT_EQ(FC::glyph(url), c.glyph);
    }
    EXPECT_EQ(FC::glyph(folder(QStringLiteral("none"))), std::nullopt);
    EXPECT_EQ(FC::glyph(QUrl(QStringLiteral("https://example.org/folder"))), std::nullopt);
}

TEST_F(FolderCustomizationTest, ALinkToAFolderCarriesTheFoldersGlyph)
{
    const QUrl target = folder(QStringLiteral("target"));
    const QUrl link = QUrl::fromLocalFile(m_tree.symlink(QStringLiteral("link"), target.toLocalFile()));

    // Writes through the link and looks at the folder. The second half goes the other way,
    // changing the folder and reading through the link, so both directions have to resolve it.
    ASSERT_TRUE(FC::setGlyph(QStringLiteral("star.fill"), true, link));
    EXPECT_EQ(test::getfattrValue(target.toLocalFile(), kAttribute), QByteArray(R"({"sym":"star.fill"})"));

    ASSERT_TRUE(test::setfattrValue(target.toLocalFile(), kAttribute, R"({"emoji":"ab"})"));
    EXPECT_EQ(FC::glyph(link), Glyph::emoji("ab"));
}

TEST_F(FolderCustomizationTest, RemovingFollowsLinksAndCountsAnAbsentAttributeAsRemoved)
{
    const QString target = m_tree.dir(QStringLiteral("removed"));
    const QString link = m_tree.symlink(QStringLiteral("removed-link"), target);
    const QString bare = m_tree.dir(QStringLiteral("bare"));
    const QByteArray star = R"({"sym":"star.fill"})";
    struct Case {
        const char *name;
        QString path;        ///< what removeAttribute() is given
        // Kept apart from `path` so that a removal can be asked for on the link while the
        // attribute sits on the folder behind it.
        QString carrier;     ///< where the attribute is set first (empty: nowhere)
        bool refused;        ///< removals fail as on a read-only file system
        bool removed;        ///< what removeAttribute() answers
        bool stays;          ///< the attribute is still there afterwards
    };
    // An absent attribute answers true, because the wanted state already holds. The refused case
    // answers false and leaves the value in place.
    const Case cases[] = {
        {"on the folder", target, target, false, true, false},
        {"through a link, on its folder", link, target, false, true, false},
        {"absent", bare, {}, false, true, false},
        {"refused", target, target, true, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.carrier.isEmpty()) {
            ASSERT_TRUE(test::setfattrValue(c.carrier, kAttribute, star));
        }
        // Lives for one round of the loop and is installed after the attribute has been set. The
        // shared pointer is reset right after the call, before this object goes out of scope.
        test::RefusingAttributes refusing;
        if (c.refused)
            platform::ExtendedAttributes::setShared(&refusing);

        EXPECT_EQ(FC::removeAttribute(c.path), c.removed);

        platform::ExtendedAttributes::setShared(nullptr);
        // Looks where the attribute was put, not where the removal was asked for. With no carrier,
        // the path itself has to be still without one.
        const QString checked = c.carrier.isEmpty() ? c.path : c.carrier;
        EXPECT_EQ(test::getfattrValue(checked, kAttribute), c.stays ? std::optional(star) : std::nullopt);
    }
    EXPECT_FALSE(FC::removeAttribute(QString())) << "no path";
}

TEST_F(FolderCustomizationTest, OnlyASuccessfulWriteDropsTheCachedIcon)
{
    const QUrl url = folder(QStringLiteral("cached"));
    const QImage icon(2, 2, QImage::Format_ARGB32);

    FileIcons::storeIcon(icon, url);
    test::RefusingAttributes refusing;
    platform::ExtendedAttributes::setShared(&refusing);
    EXPECT_FALSE(FC::setGlyph(QStringLiteral("star.fill"), true, url));
    // The folder's look has not changed after a refused write, so its cached icon is still right.
    // FileTags differs here and drops the icon even when the write is refused.
    EXPECT_NE(FileIcons::cachedIcon(url), std::nullopt);

    platform::ExtendedAttributes::setShared(nullptr);
    EXPECT_TRUE(FC::setGlyph(QStringLiteral("star.fill"), true, url));
    EXPECT_EQ(FileIcons::cachedIcon(url), std::nullopt);
}

// ---- composition --------------------------------------------------------------------------

/// Saves a composed icon where a person can look at it: <build>/renders/<name>.png.
void keep(const QImage &image, const QString &name)
{
    const QString dir = QStringLiteral(WF_BINARY_DIR "/renders");
    QDir().mkpath(dir);
    image.save(dir + u'/' + name + QStringLiteral(".png"));
}

/// The pixels of the glyph: pure white in `icon` where the plain folder is not.
QRect whiteGlyphBounds(const QImage &icon, const QImage &plain)
{
    // ARGB32 holds colours that are not multiplied by alpha, so the channels of both images can be
    // compared directly whatever format they arrived in.
    const QImage a = icon.convertToFormat(QImage::Format_ARGB32);
    const QImage b = plain.convertToFormat(QImage::Format_ARGB32);
    QRect bounds;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            // Half-covered edge pixels are not pure white and stay out, so the bounds can be
            // slightly tighter than the drawn shape. Comparing with `b` leaves out any white the
            // folder already has.
            if (qAlpha(p) == 255 && qRed(p) == 255 && qGreen(p) == 255 && qBlue(p) == 255 && b.pixel(x, y) != p)
                bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds;
}

// Both sides are brought to one format first, since QImage treats images of different formats as
// unequal. The premultiplied form also drops whatever colour a fully transparent pixel carried.
bool samePixels(const QImage &a, const QImage &b)
{
    return a.size() == b.size()
        && a.convertToFormat(QImage::Format_ARGB32_Premultiplied) == b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

TEST_F(FolderCustomizationTest, AFolderWithNeitherGlyphNorColourHasNoComposedIcon)
{
    // No value means there is nothing to compose. A folder with a glyph that cannot be drawn is a
    // different case and does get an icon.
    EXPECT_EQ(FC::customIcon(folder(QStringLiteral("plain"))), std::nullopt);
}

TEST_F(FolderCustomizationTest, TheIconIs512PixelsShownAt128)
{
    const QUrl url = folder(QStringLiteral("green"));
    ASSERT_TRUE(test::setfattrValue(url.toLocalFile(), QStringLiteral("user.xdg.tags"), "green"));
    const std::optional<QImage> icon = FC::customIcon(url);
    ASSERT_TRUE(icon);
    keep(*icon, QStringLiteral("tag-green"));
    EXPECT_EQ(icon->size(), QSize(512, 512));
    // 512 pixels at a ratio of 4 make the 128 units checked next. Losing the ratio would show the
    // icon four times too large in each direction.
    EXPECT_EQ(icon->devicePixelRatio(), 4.0);
    EXPECT_EQ(icon->deviceIndependentSize(), QSizeF(128, 128));
}

TEST_F(FolderCustomizationTest, RedWinsOverBlueAndTintsTheWholeFolder)
{
    const QUrl url = folder(QStringLiteral("blue-red"));
    // Blue is stored first, so red winning here cannot come from the order of the tags.
    ASSERT_TRUE(test::setfattrValue(url.toLocalFile(), QStringLiteral("user.xdg.tags"), "Blue,Red"));
    const std::optional<QImage> icon = FC::customIcon(url);
    ASSERT_TRUE(icon);
    keep(*icon, QStringLiteral("tag-blue-red"));

    const std::optional<QColor> tint = FC::tintColor(url);
    ASSERT_TRUE(tint);
    const float redHue = tint->hsvHueF();
    const QImage pixels = icon->convertToFormat(QImage::Format_ARGB32);
    int opaque = 0, coloured = 0, offHue = 0;
    for (int y = 0; y < pixels.height(); ++y) {
        for (int x = 0; x < pixels.width(); ++x) {
            const QColor colour = QColor::fromRgba(pixels.pixel(x, y));
            // Edges and other translucent pixels are left out of the count, which looks at the
            // solid body of the folder.
            if (colour.alpha() < 255)
                continue;
            ++opaque;
            if (colour.hsvSaturationF() < 0.2f || colour.valueF() < 0.15f)
                continue; // greys have no meaningful hue
            ++coloured;
            const float distance = std::abs(colour.hsvHueF() - redHue);
            // Hue runs in a circle from 0 to 1, and red sits where it wraps. Hues 0.99 and 0.01
            // are 0.98 apart in numbers, but the shorter way round is 0.02, or 7.2 degrees, which
            // is within the 12 allowed.
            if (std::min(distance, 1 - distance) * 360 > 12)
                ++offHue;
        }
    }
    ASSERT_GT(opaque, 512 * 512 / 4) << "the folder covers a good part of the square";
    // Without this, a grey folder would pass the hue check below, having no coloured pixels to be
    // wrong.
    EXPECT_GT(coloured, opaque / 2);
    EXPECT_EQ(offHue, 0) << "of " << coloured << " coloured pixels";
}

TEST_F(FolderCustomizationTest, ASymbolIsAWhiteSilhouetteCentredOnTheGlyphCentre)
{
    const QUrl url = folder(QStringLiteral("star"));
    ASSERT_TRUE(FC::setGlyph(QStringLiteral("star.fill"), true, url));
    const std::optional<QImage> icon = FC::customIcon(url);
    ASSERT_TRUE(icon);
    keep(*icon, QStringLiteral("symbol-star"));

    const QRect bounds = whiteGlyphBounds(*icon, FC::composeIcon(std::nullopt, std::nullopt));
    ASSERT_FALSE(bounds.isEmpty());
    // QRect::right() and bottom() name the last pixel inside, hence the added 1. Columns 200 to
    // 311 give (200 + 311 + 1) / 2 = 256, the middle of a 512-pixel icon.
    const QPointF centre((bounds.left() + bounds.right() + 1) / 2.0, (bounds.top() + bounds.bottom() + 1) / 2.0);
    EXPECT_NEAR(centre.x(), 256, 2);
    // The glyph sits below the middle of the square: 281.6 is 0.55 of the 512-pixel height, where
    // the middle would be 256.
    EXPECT_NEAR(centre.y(), 281.6, 2);
    EXPECT_GT(bounds.height(), 100) << "drawn at about 215 pixels";
}

TEST_F(FolderCustomizationTest, AnUnknownSymbolDrawsThePlainFolder)
{
    const QUrl url = folder(QStringLiteral("unknown"));
    ASSERT_TRUE(FC::setGlyph(QStringLiteral("no.such.symbol"), true, url));
    const std::optional<QImage> icon = FC::customIcon(url);
    ASSERT_TRUE(icon) << "a glyph was set, so the folder still gets a composed icon";
    // Compares pixels, not the presence of an icon: setting a glyph is enough to get one, even if
    // the picture equals the generic folder.
    EXPECT_TRUE(samePixels(*icon, FC::genericFolderIcon()));
    // A catalogue name the themes have nothing for draws no glyph either.
    ASSERT_TRUE(platform::SymbolNames::themeIconName(u"crown.fill").isEmpty());
    EXPECT_TRUE(samePixels(FC::composeIcon(Glyph::symbol("crown.fill"), std::nullopt), FC::genericFolderIcon()));
}

TEST_F(FolderCustomizationTest, RendersForALookAtThem)
{
    // Not a check of the look itself (the cases above do that); these renders are what a
    // person looks at after changing the composition.
    const struct {
        const char *name;
        std::optional<Glyph> glyph;
        // QColor ignores the alpha byte of a number given this way, so 0xff9500 is the opaque
        // colour 255, 149, 0.
        std::optional<QColor> tint;
    } renders[] = {
        {"plain", std::nullopt, std::nullopt},
        {"emoji-rocket", Glyph::emoji(QStringLiteral("\U0001F680")), std::nullopt},
        {"emoji-text-on-purple", Glyph::emoji("ab"), QColor(0xaf52de)},
        {"emoji-bolt", Glyph::emoji(QStringLiteral("\u26a1")), std::nullopt},
        {"symbol-gear-on-orange", Glyph::symbol("gearshape.fill"), QColor(0xff9500)},
        {"symbol-heart-on-gray", Glyph::symbol("heart.fill"), QColor(0x8e8e93)},
        {"symbol-folder-on-yellow", Glyph::symbol("folder.fill"), QColor(0xffcc00)},
    };
    const QImage plain = FC::composeIcon(std::nullopt, std::nullopt);
    for (const auto &render : renders) {
        SCOPED_TRACE(render.name);
        const QImage icon = FC::composeIcon(render.glyph, render.tint);
        keep(icon, QString::fromLatin1(render.name));
        // The first entry has neither glyph nor tint and is the plain folder itself, so it is
        // saved but not required to differ.
        if (render.glyph || render.tint) {
            EXPECT_FALSE(samePixels(icon, plain)) << "something was drawn";
        }
    }
}

} // namespace
