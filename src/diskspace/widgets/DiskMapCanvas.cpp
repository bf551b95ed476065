#include "diskspace/widgets/DiskMapCanvas.h"

#include "diskspace/DiskNode.h"
#include "diskspace/DiskSpaceService.h"
#include "model/SystemColors.h"
#include "platform/ByteCountFormatter.h"
#include "platform/GuardedContinuation.h"
#include "platform/ThreadPools.h"
#include "ui/SystemColorsExtra.h"
#include "ui/ThemeService.h"
#include "views/SymbolPixmap.h"
#include "views/widgets/ThemedColor.h"

#include <QtCore/QFuture>
#include <QtCore/QtMath>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QFontMetricsF>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QApplication>

#include <cmath>

namespace wf {

namespace {

constexpr double kCardWidth = 240;

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    return color;
}

QFont sized(const QFont &base, double points, QFont::Weight weight = QFont::Normal)
{
    QFont font = base;
    font.setPointSizeF(points);
    font.setWeight(weight);
    return font;
}

/// The hover card for its two lines, beside the pointer.
QRectF cardFrame(const QFont &base, const QStringList &lines, QPointF pointer, QSizeF map)
{
    const QFontMetricsF nameMetrics(sized(base, 12, QFont::DemiBold));
    const QFontMetricsF detailMetrics(sized(base, 11));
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

} // namespace

bool SunburstView::Palette::operator==(const Palette &other) const = default;

SunburstView::Palette SunburstView::currentPalette()
{
    Palette palette;
    for (int i = 0; i < 8; ++i)
        palette.colors[i] = diskMapColor(DiskMapColor(i));
    palette.gray = diskMapColor(DiskMapColor::gray);
    palette.separator = themedColor(&ThemeColors::window, SystemColors::window);
    return palette;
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
    layOut();
    update();
}

void DiskMapCanvas::setSelectedNode(DiskNode *node)
{
    if (node == m_selected)
        return;
    m_selected = node;
    update();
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
    layOut();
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
    const QFont nameFont = sized(font(), 12, QFont::DemiBold);
    const QFont detailFont = sized(font(), 11);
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
    // Only what is drawn is copied here; the squarifying runs on the pool, and the last
    // layout stays on screen until the new one is in.
    const MapItem drawn = MapItem::blocksOf(m_focus, DiskMapPlaces::current());
    const QRectF canvas(rect());
    const quint64 generation = ++m_layoutGeneration;
    QFuture<QList<TreemapCanvas::Placed>> laying = platform::ThreadPools::run(
        platform::ThreadPools::userInitiated(), [drawn, canvas] { return TreemapCanvas::layout(drawn, canvas); });
    platform::whenFinished(laying, this, [this, generation](const QList<TreemapCanvas::Placed> &placed) {
        if (generation != m_layoutGeneration)
            return;
        m_placed = placed;
        m_shownGeneration = generation;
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
    const QRegion &region = event->region();
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = themedColor(&ThemeColors::accent, SystemColors::accent);
    const QColor text = themedColor(&ThemeColors::text, SystemColors::text);
    const QColor secondary = themedColor(&ThemeColors::textSecondary, SystemColors::textSecondary);
    const QFont nameFont = sized(font(), 11, QFont::DemiBold);
    const QFont sizeFont = sized(font(), 10);
    const double ratio = devicePixelRatioF();
    for (const TreemapCanvas::Placed &placed : std::as_const(m_placed)) {
        // A hover repaints a few tiles and the card; the rest stay as they are.
        if (!region.intersects(placed.frame.toAlignedRect()))
            continue;
        const QColor color = diskMapColor(placed.color);
        const double radius = placed.depth == 0 ? 6 : 4;
        const double base = !placed.tile.node ? 0.12 : placed.depth == 0 ? 0.22 : 0.32;
        const double hover = placed.id == m_hovered ? 0.14 : 0;
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(color, base + hover));
        painter.drawRoundedRect(placed.frame, radius, radius);
        const bool selected = placed.tile.node && placed.tile.node == m_selected;
        const double stroke = selected ? 2 : 0.5;
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(selected ? accent : withAlpha(color, 0.35), stroke));
        const double half = stroke / 2;
        painter.drawRoundedRect(placed.frame.adjusted(half, half, -half, -half), radius, radius);
        if (!(placed.frame.width() > 54) || !(placed.frame.height() > 26))
            continue;
        const QRectF label = placed.frame.adjusted(6, 4, -6, 0);
        double x = label.x();
        if (placed.depth == 0 && placed.tile.node && placed.tile.node->isDirectory) {
            const QPixmap folder = symbolPixmap(QStringLiteral("folder.fill"), 9, text, ratio);
            painter.drawPixmap(QPointF(x, label.y() + 3), folder);
            x += 9 + 4;
        }
        painter.setFont(nameFont);
        painter.setPen(text);
        const QFontMetricsF nameMetrics(nameFont);
        painter.drawText(QRectF(x, label.y(), label.right() - x, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         nameMetrics.elidedText(placed.tile.name, Qt::ElideRight, label.right() - x));
        painter.setFont(sizeFont);
        painter.setPen(secondary);
        const QFontMetricsF sizeMetrics(sizeFont);
        painter.drawText(QRectF(label.x(), label.y() + nameMetrics.height(), label.width(), sizeMetrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, platform::formattedByteCount(placed.tile.size));
    }
    paintHoverCard(painter);
}

// --- Rings -------------------------------------------------------------------------------------

SunburstView::SunburstView(DiskMapActions actions, std::function<void()> goUp, QWidget *parent)
    : DiskMapCanvas(std::move(actions), parent)
    , m_goUp(std::move(goUp))
{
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
    const MapItem drawn = MapItem::ringsOf(m_focus, DiskMapPlaces::current());
    const quint64 generation = ++m_layoutGeneration;
    const Palette palette = currentPalette();
    const QSize canvas = size();
    const double ratio = devicePixelRatioF();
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
        picture.image = QImage(canvas * ratio, QImage::Format_ARGB32_Premultiplied);
        picture.image.setDevicePixelRatio(ratio);
        picture.image.fill(Qt::transparent);
        QPainter painter(&picture.image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        for (qsizetype i = 0; i < picture.arcs.size(); ++i) {
            const Sunburst::Arc &arc = picture.arcs[i];
            const QColor base = arc.root ? palette.colors[int(arc.color)] : palette.gray;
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
    platform::whenFinished(laying, this, [this, generation](const Picture &picture) {
        if (generation != m_layoutGeneration)
            return;
        m_arcs = picture.arcs;
        m_shownGeneration = generation;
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
    if (!m_picture.image.isNull() && m_picture.size == size() && m_picture.palette == palette) {
        painter.drawImage(QPointF(0, 0), m_picture.image);
        // The hovered sector: its colour again at the strength that brings it 0.2 higher.
        for (qsizetype i = 0; i < m_arcs.size(); ++i) {
            const Sunburst::Arc &arc = m_arcs[i];
            if (arc.id != m_hovered || !touched(i))
                continue;
            const double opacity = sectorOpacity(arc);
            painter.setPen(Qt::NoPen);
            painter.setBrush(withAlpha(arc.root ? palette.colors[int(arc.color)] : gray, 0.2 / (1 - opacity)));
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
        if (!m_picture.image.isNull() && m_picture.size == size() && !(m_picture.palette == palette))
            layOut();
    }
    for (qsizetype i = 0; i < m_arcs.size(); ++i) {
        if (m_arcs[i].node && m_arcs[i].node == m_selected && touched(i))
            painter.strokePath(outlines[i], QPen(accent, 2));
    }
    if (region.intersects(centreArea().toAlignedRect()))
        paintCentre(painter, geometry, centre);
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
    const QFont titleFont = sized(font(), 12);
    const QFont sizeFont = sized(font(), 24, QFont::Bold);
    const QFontMetricsF titleMetrics(titleFont);
    const QFontMetricsF sizeMetrics(sizeFont);
    const double box = 2 * geometry.centre - 20;
    const double top = centre.y() - (titleMetrics.height() + 2 + sizeMetrics.height()) / 2;
    painter.setFont(titleFont);
    painter.setPen(themedColor(&ThemeColors::textSecondary, SystemColors::textSecondary));
    painter.drawText(QRectF(centre.x() - box / 2, top, box, titleMetrics.height()), Qt::AlignCenter,
                     titleMetrics.elidedText(m_title, Qt::ElideMiddle, box));
    painter.setFont(sizeFont);
    painter.setPen(themedColor(&ThemeColors::text, SystemColors::text));
    painter.drawText(QRectF(centre.x() - box / 2, top + titleMetrics.height() + 2, box, sizeMetrics.height()), Qt::AlignCenter,
                     platform::formattedByteCount(m_focus ? m_focus->size : 0));
}

} // namespace wf
