#pragma once

// The shared workspace list over a settings file of its own, as each workspace test wants it.

#include "workspaces/WorkspacesService.h"

#include "platform/DefaultsStore.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace wf::test {

/// The shared service over a real defaults file in a temp folder.
class WorkspacesStore : public ::testing::Test
{
protected:
    using Workspace = WorkspacesService::Workspace;

    void SetUp() override
    {
        m_path = m_tree(QStringLiteral("defaults.json"));
        m_store = std::make_unique<platform::FileDefaultsStore>(m_path);
        platform::DefaultsStore::setShared(m_store.get());
        WorkspacesService::resetNoticeForTesting();
        WorkspacesService::shared().load();
    }
    void TearDown() override
    {
        WorkspacesService::shared().removeAllForTesting();
        platform::DefaultsStore::setShared(nullptr);
    }

    /// The stored list, flushed to disk and read back through a second store over the same file.
    QByteArray storedBytes(const char *key = WorkspacesService::kDefaultsKey)
    {
        m_store->flush();
        platform::FileDefaultsStore reread(m_path);
        return reread.dataValue(QLatin1StringView(key)).value_or(QByteArray());
    }

    /// `filter` of jq over the stored workspace text as the settings file holds it on disk;
    /// compact output without the final line break.
    QByteArray jq(const QString &filter)
    {
        m_store->flush();
        const ProcessResult text = run(QStringLiteral("jq"), {QStringLiteral("-r"),
                                                              QStringLiteral(".values[\"Wrenfold.workspaces\"].data | @base64d"),
                                                              m_path});
        EXPECT_EQ(text.exitCode, 0) << text.err.constData();
        const ProcessResult result = run(QStringLiteral("jq"), {QStringLiteral("-c"), filter}, 30000, text.out);
        EXPECT_EQ(result.exitCode, 0) << result.err.constData();
        return result.out.trimmed();
    }

    static Workspace plain(const QString &id)
    {
        Workspace w;
        w.id = id;
        w.name = QStringLiteral("Work ") + id;
        w.urls = {QStringLiteral("file:///tmp/a%20b"), QStringLiteral("file:///tmp/c")};
        return w;
    }

    TempTree m_tree;
    QString m_path;
    std::unique_ptr<platform::FileDefaultsStore> m_store;
};

} // namespace wf::test
