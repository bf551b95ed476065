/*
 * Checks which symbol stands for a folder in the path bar and how the glyph is drawn. The first
 * fixture replaces the home folder, the XDG folders and the media roots with made-up ones, and
 * symbolName() is then asked about URLs whose folders the test never creates. The second builds a
 * desktop with a cloud storage root and follows a provider's icon from the service to the pixels
 * of the view. Symbols, provider glyphs and the list of applications are remembered across calls,
 * so the fixtures change the surroundings first and reset or reload afterwards.
 */
#include "window/BreadcrumbGlyph.h"
#include "window/widgets/BreadcrumbGlyphView.h"

#include "archives/ArchiveBrowser.h"
#include "model/cloud/CloudProvidersService.h"
#include "model/locations/VolumeRoot.h"
#include "platform/IconThemeLookup.h"
#include "platform/MimeApplications.h"
#include "platform/Paths.h"

#include "support/DesktopSandbox.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace wf::test {
namespace {

/// A home of /home/ann with XDG Desktop and Documents folders, and /media/ann as the only
/// media root; the symbol table is built again for it and after it.
class AnnsHome : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The music folder lies outside the home on purpose. /srv/music must get the note symbol
        // while /home/ann/Music stays a plain folder, which shows that the configured place counts
        // and not the name.
        m_tree.file(QStringLiteral("config/user-dirs.dirs"),
                    "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n"
                    "XDG_MUSIC_DIR=\"/srv/music\"\n");
        m_env.set("HOME", QStringLiteral("/home/ann"));
        m_env.set("XDG_CONFIG_HOME", m_tree(QStringLiteral("config")));
        setMediaRoots(QStringList{QStringLiteral("/media/ann")});
        // Last, because the table has to be built from the home, configuration and media roots set
        // above.
        BreadcrumbGlyph::resetForTesting();
    }
    void TearDown() override
    {
        setMediaRoots(std::nullopt);
        BreadcrumbGlyph::resetForTesting();
    }

    // Declared before the environment and so destroyed after it: the folder XDG_CONFIG_HOME points
    // into outlives the variable's override.
    TempTree m_tree;
    ScopedEnvironment m_env;
};

TEST_F(AnnsHome, WellKnownFoldersGetTheirSymbolsByEquality)
{
    struct Case {
        const char *url; ///< as written, not made canonical
        const char *symbol;
    };
    // Dots and trailing slashes are resolved before comparing, so /home/ann/Documents/../Desktop
    // counts as the desktop. A folder below a known one gets the plain symbol, as Taxes does.
    // Under the media root the direct child is a drive, but neither the root itself nor a folder
    // inside the drive is. The same path on a server matches nothing.
    const Case cases[] = {
        {"file:///", "internaldrive.fill"},
        {"file:///home", "person.2.fill"},
        {"file:///usr", "gearshape.fill"},
        {"file:///usr/share", "books.vertical.fill"},
        {"file:///usr/share/applications", "square.stack.3d.up.fill"},
        {"file:///usr/share/doc", "folder.fill"},
        {"file:///usr/lib", "folder.fill"},
        {"file:///home/ann", "house.fill"},
        {"file:///home/ann/", "house.fill"},
        {"file:///home/ann/./Documents", "doc.fill"},
        {"file:///home/ann/Documents/../Desktop", "menubar.dock.rectangle"},
        {"file:///home/ann/Documents/Taxes", "folder.fill"},
        {"file:///srv/music", "music.note"},
        {"file:///home/ann/Music", "folder.fill"},
        {"file:///home/ann/.local/share", "books.vertical.fill"},
        {"file:///home/ann/.local", "folder.fill"},
        {"file:///media/ann/Backup", "externaldrive.fill"},
        {"file:///media/ann/Backup/", "externaldrive.fill"},
        {"file:///media/ann/Backup/Photos", "folder.fill"},
        {"file:///media/ann", "folder.fill"},
        {"file:///media", "folder.fill"},
        {"sftp://host/home/ann", "folder.fill"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(BreadcrumbGlyph::symbolName(QUrl(QString::fromLatin1(c.url))), QString::fromLatin1(c.symbol)) << c.url;
}

TEST_F(AnnsHome, ArchivesShowTheirRootAsAZipper)
{
    if (!hasProgram(QStringLiteral("zip")))
        GTEST_SKIP() << "no zip";
    TempTree tree;
    tree.file(QStringLiteral("src/docs/readme.txt"), "hello");
    // The archive is made from inside src, so its entry is called docs and not src/docs, the name
    // asked for below.
    const ProcessResult zipped = run(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("cd '%1/src' && zip -qr ../bundle.zip docs").arg(tree.path())});
    ASSERT_EQ(zipped.exitCode, 0) << zipped.err.constData();
    const QUrl archive = platform::fileUrl(tree(QStringLiteral("bundle.zip")));
    EXPECT_EQ(BreadcrumbGlyph::symbolName(ArchiveBrowser::entryURL(archive, {})), QStringLiteral("doc.zipper"));
    EXPECT_EQ(BreadcrumbGlyph::symbolName(ArchiveBrowser::entryURL(archive, QStringLiteral("docs"))), QStringLiteral("folder.fill"));
    EXPECT_EQ(BreadcrumbGlyph::symbolName(archive), QStringLiteral("folder.fill")) << "the archive file itself, as a file URL";
}

/// A desktop of its own with the CloudStorage root inside it; a Dropbox application whose
/// icon is the theme's calculator, and no Box application.
class ProviderDesktop : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::IconThemeLookup::shared(); // keeps the system's icon folders
        m_desktop = std::make_unique<DesktopSandbox>();
        CloudProvidersService::setCloudStorageRootForTesting(m_desktop->tree()(QStringLiteral("CloudStorage")));
        CloudProvidersService::resetIconCachesForTesting();
        m_desktop->application(m_desktop->userApplications(), QStringLiteral("dropbox.desktop"), {},
                               QStringLiteral("accessories-calculator"));
        // The application was written to disk just before; the shared list has to be read again to
        // know it.
        platform::MimeApplications::shared().reload();
        m_desktop->tree().dir(QStringLiteral("CloudStorage/Dropbox-ann/Work"));
        m_desktop->tree().dir(QStringLiteral("CloudStorage/Box-ann"));
        BreadcrumbGlyph::resetForTesting();
    }
    void TearDown() override
    {
        CloudProvidersService::setCloudStorageRootForTesting({});
        CloudProvidersService::resetIconCachesForTesting();
        // The sandbox goes before the reload, so that the list is not read from its folders again.
        m_desktop.reset();
        platform::MimeApplications::shared().reload();
    }
    QUrl url(const QString &relative) const { return platform::fileUrl(m_desktop->tree()(relative)); }

    // A pointer and not a plain member, because the sandbox must be made in SetUp after the icon
    // lookup, and not together with the fixture.
    std::unique_ptr<DesktopSandbox> m_desktop;
};

