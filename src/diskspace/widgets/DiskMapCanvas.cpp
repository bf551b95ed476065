#include "diskspace/widgets/DiskMapCanvas.h"

#include "diskspace/DiskNode.h"
#include "diskspace/DiskSpaceService.h"
#include "model/SystemColors.h"
#include "platform/ByteCountFormatter.h"
#include "platform/GuardedContinuation.h"
#include "platform/ThreadPools.h"
#include "ui/CountUp.h"
#include "ui/SystemColorsExtra.h"
#include "ui/ThemeService.h"
#include "views/SymbolPixmap.h"
#include "views/widgets/ThemedColor.h"

#include <QtCore/QFuture>
#include <QtCore/QVariantAnimation>
#include <QtCore/QtMath>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QFontMetricsF>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QApplication>

#include <atomic>
#include <cmath>

namespace wf {

namespace {

constexpr double kCardWidth = 240;

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    return color;
}

/// The hover card for its two lines, beside the pointer.
QRectF cardFrame(const QFont &base, const QStringList &lines, QPointF pointer, QSizeF map)
{
    const QFontMetricsF nameMetrics(diskMapFont(base, 12, QFont::DemiBold));
    const QFontMetricsF detailMetrics(diskMapFont(base, 11));
    const QString name = nameMetrics.elidedText(lines[0], Qt::ElideMiddle, kCardWidth - 20);
    const double width = std::min(kCardWidth, std::max(nameMetrics.horizontalAdvance(name), detailMetrics.horizontalAdvance(lines[1])) + 20);
    const double height = 7 + nameMetrics.height() + 2 + detailMetrics.height() + 7;
    return QRectF(hoverCardPosition(pointer, map), QSizeF(width, height));
}

/// The sectors' outlines in a chart of `size`. Any thread.
QList<QPainterPath> sectorPaths(const QList<Sunburst::Arc> &arcs, QSizeF size)
{
    QList<QPainterPath> paths;
    paths.reserve(arcs.size());
    const Sunburst::Geometry geometry = Sunburst::Geometry::of(size);
    const QPointF centre(size.width() / 2.0, size.height() / 2.0);
    for (const Sunburst::Arc &arc : arcs) {
        const auto [inner, outer] = geometry.rings[arc.ring];
        // Twelve o'clock and clockwise, as the chart counts, to Qt's three o'clock and
        // counter-clockwise degrees.
        const double startDegrees = 90 - qRadiansToDegrees(arc.start);
        const double sweep = qRadiansToDegrees(arc.end - arc.start);
        QPainterPath path;
        const QRectF outerRect(centre.x() - outer, centre.y() - outer, 2 * outer, 2 * outer);
        const QRectF innerRect(centre.x() - inner, centre.y() - inner, 2 * inner, 2 * inner);
        path.arcMoveTo(outerRect, startDegrees);
        path.arcTo(outerRect, startDegrees, -sweep);
        path.arcTo(innerRect, startDegrees - sweep, sweep);
        path.closeSubpath();
        paths.append(path);
    }
    return paths;
}

double sectorOpacity(const Sunburst::Arc &arc)
{
    return !arc.node ? 0.14 : arc.ring == 0 ? 0.55 : 0.32;
}

/// The straight edges between sectors, in the window's colour.
void paintSeparators(QPainter &painter, const Sunburst::Arc &arc, const Sunburst::Geometry &geometry, QPointF centre)
{
    const auto [inner, outer] = geometry.rings[arc.ring];
    for (const double angle : {arc.start, arc.end}) {
        const QPointF direction(std::sin(angle), -std::cos(angle));
        painter.drawLine(centre + direction * inner, centre + direction * outer);
    }
}

/// What the blocks draw with: the palette's fonts at the tiles' sizes, the folder symbol in the
/// text colour (made on the GUI thread) and the accent of the selected tile's border.
struct TileInk {
    DiskMapCanvas::Palette palette;
    QImage folder;
    QColor accent;
    QFont nameFont;
    QFont sizeFont;

