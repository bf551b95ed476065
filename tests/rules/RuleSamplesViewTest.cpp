// The page of example rules: one row per sample in the service's order, each made anew, a
// folder gone before the page is built, picking with the mouse and the keys, and the ways out.

#include "rules/widgets/RuleSamplesView.h"

#include "rules/widgets/FolderRuleEditor.h"
#include "rules/widgets/FolderRulesList.h"

#include "browser/BrowserState.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "rules/FolderRulesService.h"
#include "rules/RuleSentence.h"
#include "rules/widgets/RulesPageHeader.h"
#include "rules/widgets/SheetTextButton.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

using namespace wf;

namespace {

// Gives each test its own in-memory settings, a real temporary folder and a fresh shared rules
// service, and records what the page calls back with.
class RuleSamplesViewTest : public ::testing::Test
{
protected:
    // The store goes in before the service is reset, so a service made afterwards finds the
    // in-memory one in place. The path is made canonical so that links in the temporary
    // directory's path do not matter.
    void SetUp() override
    {
        platform::DefaultsStore::setShared(&defaults);
        FolderRulesService::resetSharedForTesting();
        folderPath = platform::canonicalPath(tree.dir(QStringLiteral("Desk")));
        folder = platform::fileUrl(folderPath);
    }
    // Takes things down in the opposite order. The view goes first because its callbacks write to
    // members declared after it, which would otherwise be destroyed before it. The shared store is
    // cleared last, as it points into this fixture.
    void TearDown() override
    {
        view.reset();
        FolderRulesService::resetSharedForTesting();
        platform::DefaultsStore::setShared(nullptr);
    }
    // A second call replaces the earlier view, so row pointers taken before it are no longer
    // valid, while the picks and counts carry on. The wait is there because a widget gets keyboard
    // focus only in an active window. It uses EXPECT since ASSERT cannot be used in a function
    // that returns a value.
    RuleSamplesView *build()
    {
        view = std::make_unique<RuleSamplesView>(folder, [this](const FolderRule &rule) { picked.append(rule); },
                                                 [this] { ++blanks; }, [this] { ++backs; });
        view->resize(480, 600);
        view->show();
        QApplication::setActiveWindow(view.get());
        EXPECT_TRUE(test::waitUntil([this] { return view->isActiveWindow(); }));
        return view.get();
    }

    platform::MemoryDefaultsStore defaults;
    test::TempTree tree;
    QString folderPath;
    QUrl folder;
    std::unique_ptr<RuleSamplesView> view;
    QList<FolderRule> picked;
    int blanks = 0;
    int backs = 0;
};

} // namespace

TEST_F(RuleSamplesViewTest, OneRowPerSampleEachMadeAnew)
{
    const QList<FolderRulesService::Sample> samples = FolderRulesService::samples();
    ASSERT_FALSE(samples.isEmpty());
    build();
    ASSERT_EQ(view->rows().size(), samples.size());
    // Ids are copied out, not rows, because the next build destroys the rows they came from.
    QList<QString> firstIds;
    for (qsizetype at = 0; at < samples.size(); ++at) {
        RuleSampleRow *row = view->rows()[at];
        EXPECT_EQ(row->text(), samples[at].title);
        EXPECT_EQ(row->accessibleName(), samples[at].title);
        ASSERT_TRUE(row->rule());
        EXPECT_EQ(row->accessibleDescription(), RuleSentence::plain(*row->rule()));
        EXPECT_TRUE(row->isEnabled());
        firstIds << row->rule()->id;
    }
    build();
    for (qsizetype at = 0; at < samples.size(); ++at)
        EXPECT_NE(view->rows()[at]->rule()->id, firstIds[at]) << "each build makes the rule anew";

    // The rule handed over must be the very one the row shows and describes: the ids would differ
    // if the click made another.
    QTest::mouseClick(view->rows()[0], Qt::LeftButton);
    ASSERT_EQ(picked.size(), 1);
    EXPECT_EQ(picked[0].id, view->rows()[0]->rule()->id);

    QTest::mouseClick(view->blankButton(), Qt::LeftButton);
    EXPECT_EQ(blanks, 1);
    // Cancel and the header's back button share one callback, hence a count of 2 after one click
    // on each.
    QTest::mouseClick(view->cancelButton(), Qt::LeftButton);
    QTest::mouseClick(view->header()->backButton(), Qt::LeftButton);
    EXPECT_EQ(backs, 2);
}

