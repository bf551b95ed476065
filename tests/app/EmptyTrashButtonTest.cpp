// The Trash's Empty Trash button, on the home Trash of the test's own sandbox: the same flow
// as the command, asked or not by Alt on the click, and living on when its pane goes.

#include "EmptyTrashFixture.h"

#include "window/widgets/EmptyTrashButton.h"

#include "support/QtPrinters.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

namespace wf::test {
namespace {

class EmptyTrashButtonTest : public EmptyTrashFixture
{
protected:
    std::unique_ptr<BrowserState> pane;
    std::unique_ptr<EmptyTrashButton> button;

    void SetUp() override
    {
        EmptyTrashFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        pane = std::make_unique<BrowserState>(homeTrashURL());
        pane->reload();
        // The pane shows three: ".hidden" is listed only when hidden files are shown.
        ASSERT_TRUE(waitUntil([&] { return !pane->isLoading() && pane->items().size() == 3; }));
        button = std::make_unique<EmptyTrashButton>(pane.get(), false, 32);
        button->resize(button->sizeHint());
        button->show();
    }
    void TearDown() override
    {
        button.reset();
        pane.reset();
        EmptyTrashFixture::TearDown();
    }
    bool trashListIsEmpty() const
    {
        const ProcessResult listed = run(QStringLiteral("trash-list"), {});
        return listed.exitCode == 0 && listed.out.trimmed().isEmpty();
    }
    void settle()
    {
        drainPools();
        runQueuedCalls();
    }
};

TEST_F(EmptyTrashButtonTest, DecliningChangesNothing)
{
    answer = 1;
    ASSERT_TRUE(button->isEnabled());
    QTest::mouseClick(button.get(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return asked == 1; }));
    settle();
    EXPECT_EQ(trashEntries().size(), 8);
    EXPECT_FALSE(trashListIsEmpty());
}

TEST_F(EmptyTrashButtonTest, ConfirmingEmptiesAllFourAndReloads)
{
    QSignalSpy loads(pane.get(), &BrowserState::isLoadingChanged);
    QTest::mouseClick(button.get(), Qt::LeftButton);
    EXPECT_EQ(asked, 0) << "the click returns before the question";
    ASSERT_TRUE(waitUntil([&] { return trashEntries().isEmpty() && loads.size() >= 2; }));
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(trashListIsEmpty());
    EXPECT_TRUE(QFile::exists(target)) << "the link went, not what it points to";
    ASSERT_TRUE(waitUntil([&] { return !pane->isLoading() && pane->items().isEmpty(); }));
    EXPECT_FALSE(button->isEnabled()) << "nothing left to empty";
    EXPECT_DOUBLE_EQ(button->drawnOpacity(), 0.45);
}

TEST_F(EmptyTrashButtonTest, AltOnTheClickEmptiesWithoutAsking)
{
    QTest::mouseClick(button.get(), Qt::LeftButton, Qt::AltModifier);
    ASSERT_TRUE(waitUntil([&] { return trashEntries().isEmpty(); }));
    settle();
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(platform::AlertService::shared().shownAlerts().isEmpty());
}

TEST_F(EmptyTrashButtonTest, APaneClosedWhileAskingStillGetsItsTrashEmptied)
{
    QPointer<BrowserState> watched = pane.get();
    whileAsking = [&] {
        button.reset();
        pane.reset();
    };
    QTest::mouseClick(button.get(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return trashEntries().isEmpty(); }));
    settle();
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(watched) << "gone, and nothing reloaded it";
}

TEST_F(EmptyTrashButtonTest, ASearchTextHidingEverythingDisablesIt)
{
    pane->setSearchQuery(QStringLiteral("no-such-name"));
    EXPECT_FALSE(button->isEnabled());
    EXPECT_DOUBLE_EQ(button->drawnOpacity(), 0.45);
    QTest::mouseClick(button.get(), Qt::LeftButton);
    settle();
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(trashEntries().size(), 8);
    pane->setSearchQuery(QString());
    EXPECT_TRUE(button->isEnabled());
}

TEST_F(EmptyTrashButtonTest, NarrowItShowsItsSymbolOnly)
{
    const int wide = button->sizeHint().width();
    button->setNarrow(true);
    EXPECT_LT(button->sizeHint().width(), wide);
    EXPECT_EQ(button->sizeHint().height(), 32);
}

} // namespace
} // namespace wf::test
