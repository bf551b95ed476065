#include "sidebar/TagsService.h"

#include <gtest/gtest.h>

using namespace wf;

TEST(TagsService, TagsTakeTheCanonicalColourName)
{
    struct Case {
        const char *given;
        const char *name;
        std::optional<TagsService::Color> color;
    };
    const Case cases[] = {
        {"red", "Red", TagsService::Color::red},
        {"GRAY", "Gray", TagsService::Color::gray},
        {"Purple", "Purple", TagsService::Color::purple},
        {"grey", "grey", std::nullopt},
        {"Red ", "Red ", std::nullopt},
        {"Work", "Work", std::nullopt},
        {"", "", std::nullopt},
    };
    for (const Case &c : cases) {
        const TagsService::Tag tag(QString::fromUtf8(c.given));
        EXPECT_EQ(tag.name, QString::fromUtf8(c.name)) << c.given;
        EXPECT_EQ(tag.color, c.color) << c.given;
    }
}

TEST(TagsService, TagNameFromPageUrl)
{
    struct Case {
        const char *name;
        QUrl url;
        std::optional<QString> tag;
    };
    const auto page = [](const char *rest) { return QUrl::fromLocalFile(QStringLiteral("/__wrenfold__/Tags/") + QString::fromUtf8(rest)); };
    const Case cases[] = {
        {"a tag", page("Red"), QStringLiteral("Red")},
        {"a colon stands for a slash", page("Q1:Q2:"), QStringLiteral("Q1/Q2/")},
        {"a trailing slash", page("Work/"), QStringLiteral("Work")},
        {"standardized first", page("x/../Home"), QStringLiteral("Home")},
        {"the Tags page itself", page(""), std::nullopt},
        {"a path below a tag", page("Work/Sub"), std::nullopt},
        {"another page", QUrl::fromLocalFile(QStringLiteral("/__wrenfold__/TagsX/Red")), std::nullopt},
        {"a server path that reads the same", QUrl(QStringLiteral("sftp://h/__wrenfold__/Tags/Red")), std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TagsService::tagName(c.url), c.tag) << c.name;
}
