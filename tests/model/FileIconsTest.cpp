/*
 * Exercises the static icon cache of FileIcons: eviction in order of storing, replacement,
 * invalidation, clearing and use from several threads at once. The cache is shared by the whole
 * process, so the fixture empties it before and after each test. URLs and one-pixel icons are both
 * made from a number, so a lookup shows which store its result came from. The order list is read
 * through pathIconOrder(), while checkInvariants() checks the cache from within.
 */
#include "model/icons/FileIcons.h"

#include "platform/Paths.h"

#include <QtCore/QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>
#include <vector>

using namespace wf;

namespace {

QUrl urlNumber(int n)
{
    return platform::fileUrl(QStringLiteral("/icons/file-%1").arg(n));
}

/// A 1 x 1 image whose single pixel tells which store it came from.
QImage iconNumber(int n)
{
    QImage image(1, 1, QImage::Format_ARGB32);
    // The low byte of n goes to red and the next one to green, so numbers up to 65535 stay
    // distinct: 9999 is 0x270f, which gives red 15 and green 39.
    image.setPixel(0, 0, qRgba(n & 0xff, (n >> 8) & 0xff, 0, 255));
    return image;
}

class FileIconsTest : public ::testing::Test
{
protected:
    void SetUp() override { FileIcons::clearAll(); }
    void TearDown() override { FileIcons::clearAll(); }

    // Stores in ascending order, so number 0 is the oldest store and the first to be evicted.
    static void fill(int count)
    {
        for (int n = 0; n < count; ++n)
            FileIcons::storeIcon(iconNumber(n), urlNumber(n));
    }
};

TEST_F(FileIconsTest, AFullCacheDropsTheIconStoredFirst)
{
    fill(FileIcons::kPathIconLimit);
    // The literal pins the limit itself: a changed kPathIconLimit fails here, although fill()
    // follows it.
    ASSERT_EQ(FileIcons::pathIconOrder().size(), 5000);

    FileIcons::storeIcon(iconNumber(9999), urlNumber(9999));

    EXPECT_EQ(FileIcons::cachedIcon(urlNumber(0)), std::nullopt);
    EXPECT_EQ(FileIcons::cachedIcon(urlNumber(1)), iconNumber(1));
    EXPECT_EQ(FileIcons::cachedIcon(urlNumber(9999)), iconNumber(9999));
    EXPECT_EQ(FileIcons::pathIconOrder().size(), 5000);
    EXPECT_TRUE(FileIcons::checkInvariants());
}

TEST_F(FileIconsTest, StoringAgainMovesToTheEndAndReplaces)
{
    fill(FileIcons::kPathIconLimit);

    FileIcons::storeIcon(iconNumber(7), urlNumber(0)); // not an eviction: the URL is cached
    EXPECT_EQ(FileIcons::pathIconOrder().size(), 5000);
    EXPECT_EQ(FileIcons::pathIconOrder().last(), urlNumber(0));
    EXPECT_EQ(FileIcons::cachedIcon(urlNumber(0)), iconNumber(7));

    // The order is now 1, 2, ... 4999, 0, so one more store pushes out number 1.
    FileIcons::storeIcon(iconNumber(9999), urlNumber(9999));
    EXPECT_NE(FileIcons::cachedIcon(urlNumber(0)), std::nullopt) << "moved to the end, so it stays";
    EXPECT_EQ(FileIcons::cachedIcon(urlNumber(1)), std::nullopt) << "now the oldest store";
    EXPECT_TRUE(FileIcons::checkInvariants());
}

TEST_F(FileIconsTest, LookingUpDoesNotProtectFromEviction)
{
    fill(FileIcons::kPathIconLimit);
    // Three hits on the oldest entry must not move it. If lookups counted as use, number 1 would
    // be evicted below instead.
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(FileIcons::cachedIcon(urlNumber(0)), std::nullopt);

    FileIcons::storeIcon(iconNumber(9999), urlNumber(9999));

    EXPECT_EQ(FileIcons::cachedIcon(urlNumber(0)), std::nullopt);
}

TEST_F(FileIconsTest, InvalidateStandardizesAndIgnoresWhatIsNotCached)
{
    fill(3);
    FileIcons::invalidate(QUrl::fromLocalFile(QStringLiteral("/icons/elsewhere/../file-1/")));
    FileIcons::invalidate(urlNumber(42));

    EXPECT_EQ(FileIcons::pathIconOrder(), (QList<QUrl>{urlNumber(0), urlNumber(2)}));
    EXPECT_TRUE(FileIcons::checkInvariants());
}

TEST_F(FileIconsTest, ClearAllEmptiesTheCache)
{
    fill(10);
    FileIcons::clearAll();
    EXPECT_TRUE(FileIcons::pathIconOrder().isEmpty());
    EXPECT_EQ(FileIcons::cachedIcon(urlNumber(3)), std::nullopt);
}

TEST_F(FileIconsTest, ConcurrentUseKeepsTheOrderListAndTheMapInStep)
{
    // More URLs than the cache holds, so that stores also evict while others invalidate and
    // one thread keeps emptying everything.
    constexpr int kUrls = FileIcons::kPathIconLimit + 1500;
    constexpr int kWorkers = 6;
    std::vector<QUrl> urls;
    urls.reserve(kUrls);
    for (int n = 0; n < kUrls; ++n)
        urls.push_back(urlNumber(n));

    std::atomic_bool stop{false};
    std::atomic_int brokenChecks{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) {
        workers.emplace_back([&, w] {
            // A fixed seed per worker makes its sequence of URLs repeatable; what varies between
            // runs is how the threads interleave.
            std::mt19937 random(unsigned(w) + 1);
            std::uniform_int_distribution<int> pick(0, kUrls - 1);
            const QImage icon = iconNumber(w);
            for (int i = 0; i < 40000; ++i) {
                const QUrl &url = urls[std::size_t(pick(random))];
                switch (i % 4) {
                case 0:
                case 1: FileIcons::storeIcon(icon, url); break;
                case 2: (void)FileIcons::cachedIcon(url); break;
                case 3: FileIcons::invalidate(url); break;
                }
            }
        });
    }
    std::thread clearer([&] {
        while (!stop.load()) {
            FileIcons::clearAll();
            if (!FileIcons::checkInvariants())
                brokenChecks.fetch_add(1);
            // The pause lets the workers put entries back, so that the next clearing has something
            // to remove.
            QThread::msleep(5);
        }
    });
    // The workers are joined first so that the clearer runs beside them to their end. Joining the
    // clearer before stop is set would wait forever.
    for (std::thread &worker : workers)
        worker.join();
    stop.store(true);
    clearer.join();

    EXPECT_EQ(brokenChecks.load(), 0);
    EXPECT_TRUE(FileIcons::checkInvariants());
    EXPECT_LE(FileIcons::pathIconOrder().size(), FileIcons::kPathIconLimit);
}

} // namespace
