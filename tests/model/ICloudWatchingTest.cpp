/*
 * Tests how the service follows files that another process may be downloading. watch() subscribes
 * to progress published for a file and starts a timer whose polls look for the content to arrive.
 * An adopted progress puts the file into externalDownloads() and downloading(), until the progress
 * ends or a poll finds the file local. Polls are set off by advancing the clock but run on a pool,
 * and progress arrives through posted events, so tests have to settle or wait before they check.
 */
#include "CloudStateSupport.h"

#include <QtCore/QSemaphore>

using namespace wf;
using namespace wf::test;
using namespace std::chrono_literals;
using platform::CloudDownloadingStatus;
using platform::PublishedProgress;
using Values = PublishedProgress::Values;

namespace {

class CloudWatching : public CloudStateTest
{
protected:
    /// A file that polls find cloud-only.
    QString stub(const QString &name)
    {
        const QString path = tree.file(QStringLiteral("CloudStorage/Box-me/") + name, "x");
        probe.setDataless(path, true);
        return path;
    }

    /// Publishes a progress for the file and waits until the service has taken it over.
    std::shared_ptr<PublishedProgress> adopt(const QString &path, Values values)
    {
        auto progress = std::make_shared<PublishedProgress>(std::move(values));
        probe.publish(path, progress);
        // The path must be watched already: the service hears of the progress through its
        // subscription, and without one this wait would run out.
        EXPECT_TRUE(waitUntil([&] { return service.externalDownloads().contains(path); }));
        return progress;
    }