    TileInk(const DiskMapCanvas::Palette &palette, QImage folder, QColor accent)
        : palette(palette)
        , folder(std::move(folder))
        , accent(accent)
        , nameFont(diskMapFont(palette.font, 11, QFont::DemiBold))
        , sizeFont(diskMapFont(palette.font, 10))
    {
    }
};

/// One tile of the blocks: its fill, its border and, where it has room, its label. Any thread.
void paintTile(QPainter &painter, const TreemapCanvas::Placed &placed, const TileInk &ink, const QFontMetricsF &nameMetrics,
               const QFontMetricsF &sizeMetrics, bool hovered, bool selected)
{
    const QColor color = ink.palette.colors[int(placed.color)];
    const double radius = placed.depth == 0 ? 6 : 4;
    const double base = !placed.tile.node ? 0.12 : placed.depth == 0 ? 0.22 : 0.32;
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(color, base + (hovered ? 0.14 : 0)));
    painter.drawRoundedRect(placed.frame, radius, radius);
    const double stroke = selected ? 2 : 0.5;
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(selected ? ink.accent : withAlpha(color, 0.35), stroke));
    const double half = stroke / 2;
    painter.drawRoundedRect(placed.frame.adjusted(half, half, -half, -half), radius, radius);
    if (!(placed.frame.width() > 54) || !(placed.frame.height() > 26))
        return;
    const QRectF label = placed.frame.adjusted(6, 4, -6, 0);
    double x = label.x();
    if (placed.depth == 0 && placed.tile.node && placed.tile.node->isDirectory && !ink.folder.isNull()) {
        painter.drawImage(QPointF(x, label.y() + 3), ink.folder);
        x += 9 + 4;
    }
    painter.setFont(ink.nameFont);
    painter.setPen(ink.palette.text);
    painter.drawText(QRectF(x, label.y(), label.right() - x, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     nameMetrics.elidedText(placed.tile.name, Qt::ElideRight, label.right() - x));
    // The size only where it fits: below the tile it would run into its neighbour.
    const QRectF sizeLine(label.x(), label.y() + nameMetrics.height(), label.width(), sizeMetrics.height());
    if (sizeLine.bottom() > placed.frame.bottom())
        return;
    painter.setFont(ink.sizeFont);
    painter.setPen(ink.palette.secondary);
    painter.drawText(sizeLine, Qt::AlignLeft | Qt::AlignVCenter, platform::formattedByteCount(placed.tile.size));
}

/// A transparent picture of a canvas of `size` at the device pixel ratio `ratio`. Any thread.
QImage blankPicture(QSize size, double ratio)
{
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    return image;
}

std::atomic<bool> g_motion{true};

} // namespace

namespace DiskMapMotion {

bool enabled()
{
    return g_motion.load(std::memory_order_relaxed);
}

void setEnabled(bool enabled)
{
    g_motion.store(enabled, std::memory_order_relaxed);
}

QVariantAnimation *spring(QObject *parent, int milliseconds)
{
    auto *run = new QVariantAnimation(parent);
    run->setStartValue(0.0);
    run->setEndValue(1.0);
    run->setDuration(milliseconds);
    // A well-damped spring: a small overshoot, then rest.
    QEasingCurve curve(QEasingCurve::OutBack);
    curve.setOvershoot(0.9);
    run->setEasingCurve(curve);
    return run;
}

} // namespace DiskMapMotion

bool DiskMapCanvas::Palette::operator==(const Palette &other) const
{
    return std::equal(std::begin(colors), std::end(colors), std::begin(other.colors)) && separator == other.separator
        && text == other.text && secondary == other.secondary && font == other.font;
}

DiskMapCanvas::Palette DiskMapCanvas::currentPalette() const
{
    Palette palette;
    for (int i = 0; i < 8; ++i)
        palette.colors[i] = diskMapColor(DiskMapColor(i));
    palette.separator = themedColor(&ThemeColors::window, SystemColors::window);
    palette.text = themedColor(&ThemeColors::text, SystemColors::text);
    palette.secondary = themedColor(&ThemeColors::textSecondary, SystemColors::textSecondary);
    palette.font = font();
    return palette;
}

QFont diskMapFont(QFont base, double points, QFont::Weight weight)
{
    base.setPointSizeF(points);
    base.setWeight(weight);
    return base;
}

double fittedPoints(const QFont &base, QFont::Weight weight, const QString &text, double width, double most, double least)
{
    for (double points = most; points > least; points -= 1) {
        if (QFontMetricsF(diskMapFont(base, points, weight)).horizontalAdvance(text) <= width)
            return points;
    }
    return least;
}

