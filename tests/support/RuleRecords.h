#pragma once

#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "rules/FolderRulesHistory.h"
#include "rules/FolderRulesService.h"

#include <QtCore/QUrl>

#include <gtest/gtest.h>

namespace wf::test {

/// Adds `count` distinct rules for `folder` (names containing "1", "2", …, moved to the Trash)
/// to the app's rules service, which lives over the test's settings store.
inline void addRules(const QUrl &folder, int count)
{
    for (int i = 1; i <= count; ++i) {
        FolderRulesService::shared().add(FolderRule(folder, {FolderRule::Condition::ofText(FolderRule::Condition::Type::nameContains, QString::number(i))},
                                                    FolderRule::Action::of(FolderRule::Action::Type::trash)));
    }
}

/// The defaults file of this test's sandbox, which a child started with the sandbox's folders
/// (the app, its agent) reads as its own.
inline QString sandboxDefaultsFile()
{
    return platform::configDir() + QStringLiteral("/defaults.json");
}

/// Adds `rules` to the defaults file `file` through a store of its own, and waits until they are
/// on disk: a child process started afterwards reads them.
inline void addRules(const QString &file, const QList<FolderRule> &rules)
{
    platform::FileDefaultsStore store(file);
    FolderRulesHistory history(store);
    FolderRulesService service(store, history);
    for (const FolderRule &rule : rules)
        service.add(rule);
    EXPECT_TRUE(store.flush());
}

} // namespace wf::test
