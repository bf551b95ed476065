#pragma once

// The shared services an operation reaches for, set to a test's own objects. The transfer
// queue is looked at, not run: whatever is handed to it stays listed.

#include "browser/IslandNotices.h"
#include "operations/FileTransferService.h"
#include "platform/DefaultsStore.h"
#include "platform/MailStore.h"
#include "platform/Paths.h"
#include "platform/TimeSource.h"

#include "support/RecordingIslandNotices.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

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

/// A fixture over a temp tree with those services on a manual clock. Subclasses call SetUp()
/// first and TearDown() last, after draining the pools.
class IdleQueueTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        installIdleQueueServices(store, service, notices, mail);
        root = platform::canonicalPath(tree.path());
    }
    void TearDown() override { removeIdleQueueServices(); }

    QString at(const QString &relative) const { return root + u'/' + relative; }
    QUrl url(const QString &relative) const { return platform::fileUrl(at(relative)); }
    QList<QUrl> urls(const QStringList &relatives) const
    {
        QList<QUrl> list;
        for (const QString &relative : relatives)
            list.append(url(relative));
        return list;
    }

    platform::MemoryDefaultsStore store;
    std::shared_ptr<platform::ManualTimeSource> time = std::make_shared<platform::ManualTimeSource>();
    FileTransferService service{time};
    test::RecordingIslandNotices notices;
    TempTree tree;
    QString root;
    platform::FixedMailStore mail{platform::canonicalPath(tree(QStringLiteral("Mail"))), QString()};
};

} // namespace wf::test
