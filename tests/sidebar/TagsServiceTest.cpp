/*
 * Pins down the tag rules in tables: how names are cleaned and ordered, how two tag lists compare,
 * which names are colours, and how a tag page's URL maps to a tag name. The cases lean on one
 * shared order, the seven colours first in their fixed sequence and then other names by collation,
 * which the last test checks by itself.
 */
#include "model/TagsService.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace wf;
using wf::test::orderName;

namespace {

// The result always holds a list, even for tags({}), so a case can tell an empty list from
// std::nullopt, which stands for a file with no tags known.
std::optional<QStringList> tags(std::initializer_list<const char *> names)
{
    QStringList list;
    for (const char *name : names)
        list << QString::fromUtf8(name);
    return list;
}

} // namespace

TEST(TagsService, CompareTagsTable)
{
    const auto less = std::weak_ordering::less;
    const auto same = std::weak_ordering::equivalent;
    const auto greater = std::weak_ordering::greater;
    struct Case {
        const char *name;
        std::optional<QStringList> a;
        std::optional<QStringList> b;
        std::weak_ordering expected;
    };
    // Lists are compared after cleaning and sorting. {"Alpha", "Gray"} becomes Gray, Alpha and
    // {"Alpha", "Blue"} becomes Blue, Alpha; Gray has rank 6 and Blue rank 4, so the first is
    // greater although both lists begin with Alpha as given.
    const Case cases[] = {
        {"colour rank", tags({"Red"}), tags({"Orange"}), less},
        {"colour rank ignoring case", tags({"gray"}), tags({"BLUE"}), greater},
        {"colours before other tags", tags({"Gray"}), tags({"Aardvark"}), less},
        {"other tags localized", tags({"Project 9"}), tags({"project 10"}), less},
        {"same colour in other case", tags({"red"}), tags({"Red"}), same},
        {"tags before none", tags({"Zebra"}), std::nullopt, less},
        {"tags before empty", tags({"Zebra"}), tags({}), less},
        {"absent equals empty", std::nullopt, tags({}), same},
        {"blank names count as none", tags({"  ", ""}), std::nullopt, same},
        {"prefix first", tags({"Red"}), tags({"Red", "Blue"}), less},
        {"second tag decides", tags({"Red", "Green"}), tags({"Red", "Blue"}), less},
        {"repeats dropped", tags({"Red", "red", "Blue"}), tags({"Red", "Blue"}), same},
        {"names trimmed", tags({" Work "}), tags({"Work"}), same},
        {"the given order does not count", tags({"Blue", "Red"}), tags({"Red", "Blue"}), same},
        {"Red before Blue", tags({"Red"}), tags({"Blue"}), less},
        {"Red before Red and more", tags({"Red"}), tags({"Red", "x"}), less},
        {"other tags by collation", tags({"a"}), tags({"B"}), less},
        {"a colour before another tag given first", tags({"Alpha", "Gray"}), tags({"Alpha", "Blue"}), greater},
        {"colour number ignored", tags({"Red\n6", "Blue"}), tags({"red", "Blue\n4"}), same},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(orderName(TagsService::compareTagLists(c.a, c.b)), orderName(c.expected));
        // Swapping the operands must give the mirrored answer, and 0 <=> x turns less into greater
        // and leaves equivalent alone. A comparison that failed this could not be used for
        // sorting.
        EXPECT_EQ(orderName(TagsService::compareTagLists(c.b, c.a)), orderName(0 <=> c.expected));
    }
}

