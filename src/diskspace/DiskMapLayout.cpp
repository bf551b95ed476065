#include "diskspace/DiskMapLayout.h"

#include "diskspace/DiskNode.h"
#include "diskspace/SpaceSuggestion.h"
#include "diskspace/SpaceSuggestions.h"
#include "model/locations/TrashLocations.h"
#include "platform/Paths.h"
#include "platform/UserFolders.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QtMath>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace wf {

namespace {

const QString kRestID = QStringLiteral("\u0000rest");

QString extensionOf(const std::string &name)
{
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == name.size())
        return {};
    return QString::fromUtf8(name.data() + dot + 1, qsizetype(name.size() - dot - 1)).toLower();
}

QString displayName(const DiskNode &node)
{
    return QString::fromUtf8(node.name.data(), qsizetype(node.name.size()));
}

/// The worst aspect ratio of a row of areas with sum `sum`, largest `largest` and smallest
/// `smallest`, along a side of `side`.
double worstRatio(double sum, double largest, double smallest, double side)
{
    if (!(sum > 0) || !(smallest > 0) || !(side > 0))
        return std::numeric_limits<double>::infinity();
    const double side2 = side * side;
    const double sum2 = sum * sum;
    return std::max(side2 * largest / sum2, sum2 / (side2 * smallest));
}

} // namespace

DiskMapPlaces DiskMapPlaces::current()
{
    DiskMapPlaces places;
    for (const platform::UserFolder &folder : platform::userFolders()) {
        if (folder.key == u"PICTURES")
            places.pictures = folder.path;
        else if (folder.key == u"DOWNLOAD")
            places.downloads = folder.path;
        else if (folder.key == u"MUSIC")
            places.music = folder.path;
        else if (folder.key == u"VIDEOS")
            places.videos = folder.path;
    }
    places.homeTrash = platform::deletingLastPathComponent(platform::localPathOrEmpty(homeTrashURL()));
    places.flatpak = {QStringLiteral("/var/lib/flatpak"), flatpakUserInstallation()};
    return places;
}

DiskMapColor mapColor(const DiskNode &node, const DiskMapPlaces &places)
{
    const std::string &name = node.name;
    if (name == "Pictures" || name == "Photos")
        return DiskMapColor::yellow;
    if (name == "Applications")
        return DiskMapColor::purple;
    if (name == "Library" || name == "System" || name == "private" || name == "usr" || name == "opt" || name == "cores")
        return DiskMapColor::gray;
    if (name == "Movies" || name == "Videos")
        return DiskMapColor::indigo;
    if (name == "Music")
        return DiskMapColor::pink;
    if (name == "Downloads")
        return DiskMapColor::teal;
    if (name == ".Trash" || name == ".Trashes" || name == ".Trash-" + std::to_string(::getuid()))
        return DiskMapColor::orange;
    if (node.isDirectory) {
        // The folders the person configured, wherever they are, and the installations.
        const QString path = node.path();
        if (!path.isEmpty()) {
            if (path == places.pictures)
                return DiskMapColor::yellow;
            if (path == places.downloads)
                return DiskMapColor::teal;
            if (path == places.music)
                return DiskMapColor::pink;
            if (path == places.videos)
                return DiskMapColor::indigo;
            if (path == places.homeTrash)
                return DiskMapColor::orange;
            if (places.flatpak.contains(path))
                return DiskMapColor::purple;
        }
    }
    const QString extension = extensionOf(name);
    if (extension == u"app" || extension == u"appimage")
        return DiskMapColor::purple;
    if (extension == u"photoslibrary")
        return DiskMapColor::yellow;
    return DiskMapColor::blue;
}

bool opensOnTap(const DiskNode &node)
{
    return node.isDirectory && !node.children.empty() && !skippedPackageExtensions().contains(extensionOf(node.name));
}

QPointF hoverCardPosition(QPointF pointer, QSizeF map)
{
    const double x = pointer.x() + 220 > map.width() ? std::max(pointer.x() - 224, 0.0) : pointer.x() + 14;
    const double y = pointer.y() + 60 > map.height() ? std::max(pointer.y() - 56, 0.0) : pointer.y() + 16;
    return {x, y};
}

