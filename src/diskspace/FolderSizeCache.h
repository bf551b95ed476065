#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QUrl>

#include "platform/CancelToken.h"

#include <functional>
#include <optional>

namespace wf {

/// Recursive sizes of folders, for sorting by size. A lookup answers at once from what is
/// known; an unknown folder is measured in the background, and its size is announced with
/// the notification "wrenfoldPackageSizeResolved" (object: the folder's URL).
// TODO(stand-in): no measuring: lookups answer nothing unless a test scripted an answer, and
// no notification is ever posted.
class FolderSizeCache
{
public:
    /// What a test makes lookups answer: the URL and modification date asked for, the answer.
    using Responder = std::function<std::optional<qint64>(const QUrl &folder, const std::optional<QDateTime> &modified)>;

    static FolderSizeCache &shared();

    /// The folder's recursive size when one is known for this modification date, else nothing.
    /// Never waits. GUI thread.
    std::optional<qint64> cachedSize(const QUrl &folder, const std::optional<QDateTime> &modified);

    /// The setting "Wrenfold.settings.calculateFolderSizes": whether folders show and sort by
    /// their recursive size. False when absent. Any thread.
    static bool calculatesFolderSizes();
    /// Changes that setting: only when `calculates` differs from it, writes it, forgets the
    /// known sizes when switched off and posts "Wrenfold.folderSizesSettingChanged". GUI thread.
    void setCalculatesFolderSizes(bool calculates);

    /// Whether a folder's recursive size may be computed: a file URL that is not on a
    /// server, a device or a network mount, not in a cloud location (the synced drive, a
    /// provider's folder, anything under the cloud-storage root) and not one of the app's
    /// pages. Pure apart from the mount table's cached list; any thread.
    static bool canMeasure(const QUrl &folder);

    /// Drops what is known of a folder whose contents changed and of every folder that holds
    /// it (by standardized path); folders inside it keep theirs. GUI thread.
    // TODO(stand-in): there is nothing to drop yet; the call is only recorded.
    void invalidate(const QUrl &folder);
    /// Every folder invalidate() was called with, oldest first.
    const QList<QUrl> &invalidatedForTesting() const { return m_invalidated; }
    void clearInvalidatedForTesting() { m_invalidated.clear(); }

    /// The recursive allocated size of a folder: every entry below it adds its statx blocks
    /// × 512; an entry that cannot be read adds 0, a folder that cannot be opened measures 0.
    /// The walk goes down with openat(O_NOFOLLOW) and never through a link; the token is
    /// checked before each entry (the sum so far is answered once it is cancelled). Neither
    /// reads nor fills the cache. Any thread but the GUI thread; blocks on the disk.
    // TODO(stand-in): the size cache itself; its lookups still answer nothing.
    static qint64 measureSize(const QUrl &folder, const platform::CancelToken &token = {});

    /// Scripts the answers of cachedSize(); an empty responder answers nothing again.
    void setResponderForTesting(Responder responder) { m_responder = std::move(responder); }

private:
    Responder m_responder;
    QList<QUrl> m_invalidated;
};

} // namespace wf
