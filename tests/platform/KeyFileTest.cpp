#include "platform/KeyFile.h"

#include <gtest/gtest.h>

using wf::platform::KeyFile;

TEST(KeyFile, ValuesListsAndWhatIsSkipped)
{
    const KeyFile file = KeyFile::parse(
        "# comment\n"
        "Orphan=before any group\n"
        "[Desktop Entry]\n"
        "Name = Spaced Out  \n"
        "Icon=first\n"
        "Icon=second\n"
        "Icon[de]=localized\n"
        "Comment=tab\\there\\snew\\nline back\\\\slash \\q\n"
        "MimeType=text/plain;a\\;b;;image/png\n"
        "Hidden=true\n"
        "NoDisplay=TRUE\n"
        "=no key\n"
        "[Broken\n"
        "Icon=after a broken header\n"
        "[Other]\n"
        "Key=\xff\xfe\n"
        "[Desktop Entry]\n"
        "Exec=reopened group\n");

    struct Case {
        const char *group;
        const char *key;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"Desktop Entry", "Name", QStringLiteral("Spaced Out")},
        {"Desktop Entry", "Icon", QStringLiteral("second")}, // the last of two wins, as in GLib
        {"Desktop Entry", "Icon[de]", QStringLiteral("localized")},
        {"Desktop Entry", "Comment", QStringLiteral("tab\there new\nline back\\slash \\q")},
        {"Desktop Entry", "Exec", QStringLiteral("reopened group")},
        {"Desktop Entry", "Orphan", std::nullopt},
        {"Broken", "Icon", std::nullopt},
        {"Other", "Key", QStringLiteral("\uFFFD\uFFFD")},
        {"Missing", "Icon", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(file.value(QString::fromUtf8(c.group), QString::fromUtf8(c.key)), c.expected) << c.group << "/" << c.key;

    EXPECT_EQ(file.list(QStringLiteral("Desktop Entry"), QStringLiteral("MimeType")),
              (QStringList{QStringLiteral("text/plain"), QStringLiteral("a;b"), QStringLiteral("image/png")}));
    EXPECT_TRUE(file.boolean(QStringLiteral("Desktop Entry"), QStringLiteral("Hidden")));
    EXPECT_FALSE(file.boolean(QStringLiteral("Desktop Entry"), QStringLiteral("NoDisplay"))) << "only \"true\" is true";
    EXPECT_FALSE(file.hasGroup(QStringLiteral("Broken")));
    EXPECT_TRUE(file.hasGroup(QStringLiteral("Other")));
}
