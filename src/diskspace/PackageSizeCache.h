#pragma once

#include "diskspace/SizeCacheEntry.h"
#include "diskspace/SizeCacheSnapshot.h"

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtCore/QUrl>

#include <functional>
#include <optional>

class QObject;

namespace wf {

/// Total sizes of packages (application bundles), for sorting by size. A lookup answers at once
/// from what is known and measures an unknown package in the background, announcing its size
/// with "wrenfoldPackageSizeResolved" (object: the package's URL). Linux has no packages, so
/// today nothing asks it for a real folder.
class PackageSizeCache
{
public:
    using Responder = std::function<std::optional<qint64>(const QUrl &package, const std::optional<QDateTime> &modified)>;

    static PackageSizeCache &shared();

    /// The package's size when one is known for this modification date; otherwise it is
    /// measured (once at a time) and the size from before answers, or nothing. Never waits.
    /// GUI thread.
    std::optional<qint64> size(const QUrl &package, const std::optional<QDateTime> &modified);
    /// What size() would answer for any package now, to be read on the pool; nothing while a
    /// test scripts the answers. O(1). GUI thread.
    std::optional<SizeCacheSnapshot> snapshot() const;

    /// A package's size: as FolderSizeCache::measureSize(), without its dot-entries and never
    /// inside a dot-folder. Any thread but the GUI thread; blocks on the disk.
    static qint64 measure(const QUrl &package);

    /// Scripts the answers of size(), which then measures nothing; an empty responder lets the
    /// cache answer again.
    void setResponderForTesting(Responder responder) { m_responder = std::move(responder); }
    void resetForTesting();

private:
    PackageSizeCache();

    Responder m_responder;
    QObject *m_context;
    QHash<QUrl, SizeCacheEntry> m_cache;
    QSet<QUrl> m_inFlight;
    quint64 m_generation = 0;
};

} // namespace wf