TEST_F(RuleSamplesViewTest, AFolderGoneLeavesTheRowsDisabled)
{
    // Removed before the build, since the page makes its rules while it is built. The rows stay
    // with their titles but hold no rule, and so have no description either.
    ASSERT_TRUE(QDir(folderPath).removeRecursively());
    build();
    ASSERT_FALSE(view->rows().isEmpty());
    for (RuleSampleRow *row : view->rows()) {
        EXPECT_FALSE(row->isEnabled());
        EXPECT_FALSE(row->rule());
        EXPECT_TRUE(row->accessibleDescription().isEmpty());
    }
    // A disabled row ignores the click, while the blank rule and Cancel go on working without the
    // folder.
    QTest::mouseClick(view->rows()[0], Qt::LeftButton);
    EXPECT_TRUE(picked.isEmpty());
    QTest::mouseClick(view->blankButton(), Qt::LeftButton);
    QTest::mouseClick(view->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(blanks, 1);
    EXPECT_EQ(backs, 1);
}

TEST_F(RuleSamplesViewTest, PickingWithDownAndSpace)
{
    build();
    ASSERT_GE(view->rows().size(), 2);
    view->rows()[0]->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(test::waitUntil([&] { return view->rows()[0]->hasFocus(); }));
    // The key goes to the row named here, whether or not it has focus, so the focus checks after
    // each key are what prove that the arrows move it.
    QTest::keyClick(view->rows()[0], Qt::Key_Down);
    EXPECT_TRUE(view->rows()[1]->hasFocus());
    QTest::keyClick(view->rows()[1], Qt::Key_Up);
    EXPECT_TRUE(view->rows()[0]->hasFocus());
    QTest::keyClick(view->rows()[0], Qt::Key_Down);
    QTest::keyClick(view->rows()[1], Qt::Key_Space);
    ASSERT_EQ(picked.size(), 1);
    EXPECT_EQ(picked[0].id, view->rows()[1]->rule()->id);
}

TEST_F(RuleSamplesViewTest, TheRulesListsSamplesPagePicksIntoTheEditor)
{
    using Route = FolderRulesList::Route;
    FolderRulesList list(folder, nullptr, Route{Route::Kind::samples});
    list.resize(560, 640);
    list.show();
    auto *page = list.findChild<RuleSamplesView *>();
    ASSERT_TRUE(page);
    ASSERT_FALSE(page->rows().isEmpty());
    // Copied before the click, so that the comparison does not depend on the page still existing
    // once the editor has taken over.
    const FolderRule sample = *page->rows()[0]->rule();
    QTest::mouseClick(page->rows()[0], Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return list.findChild<FolderRuleEditor *>() != nullptr; }));
    FolderRuleEditor *editor = list.findChild<FolderRuleEditor *>();
    // Conditions and action are compared, not the ids: the point is that the editor opens filled
    // in from the sample.
    EXPECT_EQ(editor->editedRule().conditions, sample.conditions);
    EXPECT_EQ(editor->editedRule().action, sample.action);

    // Goes back to the page by route and looks it up again instead of using the earlier pointer,
    // which may be gone. Cancel must then leave the list with no route, that is, on its own page.
    list.setRoute(Route{Route::Kind::samples});
    ASSERT_TRUE(test::waitUntil([&] { return list.findChild<RuleSamplesView *>() != nullptr; }));
    QTest::mouseClick(list.findChild<RuleSamplesView *>()->cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(list.route());
}
