/*
 * Checks how an installed application lends a cloud provider its icon and its document handling,
 * and how an icon becomes a black glyph with alpha. The ProviderGlyph tests hand drawn images
 * straight to templateGlyph(). The ProviderApplications tests write desktop entries into a
 * CloudProviderHome and then ask the service by folder name, entry path or URL. Two stores lie
 * between an entry and an answer: MimeApplications keeps its index until reload(), and the service
 * keeps some answers until resetIconCachesForTesting(). The order of writing, reloading and asking
 * therefore decides what a test sees.
 */
#include "CloudProviderHome.h"

#include "model/cloud/CloudProvidersService.h"
#include "platform/MimeApplications.h"

#include <gtest/gtest.h>

using namespace wf;
using wf::test::CloudProviderHome;

namespace {

// The format is premultiplied, so a translucent colour has to be premultiplied before it is
// written with setPixel(); opaque colours are the same either way.
QImage filled(const QColor &color, int side = 64)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

/// The application lookups keep their answers for the process, and the MIME-applications
/// index its files: each test starts from none, whatever ran before it in this process.
class ProviderApplications : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Runs before the test body creates its CloudProviderHome, so a test that adds entries
        // after asking for an application has to reload the index itself.
        CloudProvidersService::resetIconCachesForTesting();
        platform::MimeApplications::shared().reload();
    }
};

} // namespace

TEST(ProviderGlyph, IconsWithoutUsableInkGiveNone)
{
    struct Case {
        const char *name;
        QImage image;
    };
    // None of these leaves a shape to draw: there are no pixels, no opaque ones, or one flat
    // colour from edge to edge. The last has a shape, but its ink is 4 rows of 100 pixels, 400 of
    // 10,000, which is still too little.
    const Case cases[] = {
        {"null", QImage()},
        {"fully transparent", filled(Qt::transparent)},
        {"all black", filled(Qt::black)},
        {"all white", filled(Qt::white)},
        {"black on 4% of it", [] {
             QImage image = filled(Qt::white, 100);
             image.fill(Qt::white);
             for (int x = 0; x < 100; ++x)
                 for (int y = 0; y < 4; ++y)
                     image.setPixel(x, y, qRgb(0, 0, 0));
             return image;
         }()},
    };
    for (const Case &c : cases)
        EXPECT_FALSE(CloudProvidersService::templateGlyph(c.image, 64)) << c.name;
}

TEST(ProviderGlyph, InkBecomesAlphaOverBlack)
{
    // Half of the icon white, the other half in rows of test colours, one colour per row.
    struct Row {
        const char *name;
        QRgb color; ///< unpremultiplied
        int alpha;
    };
    // Strong colours and mid grey count as full ink, light grey only in part, and near white not
    // at all. Yellow is about as bright as the light grey and still keeps full alpha, so
    // brightness alone does not decide. A pixel's own transparency carries over, as the 128 of the
    // half-transparent black shows.
    const Row rows[] = {
        {"black", qRgba(0, 0, 0, 255), 255},
        {"red", qRgba(255, 0, 0, 255), 255},
        {"green", qRgba(0, 255, 0, 255), 255},
        {"blue", qRgba(0, 0, 255, 255), 255},
        {"yellow", qRgba(255, 255, 0, 255), 255},
        {"mid grey", qRgba(128, 128, 128, 255), 255},
        {"light grey fades", qRgba(230, 230, 230, 255), 83},
        {"near white drops out", qRgba(245, 245, 245, 255), 0},
        {"half-transparent black keeps its alpha", qRgba(0, 0, 0, 128), 128},
        {"transparent stays", qRgba(0, 0, 0, 0), 0},
    };
    QImage icon = filled(Qt::white);
    for (int i = 0; i < int(std::size(rows)); ++i) {
        // Only the left 32 columns are coloured. The eight rows that keep some alpha cover 256 of
        // 4096 pixels, about 6%, which is enough for a glyph where the 4% of the test above was
        // not.
        for (int x = 0; x < 32; ++x)
            icon.setPixel(x, i, qPremultiply(rows[i].color));
    }
    const std::optional<QImage> glyph = CloudProvidersService::templateGlyph(icon, 64);
    // Stops the test here if there is no glyph, since the lines below dereference it.
    ASSERT_TRUE(glyph);
    EXPECT_EQ(glyph->size(), QSize(64, 64));
    // 64 pixels at a ratio of 4 make a glyph of 16 by 16 logical points.
    EXPECT_DOUBLE_EQ(glyph->devicePixelRatio(), 4.0);
    EXPECT_EQ(glyph->format(), QImage::Format_ARGB32_Premultiplied);
    for (int i = 0; i < int(std::size(rows)); ++i) {
        // Icon and glyph are both 64 pixels wide, so row i of the glyph is still row i of the
        // table. Column 5 lies in the coloured half; column 40, checked after the loop, lies in
        // the white one.
        const QRgb pixel = glyph->pixel(5, i);
        EXPECT_EQ(qAlpha(pixel), rows[i].alpha) << rows[i].name;
        // The OR is zero only if all three channels are, so the glyph is pure black at any alpha.
        EXPECT_EQ(qRed(pixel) | qGreen(pixel) | qBlue(pixel), 0) << rows[i].name;
    }
    EXPECT_EQ(qAlpha(glyph->pixel(40, 3)), 0) << "opaque white";
}