TEST(TagsService, DisplayTagNamesTable)
{
    struct Case {
        const char *name;
        std::optional<QStringList> given;
        QStringList expected;
    };
    // A name ends at its first line break, then is trimmed, then dropped if empty. So "Red\n6"
    // gives Red, while "\nWork" gives nothing because the part before the break is empty. Repeats
    // are found after this step, which is why "Red\n6" and "red" leave a single Red.
    const Case cases[] = {
        {"none", std::nullopt, {}},
        {"empty", tags({}), {}},
        {"colour number after a line break", tags({"Red\n6", "Work\n0"}), {"Red", "Work"}},
        {"repeats in any case keep the first spelling", tags({"red", "Red", "RED"}), {"red"}},
        {"repeat of a name that had a colour number", tags({"Red\n6", "red"}), {"Red"}},
        {"blanks trimmed, empty names dropped", tags({" x ", "", "   ", "\n6"}), {"x"}},
        {"other names by collation", tags({"Zebra", "Apple", "item 10", "item 9"}), {"Apple", "item 9", "item 10", "Zebra"}},
        {"colours first in colour order", tags({"work", "Blue", "Red", "WORK", " "}), {"Red", "Blue", "work"}},
        {"a colour in another case keeps its spelling", tags({"zed", "gray", "ORANGE"}), {"ORANGE", "gray", "zed"}},
        {"tabs trimmed too", tags({"\tWork\t"}), {"Work"}},
        {"a value beginning with a line break is empty", tags({"\nWork"}), {}},
        {"inner blanks kept", tags({" Project  9 "}), {"Project  9"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The comparison is exact in order and spelling: a colour typed as "gray" sorts by its
        // rank but is shown as it was typed.
        EXPECT_EQ(TagsService::displayTagNames(c.given), c.expected);
    }
}

TEST(TagsService, TagFromNameTakesTheCanonicalColour)
{
    struct Case {
        const char *given;
        const char *name;
        std::optional<TagsService::Color> color;
    };
    // A colour is recognised by its whole name in any case and takes the canonical spelling.
    // "Redder", "Purples" and "Grey" are therefore plain tags. " Red" is one too, since this
    // constructor does not trim, unlike the display names above.
    const Case cases[] = {
        {"red", "Red", TagsService::Color::red},       {"ORANGE", "Orange", TagsService::Color::orange},
        {"Gray", "Gray", TagsService::Color::gray},    {"purple", "Purple", TagsService::Color::purple},
        {"Grey", "Grey", std::nullopt},                {"Redder", "Redder", std::nullopt},
        {"Purples", "Purples", std::nullopt},
        {" Red", " Red", std::nullopt},                {"Work", "Work", std::nullopt},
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
    // The URL is built from a path and not parsed from text, so characters such as the colon reach
    // tagName() as part of the path.
    const auto page = [](const char *rest) { return QUrl::fromLocalFile(QStringLiteral("/__wrenfold__/Tags/") + QString::fromUtf8(rest)); };
    // A tag name may contain a slash but a path component cannot, so the page's path writes it as
    // a colon: "Q1:Q2:" reads back as "Q1/Q2/". A real slash separates components, which makes
    // "Work/Sub" no tag page, while the one after "Work/" is only a trailing slash.
    const Case cases[] = {
        {"a tag", page("Red"), QStringLiteral("Red")},
        {"Work", page("Work"), QStringLiteral("Work")},
        {"a colon for a slash", page("a:b"), QStringLiteral("a/b")},
        {"the All Tags page", TagsService::rootURL(), std::nullopt},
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

TEST(TagsService, RootAndColourOrder)
{
    EXPECT_EQ(TagsService::rootURL(), QUrl(QStringLiteral("file:///__wrenfold__/Tags")));
    // Ranks 0 to 6 belong to the colours in any case. Every other name in the table, the empty one
    // included, shares rank 7, so collation has to decide between those.
    const struct {
        const char *name;
        int order;
    } cases[] = {{"Red", 0}, {"orange", 1}, {"YELLOW", 2}, {"Green", 3}, {"blue", 4}, {"Purple", 5}, {"gray", 6},
                 {"Grey", 7}, {"Work", 7}, {"", 7}};
    for (const auto &c : cases)
        EXPECT_EQ(TagsService::colorOrder(QString::fromUtf8(c.name)), c.order) << c.name;
    EXPECT_TRUE(TagsService::tagPrecedes(QStringLiteral("Gray"), QStringLiteral("Aardvark")));
    // Names that differ only in case precede each other in neither direction. A strict order needs
    // that; answering true both ways would break a sort.
    EXPECT_FALSE(TagsService::tagPrecedes(QStringLiteral("red"), QStringLiteral("Red")));
    EXPECT_FALSE(TagsService::tagPrecedes(QStringLiteral("Red"), QStringLiteral("red")));
}
