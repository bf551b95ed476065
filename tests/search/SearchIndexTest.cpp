// The shared index answers the same snapshot to every search that asks, not only the first.

#include "search/SearchIndex.h"
#include "support/IndexRows.h"
#include "support/TaskSupport.h"

#include <gtest/gtest.h>

using namespace wf;

namespace {

// Leaves the shared index as it found it: no snapshot for the next test.
class SearchIndexSnapshot : public ::testing::Test
{
protected:
    void TearDown() override { SearchIndex::shared().setSnapshotForTesting(nullptr); }
};

} // namespace

TEST_F(SearchIndexSnapshot, EveryRequestGetsTheSameIndex)
{
    auto index = std::make_shared<FileIndex>(
        test::buildIndex({QStringLiteral("/home/ann")}, {{QStringLiteral("/home/ann/Videos/a.mkv"), false, 300}}));
    SearchIndex &shared = SearchIndex::shared();
    shared.setSnapshotForTesting(index);
    const int before = shared.snapshotRequests();

    for (int request = 1; request <= 3; ++request) {
        SearchIndex::Snapshot answered = test::finish(shared.snapshot());
        ASSERT_TRUE(answered) << "request " << request << " found no index";
        EXPECT_EQ(answered.get(), index.get()) << "request " << request;
        EXPECT_EQ(*answered, *index) << "request " << request;
    }
    EXPECT_EQ(shared.snapshotRequests(), before + 3);
}
