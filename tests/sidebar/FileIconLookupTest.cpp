// The file-icon lookup views use: one cache entry per standardized URL, made off the GUI
// thread, a generic icon for what cannot be read that is tried again next time.

#include "sidebar/FileIconLookup.h"

#include "model/icons/FileIcons.h"
#include "platform/Paths.h"

#include "support/TestSupport.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMutex>
#include <QtCore/QThread>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

class FileIconLookupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FileIcons::clearAll();
        setFileIconMakerForTesting([this](const QUrl &url, bool resolveDirectory, std::optional<bool> isDirectory) {
            {
                const QMutexLocker lock(&mutex);
                made << url;
                onGuiThread = onGuiThread || QThread::currentThread() == QCoreApplication::instance()->thread();
                EXPECT_FALSE(resolveDirectory);
                EXPECT_FALSE(isDirectory.has_value());
            }
            return FileIcons::makeIcon(url, resolveDirectory, isDirectory);
        });
    }
    void TearDown() override
    {
        setFileIconMakerForTesting({});
        FileIcons::clearAll();
    }
    /// Waits without taking the work over: result() on an unstarted future would run it on
    /// the GUI thread itself.
    IconImage lookUp(const QUrl &url)
    {
        const QFuture<IconImage> future = fileIcon(url);
        EXPECT_TRUE(waitUntil([&] { return future.isFinished(); }));
        return future.result();
    }
    QList<QUrl> takeMade()
    {
        const QMutexLocker lock(&mutex);
        return std::exchange(made, {});
    }

    QMutex mutex;
    QList<QUrl> made;
    bool onGuiThread = false;
};

TEST_F(FileIconLookupTest, OneEntryPerStandardizedURLMadeOffTheGuiThread)
{
    TempTree tree;
    const QString file = tree.file(QStringLiteral("a/b.txt"), "text");
    const QUrl plain = platform::fileUrl(file);
    const QUrl dotted = QUrl::fromLocalFile(tree(QStringLiteral("a/./../a/b.txt")));

    const IconImage first = lookUp(dotted);
    EXPECT_EQ(takeMade(), QList<QUrl>{plain}) << "made once, under the standardized URL";
    EXPECT_TRUE(FileIcons::cachedIcon(plain).has_value());

    EXPECT_EQ(lookUp(plain), first);
    EXPECT_EQ(lookUp(dotted), first);
    EXPECT_TRUE(takeMade().isEmpty()) << "answered from the cache";
    EXPECT_FALSE(onGuiThread);
}

TEST_F(FileIconLookupTest, WhatCannotBeReadGetsAGenericIconThatIsMadeAgainNextTime)
{
    TempTree tree;
    const QUrl missing = platform::fileUrl(tree(QStringLiteral("gone.txt")));
    const IconImage generic = lookUp(missing);
    EXPECT_FALSE(generic.isNull());
    EXPECT_FALSE(FileIcons::cachedIcon(missing).has_value()) << "not kept";
    EXPECT_EQ(lookUp(missing), generic);
    EXPECT_EQ(takeMade(), (QList<QUrl>{missing, missing})) << "tried again on the next call";
    EXPECT_FALSE(onGuiThread);
}

} // namespace
} // namespace wf::test