QColor diskMapColor(DiskMapColor color)
{
    const ColorScheme scheme = ThemeService::shared().colorScheme();
    switch (color) {
    case DiskMapColor::blue: return SystemColors::blue.in(scheme);
    case DiskMapColor::yellow: return SystemColors::yellow.in(scheme);
    case DiskMapColor::purple: return SystemColors::purple.in(scheme);
    case DiskMapColor::gray: return SystemColors::gray.in(scheme);
    case DiskMapColor::indigo: return SystemColors::indigo.in(scheme);
    case DiskMapColor::pink: return SystemColors::pink.in(scheme);
    case DiskMapColor::teal: return SystemColors::teal.in(scheme);
    case DiskMapColor::orange: return SystemColors::orange.in(scheme);
    }
    return SystemColors::blue.in(scheme);
}

// --- The shared canvas -------------------------------------------------------------------------

DiskMapCanvas::DiskMapCanvas(DiskMapActions actions, QWidget *parent)
    : QWidget(parent)
    , m_actions(std::move(actions))
{
    setMouseTracking(true);
    setMinimumHeight(280);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The map takes the keyboard for Space, without a ring.
    setFocusPolicy(Qt::ClickFocus);
}

void DiskMapCanvas::setFocusNode(DiskNode *focus, quint64 treeRevision)
{
    if (focus == m_focus && treeRevision == m_revision)
        return;
    if (focus != m_focus) {
        m_hovered.clear();
        m_pointer.reset();
    }
    m_focus = focus;
    m_revision = treeRevision;
    layOutWhenShown();
    update();
}

void DiskMapCanvas::layOutWhenShown()
{
    // The map of the other style waits until it shows: drawing its picture on every change
    // would take the pool from the one on screen.
    if (!isVisible()) {
        m_waiting = true;
        return;
    }
    layOut();
}

void DiskMapCanvas::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_waiting)
        return;
    m_waiting = false;
    // What it showed before is not where the person comes from: no change runs.
    m_shownFocus = nullptr;
    layOut();
}

void DiskMapCanvas::setSelectedNode(DiskNode *node)
{
    if (node == m_selected)
        return;
    m_selected = node;
    update();
}

double DiskMapCanvas::changeProgress() const
{
    return m_change && !m_leaving.isNull() ? m_change->currentValue().toDouble() : 1.0;
}

QVariantAnimation *DiskMapCanvas::change() const
{
    return m_change;
}

bool DiskMapCanvas::pictureFits(const QImage &picture, const Palette &palette)
{
    if (picture.isNull())
        return false;
    const Palette now = currentPalette();
    if (palette == now)
        return true;
    // Another theme or side: drawn again on the pool, while this paint draws by hand.
    if (m_redrawnFor != now) {
        m_redrawnFor = now;
        QMetaObject::invokeMethod(this, [this] { layOutWhenShown(); }, Qt::QueuedConnection);
    }
    return false;
}

bool DiskMapCanvas::takeLayout(quint64 generation, DiskNode *focus, const QImage &shown)
{
    if (generation != m_layoutGeneration)
        return false;
    const bool crosses = focus != m_shownFocus && m_shownFocus && !shown.isNull() && isVisible() && DiskMapMotion::enabled();
    m_shownGeneration = generation;
    m_shownFocus = focus;
    if (m_change)
        m_change->stop();
    m_leaving = QImage();
    if (crosses) {
        // The folder before fades out under the new one as it comes in with the spring.
        m_leaving = shown;
        QVariantAnimation *change = DiskMapMotion::spring(this, DiskMapMotion::kSpringMs);
        connect(change, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
        connect(change, &QVariantAnimation::finished, this, [this] {
            m_leaving = QImage();
            update();
        });
        m_change = change;
        change->start(QAbstractAnimation::DeleteWhenStopped);
    }
    return true;
}

QStringList DiskMapCanvas::hoverCardLines() const
{
    if (!m_pointer || m_hovered.isEmpty())
        return {};
    const auto card = cardFor(m_hovered);
    if (!card)
        return {};
    const auto &[name, size, files] = *card;
    QString detail = platform::formattedByteCount(size);
    if (files)
        detail += QStringLiteral(" · ") + DiskSpaceService::itemCountText(int(*files));
    return {name, detail};
}

void DiskMapCanvas::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layOutWhenShown();
}

