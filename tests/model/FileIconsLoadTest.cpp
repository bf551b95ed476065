#include "model/icons/FileIcons.h"

#include "platform/IconThemeLookup.h"
#include "platform/Paths.h"
#include "support/TestSupport.h"

#include <QtCore/QThread>
#include <QtWidgets/QLabel>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using namespace wf;

namespace {

struct Call {
    std::atomic<bool> returned{false};
    std::atomic<int> completions{0};
    std::atomic<bool> early{false};
    std::atomic<bool> offGuiThread{false};
    std::atomic<bool> nullIcon{false};
};

} // namespace

// Many threads ask at once, for icons cached and not, while the GUI thread keeps painting:
// every completion runs once, on the GUI thread, and never before its loadIcon() returned.
TEST(FileIconsLoad, CompletionsArriveOnTheGuiThreadAfterTheirCallReturned)
{
    FileIcons::clearAll();
    test::TempTree tree;
    QList<QUrl> urls;
    const char *const names[] = {"a.txt", "b.png", "c.pdf", "d.c", "e", "f.tar.gz", "g.odt", "h.mp3"};
    for (int n = 0; n < 40; ++n) {
        const QString name = QStringLiteral("%1-%2").arg(n).arg(QLatin1String(names[n % 8]));
        urls.append(platform::fileUrl(n % 5 == 0 ? tree.dir(name) : tree.file(name, "x")));
    }
    // Half of them are cached beforehand, so that both paths run.
    for (int n = 0; n < urls.size(); n += 2)
        FileIcons::storeIcon(FileIcons::icon(std::nullopt, false), urls[n]);

    constexpr int kThreads = 6;
    constexpr int kCallsPerThread = 150;
    constexpr int kGuiCalls = 100;
    const int total = kThreads * kCallsPerThread + kGuiCalls;
    std::unique_ptr<Call[]> calls(new Call[total]);
    QThread *const gui = QThread::currentThread();
    std::atomic<int> done{0};

    const auto ask = [&](int index) {
        Call &call = calls[index];
        FileIcons::loadIcon(urls[index % urls.size()], [&call, &done, gui](const IconImage &icon) {
            if (!call.returned.load())
                call.early = true;
            if (QThread::currentThread() != gui)
                call.offGuiThread = true;
            if (icon.isNull())
                call.nullIcon = true;
            ++call.completions;
            ++done;
        });
        call.returned = true;
    };

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kCallsPerThread; ++i)
                ask(t * kCallsPerThread + i);
        });
    }
    // Calls from the GUI thread itself: a completion run inside the call would be caught
    // exactly here, since nothing else runs on this thread in between.
    for (int i = 0; i < kGuiCalls; ++i)
        ask(kThreads * kCallsPerThread + i);

    QLabel painted(QStringLiteral("painting while icons load"));
    painted.resize(300, 120);
    const bool finished = test::waitUntil(
        [&] {
            (void)painted.grab();
            return done.load() >= total;
        },
        20000);
    for (std::thread &thread : threads)
        thread.join();
    // Let anything late (a second completion) show up.
    test::waitUntil([] { return false; }, 100);

    EXPECT_TRUE(finished) << done.load() << " of " << total << " completions";
    for (int i = 0; i < total; ++i) {
        const Call &call = calls[i];
        ASSERT_EQ(call.completions.load(), 1) << "call " << i;
        ASSERT_FALSE(call.early.load()) << "call " << i << " completed before loadIcon() returned";
        ASSERT_FALSE(call.offGuiThread.load()) << "call " << i;
        ASSERT_FALSE(call.nullIcon.load()) << "call " << i;
    }
    // Whatever was made is kept: every URL now has an icon.
    for (const QUrl &url : std::as_const(urls))
        EXPECT_TRUE(FileIcons::cachedIcon(url).has_value()) << qPrintable(url.toLocalFile());
    EXPECT_TRUE(FileIcons::checkInvariants());
    FileIcons::clearAll();
}
