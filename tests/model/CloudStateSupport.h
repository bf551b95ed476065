#pragma once

// Shared by the cloud download-state tests: a sandbox with a container folder and a
// CloudStorage root in a temp tree, the fake cloud probe, in-memory settings, a manual clock
// and a service on it installed as the shared one.

#include "ListingSupport.h"

#include "model/cloud/CloudProvidersService.h"
#include "model/cloud/ICloudStatusService.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "platform/TimeSource.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace wf::test {

inline constexpr char kShowICloudDrive[] = "Wrenfold.settings.showICloudDrive";

class CloudStateTest : public ::testing::Test
{
protected:
    CloudStateTest()
    {
        platform::DefaultsStore::setShared(&defaults);
        CloudProvidersService::setCloudStorageRootForTesting(cloudStorage());
        probe.container = container();
        ICloudStatusService::setShared(&service);
    }
    ~CloudStateTest() override
    {
        // A poll still reading the probe on the pool must end before the probe goes.
        drainPools();
        ICloudStatusService::setShared(nullptr);
        CloudProvidersService::shared().setDomains({});
        CloudProvidersService::replaceProviderRoots({});
        CloudProvidersService::setCloudStorageRootForTesting({});
        platform::DefaultsStore::setShared(nullptr);
    }

    QString container() const { return root + QStringLiteral("/Mobile Documents"); }
    QString drive() const { return container() + QStringLiteral("/com~apple~CloudDocs"); }
    QString cloudStorage() const { return root + QStringLiteral("/CloudStorage"); }
    static QUrl url(const QString &path) { return QUrl::fromLocalFile(path); }

    /// A file in the drive, `bytes` long, reported as synced and not downloaded.
    QString evictedFile(const QString &relative, qsizetype bytes = 0)
    {
        const QString path = tree.file(QStringLiteral("Mobile Documents/com~apple~CloudDocs/") + relative,
                                       QByteArray(bytes, 'x'));
        probe.setValues(path, ubiquitous(platform::CloudDownloadingStatus::notDownloaded));
        return path;
    }

    /// Runs a forced scan to its end.
    void scan()
    {
        service.refresh(true);
        ASSERT_TRUE(waitUntil([&] { return !service.isScanning(); }));
    }

    /// Moves the clock on by `step` whenever a timer waits, letting pool work land in between,
    /// until `done` holds; returns the steps taken (at most `maxSteps`).
    int stepUntil(const std::function<bool()> &done, std::chrono::nanoseconds step, int maxSteps = 100)
    {
        int steps = 0;
        while (!done() && steps < maxSteps) {
            if (!waitUntil([&] { return done() || clock->activeTimerCount() > 0; }))
                break;
            if (done())
                break;
            clock->advanceBy(step);
            ++steps;
        }
        return steps;
    }

    TempTree tree;
    QString root = platform::canonicalPath(tree.path());
    platform::MemoryDefaultsStore defaults;
    FakeCloudProbe probe;
    std::shared_ptr<platform::ManualTimeSource> clock =
        std::make_shared<platform::ManualTimeSource>(std::chrono::hours(1));
    ICloudStatusService service{clock};
};

} // namespace wf::test
