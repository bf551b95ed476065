// What a search of an index snapshot answers, as far as the pane's probe relies on it.

#include "search/IndexSearch.h"

#include <gtest/gtest.h>

using namespace wf;

TEST(IndexSearch, LargestFirstWithinTheScope)
{
    FileIndex index;
    index.roots = {QStringLiteral("/home/ann")};
    index.entries = {
        {QStringLiteral("/home/ann/Videos/a.mkv"), false, 300, std::nullopt},
        {QStringLiteral("/home/ann/Videos/deep/b.mkv"), false, 900, std::nullopt},
        {QStringLiteral("/home/ann/Videos/.cache/c.bin"), false, 5000, std::nullopt},
        {QStringLiteral("/home/ann/Videos/small.txt"), false, 10, std::nullopt},
        {QStringLiteral("/home/ann/Videos/folder"), true, 0, std::nullopt},
        {QStringLiteral("/home/ann/Music/d.wav"), false, 7000, std::nullopt},
        {QStringLiteral("/home/ann/Videos2/e.mkv"), false, 8000, std::nullopt},
    };
    IndexSearch::Request request;
    request.scope = QStringLiteral("/home/ann/Videos");
    request.minSize = 100;
    request.limit = 1;
    request.order = IndexSearch::Order::largest;

    IndexSearch::Result result = IndexSearch::search(request, index);
    EXPECT_TRUE(result.scopeIsIndexed);
    EXPECT_EQ(result.total, 2) << "hidden items, small files, folders and neighbours left out";
    ASSERT_EQ(result.hits.size(), 1);
    EXPECT_EQ(result.hits[0].path, QStringLiteral("/home/ann/Videos/deep/b.mkv"));

    request.directChildrenOnly = true;
    EXPECT_EQ(IndexSearch::search(request, index).total, 1);

    request.scope = QStringLiteral("/srv/media");
    result = IndexSearch::search(request, index);
    EXPECT_FALSE(result.scopeIsIndexed);
    EXPECT_EQ(result.total, 0);
}
