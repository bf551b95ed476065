#pragma once

#include "model/FileItem.h"
#include "platform/CancelToken.h"
#include "rules/FolderRule.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>

#include <functional>
#include <optional>

namespace wf {

/// What a rule being written would take from its folder today, and, when it takes nothing,
/// which one condition stands in the way. Judged by the pass's own matcher, so the preview
/// never promises what a pass would not do. Pure apart from the file reads some conditions
/// need; any thread.
struct RulePreview {
    /// The condition in the way: its index in the rule's conditions and what the rule would
    /// take without it.
    struct Blocker {
        qsizetype index = 0;
        qsizetype count = 0;
        friend bool operator==(const Blocker &, const Blocker &) = default;
    };

    struct Result {
        QList<FileItem> taken;         ///< in listing order
        std::optional<Blocker> blocker; ///< only when nothing is taken and there are 2+ conditions
        qsizetype candidates = 0;      ///< items the rule could take at all (see candidateCount())
        bool cancelled = false;        ///< stopped early; what it holds is partial
    };

    /// Whether the rule needs a computation: it has conditions and every one is filled. A rule
    /// that does not takes nothing, at once.
    static bool needsComputation(const FolderRule &rule);

    /// The items `rule` would take from `items` at `now`, taken as enabled, and the blocker.
    /// The token is looked at before each item and before each blocker pass.
    static Result compute(const QList<FileItem> &items, const FolderRule &rule, const QDateTime &now,
                          const platform::CancelToken &token = {});

    /// The listed items that are neither hidden, nor cloud files whose content is elsewhere,
    /// nor the subfolder the rule moves into (exact name): those a rule could take at all.
    static qsizetype candidateCount(const QList<FileItem> &items, const FolderRule &rule);

    /// Test hooks: `before` runs on the computing thread as a run starts (a test may hold it
    /// there), `after` with the run's result, cancelled or not. Empty functions remove them.
    static void setHooksForTesting(std::function<void()> before, std::function<void(const Result &)> after);
};

} // namespace wf