void DiskMapCanvas::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF point = event->position();
    if (m_pressAt && (event->buttons() & Qt::LeftButton)
        && (point - *m_pressAt).manhattanLength() >= QApplication::startDragDistance()) {
        const auto item = itemAt(*m_pressAt);
        m_pressAt.reset();
        if (item && item->second && m_actions.drag) {
            m_actions.drag(item->second);
            return;
        }
    }
    const auto item = itemAt(point);
    setHover(item ? item->first : QString(), point);
}

QRectF DiskMapCanvas::hoverCardArea() const
{
    const QStringList lines = hoverCardLines();
    if (lines.size() != 2)
        return {};
    // The shadow reaches 2 px round the card and 3 px lower; a pixel more for antialiasing.
    return cardFrame(font(), lines, *m_pointer, size()).adjusted(-3, -3, 3, 6);
}

void DiskMapCanvas::setHover(const QString &hovered, std::optional<QPointF> pointer)
{
    // The card follows the pointer; the items change only when the hovered one does. A whole
    // repaint per move costs more than a frame on a full map.
    QRegion dirty = hoverCardArea().toAlignedRect();
    if (hovered != m_hovered) {
        dirty += boundsOf(m_hovered).toAlignedRect().adjusted(-2, -2, 2, 2);
        dirty += boundsOf(hovered).toAlignedRect().adjusted(-2, -2, 2, 2);
    }
    m_hovered = hovered;
    m_pointer = pointer;
    dirty += hoverCardArea().toAlignedRect();
    if (!dirty.isEmpty())
        update(dirty);
}

void DiskMapCanvas::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_pressAt = event->position();
    QWidget::mousePressEvent(event);
}

void DiskMapCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_pressAt) {
        const auto item = itemAt(*m_pressAt);
        m_pressAt.reset();
        if (item && item->second && m_actions.tap)
            m_actions.tap(item->second);
    }
    QWidget::mouseReleaseEvent(event);
}

void DiskMapCanvas::leaveEvent(QEvent *event)
{
    setHover(QString(), std::nullopt);
    QWidget::leaveEvent(event);
}

void DiskMapCanvas::contextMenuEvent(QContextMenuEvent *event)
{
    const auto item = itemAt(event->pos());
    if (item && item->second && m_actions.menu) {
        m_actions.menu(item->second, event->globalPos());
        event->accept();
        return;
    }
    event->ignore();
}

