#pragma once

#include "operations/ChunkedCopier.h"

#include <QtCore/QString>

#include <expected>
#include <map>
#include <optional>
#include <utility>

#include <sys/stat.h>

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

    /// Where the copy made earlier in this paste of the file `source` describes (as statx read
    /// it) lies, while that place still holds the copy and the file is as it was then.
    std::optional<QString> earlierCopy(const struct statx &source) const;
    /// Remembers the copy of the file `source` describes that landed at `landedAt` (a file
    /// inside a pasted folder), when the file has more than one name.
    void rememberCopy(const struct statx &source, const QString &landedAt);

    /// The paste whose items this thread copies now, while a Scope lends it: a pasted folder
    /// links its files to copies the paste made of them before, and leaves its own for later items.
    static PasteLinks *current();
    class Scope
    {
    public:
        explicit Scope(PasteLinks *links);
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        PasteLinks *m_previous;
    };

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
