// Finding, removing and putting back nodes of a size tree, on trees built in memory.

#include "diskspace/DiskNode.h"

#include <gtest/gtest.h>

using namespace wf;

namespace {

struct Sample {
    std::shared_ptr<DiskScanResult> result;
    DiskNode *root = nullptr;
    DiskNode *deep = nullptr;
    DiskNode *big = nullptr;
    DiskNode *music = nullptr;
};

Sample sample()
{
    DiskTreeBuilder builder(QStringLiteral("/home/ann"));
    Sample out;
    DiskNode *docs = builder.folder(builder.root(), QStringLiteral("Documents"));
    out.music = builder.folder(builder.root(), QStringLiteral("Music"));
    DiskNode *work = builder.folder(docs, QStringLiteral("work"));
    out.deep = builder.folder(work, QStringLiteral("2026"));
    out.big = builder.file(out.deep, QStringLiteral("film.mkv"), 9000000);
    builder.file(out.deep, QStringLiteral("note.txt"), 4096);
    builder.file(out.music, QStringLiteral("a.flac"), 3000000);
    builder.file(out.music, QStringLiteral("b.flac"), 2000000);
    builder.file(builder.root(), QStringLiteral(".profile"), 4096);
    out.root = builder.root();
    out.result = builder.finish();
    return out;
}

} // namespace

TEST(DiskNode, FindsNodesByURL)
{
    const Sample tree = sample();
    struct Case {
        const char *what;
        QString path;
        DiskNode *expected;
    };
    const QList<Case> cases{
        {"the root", QStringLiteral("/home/ann"), tree.root},
        {"the root with a trailing slash", QStringLiteral("/home/ann/"), tree.root},
        {"a deep folder", QStringLiteral("/home/ann/Documents/work/2026"), tree.deep},
        {"a large file", QStringLiteral("/home/ann/Documents/work/2026/film.mkv"), tree.big},
        {"a small file has no node", QStringLiteral("/home/ann/Documents/work/2026/note.txt"), nullptr},
        {"a path outside", QStringLiteral("/home/bob/Documents"), nullptr},
        {"a name that only begins like the root", QStringLiteral("/home/anna"), nullptr},
        {"a missing component", QStringLiteral("/home/ann/Documents/play"), nullptr},
    };
    for (const Case &item : cases) {
        SCOPED_TRACE(item.what);
        EXPECT_EQ(tree.root->node(QUrl::fromLocalFile(item.path)), item.expected);
    }
    EXPECT_EQ(tree.deep->url(), QUrl::fromLocalFile(QStringLiteral("/home/ann/Documents/work/2026")));
    EXPECT_EQ(tree.root->name, "ann");
    EXPECT_TRUE(tree.root->checkInvariants());
}

TEST(DiskNode, RemovingAndPuttingBackRestoresEveryAncestor)
{
    const Sample tree = sample();
    const qint64 rootSize = tree.root->size;
    const qint64 rootFiles = tree.root->fileCount;
    ASSERT_EQ(tree.root->children.front()->name, "Documents");

    tree.big->removeFromParent();
    EXPECT_EQ(tree.root->size, rootSize - 9000000);
    EXPECT_EQ(tree.root->fileCount, rootFiles - 1);
    EXPECT_EQ(tree.root->node(QUrl::fromLocalFile(QStringLiteral("/home/ann/Documents/work/2026/film.mkv"))), nullptr);
    EXPECT_TRUE(tree.root->checkInvariants());
    EXPECT_EQ(tree.root->children.front()->name, "Music") << "a folder that shrank moves after a larger one";
    tree.big->removeFromParent(); // a second time changes nothing
    EXPECT_EQ(tree.root->size, rootSize - 9000000);

    tree.big->reinsertIntoParent();
    tree.big->reinsertIntoParent();
    EXPECT_EQ(tree.root->size, rootSize);
    EXPECT_EQ(tree.root->fileCount, rootFiles);
    EXPECT_EQ(tree.deep->children.size(), 1u);
    EXPECT_EQ(tree.root->children.front()->name, "Documents");
    EXPECT_TRUE(tree.root->checkInvariants());

    // A node of the same size as a sibling goes back after it.
    DiskNode *a = tree.music->children[0];
    ASSERT_EQ(a->name, "a.flac");
    DiskNode *b = tree.music->children[1];
    a->removeFromParent();
    b->removeFromParent();
    a->size = b->size;
    a->apparentSize = b->apparentSize;
    b->reinsertIntoParent();
    a->reinsertIntoParent();
    ASSERT_EQ(tree.music->children.size(), 2u);
    EXPECT_EQ(tree.music->children[0], b);
    EXPECT_EQ(tree.music->children[1], a);
}

TEST(DiskNode, AMillionNodesStayUnderTwoHundredBytesEach)
{
    // The size of the node itself; the benchmark measures what the allocations add.
    EXPECT_LE(sizeof(DiskNode), 200u);
}
