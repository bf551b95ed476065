#pragma once

// The shared services an operation reaches for, set to a test's own objects. The transfer
// queue is looked at, not run: whatever is handed to it stays listed.

#include "browser/IslandNotices.h"
#include "operations/FileTransferService.h"
#include "platform/DefaultsStore.h"
#include "platform/MailStore.h"

namespace wf::test {

inline void installIdleQueueServices(platform::DefaultsStore &store, FileTransferService &service,
                                     IslandNotices &notices, platform::MailStore &mail)
{
    platform::DefaultsStore::setShared(&store);
    FileTransferService::setShared(&service);
    service.setRunnerForTesting([](FileTransferService &, QUuid) -> QCoro::Task<> { co_return; });
    IslandNotices::setShared(&notices);
    platform::MailStore::setShared(&mail);
}

inline void removeIdleQueueServices()
{
    platform::MailStore::setShared(nullptr);
    IslandNotices::setShared(nullptr);
    FileTransferService::setShared(nullptr);
    platform::DefaultsStore::setShared(nullptr);
}

} // namespace wf::test
