#include "platform/FolderEventSource.h"

#include "support/TestSupport.h"

#include <QtCore/QDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>

using namespace wf::platform;
using wf::test::waitUntil;

namespace {

struct Counts {
    std::atomic_int changed{0};
    std::atomic_int ended{0};

    FolderEventSource::Listener listener()
    {
        return [this](FolderEventSource::Event e) { ++(e == FolderEventSource::Event::changed ? changed : ended); };
    }
};

} // namespace

TEST(FolderEventSource, UsersOfOneFolderShareOneKernelWatchUntilTheLastLeaves)
{
    wf::test::TempTree tree;
    const QString dir = tree.dir(QStringLiteral("d"));
    FolderEventSource source;
    Counts first, second;
    auto a = source.addWatch(dir, first.listener());
    auto b = source.addWatch(dir + QStringLiteral("/."), second.listener());
    ASSERT_TRUE(a && b);
    EXPECT_EQ(source.kernelWatchCount(), 1);

    a->reset();
    EXPECT_EQ(source.kernelWatchCount(), 1);
    tree.file(QStringLiteral("d/x"));
    EXPECT_TRUE(waitUntil([&] { return second.changed > 0; }));
    EXPECT_EQ(first.changed, 0) << "a released watch hears nothing";

    b->reset();
    EXPECT_EQ(source.kernelWatchCount(), 0);

    // A new watch after the kernel's was removed is a live one again.
    Counts third;
    auto c = source.addWatch(dir, third.listener());
    ASSERT_TRUE(c);
    tree.file(QStringLiteral("d/y"));
    EXPECT_TRUE(waitUntil([&] { return third.changed > 0; }));
}

TEST(FolderEventSource, ADeletedFolderEndsItsWatch)
{
    wf::test::TempTree tree;
    const QString dir = tree.dir(QStringLiteral("gone"));
    FolderEventSource source;
    Counts counts;
    auto watch = source.addWatch(dir, counts.listener());
    ASSERT_TRUE(watch);
    ASSERT_TRUE(QDir(dir).removeRecursively());
    EXPECT_TRUE(waitUntil([&] { return counts.ended > 0; }));
    EXPECT_TRUE(waitUntil([&] { return source.kernelWatchCount() == 0; }));
    watch->reset(); // nothing left to remove; must not touch another watch
    EXPECT_EQ(source.kernelWatchCount(), 0);
}

TEST(FolderEventSource, RefusedWatches)
{
    wf::test::TempTree tree;
    FolderEventSource source;
    struct Case {
        const char *name;
        QString path;
        int error;
    };
    const Case cases[] = {
        {"missing", tree(QStringLiteral("missing")), ENOENT},
        {"a file", tree.file(QStringLiteral("file")), ENOTDIR},
        {"a path that names no file", tree(QStringLiteral("bad")) + QChar(0xD800), EILSEQ},
    };
    for (const Case &c : cases) {
        const auto watch = source.addWatch(c.path, [](FolderEventSource::Event) {});
        ASSERT_FALSE(watch) << c.name;
        EXPECT_EQ(watch.error().code, c.error) << c.name;
    }
    EXPECT_EQ(source.kernelWatchCount(), 0);
}
