#pragma once

#include "model/locations/CloudBadgeState.h"
#include "terminal/GitStatusService.h"
#include "ui/StyledText.h"

#include <QtCore/QList>
#include <QtCore/QRectF>
#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtGui/QImage>

#include <optional>

class QPainter;

namespace wf {

struct FileItem;

/// The colours of a file's tag names, for its tag dots: one per colour word named (red,
/// orange, yellow, green, blue, purple, gray, any case), in that order, as the theme draws it.
/// GUI thread.
QList<QColor> tagDotColors(const QStringList &tagNames);

/// A file's name as a cell draws it: a star for a pinned item, the name with every occurrence
/// of `highlight` marked, a lock for a locked item and the marks of a mail attachment. Cut at
/// its tail when drawn. GUI thread.
using CellNameString = StyledText;
CellNameString cellNameString(const FileItem &item, const QString &highlight, const QFont &font,
                              Qt::Alignment alignment);

/// A symbol of the app's symbol table drawn in one colour, `pixelSize` high, at the screen's
/// pixel ratio; a null image when no installed theme draws the name. Cached. GUI thread.
QImage paletteSymbol(const QString &name, const QColor &color, double pixelSize);

/// The pixel ratio thumbnails and glyphs are made for: the primary screen's, else 2.
double screenScale();

/// A row of overlapping tag dots of 9 pixels, each with a thin rim in the list's background
/// colour, drawn from the left of a rectangle and centred in its height.
struct TagDotsLayerView {
    static constexpr double kDot = 9;
    static constexpr double kStep = kDot * 0.55;

    QList<QColor> colors;

    /// (n − 1) × 4.95 + 9 wide, 9 high; empty for no colours.
    QSizeF size() const;
    void paint(QPainter &painter, const QRectF &rect) const;
};

/// The cloud state badge of a file, drawn into the rectangle its cell gives: hidden, a
/// spinner, or the state's badge image with a tooltip. A click, reported by the cell through
/// tapped(), starts or stops a download; the look changes only at the next configure().
/// GUI thread.
class CloudBadgeControl
{
public:
    /// Shows the item's state at `size` and returns it (none when hidden).
    std::optional<CloudBadgeState> configure(const FileItem &item, double size);
    /// A cloud-only item is downloaded (a folder recursively) and one cloudDownload activity
    /// entry is recorded; the app's own download is cancelled; anything else does nothing.
    void tapped();

    bool isHidden() const { return m_hidden; }
    /// Whether the spinner turns (a download of unknown progress, a removal); it takes the
    /// cells' shared animation phase.
    bool showsSpinner() const { return !m_hidden && m_spinner; }
    bool showsButton() const { return !m_hidden && !m_spinner; }
    const QImage &image() const { return m_image; }
    const QString &toolTip() const { return m_toolTip; }
    const std::optional<CloudBadgeState> &state() const { return m_state; }

    /// Draws the badge or the spinner at `phase` (0…1) into `rect`; nothing when hidden.
    void paint(QPainter &painter, const QRectF &rect, double phase, const QColor &spinnerColor) const;

private:
    std::optional<QUrl> m_url;
    bool m_isDirectory = false;
    std::optional<CloudBadgeState> m_state;
    bool m_hidden = true;
    bool m_spinner = false;
    QImage m_image;
    QString m_toolTip;
};

/// The turning arc of a busy item, at `phase` (0…1).
void paintSpinner(QPainter &painter, const QRectF &rect, double phase, const QColor &color);

/// The indeterminate bar of an item an archive job writes: a 6 pixel track across `rect`,
/// vertically centred, with a chunk that swings across it at `phase` (0…1).
void paintBusyBar(QPainter &painter, const QRectF &rect, double phase, const QColor &track, const QColor &chunk);

/// The fill of a git status dot: gray, green, orange or red for ignored, untracked, modified
/// and conflicted, in the theme's light or dark side. GUI thread.
QColor gitStatusColor(GitStatusService::Status status);

} // namespace wf
