#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QUrl>

namespace wf::platform {
class DefaultsStore;
}

namespace wf {

/// How often and how lately the person used each local file or folder, which ranks the results
/// of index searches.
// TODO(stand-in): the usage table "Wrenfold.search.usage.v1" and the boosts; for now a use is
// only recorded in memory, where tests read it.
class SearchUsage
{
public:
    struct Use {
        QUrl url;
        QDateTime date;
        friend bool operator==(const Use &, const Use &) = default;
    };

    /// Counts one use of `url` at `date` in `defaults`. GUI thread.
    static void recordUse(const QUrl &url, const QDateTime &date, platform::DefaultsStore &defaults);

    /// The uses recorded so far, oldest first, and forgetting them (tests).
    static QList<Use> recordedUses();
    static void clearRecordedUses();
};

} // namespace wf
