#pragma once

#include <QtCore/QRectF>
#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtGui/QImage>

#include <optional>

class QPainter;

namespace wf {

struct FileItem;

/// The small badge drawn beside an item in a cloud drive or cloud-storage folder (and beside a
/// photo on a connected phone that was already imported): its state, tooltip, grid subtitle,
/// colour, symbol and drawn image.
///
/// A value: two states are equal when their kinds are, and for a download when both its
/// fraction and whether it can be stopped are. GUI thread only: the derivation reads the
/// observable cloud state and the device import index (a view redraws on their signals), and
/// the image cache has no lock.
class CloudBadgeState
{
public:
    enum class Kind {
        downloading, ///< a download runs
        cloudOnly,   ///< the content is only in the cloud
        removing,    ///< the local copy is being removed
        uploading,   ///< local changes are being uploaded
        synced,      ///< downloaded and in sync
        conflict,    ///< two versions of the item exist
        error,       ///< syncing failed
        imported,    ///< a device's photo or video that is already in its import folder
    };

    /// A state other than `downloading`.
    explicit CloudBadgeState(Kind kind) : m_kind(kind) { }
    /// A download: no fraction while its total is unreported; `canStop` when the app started it.
    static CloudBadgeState downloading(std::optional<double> progress, bool canStop);

    Kind kind() const { return m_kind; }
    std::optional<double> progress() const { return m_progress; }
    bool canStop() const { return m_canStop; }

    /// The badge of an item, or nothing (no badge). The first rule that decides wins: a
    /// device's item shows `imported` or nothing; with the drive setting off nothing; an item
    /// with no cloud state or in a Trash nothing; then a download, a removal, the item's sync
    /// state, and cloud-only or synced. Drawing a cloud-only file, or another process's
    /// download, watches the file so that a download started elsewhere is noticed.
    static std::optional<CloudBadgeState> forItem(const FileItem &item);

    /// Whether the item counts as only in the cloud: a folder when an evicted path lies below
    /// it; a placeholder always; a file confirmed local never; before the first scan by the
    /// item's own evicted flag; after it by the scan.
    static bool isCloudOnly(const FileItem &item);

    /// The tooltip, translated.
    QString tooltip() const;
    /// What the icon grid shows in place of the item's size, or nothing.
    std::optional<QString> gridSubtitle(std::optional<qint64> totalBytes) const;
    /// The symbol's colour (the accent for a download, which draws its own glyph).
    QColor tintColor() const;
    /// The symbol's name (see platform::SymbolNames); empty for a download, which draws its
    /// own glyph.
    QString symbolName() const;

    /// The whole percentage shown for a download: the fraction times 100, truncated; -1 without
    /// a fraction.
    int percentage() const;

    /// The badge drawn into a square image of `size` device-independent pixels (truncated to a
    /// whole number) at the screen's pixel ratio; drawn once per key, light or dark look and
    /// pixel ratio, then taken from the cache.
    QImage image(qreal size) const;
    /// The cache key of image(): "dl-<percentage>-<canStop>-<size>" for a download, the kind's
    /// name and the size for the others ("conflict-16").
    QString imageCacheKey(qreal size) const;
    /// Draws the badge into `rect` for a badge of side `size`, with the theme's colours.
    void draw(QPainter &painter, const QRectF &rect, qreal size) const;

    /// Empties the image cache (for tests).
    static void clearImageCache();

    friend bool operator==(const CloudBadgeState &, const CloudBadgeState &) = default;

private:
    Kind m_kind;
    std::optional<double> m_progress;
    bool m_canStop = false;
};

} // namespace wf
