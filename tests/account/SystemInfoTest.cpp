#include "account/SystemInfo.h"

#include "settings/AboutBuild.h"

#include "support/TestSupport.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>

#include <gtest/gtest.h>

namespace wf {
namespace {

TEST(SystemInfoTest, TheSystemIsTheDistributionsNameAndVersion)
{
    struct Case {
        const char *name;
        std::optional<QByteArray> etc; // etc/os-release, none: no file
        std::optional<QByteArray> lib; // usr/lib/os-release
        QString expected;              // empty: "Linux " and the kernel release
    };
    const Case cases[] = {
        {"quoted", "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\nID=debian\n",
         std::nullopt, QStringLiteral("Debian GNU/Linux 12")},
        {"bare and single-quoted", "NAME=Fedora\nVERSION_ID='40'\n", std::nullopt, QStringLiteral("Fedora 40")},
        {"escaped quote, comments and blank lines", "# made by hand\n\nNAME=\"Wren \\\"Test\\\" OS\"\nVERSION_ID=1.2\n", std::nullopt,
         QStringLiteral("Wren \"Test\" OS 1.2")},
        {"without VERSION_ID", "NAME=\"Arch Linux\"\nBUILD_ID=rolling\n", std::nullopt, QStringLiteral("Arch Linux")},
        {"without NAME", "VERSION_ID=3\n", std::nullopt, QStringLiteral("Linux 3")},
        {"only the vendor's copy", std::nullopt, "NAME=openSUSE\nVERSION_ID=\"15.6\"\n", QStringLiteral("openSUSE 15.6")},
        {"the administrator's copy first", "NAME=Mine\nVERSION_ID=2\n", "NAME=Theirs\nVERSION_ID=1\n", QStringLiteral("Mine 2")},
        {"missing file", std::nullopt, std::nullopt, QString()},
    };
    const QByteArray release = test::run(QStringLiteral("uname"), {QStringLiteral("-r")}).out.trimmed();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        test::TempTree tree;
        if (c.etc)
            tree.file(QStringLiteral("etc/os-release"), *c.etc);
        if (c.lib)
            tree.file(QStringLiteral("usr/lib/os-release"), *c.lib);
        const QString expected = c.expected.isEmpty() ? QStringLiteral("Linux ") + QString::fromUtf8(release) : c.expected;
        EXPECT_EQ(SystemInfo::osVersionOf(tree(QString())), expected);
    }
}

TEST(SystemInfoTest, TheAppAndProcessorAreThisBuildsAndMachines)
{
    // The project's version, as CMakeLists.txt declares it and the app sets it at start.
    QFile lists(QStringLiteral(WF_SOURCE_DIR "/CMakeLists.txt"));
    ASSERT_TRUE(lists.open(QIODevice::ReadOnly));
    const QRegularExpressionMatch declared =
        QRegularExpression(QStringLiteral(R"(project\(\s*Wrenfold\s+VERSION\s+([0-9.]+))")).match(QString::fromUtf8(lists.readAll()));
    ASSERT_TRUE(declared.hasMatch());

    const QString before = QCoreApplication::applicationVersion();
    QCoreApplication::setApplicationVersion(QStringLiteral(WF_VERSION));
    const SystemInfo info = SystemInfo::current();
    EXPECT_EQ(info.appVersion, declared.captured(1));
    EXPECT_EQ(info.appBuild, AboutBuild::current().build) << "the About page's build number";
    EXPECT_FALSE(info.appBuild.isEmpty());
    EXPECT_EQ(info.arch, QString::fromUtf8(test::run(QStringLiteral("uname"), {QStringLiteral("-m")}).out.trimmed()));
    EXPECT_EQ(info.osVersion, SystemInfo::osVersionOf());

    QCoreApplication::setApplicationVersion(QString());
    EXPECT_EQ(SystemInfo::current().appVersion, QString()) << "empty when unset";
    QCoreApplication::setApplicationVersion(before);
}

} // namespace
} // namespace wf