void DiskMapCanvas::paintHoverCard(QPainter &painter) const
{
    const QStringList lines = hoverCardLines();
    if (lines.size() != 2)
        return;
    const QFont nameFont = diskMapFont(font(), 12, QFont::DemiBold);
    const QFont detailFont = diskMapFont(font(), 11);
    const QFontMetricsF nameMetrics(nameFont);
    const QFontMetricsF detailMetrics(detailFont);
    const double inner = kCardWidth - 20;
    const QString name = nameMetrics.elidedText(lines[0], Qt::ElideMiddle, inner);
    const QRectF card = cardFrame(font(), lines, *m_pointer, size());
    // The shadow a floating card casts, then the card.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 18));
    painter.drawRoundedRect(card.translated(0, 3).adjusted(-2, -2, 2, 2), 10, 10);
    painter.setBrush(ThemeService::floatingStyle());
    painter.setPen(QPen(withAlpha(themedColor(&ThemeColors::separator, SystemColors::separator), 0.6), 1));
    painter.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter.setFont(nameFont);
    painter.setPen(themedColor(&ThemeColors::text, SystemColors::text));
    painter.drawText(QRectF(card.x() + 10, card.y() + 7, inner, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter, name);
    painter.setFont(detailFont);
    painter.setPen(themedColor(&ThemeColors::textSecondary, SystemColors::textSecondary));
    painter.drawText(QRectF(card.x() + 10, card.y() + 7 + nameMetrics.height() + 2, inner, detailMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, lines[1]);
}

// --- Blocks ------------------------------------------------------------------------------------

void TreemapView::layOut()
{
    // Only what is drawn is copied here; the squarifying and the drawing run on the pool, and
    // the last layout stays on screen until the new one is in. A full paint by hand of a few
    // hundred labelled tiles takes longer than a frame.
    const MapItem drawn = MapItem::blocksOf(m_focus, DiskMapPlaces::current());
    const QRectF canvas(rect());
    const quint64 generation = ++m_layoutGeneration;
    const double ratio = devicePixelRatioF();
    const Palette palette = currentPalette();
    // Pixmaps belong to the GUI thread: the symbol goes to the pool as an image.
    const QImage folder = symbolPixmap(QStringLiteral("folder.fill"), 9, palette.text, ratio).toImage();
    const QColor accent = themedColor(&ThemeColors::accent, SystemColors::accent);
    DiskNode *focus = m_focus;
    struct Picture {
        QList<TreemapCanvas::Placed> placed;
        QImage image;
        Palette palette;
    };
    QFuture<Picture> laying = platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [drawn, canvas, palette, folder, accent, ratio] {
        Picture picture;
        picture.placed = TreemapCanvas::layout(drawn, canvas);
        picture.palette = palette;
        if (canvas.isEmpty())
            return picture;
        const TileInk ink(palette, folder, accent);
        const QFontMetricsF nameMetrics(ink.nameFont);
        const QFontMetricsF sizeMetrics(ink.sizeFont);
        picture.image = blankPicture(canvas.size().toSize(), ratio);
        QPainter painter(&picture.image);
        painter.setRenderHint(QPainter::Antialiasing);
        for (const TreemapCanvas::Placed &placed : std::as_const(picture.placed))
            paintTile(painter, placed, ink, nameMetrics, sizeMetrics, false, false);
        return picture;
    });
    platform::whenFinished(laying, this, [this, generation, focus](const Picture &picture) {
        if (!takeLayout(generation, focus, m_picture))
            return;
        m_placed = picture.placed;
        m_picture = picture.image;
        m_picturePalette = picture.palette;
        update();
        Q_EMIT laidOut();
    });
}

std::optional<std::pair<QString, DiskNode *>> TreemapView::itemAt(QPointF point) const
{
    const std::optional<qsizetype> index = TreemapCanvas::tileAt(point, m_placed);
    if (!index)
        return std::nullopt;
    return std::pair{m_placed[*index].id, m_placed[*index].tile.node};
}

std::optional<std::tuple<QString, qint64, std::optional<qint64>>> TreemapView::cardFor(const QString &id) const
{
    for (const TreemapCanvas::Placed &placed : m_placed) {
        if (placed.id != id)
            continue;
        const DiskNode *node = placed.tile.node;
        return std::tuple{placed.tile.name, placed.tile.size, node && node->isDirectory ? std::optional(node->fileCount) : std::nullopt};
    }
    return std::nullopt;
}

QRectF TreemapView::boundsOf(const QString &id) const
{
    if (id.isEmpty())
        return {};
    for (const TreemapCanvas::Placed &placed : m_placed) {
        if (placed.id == id)
            return placed.frame;
    }
    return {};
}

void TreemapView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double shown = std::clamp(changeProgress(), 0.0, 1.0);
    if (shown < 1) {
        painter.setOpacity(1 - shown);
        painter.drawImage(QPointF(0, 0), m_leaving);
        painter.setOpacity(shown);
    }
    // The picture holds every tile at rest; the hovered and the selected one are drawn here
    // over it, and everything when it was drawn in colours no longer in force. A hover
    // repaints a few tiles and the card; the rest stay as they are.
    QRegion byHand;
    if (pictureFits(m_picture, m_picturePalette)) {
        for (const TreemapCanvas::Placed &placed : std::as_const(m_placed)) {
            if (placed.id == m_hovered || (placed.tile.node && placed.tile.node == m_selected))
                byHand += placed.frame.toAlignedRect().adjusted(-1, -1, 1, 1);
        }
        painter.setClipRegion(event->region() - byHand);
        painter.drawImage(QPointF(0, 0), m_picture);
    } else {
        byHand = rect();
    }
    if (!byHand.isEmpty()) {
        // Drawn as the pool draws the picture, into a clear image laid over what is below, so
        // that its pixels match the picture's and do not depend on what else a paint covers.
        // Kept while the hover and the selection stay: a move of the card copies it again.
        const QRect bounds = byHand.boundingRect();
        const qint64 picture = m_picture.cacheKey();
        if (m_byHand.image.isNull() || m_byHand.bounds != bounds || m_byHand.hovered != m_hovered || m_byHand.selected != m_selected
            || m_byHand.picture != picture || bounds == rect()) {
            const TileInk ink(currentPalette(),
                              symbolPixmap(QStringLiteral("folder.fill"), 9, themedColor(&ThemeColors::text, SystemColors::text),
                                           devicePixelRatioF())
                                  .toImage(),
                              themedColor(&ThemeColors::accent, SystemColors::accent));
            const QFontMetricsF nameMetrics(ink.nameFont);
            const QFontMetricsF sizeMetrics(ink.sizeFont);
            QImage image = blankPicture(bounds.size(), devicePixelRatioF());
            QPainter tiles(&image);
            tiles.setRenderHint(QPainter::Antialiasing);
            tiles.translate(-bounds.topLeft());
            for (const TreemapCanvas::Placed &placed : std::as_const(m_placed)) {
                if (byHand.intersects(placed.frame.toAlignedRect()))
                    paintTile(tiles, placed, ink, nameMetrics, sizeMetrics, placed.id == m_hovered,
                              placed.tile.node && placed.tile.node == m_selected);
            }
            tiles.end();
            m_byHand = {bounds, m_hovered, m_selected, picture, image};
        }
        painter.setClipRegion(event->region() & byHand);
        painter.drawImage(bounds.topLeft(), m_byHand.image);
    }
    painter.setClipping(false);
    painter.setOpacity(1);
    paintHoverCard(painter);
}