// The pixels of a grab drawn with ink, and whether every one of them is near `color`.
struct Ink {
    int pixels = 0;
    // Stays true for an image without any ink, so it proves something only together with the pixel
    // count.
    bool allNear = true;
};

Ink inkOf(const QImage &image, const QColor &color)
{
    Ink ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Faint pixels at the edges of a shape are neither counted nor compared.
            if (pixel.alpha() < 200)
                continue;
            ++ink.pixels;
            // Each channel may be off by 40. The two test colours differ by 180 in red and 200 in
            // blue, so a glyph with a fixed colour cannot pass for both.
            if (std::abs(pixel.red() - color.red()) > 40 || std::abs(pixel.green() - color.green()) > 40
                || std::abs(pixel.blue() - color.blue()) > 40)
                ink.allNear = false;
        }
    }
    return ink;
}

QImage grabIn(BreadcrumbGlyphView &view, const QColor &color)
{
    QPalette palette = view.palette();
    palette.setColor(view.foregroundRole(), color);
    view.setPalette(palette);
    // No layout gives the view a size, so it takes its own hint before it is grabbed.
    view.resize(view.sizeHint());
    return view.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

TEST_F(ProviderDesktop, ProviderGlyphOnlyForADomainRootWithAnApplication)
{
    const std::optional<QImage> glyph = CloudProvidersService::providerGlyph(url(QStringLiteral("CloudStorage/Dropbox-ann")));
    ASSERT_TRUE(glyph) << "Breeze draws the calculator";
    EXPECT_EQ(glyph->size(), QSize(64, 64));
    EXPECT_FALSE(CloudProvidersService::providerGlyph(url(QStringLiteral("CloudStorage/Dropbox-ann/Work"))));
    EXPECT_FALSE(CloudProvidersService::providerGlyph(url(QStringLiteral("CloudStorage/Box-ann")))) << "no application";
    EXPECT_FALSE(CloudProvidersService::providerGlyph(url(QStringLiteral("CloudStorage"))));

    // The icon can no longer be found, yet the glyph is still there: the first call of this test
    // has already stored it. Asking here for the first time would give another answer.
    m_desktop->application(m_desktop->userApplications(), QStringLiteral("dropbox.desktop"), {}, QStringLiteral("no-such-icon"));
    platform::MimeApplications::shared().reload();
    EXPECT_TRUE(CloudProvidersService::providerGlyph(url(QStringLiteral("CloudStorage/Dropbox-ann"))))
        << "remembered per domain folder for the process";
}

TEST_F(ProviderDesktop, GlyphViewDrawsTheSilhouetteOrTheSymbolInTheCallersColour)
{
    struct Case {
        const char *name;
        QString folder;
        bool provider;
        QSize size;
    };
    const Case cases[] = {
        {"a provider's root", QStringLiteral("CloudStorage/Dropbox-ann"), true, QSize(17, 17)},
        {"a folder inside it", QStringLiteral("CloudStorage/Dropbox-ann/Work"), false, QSize(14, 14)},
        {"a root without an application", QStringLiteral("CloudStorage/Box-ann"), false, QSize(14, 14)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BreadcrumbGlyphView view(url(c.folder), 14, QFont::Medium);
        EXPECT_EQ(view.showsProviderGlyph(), c.provider);
        EXPECT_EQ(view.symbol(), c.provider ? QString() : QStringLiteral("folder.fill"));
        EXPECT_EQ(view.sizeHint(), c.size);
        // One view is drawn in both colours in turn, so a picture kept from the first would be
        // caught by the second.
        for (const QColor color : {QColor(200, 20, 20), QColor(20, 40, 220)}) {
            const QImage image = grabIn(view, color);
            // A grab is measured in device pixels: at a ratio of 2, a view of 17 by 17 gives an
            // image of 34 by 34.
            EXPECT_EQ(image.size(), c.size * image.devicePixelRatio());
            const Ink ink = inkOf(image, color);
            EXPECT_GT(ink.pixels, 10) << qPrintable(color.name());
            EXPECT_TRUE(ink.allNear) << qPrintable(color.name());
        }
    }
}

} // namespace
} // namespace wf::test
