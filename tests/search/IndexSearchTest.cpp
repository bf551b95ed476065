// What a search of an index snapshot answers, as far as the pane's probe relies on it.

#include "search/FileIndex.h"
#include "support/IndexRows.h"
#include "search/IndexSearch.h"
#include "QuerySupport.h"

#include <gtest/gtest.h>

using namespace wf;

TEST(IndexSearch, LargestFirstWithinTheScope)
{
    const FileIndex index = test::buildIndex({QStringLiteral("/home/ann")}, {
        {QStringLiteral("/home/ann/Videos/a.mkv"), false, 300},
        {QStringLiteral("/home/ann/Videos/deep/b.mkv"), false, 900},
        {QStringLiteral("/home/ann/Videos/.cache/c.bin"), false, 5000},
        {QStringLiteral("/home/ann/Videos/small.txt"), false, 10},
        {QStringLiteral("/home/ann/Videos/folder"), true, 0},
        {QStringLiteral("/home/ann/Music/d.wav"), false, 7000},
        {QStringLiteral("/home/ann/Videos2/e.mkv"), false, 8000},
    });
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

TEST(IndexSearch, WhichQueriesTheIndexCanAnswer)
{
    struct Case {
        const char *text;
        bool namesOnly;
        bool withContents;
    };
    const Case cases[] = {
        {"report", true, false},
        {"rep*", true, true},
        {"re?ort", true, true},
        {"name:report ext:pdf kind:image size:>1mb", true, true},
        {"date:2024-01-01", true, true},
        {"created:2024-01-01", false, false},
        {"a OR created:2024-01-01", false, false},
        {"-created:2024-01-01", false, false},
        {"contents:x", false, false},
        {"author:ann", false, false},
        {"tag:Red", false, false},
        {"-report", true, false},
        {"name:a OR -name:b", true, true},
        {"a*b OR c", true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<SearchQuery> query = SearchQuery::parse(QString::fromUtf8(c.text));
        ASSERT_TRUE(query);
        EXPECT_EQ(IndexSearch::canAnswer(query, false), c.namesOnly);
        EXPECT_EQ(IndexSearch::canAnswer(query, true), c.withContents);
    }
    EXPECT_TRUE(IndexSearch::canAnswer(std::nullopt, true));
}

TEST(IndexSearch, StandInMatchesTheTopLevelWords)
{
    QList<test::IndexRow> rows;
    for (const char *name : {"report.pdf", "report-draft.pdf", "notes.txt", "Report final.txt"})
        rows.append({QStringLiteral("/data/") + QString::fromUtf8(name), false, 1});
    const FileIndex index = test::buildIndex({QStringLiteral("/data")}, rows);
    struct Case {
        const char *text;
        int total;
    };
    const Case cases[] = {
        {"report", 3},
        {"report -draft", 2},
        {"name:report NOT draft", 2},
        {"report size:>5gb", 3}, // the stand-in leaves field terms out
        {"report OR notes", 4},  // and an or altogether
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        IndexSearch::Request request;
        request.query = SearchQuery::parse(QString::fromUtf8(c.text));
        request.limit = 10;
        EXPECT_EQ(IndexSearch::search(request, index).total, c.total);
    }
}
