/*
 * Checks a container that gives its children whatever area it has and asks for none itself. Its
 * size hints are zero and its policy is Ignored, so a child's large minimum stops there and can't
 * widen the window. In the other direction each resize lays all children over the full area,
 * however and whenever they were added.
 */
#include "ui/widgets/FillProposal.h"

#include <QtWidgets/QVBoxLayout>

#include <gtest/gtest.h>
#include <QtTest/QTest>

using namespace wf;

namespace {

/// Content that would like to be huge: its layout holds a child of 2000 × 2000 at least.
QWidget *hugeContent()
{
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    auto *block = new QWidget;
    block->setMinimumSize(2000, 2000);
    layout->addWidget(block);
    return content;
}

TEST(FillProposalTest, AHugeContentCannotGrowTheWindowAndGetsTheWholeArea)
{
    QWidget *content = hugeContent();
    // Guards the premise: unless the content really asks for 2000 px, the window would keep its
    // size without any help from the container.
    ASSERT_GE(content->minimumSizeHint().width(), 2000);

    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *fill = new FillProposal(content);
    layout->addWidget(fill);
    window.resize(800, 600);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Lets posted layout requests run, since a demand for more room would reach the window only
    // then.
    QCoreApplication::processEvents();

    EXPECT_EQ(window.size(), QSize(800, 600));
    EXPECT_EQ(window.minimumSizeHint().width() < 2000, true) << "the content's minimum does not reach the window";
    EXPECT_EQ(fill->geometry(), QRect(0, 0, 800, 600));
    EXPECT_EQ(content->geometry(), QRect(0, 0, 800, 600));

    // Shrinking matters as much as growing: the content must follow to 500 × 300 although its own
    // layout wants 2000.
    window.resize(500, 300);
    QCoreApplication::processEvents();
    EXPECT_EQ(content->geometry(), QRect(0, 0, 500, 300));
}

TEST(FillProposalTest, AnIdealSizeQueryGetsNothing)
{
    FillProposal fill(hugeContent());
    EXPECT_EQ(fill.sizeHint(), QSize(0, 0));
    EXPECT_EQ(fill.minimumSizeHint(), QSize(0, 0));
    EXPECT_EQ(fill.sizePolicy().horizontalPolicy(), QSizePolicy::Ignored);
    EXPECT_EQ(fill.sizePolicy().verticalPolicy(), QSizePolicy::Ignored);
}

TEST(FillProposalTest, EveryChildLiesOverTheWholeArea)
{
    FillProposal fill;
    auto *first = new QWidget(&fill);
    fill.resize(300, 200);
    // No resize follows before the check, so adding a child must itself trigger the placing.
    auto *second = new QWidget(&fill); // added after the size was set
    auto *late = new QWidget;
    late->setParent(&fill); // reparented in
    fill.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fill));
    for (QWidget *child : {first, second, late})
        EXPECT_EQ(child->geometry(), QRect(0, 0, 300, 200));
    // The widget is visible, so the resize is delivered at once and the children can be checked
    // without running events.
    fill.resize(120, 90);
    for (QWidget *child : {first, second, late})
        EXPECT_EQ(child->geometry(), QRect(0, 0, 120, 90));
}

} // namespace
