#pragma once

// The pane header tests' fixture: fresh settings, American English, and the archive browser's,
// cards' and devices' test state put back afterwards.

#include "archives/ArchiveBrowser.h"
#include "archives/ArchiveService.h"
#include "browser/PaneTestSupport.h"
#include "model/MobileDeviceService.h"
#include "model/cloud/CloudProvidersService.h"
#include "offload/CameraCard.h"

#include <QtCore/QLocale>

namespace wf::test {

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
