#pragma once

// The pane header tests' fixture: fresh settings, American English, and the archive browser's,
// cards' and devices' test state put back afterwards.

#include "archives/ArchiveBrowser.h"
#include "diskspace/DiskSpaceService.h"
#include "model/MountTable.h"
#include "model/locations/TrashLocations.h"
#include "archives/ArchiveService.h"
#include "browser/PaneTestSupport.h"
#include "model/MobileDeviceService.h"
#include "model/cloud/CloudProvidersService.h"
#include "offload/CameraCard.h"
#include "operations/TrashEmptying.h"

#include <QtCore/QDir>
#include <QtCore/QLocale>

namespace wf::test {

/// The sandbox's home Trash, emptied, on a mount table of one volume without a Trash of its
/// own (so only the home Trash is measured), and a count of the Trash measurements started.
struct TrashMeasurementCount {
    MountTable table;
    QObject counter;
    int started = 0;

    explicit TrashMeasurementCount(TempTree &tree)
        : table(tree.file(QStringLiteral("mountinfo"),
                          "40 1 8:17 / " + tree.dir(QStringLiteral("vol")).toUtf8() + " rw - ext4 /dev/sdz1 rw\n"))
    {
        MountTable::setShared(&table);
        installTrashMeasure();
        const QString trash = platform::deletingLastPathComponent(platform::localPathOrEmpty(homeTrashURL()));
        EXPECT_TRUE(trash.startsWith(qEnvironmentVariable("WF_TEST_SANDBOX")));
        QDir(trash).removeRecursively();
        QDir().mkpath(trash + QStringLiteral("/files"));
        QDir().mkpath(trash + QStringLiteral("/info"));
        DiskSpaceService &disk = DiskSpaceService::shared();
        QObject::connect(&disk, &DiskSpaceService::isRefreshingChanged, &counter, [this, &disk] {
            if (disk.isRefreshing())
                ++started;
        });
    }
    ~TrashMeasurementCount() { MountTable::setShared(nullptr); }

    /// Waits until no measurement runs.
    static bool settled()
    {
        return waitUntil([] { return !DiskSpaceService::shared().isRefreshing(); });
    }
};

class HeaderTest : public PaneTest
{
protected:
    TempTree tree;
    const QLocale before;

    void SetUp() override
    {
        PaneTest::SetUp();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override
    {
        MobileDeviceService::shared().setDevices({});
        CameraCard::clearCardsForTesting();
        CloudProvidersService::setCloudStorageRootForTesting(QString());
        ArchiveBrowser::shared().clearNestedArchivesForTesting();
        ArchiveBrowser::shared().setItemsSourceForTesting({});
        ArchiveService::setStartExtractingForTesting({});
        QLocale::setDefault(before);
        PaneTest::TearDown();
    }
};

} // namespace wf::test