// --- Rings -------------------------------------------------------------------------------------

SunburstView::SunburstView(DiskMapActions actions, std::function<void()> goUp, QWidget *parent)
    : DiskMapCanvas(std::move(actions), parent)
    , m_goUp(std::move(goUp))
    , m_centreSize(new CountUp(this))
{
    connect(m_centreSize, &CountUp::shownChanged, this, [this] { update(centreArea().toAlignedRect()); });
}

void SunburstView::setTitle(const QString &title, bool canGoUp)
{
    m_title = title;
    m_canGoUp = canGoUp;
    setToolTip(canGoUp ? tr("Back to the enclosing folder") : QString());
    update();
}

void SunburstView::layOut()
{
    m_centreSize->setTarget(m_focus ? m_focus->size : 0);
    const MapItem drawn = MapItem::ringsOf(m_focus, DiskMapPlaces::current());
    const quint64 generation = ++m_layoutGeneration;
    const Palette palette = currentPalette();
    const QSize canvas = size();
    const double ratio = devicePixelRatioF();
    DiskNode *focus = m_focus;
    // Filling a few hundred antialiased sectors takes longer than a frame: the pool draws them
    // into a picture along with the layout, and a paint only copies it.
    QFuture<Picture> laying = platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [drawn, palette, canvas, ratio] {
        Picture picture;
        picture.arcs = Sunburst::arcs(drawn);
        picture.paths = sectorPaths(picture.arcs, canvas);
        picture.palette = palette;
        picture.size = canvas;
        if (canvas.isEmpty())
            return picture;
        picture.image = blankPicture(canvas, ratio);
        QPainter painter(&picture.image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        for (qsizetype i = 0; i < picture.arcs.size(); ++i) {
            const Sunburst::Arc &arc = picture.arcs[i];
            const QColor base = palette.colors[int(arc.root ? arc.color : DiskMapColor::gray)];
            painter.setBrush(withAlpha(base, sectorOpacity(arc)));
            painter.drawPath(picture.paths[i]);
        }
        painter.setPen(QPen(palette.separator, 1));
        const Sunburst::Geometry geometry = Sunburst::Geometry::of(canvas);
        const QPointF centre(canvas.width() / 2.0, canvas.height() / 2.0);
        for (const Sunburst::Arc &arc : std::as_const(picture.arcs))
            paintSeparators(painter, arc, geometry, centre);
        return picture;
    });
    platform::whenFinished(laying, this, [this, generation, focus](const Picture &picture) {
        if (!takeLayout(generation, focus, m_picture.image))
            return;
        m_arcs = picture.arcs;
        m_paths = picture.paths;
        m_pathsSize = picture.size;
        m_picture = picture;
        m_picture.arcs.clear();
        m_picture.paths.clear();
        update();
        Q_EMIT laidOut();
    });
}