QList<QRectF> Treemap::squarify(const QList<double> &weights, const QRectF &rect)
{
    QList<QRectF> result(weights.size(), QRectF(0, 0, 0, 0));
    if (weights.isEmpty())
        return result;
    double sum = 0;
    for (const double weight : weights)
        sum += std::max(weight, 0.0);
    if (!(sum > 0) || !(rect.width() > 0) || !(rect.height() > 0))
        return result;
    QList<double> areas;
    areas.reserve(weights.size());
    for (const double weight : weights)
        areas.append(std::max(weight, 0.0) * rect.width() * rect.height() / sum);

    double x = rect.x(), y = rect.y(), width = rect.width(), height = rect.height();
    const qsizetype count = areas.size();
    qsizetype k = 0;
    while (k < count) {
        if (!(areas[k] > 0)) {
            ++k;
            continue;
        }
        const double side = std::min(width, height);
        qsizetype end = k + 1; // the row is [k, end)
        double rowSum = areas[k], largest = areas[k], smallest = areas[k];
        while (end < count && areas[end] > 0) {
            const double next = areas[end];
            const double current = worstRatio(rowSum, largest, smallest, side);
            const double candidate = worstRatio(rowSum + next, std::max(largest, next), std::min(smallest, next), side);
            const bool joins = std::isinf(current) || (!std::isnan(candidate) && candidate <= current);
            if (!joins)
                break;
            rowSum += next;
            largest = std::max(largest, next);
            smallest = std::min(smallest, next);
            ++end;
        }
        // A column at the left edge from the top down when R is at least as wide as high, else
        // a strip along the top from the left; R keeps what the row leaves.
        const bool column = width >= height;
        const double thickness = rowSum / (column ? height : width);
        double along = column ? y : x;
        for (qsizetype i = k; i < end; ++i) {
            const double length = areas[i] / thickness;
            result[i] = column ? QRectF(x, along, thickness, length) : QRectF(along, y, length, thickness);
            along += length;
        }
        if (column) {
            x += thickness;
            width = std::max(width - thickness, 0.0);
        } else {
            y += thickness;
            height = std::max(height - thickness, 0.0);
        }
        k = end;
    }
    return result;
}

namespace {

std::atomic<std::atomic<qint64> *> copyCounter = nullptr;

MapItem itemOf(DiskNode *node, const DiskMapPlaces &places)
{
    if (std::atomic<qint64> *counter = copyCounter.load(std::memory_order_relaxed))
        ++*counter;
    MapItem item;
    item.node = node;
    item.name = displayName(*node);
    item.path = node->path();
    item.size = node->size;
    item.looseSize = node->looseSize;
    item.fileCount = node->fileCount;
    item.isDirectory = node->isDirectory;
    item.color = mapColor(*node, places);
    return item;
}

/// The first `limit` children of `node`, as drawn; the rest is what they leave of its size.
QList<MapItem> firstChildren(DiskNode *node, int limit, const DiskMapPlaces &places)
{
    QList<MapItem> children;
    const std::size_t shown = std::min<std::size_t>(std::size_t(limit), node->children.size());
    children.reserve(qsizetype(shown));
    for (std::size_t i = 0; i < shown; ++i)
        children.append(itemOf(node->children[i], places));
    return children;
}

} // namespace

MapItem MapItem::blocksOf(DiskNode *focus, const DiskMapPlaces &places)
{
    if (!focus)
        return {};
    MapItem item = itemOf(focus, places);
    item.children = firstChildren(focus, TreemapCanvas::kTileLimit, places);
    for (MapItem &child : item.children) {
        if (child.isDirectory)
            child.children = firstChildren(child.node, TreemapCanvas::kNestedLimit, places);
    }
    return item;
}

void MapItem::setCopyCounterForTesting(std::atomic<qint64> *counter)
{
    copyCounter = counter;
}

