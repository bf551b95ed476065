#pragma once

#include <QtCore/QList>
#include <QtCore/QPointF>
#include <QtCore/QRectF>
#include <QtCore/QSizeF>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <atomic>
#include <optional>

namespace wf {

class DiskNode;

/// The colour that names an item on the disk maps: one of the desktop's system colours.
enum class DiskMapColor { blue, yellow, purple, gray, indigo, pink, teal, orange };

/// The folders whose nodes take a colour of their own by where they are, not by their name:
/// the person's configured pictures, downloads, music and videos folders, the home Trash and
/// the Flatpak installations. Canonical paths.
struct DiskMapPlaces {
    QString pictures;
    QString downloads;
    QString music;
    QString videos;
    QString homeTrash;
    QStringList flatpak;

    /// This user's folders as configured now.
    static DiskMapPlaces current();
};

/// The colour of a node, by the first rule that matches: its name, its place, its extension.
/// Reads the node's path only for folders. Pure.
DiskMapColor mapColor(const DiskNode &node, const DiskMapPlaces &places);

/// Whether a tap on the node opens it: a folder with something in it that is not one thing to
/// the person (an application, a library of another tool), which is selected instead. Pure.
bool opensOnTap(const DiskNode &node);

/// Where the hover card of either map goes, as an offset from the map's top-left corner: beside
/// the pointer, flipped left or up where the map ends. Pure.
QPointF hoverCardPosition(QPointF pointer, QSizeF map);

/// Squarified treemaps: one rectangle per weight, in the weights' order, with areas in
/// proportion to them and as square as the greedy method makes them. Pure.
struct Treemap {
    static QList<QRectF> squarify(const QList<double> &weights, const QRectF &rect);
};

/// What a map draws of a folder, copied from the tree on the GUI thread: the drawn children
/// only (and theirs), so that the layout can run on a pool thread while the tree changes. The
/// node is its identity, never read off the GUI thread.
struct MapItem {
    DiskNode *node = nullptr;
    QString name;
    QString path;
    qint64 size = 0;
    qint64 looseSize = 0;
    qint64 fileCount = 0;
    bool isDirectory = false;
    DiskMapColor color = DiskMapColor::blue;
    QList<MapItem> children;

    /// What the blocks draw: the first children of `focus`, and the first of each folder among
    /// them. GUI thread.
    static MapItem blocksOf(DiskNode *focus, const DiskMapPlaces &places);
    /// What the rings draw: the children of `focus` too thin to draw left out, and theirs
    /// likewise. GUI thread.
    static MapItem ringsOf(DiskNode *focus, const DiskMapPlaces &places);

    /// Counts every node copied into a snapshot (tests); none stops counting.
    static void setCopyCounterForTesting(std::atomic<qint64> *counter);
};

/// One item the blocks show: a child of the folder, or the merged rest ("Smaller items").
struct MapTile {
    QString id;               ///< the child's name; "\0rest" for the merged tile
    DiskNode *node = nullptr; ///< none for the merged tile
    QString name;
    qint64 size = 0;
    friend bool operator==(const MapTile &, const MapTile &) = default;
};

/// The blocks: the largest items of a folder as tiles, and inside each large folder tile the
/// largest of its own. Reads only what is drawn: the first children of the focus and of each
/// folder among them, whatever the folder holds. Pure.
struct TreemapCanvas {
    static constexpr int kTileLimit = 30;
    static constexpr int kNestedLimit = 12;

    /// One drawn tile.
    struct Placed {
        QString id; ///< "0/" + the tile's id, or "1/" + the parent's id + "/" + the tile's id
        MapTile tile;
        QRectF frame;
        DiskMapColor color = DiskMapColor::blue;
        int depth = 0;
    };

    /// The first `limit` children as tiles, then the rest and the loose bytes merged, leaving
    /// out what holds no byte.
    static QList<MapTile> tiles(const MapItem &item, int limit);
    static QList<MapTile> tiles(DiskNode *node, int limit);
    /// The tiles of `focus` in `canvas`, in drawing order (a folder's nested tiles after it).
    /// Any thread.
    static QList<Placed> layout(const MapItem &focus, const QRectF &canvas);
    /// The same from the tree itself. GUI thread.
    static QList<Placed> layout(DiskNode *focus, const QRectF &canvas, const DiskMapPlaces &places);
    /// The last tile drawn at `point` (a nested tile before the folder tile it lies in).
    static std::optional<qsizetype> tileAt(QPointF point, const QList<Placed> &placed);
};

/// The rings: a folder's children on the inner ring, theirs on the outer one, each as an
/// annular sector of its share of the folder. Reads only the drawn children of each folder and
/// the first one too thin to draw. Pure.
struct Sunburst {
    static constexpr double kThinnest = 0.012; ///< radians; thinner ones join "Smaller items"

    struct Arc {
        QString id;               ///< the ring, "/", and the node's path (or the folder's, "/", "\0rest")
        DiskNode *node = nullptr; ///< none for a "Smaller items" sector
        int ring = 0;
        double start = 0; ///< radians from twelve o'clock, clockwise
        double end = 0;
        DiskNode *root = nullptr; ///< the inner-ring node the sector lies under
        DiskMapColor color = DiskMapColor::gray; ///< the root's colour; gray without one
        QString name;             ///< the node's name; empty for "Smaller items"
        qint64 size = 0;
        std::optional<qint64> fileCount{}; ///< a folder's
    };

    /// The ring radii for a chart of `size`: ring 0 and ring 1, (inner, outer).
    struct Geometry {
        double radius = 0;
        std::pair<double, double> rings[2];
        double centre = 0; ///< the centre label's radius
        static Geometry of(QSizeF size);
    };

    /// Any thread.
    static QList<Arc> arcs(const MapItem &focus);
    /// The same from the tree itself. GUI thread.
    static QList<Arc> arcs(DiskNode *focus);
    /// The sector under `point` in a chart of `size`; none in the gap, the centre or outside.
    static std::optional<qsizetype> hit(QPointF point, QSizeF size, const QList<Arc> &arcs);
};

} // namespace wf