bool SunburstView::inCentre(QPointF point) const
{
    const Sunburst::Geometry geometry = Sunburst::Geometry::of(size());
    const QPointF offset = point - QPointF(width() / 2.0, height() / 2.0);
    return std::hypot(offset.x(), offset.y()) <= geometry.centre;
}

std::optional<std::pair<QString, DiskNode *>> SunburstView::itemAt(QPointF point) const
{
    const std::optional<qsizetype> index = Sunburst::hit(point, size(), m_arcs);
    if (!index)
        return std::nullopt;
    return std::pair{m_arcs[*index].id, m_arcs[*index].node};
}

std::optional<std::tuple<QString, qint64, std::optional<qint64>>> SunburstView::cardFor(const QString &id) const
{
    for (const Sunburst::Arc &arc : m_arcs) {
        if (arc.id != id)
            continue;
        if (arc.node)
            return std::tuple{arc.name, arc.size, arc.fileCount};
        return std::tuple{QCoreApplication::translate("DiskMap", "Smaller items"), arc.size, std::optional<qint64>()};
    }
    return std::nullopt;
}

QRectF SunburstView::centreArea() const
{
    const double radius = Sunburst::Geometry::of(size()).centre;
    return QRectF(width() / 2.0 - radius, height() / 2.0 - radius, 2 * radius, 2 * radius).adjusted(-1, -1, 1, 1);
}

const QList<QPainterPath> &SunburstView::paths() const
{
    if (m_paths.size() == m_arcs.size() && m_pathsSize == size())
        return m_paths;
    m_paths = sectorPaths(m_arcs, size());
    m_pathsSize = size();
    return m_paths;
}

QRectF SunburstView::boundsOf(const QString &id) const
{
    if (id.isEmpty())
        return {};
    const QList<QPainterPath> &outlines = paths();
    for (qsizetype i = 0; i < m_arcs.size(); ++i) {
        if (m_arcs[i].id == id)
            return outlines[i].boundingRect();
    }
    return {};
}

void SunburstView::mouseMoveEvent(QMouseEvent *event)
{
    // The centre is tinted while the pointer is on it and it goes up.
    const bool was = m_canGoUp && m_pointer && inCentre(*m_pointer);
    DiskMapCanvas::mouseMoveEvent(event);
    const bool is = m_canGoUp && m_pointer && inCentre(*m_pointer);
    if (was != is)
        update(centreArea().toAlignedRect());
}

void SunburstView::leaveEvent(QEvent *event)
{
    if (m_canGoUp && m_pointer && inCentre(*m_pointer))
        update(centreArea().toAlignedRect());
    DiskMapCanvas::leaveEvent(event);
}

void SunburstView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_canGoUp && m_goUp && inCentre(event->position())) {
        m_pressAt.reset();
        m_goUp();
        return;
    }
    DiskMapCanvas::mouseReleaseEvent(event);
}