TEST_F(ProviderApplications, DesktopEntriesAreTriedInOrder)
{
    CloudProviderHome h;
    EXPECT_EQ(CloudProvidersService::appPath(QStringLiteral("Dropbox-me")), std::nullopt) << "nothing installed";
    // The second choice is installed first. This shows the fallback on its own, and the next step
    // shows that the first id wins while both are present. No cache reset is needed in between:
    // appPath() follows the index after each reload().
    const QString flatpak = h.application(QStringLiteral("com.dropbox.Client.desktop"), QStringLiteral("application/pdf;"));
    platform::MimeApplications::shared().reload();
    EXPECT_EQ(CloudProvidersService::appPath(QStringLiteral("Dropbox-me")), flatpak) << "only the second id";
    const QString native = h.application(QStringLiteral("dropbox.desktop"), QStringLiteral("application/pdf;"));
    platform::MimeApplications::shared().reload();
    EXPECT_EQ(CloudProvidersService::appPath(QStringLiteral("Dropbox")), native) << "the first id wins";
    // The entry lists no MIME types, so finding a provider's application does not depend on them.
    const QString synology = h.application(QStringLiteral("synology-drive.desktop"), QString());
    platform::MimeApplications::shared().reload();
    EXPECT_EQ(CloudProvidersService::appPath(QStringLiteral("SynologyDrive-main")), synology);
    EXPECT_EQ(CloudProvidersService::appPath(QStringLiteral("GoogleDrive-me")), std::nullopt) << "no Linux application";
}

TEST_F(ProviderApplications, DocumentsInsideADomainOpenWithTheProvider)
{
    CloudProviderHome h;
    // One solid colour makes the icon recognisable from a single pixel further down.
    const QString png = h.path(QStringLiteral("dropbox.png"));
    ASSERT_TRUE(filled(Qt::blue, 32).save(png));
    const QString entry = h.application(QStringLiteral("dropbox.desktop"), QStringLiteral("application/pdf;"), png);
    h.dir(QStringLiteral("CloudStorage/Dropbox-me/Work"));
    h.dir(QStringLiteral("CloudStorage/OneDrive-me"));
    // The expected handler has an empty first member and the URL of the desktop entry as its
    // second.
    const CloudProvidersService::DocumentHandler dropbox{std::nullopt, platform::fileUrl(entry)};

    struct Case {
        const char *name;
        const char *path;
        std::optional<CloudProvidersService::DocumentHandler> expected;
    };
    // The test writes none of these documents, so the answers rest on the path: the domain folder
    // picks the provider, and the extension, in either case, has to belong to a type the
    // application lists. OneDrive-me exists as a folder but has no application installed.
    const Case cases[] = {
        {"a listed type, extension in capitals", "CloudStorage/Dropbox-me/Work/X.PDF", dropbox},
        {"the same extension again", "CloudStorage/Dropbox-me/y.pdf", dropbox},
        {"a type the application does not list", "CloudStorage/Dropbox-me/notes.txt", std::nullopt},
        {"no extension", "CloudStorage/Dropbox-me/README", std::nullopt},
        {"outside the CloudStorage root", "Dropbox/X.PDF", std::nullopt},
        {"a provider without an application", "CloudStorage/OneDrive-me/X.PDF", std::nullopt},
        {"the CloudStorage root itself", "CloudStorage/X.PDF", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CloudProvidersService::documentHandler(h.url(QString::fromUtf8(c.path))), c.expected) << c.name;

    // The root folder of the domain shows the application's own icon; nothing else does.
    const std::optional<IconImage> icon = CloudProvidersService::appIcon(h.url(QStringLiteral("CloudStorage/Dropbox-me")));
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->image.pixel(3, 3), qRgb(0, 0, 255));
    EXPECT_EQ(CloudProvidersService::appIcon(h.url(QStringLiteral("CloudStorage/Dropbox-me/Work"))), std::nullopt);
    EXPECT_EQ(CloudProvidersService::appIcon(h.url(QStringLiteral("CloudStorage/OneDrive-me"))), std::nullopt);
}

