// The libraries the app loads when a feature first needs them stay out of its launch: each
// linked library is mapped and bound before main() at every start, whether or not the person
// ever plays a video, opens an archive or plugs in a camera.

#include "support/TestSupport.h"

#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

/// The names of the libraries the loader maps for `program` at its start, its own and those
/// they bring ("libarchive.so.13"...).
QStringList librariesAtStart(const QString &program)
{
    QProcess ldd;
    ldd.start(QStringLiteral("ldd"), {program});
    if (!ldd.waitForFinished(60000))
        return {};
    QStringList names;
    const QRegularExpression line(QStringLiteral(R"(^\s*(\S+)\s+=>)"));
    for (const QString &row : QString::fromUtf8(ldd.readAllStandardOutput()).split(u'\n')) {
        if (const QRegularExpressionMatch match = line.match(row); match.hasMatch())
            names << match.captured(1);
    }
    return names;
}

TEST(LaunchLibraries, NoLibraryLoadedOnFirstUseIsMappedAtLaunch)
{
    if (!hasProgram(QStringLiteral("ldd")))
        GTEST_SKIP() << "ldd is missing";
    const QStringList mapped = librariesAtStart(QStringLiteral(WF_APP_PATH));
    ASSERT_GT(mapped.size(), 5) << "ldd lists the app's libraries";
    ASSERT_TRUE(mapped.contains(QStringLiteral("libQt6Widgets.so.6")));
    // Each feature's library, by the start of its soname.
    const struct {
        const char *feature;
        const char *soname;
    } loadedOnFirstUse[] = {
        {"media facts", "libavformat.so"},
        {"media facts", "libavcodec.so"},
        {"HEIF pictures", "libheif.so"},
        {"PDF previews", "libpoppler"},
        {"PDF actions", "libqpdf.so"},
        {"archives", "libarchive.so"},
        {"QR codes", "libqrencode.so"},
        {"photo metadata", "libexiv2.so"},
        {"video and sound", "libQt6Multimedia"},
        {"video and sound", "libpulse"},
        {"cameras", "libgphoto2"},
        {"phones", "libimobiledevice"},
        {"phones", "libplist"},
        {"the keyring", "libsecret"},
        {"SSH and SFTP", "libssh.so"},
    };
    for (const auto &library : loadedOnFirstUse) {
        SCOPED_TRACE(library.feature);
        for (const QString &name : mapped)
            EXPECT_FALSE(name.startsWith(QLatin1String(library.soname))) << name.toStdString() << " is mapped at launch";
    }
}

} // namespace
} // namespace wf::test
