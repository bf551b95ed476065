// The process-wide memory of unfolded folders: its bound, its order and forgetting.

#include "browser/OutlineMemory.h"

#include <gtest/gtest.h>

using namespace wf;

namespace {

// Saves numbered folders in an OutlineMemory of its own for each test, then reads back which ones
// are still held and in what order. The newest save sits at the end of order(), and a folder that
// has been dropped reads back as an empty Outline.
class OutlineMemoryTest : public ::testing::Test
{
protected:
    void SetUp() override { memory.clear(); }

    static QString key(int i) { return QStringLiteral("file:///f%1").arg(i); }
    static QSet<QUrl> unfolded(int i) { return {QUrl(key(i) + QStringLiteral("/sub"))}; }

    OutlineMemory memory;
};

} // namespace

TEST_F(OutlineMemoryTest, TheOneMoreThanTheLimitEvictsTheLeastRecentlySaved)
{
    // The loop runs one past the limit: kLimit + 1 saves, keys 0 to kLimit, so exactly key(0) has
    // to go.
    for (int i = 0; i <= OutlineMemory::kLimit; ++i)
        memory.remember(unfolded(i), {}, key(i));
    EXPECT_EQ(memory.order().size(), OutlineMemory::kLimit);
    EXPECT_EQ(memory.outline(key(0)), OutlineMemory::Outline{});
    EXPECT_EQ(memory.outline(key(1)).unfolded, unfolded(1));
    EXPECT_EQ(memory.order().constLast(), key(OutlineMemory::kLimit));
}

TEST_F(OutlineMemoryTest, SavingAgainMovesAFolderToTheNewestEnd)
{
    for (int i = 0; i < OutlineMemory::kLimit; ++i)
        memory.remember(unfolded(i), {}, key(i));
    // The memory is exactly full here, so this save has to move key(0) rather than add it. That
    // leaves key(1) as the oldest.
    memory.remember(unfolded(0), {}, key(0));
    EXPECT_EQ(memory.order().constLast(), key(0));
    EXPECT_EQ(memory.order().count(key(0)), 1);
    // The one now least recently saved goes instead.
    memory.remember(unfolded(OutlineMemory::kLimit), {}, key(OutlineMemory::kLimit));
    EXPECT_EQ(memory.outline(key(0)).unfolded, unfolded(0));
    EXPECT_EQ(memory.outline(key(1)), OutlineMemory::Outline{});
    // Reading is no use.
    memory.outline(key(2));
    // With key(1) evicted, key(2) is the oldest. Had the read counted as a use, key(3) would stand
    // first.
    EXPECT_EQ(memory.order().constFirst(), key(2));
}

TEST_F(OutlineMemoryTest, NothingUnfoldedAndNothingFoldedAwayForgetsTheFolder)
{
    const QHash<QUrl, QSet<QUrl>> away{{QUrl(QStringLiteral("file:///f1/a")), {QUrl(QStringLiteral("file:///f1/a/b"))}}};
    memory.remember(unfolded(1), {}, key(1));
    // The second save replaces the first instead of merging with it, and a folder with something
    // folded away is kept although nothing is unfolded.
    memory.remember({}, away, key(1));
    EXPECT_EQ(memory.outline(key(1)), (OutlineMemory::Outline{{}, away}));
    memory.remember({}, {}, key(1));
    EXPECT_TRUE(memory.order().isEmpty());
    EXPECT_EQ(memory.outline(key(1)), OutlineMemory::Outline{});
}
