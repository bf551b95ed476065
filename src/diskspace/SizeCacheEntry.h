#pragma once

#include <QtCore/QDateTime>

#include <optional>

namespace wf {

/// A measured size and the modification date the folder had when it was asked for.
struct SizeCacheEntry {
    std::optional<QDateTime> mtime;
    qint64 size = 0;
    /// The folder changed while it was measured: shown, but measured again when next asked.
    bool stale = false;

    /// Whether the entry answers a request made with the folder's date `modified`.
    bool answers(const std::optional<QDateTime> &modified) const
    {
        if (stale)
            return false;
        return !modified || (mtime && *modified <= *mtime);
    }
};

} // namespace wf