    /// Delivers what the service posted to this thread: the fake probe calls its handlers
    /// here, so one turn brings them all; the clock's timers fire inside advanceBy(). A poll's
    /// answer from the pool may come later, but finds these cloud-only files as they were.
    static void settle()
    {
        // Several turns are taken because handling one event may post another, which a later turn
        // then delivers.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
};

} // namespace

TEST_F(CloudWatching, AtMostTwoHundredPathsAreWatched)
{
    QStringList paths;
    // Cloud-only files: a poll that the clock's steps set off must find each one still
    // waiting for its download, or it ends the watch before the checks below.
    for (int i = 0; i < 201; ++i) {
        paths.append(stub(QString::number(i)));
        service.watch(url(paths.last()));
        // Gives each watch a stamp of its own, so that there is exactly one oldest path to drop.
        clock->advanceBy(1ms);
    }
    // 201 paths were watched, so the first has been dropped, and its subscription has to go with
    // it on both sides, in the service and in the probe.
    EXPECT_EQ(service.watched().size(), 200);
    EXPECT_FALSE(service.watched().contains(paths.first()));
    EXPECT_FALSE(service.isSubscribed(paths.first()));
    EXPECT_EQ(probe.subscriberCount(paths.first()), 0) << "its subscription is removed from the system";
    EXPECT_EQ(probe.subscriberCount(paths.last()), 1);

    // Each further path drops exactly the oldest one's subscription, never another's: the
    // dropped key's slot in the table is refilled by another entry now and then, as the
    // table's layout falls, and two thousand drops meet that case many times over.
    int wrong = 0;
    // Path 0 is already gone, so adding number 201 must drop number 1, which is i - 200. All the
    // steps together take 2.2 s of clock time, far less than a watch's lifetime, so no path leaves
    // because of its age.
    for (int i = 201; i < 2200; ++i) {
        paths.append(stub(QString::number(i)));
        service.watch(url(paths.last()));
        clock->advanceBy(1ms);
        const QString dropped = paths.at(i - 200);
        // Adds 1 for each path that is still subscribed on either side. Counting gives one message
        // at the end in place of up to two thousand.
        wrong += service.isSubscribed(dropped) || probe.subscriberCount(dropped) != 0;
    }
    EXPECT_EQ(wrong, 0) << "dropped paths still subscribed";
    // Goes through all 2200 paths and not just the last 200, so a subscription left on an early
    // path while a later one lost its own would also be noticed.
    int followed = 0;
    for (const QString &path : std::as_const(paths))
        followed += service.isSubscribed(path) && probe.subscriberCount(path) == 1;
    EXPECT_EQ(followed, 200) << "every watched path keeps its subscription";
    EXPECT_EQ(service.watched().size(), 200);
    EXPECT_TRUE(service.watched().contains(paths.last()));

    // Watching a file again only renews its stamp.
    const QString again = paths.at(2100);
    // Number 2100 is among the last 200 paths, 2000 to 2199, so it is still watched. The second's
    // step makes its new stamp differ from the old one.
    clock->advanceBy(1s);
    service.watch(url(again));
    EXPECT_EQ(service.watched().value(again), clock->now());
    // Subscribing again without removing the first subscription would show as 2 here.
    EXPECT_EQ(probe.subscriberCount(again), 1);
    EXPECT_EQ(service.watched().size(), 200);
}

TEST_F(CloudWatching, AWatchLapsesAfterTwoMinutesUnlessAnotherProcessDownloads)
{
    const QString idle = stub(QStringLiteral("idle.txt"));
    const QString busy = stub(QStringLiteral("busy.txt"));
    service.watch(url(idle));
    service.watch(url(busy));
    adopt(busy, {0.2, 100, {}, {}});
    EXPECT_TRUE(service.isWatchTimerRunning());

    // Both files were stamped at the same time, so from here on only the adopted progress makes a
    // difference between them.
    clock->advanceBy(120s);
    settle();
    EXPECT_TRUE(service.watched().contains(idle)) << "120 s is not yet more than 120 s";
    clock->advanceBy(1s);
    settle();
    EXPECT_FALSE(service.watched().contains(idle));
    EXPECT_EQ(probe.subscriberCount(idle), 0);
    EXPECT_TRUE(service.watched().contains(busy)) << "another process downloads it";

    // When that download ends without the content, the file stays watched for its lifetime.
    probe.unpublish(busy);
    ASSERT_TRUE(waitUntil([&] { return !service.externalDownloads().contains(busy); }));
    EXPECT_FALSE(service.downloading().contains(busy));
    // The stamp of busy is 121 s old by now, and only the other process's download kept it. With
    // that gone, the next timer step finds its lifetime over.
    clock->advanceBy(1s);
    settle();
    EXPECT_FALSE(service.watched().contains(busy));
    EXPECT_FALSE(service.isWatchTimerRunning()) << "nothing is left to watch";

    service.watch(url(idle));
    EXPECT_TRUE(service.isWatchTimerRunning()) << "started again";
}

TEST_F(CloudWatching, AdoptedProgressIsCappedAndThrottled)
{
    const QString file = stub(QStringLiteral("movie.mov"));
    service.watch(url(file));
    const auto progress = adopt(file, {0.5, 100, {}, {}});
    EXPECT_EQ(service.downloadProgress(url(file)), 0.5);

    struct Step {
        const char *name;
        Values values;
        double expected;
        bool announced;
    };
    // The steps build on each other, and a change is measured from the value last shown, not the
    // last received: 0.505 is held back, then 0.51 is compared with 0.5 and announced. Against
    // 0.505 it would be too small a change. Without a total the progress is -1, meaning unknown.
    // The first number is the fraction itself and is not divided by the total, so 0.3 of 10 stays
    // 0.3.
    const Step steps[] = {
        {"a change under 0.01", {0.505, 100, {}, {}}, 0.5, false},
        {"a change of 0.01", {0.51, 100, {}, {}}, 0.51, true},
        {"complete shows 0.99", {1.0, 100, {}, {}}, 0.99, true},
        {"no total", {0.2, 0, {}, {}}, -1.0, true},
        {"a total again", {0.3, 10, {}, {}}, 0.3, true},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        const qint64 before = service.version();
        // Changes the progress object already adopted, without publishing it again, so the service
        // must be listening to the object itself.
        progress->setValues(step.values);
        settle();
        EXPECT_EQ(service.downloadProgress(url(file)), step.expected);
        EXPECT_EQ(service.version(), before + (step.announced ? 1 : 0));
    }
}

TEST_F(CloudWatching, OnlyADownloadsProgressIsAdopted)
{
    struct Case {
        const char *name;
        std::optional<QString> kind;
        std::optional<QString> operation;
        bool adopted;
    };
    const QString file = QString::fromLatin1(PublishedProgress::kKindFile);
    const QString downloading = QString::fromLatin1(PublishedProgress::kFileOperationDownloading);
    // A named operation decides alone: downloading is adopted whatever the kind, uploading is not.
    // If none is named, the kind must be that of a file or be missing too.
    const Case cases[] = {
        {"a download", file, downloading, true},
        {"a download of any kind", QStringLiteral("other"), downloading, true},
        {"a file's progress naming no operation", file, std::nullopt, true},
        {"a progress naming nothing", std::nullopt, std::nullopt, true},
        {"another kind naming no operation", QStringLiteral("other"), std::nullopt, false},
        {"a file's upload", file, QStringLiteral("uploading"), false},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own path, so an entry adopted for one case cannot satisfy the next.
        const QString path = stub(QStringLiteral("f%1").arg(++n));
        // Called directly and not through a subscription, so the result can be checked at once
        // without watching or waiting.
        service.adoptProgress(std::make_shared<PublishedProgress>(Values{0.4, 10, c.kind, c.operation}), path);
        EXPECT_EQ(service.externalDownloads().contains(path), c.adopted);
        EXPECT_EQ(service.downloading().contains(path), c.adopted);
    }
}

TEST_F(CloudWatching, TheAppsOwnDownloadIsNotAdopted)
{
    const QString file = evictedFile(QStringLiteral("own.bin"), 10);
    QSemaphore hold;
    // Holds the app's download at its start, so that it is surely still running when the other
    // progress is published.
    probe.onStartDownloading = [&](const QByteArray &) { hold.acquire(); };
    service.download(url(file), false);
    service.watch(url(file));
    probe.publish(file, std::make_shared<PublishedProgress>(Values{0.7, 10, {}, {}}));
    settle();
    EXPECT_FALSE(service.externalDownloads().contains(file));
    // Still the own download's 0.0; the published 0.7 must not show through.
    EXPECT_EQ(service.downloadProgress(url(file)), 0.0);
    hold.release();
    // The hook refers to the local semaphore, so the download has to be over before the test
    // returns and the semaphore is destroyed.
    ASSERT_TRUE(waitUntil([&] { return service.downloading().isEmpty(); }));
}

TEST_F(CloudWatching, APollThatFindsAFileLocalEndsEverything)
{
    const QString file = stub(QStringLiteral("doc.pages"));
    service.watch(url(file));
    adopt(file, {0.3, 100, {}, {}});

    // This first poll runs while the file is still a stub, showing that a poll without a result
    // leaves both the watch and its timer in place.
    clock->advanceBy(1s);
    settle();
    ASSERT_TRUE(waitUntil([&] { return clock->activeTimerCount() > 0; }));
    EXPECT_TRUE(service.watched().contains(file)) << "still a stub";

    probe.setDataless(file, false);
    const qint64 before = service.version();
    // The poll runs off the GUI thread; a later timer step applies nothing while one is out.
    ASSERT_TRUE(waitUntil([&] {
        // Steps are repeated because one that falls while a poll is out has no effect. The adopted
        // download keeps the watch from lapsing however many steps it takes, so only a poll that
        // finds the content can end it.
        clock->advanceBy(1s);
        return !service.watched().contains(file);
    }));
    EXPECT_FALSE(service.externalDownloads().contains(file));
    EXPECT_FALSE(service.downloading().contains(file));
    EXPECT_EQ(probe.subscriberCount(file), 0);
    EXPECT_TRUE(service.isConfirmedLocal(url(file)));
    EXPECT_EQ(service.version(), before + 2) << "confirmed local, then once for the poll";
}

TEST_F(CloudWatching, AProgressThatEndsWithTheContentHereConfirmsTheFile)
{
    const QString file = stub(QStringLiteral("song.m4a"));
    service.watch(url(file));
    adopt(file, {0.9, 100, {}, {}});
    // The content must be there before the progress ends, because that end is what makes the
    // service look at the file; the other way round it could still find a stub. The clock is never
    // advanced here, so the confirmation does not come from a timer's poll.
    probe.setDataless(file, false);
    probe.unpublish(file);
    ASSERT_TRUE(waitUntil([&] { return service.isConfirmedLocal(url(file)); }));
    EXPECT_FALSE(service.watched().contains(file));
    EXPECT_FALSE(service.downloading().contains(file));
}

TEST(CloudProviderState, WhatAPollFinds)
{
    using State = ICloudStatusService::ProviderState;
    struct Case {
        const char *name;
        std::optional<bool> ubiquitous;
        std::optional<CloudDownloadingStatus> status;
        std::optional<bool> dataless;
        State expected;
    };
    // For a synced item the status decides and the dataless flag is ignored: notDownloaded with
    // dataless false is still cloudOnly. A missing status counts as cloudOnly too, so a watch goes
    // on, whereas isEvicted() answers false for the same item. For other files only dataless true
    // means cloudOnly, and knowing nothing counts as local.
    const Case cases[] = {
        {"synced and current", true, CloudDownloadingStatus::current, std::nullopt, State::local},
        {"synced and downloaded", true, CloudDownloadingStatus::downloaded, std::nullopt, State::local},
        {"synced, not downloaded", true, CloudDownloadingStatus::notDownloaded, false, State::cloudOnly},
        {"synced without a status", true, std::nullopt, std::nullopt, State::cloudOnly},
        {"a stub", false, std::nullopt, true, State::cloudOnly},
        {"not a stub", false, std::nullopt, false, State::local},
        {"nothing known", std::nullopt, std::nullopt, std::nullopt, State::local},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ICloudStatusService::providerState(c.ubiquitous, c.status, c.dataless), c.expected) << c.name;
}