TEST_F(ProviderApplications, AnswersAreKeptForTheProcess)
{
    CloudProviderHome h;
    h.dir(QStringLiteral("CloudStorage/Dropbox-me"));
    const QUrl document = h.url(QStringLiteral("CloudStorage/Dropbox-me/a.pdf"));
    const QUrl root = h.url(QStringLiteral("CloudStorage/Dropbox-me"));
    // Asking before anything is installed is what stores the empty answers; the checks after the
    // installation depend on these two calls.
    EXPECT_EQ(CloudProvidersService::documentHandler(document), std::nullopt);
    EXPECT_EQ(CloudProvidersService::appIcon(root), std::nullopt);

    h.application(QStringLiteral("dropbox.desktop"), QStringLiteral("application/pdf;"), QStringLiteral("folder"));
    // Refreshes the index only. The service still holds its earlier answers, so the new
    // application stays unseen until the reset below.
    platform::MimeApplications::shared().reload();
    EXPECT_EQ(CloudProvidersService::documentHandler(document), std::nullopt) << "installed after the first look";
    EXPECT_EQ(CloudProvidersService::appIcon(root), std::nullopt) << "installed after the first look";
    // Another document, but the answer is kept by extension without regard to case, so b.PDF meets
    // the empty answer stored for a.pdf.
    EXPECT_EQ(CloudProvidersService::documentHandler(h.url(QStringLiteral("CloudStorage/Dropbox-me/b.PDF"))), std::nullopt)
        << "the same extension in capitals is the same entry";
    CloudProvidersService::resetIconCachesForTesting();
    EXPECT_TRUE(CloudProvidersService::documentHandler(document)) << "the next start finds the application";
    EXPECT_TRUE(CloudProvidersService::appIcon(root));
}

TEST_F(ProviderApplications, SidebarGlyphOfARealApplicationIcon)
{
    CloudProviderHome h;
    h.dir(QStringLiteral("CloudStorage/Dropbox-me"));
    h.dir(QStringLiteral("CloudStorage/Box-me"));
    const QUrl root = h.url(QStringLiteral("CloudStorage/Dropbox-me"));
    EXPECT_EQ(CloudProvidersService::sidebarIcon(root), std::nullopt) << "no application";

    // An application icon of the installed Breeze theme.
    h.application(QStringLiteral("dropbox.desktop"), QString(), QStringLiteral("accessories-calculator"));
    // Unlike the document handler and the application icon in the test above, the sidebar glyph
    // appears after a reload() alone; the empty answer from before does not stick.
    platform::MimeApplications::shared().reload();
    // The entry has just been written and indexed, so appPath() has a value to dereference.
    const std::optional<QImage> file = CloudProvidersService::sidebarIconFile(*CloudProvidersService::appPath(QStringLiteral("Dropbox")));
    ASSERT_TRUE(file) << "Breeze is installed";
    EXPECT_EQ(file->size(), QSize(64, 64));
    const std::optional<QImage> glyph = CloudProvidersService::sidebarIcon(root);
    ASSERT_TRUE(glyph);
    EXPECT_EQ(glyph->size(), QSize(64, 64));
    EXPECT_DOUBLE_EQ(glyph->devicePixelRatio(), 4.0);
    // Only the root folder of a domain gets a glyph, and only if its provider has an application:
    // a path inside Dropbox-me and the root of Box-me both give none.
    EXPECT_EQ(CloudProvidersService::sidebarIcon(h.url(QStringLiteral("CloudStorage/Dropbox-me/x"))), std::nullopt);
    EXPECT_EQ(CloudProvidersService::sidebarIcon(h.url(QStringLiteral("CloudStorage/Box-me"))), std::nullopt);

    // Rewrites the same entry with an icon name that no theme resolves. sidebarIconFile() must
    // give no image now, although it returned one for this path a moment ago.
    h.application(QStringLiteral("dropbox.desktop"), QString(), QStringLiteral("no-such-icon-anywhere"));
    EXPECT_EQ(CloudProvidersService::sidebarIconFile(*CloudProvidersService::appPath(QStringLiteral("Dropbox"))), std::nullopt);
}