QList<MapTile> TreemapCanvas::tiles(const MapItem &item, int limit)
{
    QList<MapTile> tiles;
    const qsizetype shown = std::min<qsizetype>(limit, item.children.size());
    qint64 drawn = 0;
    for (qsizetype i = 0; i < shown; ++i) {
        const MapItem &child = item.children[i];
        drawn += child.size;
        if (child.size > 0)
            tiles.append({child.name, child.node, child.name, child.size});
    }
    // A folder is its loose bytes plus its children: the rest is a subtraction, never a walk.
    const qint64 rest = item.size - drawn;
    if (rest >= 1)
        tiles.append({kRestID, nullptr, QCoreApplication::translate("DiskMap", "Smaller items"), rest});
    return tiles;
}

QList<MapTile> TreemapCanvas::tiles(DiskNode *node, int limit)
{
    if (!node)
        return {};
    MapItem item = itemOf(node, {});
    item.children = firstChildren(node, limit, {});
    return tiles(item, limit);
}

QList<TreemapCanvas::Placed> TreemapCanvas::layout(DiskNode *focus, const QRectF &canvas, const DiskMapPlaces &places)
{
    return layout(MapItem::blocksOf(focus, places), canvas);
}

QList<TreemapCanvas::Placed> TreemapCanvas::layout(const MapItem &focus, const QRectF &canvas)
{
    QList<Placed> placed;
    const QList<MapTile> first = tiles(focus, kTileLimit);
    QList<double> weights;
    for (const MapTile &tile : first)
        weights.append(double(tile.size));
    const QList<QRectF> rects = Treemap::squarify(weights, canvas);
    for (qsizetype i = 0; i < first.size() && i < rects.size(); ++i) {
        const MapTile &tile = first[i];
        const QRectF frame = rects[i].adjusted(1, 1, -1, -1);
        if (!(frame.width() > 1) || !(frame.height() > 1))
            continue;
        const MapItem *child = nullptr;
        for (const MapItem &candidate : focus.children) {
            if (tile.node && candidate.node == tile.node)
                child = &candidate;
        }
        const DiskMapColor color = child ? child->color : DiskMapColor::gray;
        placed.append({QStringLiteral("0/") + tile.id, tile, frame, color, 0});
        if (!child || !child->isDirectory || !(frame.width() > 110) || !(frame.height() > 80))
            continue;
        // Room for the label at the top.
        const QRectF inner(frame.x() + 3, frame.y() + 34, frame.width() - 6, frame.height() - 37);
        const QList<MapTile> nested = tiles(*child, kNestedLimit);
        QList<double> nestedWeights;
        for (const MapTile &sub : nested)
            nestedWeights.append(double(sub.size));
        const QList<QRectF> nestedRects = Treemap::squarify(nestedWeights, inner);
        for (qsizetype j = 0; j < nested.size() && j < nestedRects.size(); ++j) {
            const QRectF subFrame = nestedRects[j].adjusted(1, 1, -1, -1);
            if (!(subFrame.width() > 1) || !(subFrame.height() > 1))
                continue;
            placed.append({QStringLiteral("1/") + tile.id + u'/' + nested[j].id, nested[j], subFrame, color, 1});
        }
    }
    return placed;
}

std::optional<qsizetype> TreemapCanvas::tileAt(QPointF point, const QList<Placed> &placed)
{
    for (qsizetype i = placed.size() - 1; i >= 0; --i) {
        if (placed[i].frame.contains(point))
            return i;
    }
    return std::nullopt;
}

Sunburst::Geometry Sunburst::Geometry::of(QSizeF size)
{
    Geometry geometry;
    geometry.radius = std::max(std::min(size.width(), size.height()) * 0.5 - 4, 40.0);
    const double r = geometry.radius;
    geometry.rings[0] = {0.36 * r, 0.68 * r};
    geometry.rings[1] = {0.69 * r, r};
    geometry.centre = 0.36 * r - 2;
    return geometry;
}

