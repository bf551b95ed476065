#pragma once

#include "operations/ChunkedCopier.h"

#include <QtCore/QString>

#include <expected>
#include <map>
#include <optional>
#include <utility>

namespace wf {

/// The names of one file among the items of one paste. A file pasted under two of its names
/// arrives as one file with two names, as `cp -a` keeps it, not as two separate copies: the
/// first name is copied, each later one is made a hard link to that copy.
///
/// Blocking calls for the one thread that places the paste's items, in order.
class PasteLinks
{
public:
    /// Remembers the copy of `source` that landed at `landedAt`, when the source is a file with
    /// more than one name.
    void remember(const QString &source, const QString &landedAt);

    /// Makes `destination` (or the next free name Hooks::freeName gives) a name of the copy
    /// made earlier of the file `source` names. Nothing when there is no such copy any more, or
    /// the file system will not link it: the caller copies it. The result lists the item when
    /// Hooks::listCopied asks, as a copy would.
    std::expected<std::optional<ChunkedCopier::Result>, CopyError> link(const QString &source, const QString &destination,
                                                                        const ChunkedCopier::Hooks &hooks) const;

    /// Whether a link to an earlier copy failed for a reason that copying the bytes again gets
    /// round (a path too long, too many links, a place that does not let us link).
    static bool linkingGivesWay(int code);

private:
    using Identity = std::pair<quint64, quint64>; ///< device, inode
    struct Copy {
        QString landedAt;
        Identity identity;                   ///< the copy's own
        qint64 size = 0;                     ///< the source's, when it was copied
        std::pair<qint64, quint32> modified; ///< the source's modification time, when it was copied
    };
    std::map<Identity, Copy> m_copies;
};

} // namespace wf
