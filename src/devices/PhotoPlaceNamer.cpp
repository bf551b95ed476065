/*
 * Names the places where photos were taken by rounding coordinates to cells and asking the place
 * lookup about cells it has no name for. Names found go into an in-memory cache, which is loaded
 * from a JSON file at construction and written back after a run that added some. The answer for
 * each photo is then read from that cache, whether its name is old or new.
 */
#include "devices/PhotoPlaceNamer.h"

#include "devices/DeviceImport.h"
#include "platform/Paths.h"
#include "platform/PlaceLookup.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QSaveFile>

#include <QCoro/QCoroFuture>

#include <algorithm>

namespace wf {

PhotoPlaceNamer &PhotoPlaceNamer::shared()
{
    static PhotoPlaceNamer *namer = [] {
        // With no cache folder the path stays empty, which both the constructor and write() take
        // as memory only.
        const QString cache = platform::cacheDir();
        return new PhotoPlaceNamer(cache.isEmpty() ? QString() : cache + QStringLiteral("/PhotoPlaces.json"));
    }();
    return *namer;
}

PhotoPlaceNamer::PhotoPlaceNamer(const QString &cacheFile)
    : m_lookup(std::make_shared<platform::PlaceLookup>()), m_cacheFile(cacheFile)
{
    if (m_cacheFile.isEmpty())
        return;
    QFile file(m_cacheFile);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // Text that is not valid JSON gives an empty document and so an empty object, and the loop
    // below adds nothing.
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it)
        if (it.value().isString())
            m_cache.insert(it.key(), it.value().toString());
}

PhotoPlaceNamer::~PhotoPlaceNamer() = default;

void PhotoPlaceNamer::setLookupForTesting(std::shared_ptr<platform::PlaceLookup> lookup)
{
    m_lookup = lookup ? std::move(lookup) : std::make_shared<platform::PlaceLookup>();
}

QString PhotoPlaceNamer::key(const PhotoCoordinate &coordinate)
{
    // Rounds to one decimal: 48.8584 and 2.2945 give "48.9,2.3".
    return QString::asprintf("%.1f,%.1f", coordinate.latitude, coordinate.longitude);
}

QCoro::Task<QHash<QUrl, QString>> PhotoPlaceNamer::names(QHash<QUrl, PhotoCoordinate> coordinates,
                                                         platform::CancelToken cancel)
{
    QHash<QString, PhotoCoordinate> firstOfKey;
    QHash<QUrl, QString> keyOf;
    keyOf.reserve(coordinates.size());
    for (auto it = coordinates.cbegin(); it != coordinates.cend(); ++it) {
        const QString cell = key(it.value());
        keyOf.insert(it.key(), cell);
        // One photo stands for its whole cell. Which one depends on the hash order, so the exact
        // point that is looked up may differ between runs.
        if (!firstOfKey.contains(cell))
            firstOfKey.insert(cell, it.value());
    }
    QStringList keys = firstOfKey.keys();
    std::ranges::sort(keys);

    // The lookup can be replaced meanwhile; this run keeps the one it began with.
    const std::shared_ptr<platform::PlaceLookup> lookup = m_lookup;
    bool added = false;
    for (const QString &cell : std::as_const(keys)) {
        // Tested on every turn, not once up front, because another call may have filled the cell
        // while this one was suspended.
        if (m_cache.contains(cell) || cancel.isCancelled())
            continue;
        const PhotoCoordinate coordinate = firstOfKey.value(cell);
        const std::optional<QString> name = co_await lookup->name(coordinate.latitude, coordinate.longitude);
        // A missing name is not cached, so a later run asks for that cell again.
        if (!name)
            continue;
        // A name becomes a folder: one that could lead elsewhere counts as none.
        if (const std::optional<QString> safe = DeviceImport::safePlaceName(*name)) {
            m_cache.insert(cell, *safe);
            added = true;
        }
    }
    // One write after the loop covers all new names, including those found before a cancellation.
    if (added)
        write();

    QHash<QUrl, QString> result;
    // Also runs after a cancellation, so photos in cells already known still get their names.
    for (auto it = keyOf.cbegin(); it != keyOf.cend(); ++it) {
        const auto name = m_cache.constFind(it.value());
        if (name != m_cache.cend())
            result.insert(it.key(), *name);
    }
    co_return result;
}

void PhotoPlaceNamer::write() const
{
    if (m_cacheFile.isEmpty())
        return;
    QDir().mkpath(QFileInfo(m_cacheFile).absolutePath());
    QJsonObject object;
    for (auto it = m_cache.cbegin(); it != m_cache.cend(); ++it)
        object.insert(it.key(), it.value());
    // The old file is replaced only on commit, so a write that breaks off leaves the earlier cache
    // intact.
    QSaveFile file(m_cacheFile);
    // A cache that cannot be written keeps its names in memory for this run.
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(QJsonDocument(object).toJson(QJsonDocument::Compact));
    file.commit();
}

} // namespace wf
