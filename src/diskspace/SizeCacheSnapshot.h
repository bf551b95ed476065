#pragma once

#include "diskspace/SizeCacheEntry.h"

#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtCore/QUrl>

#include <optional>

namespace wf {

/// What a size cache knew at one moment, to be read on any thread without a lock. It shares the
/// cache's own tables copy-on-write: the cache's next change copies them while a snapshot still
/// holds them, so a reader never sees a change and the cache never waits for a reader. Taking
/// one is O(1).
class SizeCacheSnapshot
{
public:
    /// What the cache's lookup would have answered for a folder.
    struct Answer {
        /// The size that answers, else the size from before, else nothing.
        std::optional<qint64> size;
        /// No size answers for this date and none is being measured: the lookup would have
        /// queued the folder for measuring.
        bool wantsMeasuring = false;
    };

    SizeCacheSnapshot() = default;
    SizeCacheSnapshot(QHash<QUrl, SizeCacheEntry> entries, QSet<QUrl> inFlight, quint64 revision)
        : m_entries(std::move(entries)), m_inFlight(std::move(inFlight)), m_revision(revision)
    {
    }

    /// The cache's answer for `folder` with the modification date `modified`, as its lookup
    /// gives it, asking for nothing. Any thread.
    Answer lookup(const QUrl &folder, const std::optional<QDateTime> &modified) const
    {
        const auto entry = m_entries.constFind(folder);
        if (entry != m_entries.constEnd() && entry->answers(modified))
            return {entry->size, false};
        return {entry != m_entries.constEnd() ? std::optional<qint64>(entry->size) : std::nullopt, !m_inFlight.contains(folder)};
    }

    /// The cache's revision when the snapshot was taken.
    quint64 revision() const { return m_revision; }

private:
    QHash<QUrl, SizeCacheEntry> m_entries;
    QSet<QUrl> m_inFlight;
    quint64 m_revision = 0;
};

} // namespace wf
