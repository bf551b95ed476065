/*
 * Decides whether a URL is the root of a mounted camera card and, if so, gives its name and an
 * identity. A lookup goes through the cards added for tests, then the cache, then a probe that
 * checks the mount table before it touches the volume. The state sits in function-local statics
 * without a lock, so calls belong on one thread. A mount or unmount empties the whole cache, not
 * just one entry.
 */
#include "offload/CameraCard.h"

#include "model/MountTable.h"
#include "model/VolumeTraits.h"
#include "network/MountWatcher.h"
#include "network/VolumeHousekeeping.h"
#include "model/locations/VolumeRoot.h"
#include "platform/FileSystemCalls.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QHash>
#include <QtCore/QList>

#include <sys/stat.h>

namespace wf {

namespace {

QList<CameraCard> &knownCards()
{
    static QList<CameraCard> cards;
    return cards;
}

/// Volume root (canonical path) to its card, or to a remembered absence of one. GUI thread.
QHash<QString, std::optional<CameraCard>> &cardCache()
{
    static QHash<QString, std::optional<CameraCard>> cache;
    return cache;
}

std::optional<CameraCard::Sources> &testSources()
{
    static std::optional<CameraCard::Sources> sources;
    return sources;
}

int &probes()
{
    static int count = 0;
    return count;
}

/// From the first lookup on, a volume that comes or goes makes every volume be looked at
/// afresh (a card inserted later, a camera folder made while it was mounted).
void watchVolumesOnce()
{
    // Without an application object the flag stays false, so a later lookup tries again.
    static bool watching = false;
    if (watching || !QCoreApplication::instance())
        return;
    watching = true;
    QObject *context = QCoreApplication::instance();
    for (const char *name : {MountWatcher::kDidMount, MountWatcher::kDidUnmount})
        platform::NotificationCenter::shared().addObserver(QLatin1String(name), context, [](const platform::Notification &) { cardCache().clear(); });
}

} // namespace

std::optional<CameraCard> CameraCard::card(const QUrl &url)
{
    if (!url.isLocalFile())
        return std::nullopt;
    const QString path = platform::localPathOrEmpty(platform::canonicalUrl(url));
    // Added cards are matched before the mount check, so a test needs no real mount.
    for (const CameraCard &card : std::as_const(knownCards())) {
        if (platform::localPathOrEmpty(card.root) == path)
            return card;
    }
    // Only a volume's own root passes. A folder inside it returns here and leaves no cache entry.
    const std::optional<VolumeRoot> volume = volumeRoot(path);
    if (!volume || volume->path != path || !MountTable::shared().mountEntry(path))
        return std::nullopt;
    watchVolumesOnce();
    QHash<QString, std::optional<CameraCard>> &cache = cardCache();
    // The cached value is itself an optional: an entry holding nullopt means "probed, not a card".
    // That is why the iterator is tested and not the value.
    if (const auto known = cache.constFind(path); known != cache.constEnd())
        return *known;
    ++probes();
    const std::optional<CameraCard> found = make(url);
    cache.insert(path, found);
    return found;
}

std::optional<CameraCard> CameraCard::make(const QUrl &volume)
{
    return make(volume, testSources().value_or(Sources{}));
}

std::optional<CameraCard> CameraCard::make(const QUrl &volume, const Sources &sources)
{
    const QString path = platform::localPathOrEmpty(platform::canonicalUrl(volume));
    if (path.isEmpty())
        return std::nullopt;
    const std::optional<MountEntry> entry = MountTable::shared().mountEntry(path);
    if (!entry)
        return std::nullopt;
    // The table decides first: nothing below touches a file system that may hang.
    if (!entry->isLocal || MountTable::isNetworkFileSystem(entry->fileSystemType) || !entry->source.startsWith(QLatin1String("/dev/")))
        return std::nullopt;
    // Rules out the system's root even if it runs from a removable device.
    if (MountTable::normalizedPath(entry->mountPoint) == u"/")
        return std::nullopt;
    if (!VolumeTraits::isRemovableBlockDevice(entry->device, sources.sysRoot))
        return std::nullopt;
    // The first step that looks for folders on the volume itself, so it follows the checks that
    // can reject a mount without that.
    if (!hasCardMarkers(volume))
        return std::nullopt;

    CameraCard card;
    card.root = volume;
    const std::optional<QString> label = VolumeTraits::label(entry->source, sources.diskRoot + QStringLiteral("/by-label"));
    // A missing or empty label falls back to the last part of the mount path.
    card.name = label && !label->isEmpty() ? *label : platform::lastPathComponent(path);
    if (const std::optional<QString> uuid = VolumeTraits::uuid(entry->source, sources.diskRoot + QStringLiteral("/by-uuid")); uuid && !uuid->isEmpty()) {
        card.identity = *uuid;
    } else {
        // Linux keeps no creation date of a volume: the date part is always "0.0".
        qint64 capacity = 0;
        if (const std::optional<QByteArray> native = platform::nativePath(path)) {
            if (const auto fileSystem = platform::FileSystemCalls::shared().statvfs(*native))
                capacity = qint64(fileSystem->f_blocks) * qint64(fileSystem->f_frsize);
        }
        // Used when no UUID is found. A volume "CARD" with 1000000 blocks of 4096 bytes becomes
        // "CARD-4096000000-0.0"; if its size can't be read, "CARD-0-0.0".
        card.identity = card.name + u'-' + QString::number(capacity) + QStringLiteral("-0.0");
    }
    return card;
}

void CameraCard::setSourcesForTesting(const std::optional<Sources> &sources)
{
    testSources() = sources;
    // Answers found through the previous sources would otherwise be served again.
    cardCache().clear();
}

int CameraCard::probesForTesting()
{
    return probes();
}

// One marker is enough, but it must be a directory: a plain file named DCIM doesn't count. stat()
// follows symbolic links, so a link to a directory does.
bool CameraCard::hasCardMarkers(const QUrl &volume)
{
    static constexpr const char *kMarkers[] = {
        "DCIM",    "PRIVATE/M4ROOT", "PRIVATE/AVCHD", "PRIVATE/XDROOT", "BPAV",
        "CONTENTS/CLIPS001", "CONTENTS/VIDEO", "XDROOT", "MP_ROOT", "AVF_INFO",
    };
    const QString root = platform::localPathOrEmpty(volume);
    if (root.isEmpty())
        return false;
    for (const char *marker : kMarkers) {
        struct stat status {};
        const std::optional<QByteArray> path =
            platform::nativePath(platform::appendingPathComponent(root, QLatin1String(marker)));
        if (path && ::stat(path->constData(), &status) == 0 && S_ISDIR(status.st_mode))
            return true;
    }
    return false;
}

// Makes a name usable as a single path component. "../A" becomes "..-A" and then "-A", while "..."
// loses all its characters and becomes "Card".
QString CameraCard::safeName(const QString &name)
{
    QString safe = name;
    safe.replace(u'/', u'-');
    safe.replace(QChar(0), u'-');
    qsizetype dots = 0;
    while (dots < safe.size() && safe.at(dots) == u'.')
        ++dots;
    safe.remove(0, dots);
    return safe.isEmpty() ? QStringLiteral("Card") : safe;
}

void CameraCard::addCardForTesting(const CameraCard &card)
{
    // card() compares against a canonical path, so the root is stored in that form.
    knownCards().append({platform::canonicalUrl(card.root), card.name, card.identity});
}

void CameraCard::clearCardsForTesting()
{
    knownCards().clear();
}

const QSet<QString> &CameraCard::housekeepingNames()
{
    return volumeHousekeepingNames();
}

bool CameraCard::isHousekeeping(QStringView name)
{
    return isVolumeHousekeeping(name);
}

} // namespace wf
