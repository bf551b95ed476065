// The server tree's preferences, kept per side of a server split.

#include "PaneTestSupport.h"

using namespace wf;
using namespace wf::test;

class ServerTreePreferences : public PaneTest
{
};

TEST_F(ServerTreePreferences, EachSideKeepsItsOwnTreeAndWidth)
{
    EXPECT_FALSE(BrowserState::serverTreeShown(true));
    EXPECT_FALSE(BrowserState::serverTreeShown(false));
    EXPECT_EQ(BrowserState::serverTreeWidth(true), 230);
    EXPECT_EQ(BrowserState::serverTreeWidth(false), 230);

    BrowserState::saveServerTreeWidth(312.5, true);
    EXPECT_EQ(BrowserState::serverTreeWidth(true), 312.5);
    EXPECT_EQ(BrowserState::serverTreeWidth(false), 230) << "the server side is untouched";
    EXPECT_EQ(defaults.doubleValue(QStringLiteral("Wrenfold.settings.serverTree.local.width")), 312.5);

    BrowserState::saveServerTreeWidth(180, false);
    EXPECT_EQ(BrowserState::serverTreeWidth(false), 180);
    EXPECT_EQ(BrowserState::serverTreeWidth(true), 312.5);

    struct Case {
        const char *name;
        QVariant stored;
        double width;
    };
    const Case cases[] = {
        {"a string", QStringLiteral("300"), 230},
        {"a whole number", qlonglong(260), 260},
        {"a bool", true, 230},
    };
    for (const Case &c : cases) {
        defaults.set(QStringLiteral("Wrenfold.settings.serverTree.server.width"), c.stored);
        EXPECT_EQ(BrowserState::serverTreeWidth(false), c.width) << c.name;
    }

    defaults.setBool(QStringLiteral("Wrenfold.settings.serverTree.server"), true);
    defaults.setString(QStringLiteral("Wrenfold.settings.serverTree.local"), QStringLiteral("true"));
    EXPECT_TRUE(BrowserState::serverTreeShown(false));
    EXPECT_FALSE(BrowserState::serverTreeShown(true)) << "a string is not a bool";
}
