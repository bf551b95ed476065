// A link's QR code, read back by a real scanner.

#include "app/AppIconService.h"
#include "share/ShareQRCode.h"

#include "support/MissingLibraries.h"
#include "support/TestSupport.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>

#include <gtest/gtest.h>

using namespace wf;

TEST(ShareQRCode, ScannersReadTheWholeAddressUnderTheBadge)
{
    if (!wf::test::hasProgram(QStringLiteral("zbarimg")))
        GTEST_SKIP() << "needs zbarimg";
    const QUrl address(QStringLiteral("https://wrenfold.link/s/Ab3dE#") + QString(43, u'k').replace(5, 3, QStringLiteral("-_9")));
    const QImage icon = AppIconService::shared().image(AppIconService::Choice::noBackground2);
    wf::test::TempTree dir;
    for (const int side : {200, 300}) {
        const std::optional<QImage> image = shareQRImage(address, side, icon);
        ASSERT_TRUE(image) << side;
        EXPECT_EQ(image->size(), QSize(side, side));
        const QString file = dir(QStringLiteral("code%1.png").arg(side));
        ASSERT_TRUE(image->save(file));
        const wf::test::ProcessResult scanned = wf::test::run(QStringLiteral("zbarimg"), {"--quiet", "--raw", file});
        EXPECT_EQ(scanned.exitCode, 0) << side << scanned.err.constData();
        EXPECT_EQ(scanned.out.trimmed(), address.toString(QUrl::FullyEncoded).toUtf8()) << side;
    }

    // The badge: a white square of 78 pixels at the centre of a 300-pixel code (its rounded
    // corners apart), the icon inside it.
    const QImage blank = shareQRImage(address, 300, QImage()).value();
    const int from = (300 - 78) / 2;
    for (int i = 0; i < 78; i += 7) {
        EXPECT_EQ(blank.pixel(from + 39, from + i), qRgb(255, 255, 255)) << i;
        EXPECT_EQ(blank.pixel(from + i, from + 39), qRgb(255, 255, 255)) << i;
    }
    // Just outside it the code's own modules show again somewhere along each edge.
    bool darkOutside = false;
    for (int i = 0; i < 78; ++i)
        darkOutside |= blank.pixel(from - 3, from + i) != qRgb(255, 255, 255);
    EXPECT_TRUE(darkOutside);
}

TEST(ShareQRCode, NoCodeWhenTheSideCannotHoldOnePixelAModule)
{
    EXPECT_FALSE(shareQRImage(QUrl(QStringLiteral("https://wrenfold.link/s/x")), 10, QImage()));
    EXPECT_TRUE(shareQRImage(QUrl(QStringLiteral("https://wrenfold.link/s/x")), 100, QImage()));
}

// Run by the test below, in a process where libqrencode cannot be loaded.
TEST(ShareQRCode, DISABLED_NoCodeWithoutTheLibraryChild)
{
    const QUrl address(QStringLiteral("https://wrenfold.link/s/x"));
    EXPECT_FALSE(shareQRImage(address, 300, QImage()));
    EXPECT_FALSE(shareQRImage(address, 300, QImage()));
}

TEST(ShareQRCode, NoCodeWhenTheLibraryCannotBeLoadedLoggedOnce)
{
    const wf::test::MissingLibraries missing({QStringLiteral("libqrencode.so.4")});
    const wf::test::ProcessResult ran =
        wf::test::run(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--gtest_filter=ShareQRCode.DISABLED_NoCodeWithoutTheLibraryChild"),
                       QStringLiteral("--gtest_also_run_disabled_tests")},
                      60000);
    EXPECT_EQ(ran.exitCode, 0) << ran.out.constData() << ran.err.constData();
    EXPECT_TRUE(ran.out.contains("[  PASSED  ] 1 test")) << ran.out.constData();
    EXPECT_EQ(ran.err.count("cannot load libqrencode.so.4"), 1) << ran.err.constData();
}