void SunburstView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRegion &region = event->region();
    const Sunburst::Geometry geometry = Sunburst::Geometry::of(size());
    const QPointF centre(width() / 2.0, height() / 2.0);
    const QColor separator = themedColor(&ThemeColors::window, SystemColors::window);
    const QColor accent = themedColor(&ThemeColors::accent, SystemColors::accent);
    const QColor gray = diskMapColor(DiskMapColor::gray);
    const QList<QPainterPath> &outlines = paths();
    const auto touched = [&](qsizetype i) {
        // A hover repaints a few sectors and the card; the rest stay as they are.
        return region.intersects(outlines[i].controlPointRect().toAlignedRect().adjusted(-1, -1, 1, 1));
    };
    const Palette palette = currentPalette();
    if (!m_leaving.isNull()) {
        // A new folder: the chart before shrinks a little as it fades, the new one grows from
        // there with the spring.
        const double progress = changeProgress();
        const double shown = std::clamp(progress, 0.0, 1.0);
        const auto scaledAboutCentre = [&](double scale) {
            painter.resetTransform();
            painter.translate(centre);
            painter.scale(scale, scale);
            painter.translate(-centre);
        };
        scaledAboutCentre(1 - 0.04 * shown);
        painter.setOpacity(1 - shown);
        painter.drawImage(QPointF(0, 0), m_leaving);
        scaledAboutCentre(0.96 + 0.04 * progress);
        painter.setOpacity(shown);
    }
    if (m_picture.size == size() && pictureFits(m_picture.image, m_picture.palette)) {
        painter.drawImage(QPointF(0, 0), m_picture.image);
        // The hovered sector: its colour again at the strength that brings it 0.2 higher.
        for (qsizetype i = 0; i < m_arcs.size(); ++i) {
            const Sunburst::Arc &arc = m_arcs[i];
            if (arc.id != m_hovered || !touched(i))
                continue;
            const double opacity = sectorOpacity(arc);
            painter.setPen(Qt::NoPen);
            painter.setBrush(withAlpha(palette.colors[int(arc.root ? arc.color : DiskMapColor::gray)], 0.2 / (1 - opacity)));
            painter.drawPath(outlines[i]);
            painter.setPen(QPen(separator, 1));
            paintSeparators(painter, arc, geometry, centre);
        }
    } else {
        // A new size or colours the picture was not drawn in, until the pool draws it again.
        QList<qsizetype> drawn;
        painter.setPen(Qt::NoPen);
        for (qsizetype i = 0; i < m_arcs.size(); ++i) {
            if (!touched(i))
                continue;
            drawn.append(i);
            const Sunburst::Arc &arc = m_arcs[i];
            const QColor base = arc.root ? diskMapColor(arc.color) : gray;
            painter.setBrush(withAlpha(base, sectorOpacity(arc) + (arc.id == m_hovered ? 0.2 : 0)));
            painter.drawPath(outlines[i]);
        }
        painter.setPen(QPen(separator, 1));
        for (const qsizetype i : std::as_const(drawn))
            paintSeparators(painter, m_arcs[i], geometry, centre);
    }
    for (qsizetype i = 0; i < m_arcs.size(); ++i) {
        if (m_arcs[i].node && m_arcs[i].node == m_selected && touched(i))
            painter.strokePath(outlines[i], QPen(accent, 2));
    }
    if (region.intersects(centreArea().toAlignedRect()))
        paintCentre(painter, geometry, centre);
    painter.resetTransform();
    painter.setOpacity(1);
    paintHoverCard(painter);
}

void SunburstView::paintCentre(QPainter &painter, const Sunburst::Geometry &geometry, QPointF centre) const
{
    // The centre: the folder's name and size, and the way up.
    const bool tinted = m_canGoUp && m_pointer && inCentre(*m_pointer);
    if (tinted) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(themedColor(&ThemeColors::text, SystemColors::text), 0.06));
        painter.drawEllipse(centre, geometry.centre, geometry.centre);
    }
    const QFont titleFont = diskMapFont(font(), 12);
    const QFont sizeFont = diskMapFont(font(), 24, QFont::Bold);
    const QFontMetricsF titleMetrics(titleFont);
    const QFontMetricsF sizeMetrics(sizeFont);
    const double box = 2 * geometry.centre - 20;
    const double top = centre.y() - (titleMetrics.height() + 2 + sizeMetrics.height()) / 2;
    painter.setFont(titleFont);
    painter.setPen(themedColor(&ThemeColors::textSecondary, SystemColors::textSecondary));
    painter.drawText(QRectF(centre.x() - box / 2, top, box, titleMetrics.height()), Qt::AlignCenter,
                     titleMetrics.elidedText(m_title, Qt::ElideMiddle, box));
    // The size shrinks to fit the centre as the title is kept inside it, and is elided only
    // past its smallest.
    const QString size = platform::formattedByteCount(m_centreSize->shown());
    const QFont fitted = diskMapFont(font(), fittedPoints(font(), QFont::Bold, size, box, 24, 12), QFont::Bold);
    painter.setFont(fitted);
    painter.setPen(themedColor(&ThemeColors::text, SystemColors::text));
    painter.drawText(QRectF(centre.x() - box / 2, top + titleMetrics.height() + 2, box, sizeMetrics.height()), Qt::AlignCenter,
                     QFontMetricsF(fitted).elidedText(size, Qt::ElideRight, box));
}

} // namespace wf
