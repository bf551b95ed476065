#pragma once

#include "rules/FolderRulesService.h"

#include <QtCore/QUrl>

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

} // namespace wf::test