namespace {

/// The children of `node` wide enough to draw within an angle of `span`, largest first: the
/// first thinner one ends the list, since the rest are thinner still.
void addDrawnChildren(MapItem &item, DiskNode *node, double span, int ring, const DiskMapPlaces &places)
{
    if (ring >= 2 || node->size <= 0 || !(span > 0))
        return;
    for (DiskNode *child : node->children) {
        if (child->size < 1)
            continue;
        const double angle = double(child->size) * span / double(node->size);
        if (angle < Sunburst::kThinnest)
            break;
        MapItem drawn = itemOf(child, places);
        if (child->isDirectory)
            addDrawnChildren(drawn, child, angle, ring + 1, places);
        item.children.append(std::move(drawn));
    }
}

void layOutRing(const MapItem &item, int ring, double from, double to, const MapItem *root, QList<Sunburst::Arc> &arcs)
{
    if (ring >= 2 || item.size <= 0 || !(to > from))
        return;
    const double span = to - from;
    double cursor = from;
    bool folded = false;
    for (const MapItem &child : item.children) {
        if (child.size < 1)
            continue;
        const double angle = double(child.size) * span / double(item.size);
        if (angle < Sunburst::kThinnest) {
            folded = true;
            break;
        }
        const MapItem *sectorRoot = root ? root : &child;
        std::optional<qint64> files;
        if (child.isDirectory)
            files = child.fileCount;
        arcs.append({QString::number(ring) + u'/' + child.path, child.node, ring, cursor, cursor + angle, sectorRoot->node,
                     sectorRoot->color, child.name, child.size, files});
        if (child.isDirectory)
            layOutRing(child, ring + 1, cursor, cursor + angle, sectorRoot, arcs);
        cursor += angle;
    }
    // What the drawn children leave is the thinner ones and the loose bytes: the rest of the
    // range when a child was too thin (or left out of the copy), else the loose part alone.
    qint64 drawnBytes = 0;
    for (const MapItem &child : item.children)
        drawnBytes += child.size;
    const bool leftOut = folded || drawnBytes + item.looseSize < item.size;
    const double restEnd = leftOut ? to : cursor + span * double(item.looseSize) / double(item.size);
    if (restEnd - cursor >= Sunburst::kThinnest) {
        const qint64 share = qint64((restEnd - cursor) * double(item.size) / span);
        arcs.append({QString::number(ring) + u'/' + item.path + QStringLiteral("/\u0000rest"), nullptr, ring, cursor, restEnd,
                     root ? root->node : nullptr, root ? root->color : DiskMapColor::gray, QString(), share, std::nullopt});
    }
}

} // namespace

MapItem MapItem::ringsOf(DiskNode *focus, const DiskMapPlaces &places)
{
    if (!focus)
        return {};
    MapItem item = itemOf(focus, places);
    addDrawnChildren(item, focus, 2 * M_PI, 0, places);
    return item;
}

QList<Sunburst::Arc> Sunburst::arcs(const MapItem &focus)
{
    QList<Arc> arcs;
    layOutRing(focus, 0, 0, 2 * M_PI, nullptr, arcs);
    return arcs;
}

QList<Sunburst::Arc> Sunburst::arcs(DiskNode *focus)
{
    return arcs(MapItem::ringsOf(focus, {}));
}

std::optional<qsizetype> Sunburst::hit(QPointF point, QSizeF size, const QList<Arc> &arcs)
{
    const Geometry geometry = Geometry::of(size);
    const double dx = point.x() - size.width() / 2;
    const double dy = point.y() - size.height() / 2;
    const double distance = std::sqrt(dx * dx + dy * dy);
    int ring = -1;
    for (int i = 0; i < 2; ++i) {
        if (geometry.rings[i].first <= distance && distance <= geometry.rings[i].second) {
            ring = i;
            break;
        }
    }
    if (ring < 0)
        return std::nullopt;
    double angle = std::atan2(dx, -dy);
    if (angle < 0)
        angle += 2 * M_PI;
    for (qsizetype i = 0; i < arcs.size(); ++i) {
        const Arc &arc = arcs[i];
        if (arc.ring == ring && arc.start <= angle && angle < arc.end)
            return i;
    }
    return std::nullopt;
}

} // namespace wf
