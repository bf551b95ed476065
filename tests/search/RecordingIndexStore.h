#pragma once

// An index store that only notes what the settings page and the front ask of it.

#include "search/IndexStore.h"

#include <QtCore/QList>

namespace wf::test {

class RecordingIndexStore : public IndexStore
{
public:
    QCoro::Task<> setScope(IndexScope scope) override
    {
        scopes.append(scope);
        co_return;
    }
    QCoro::Task<> rebuild() override
    {
        ++rebuilds;
        co_return;
    }
    QList<IndexScope> scopes;
    int rebuilds = 0;
};

} // namespace wf::test
