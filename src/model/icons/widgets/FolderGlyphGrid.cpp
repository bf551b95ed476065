/*
 * Lays out, paints and hit-tests a fixed-column grid of emoji or symbols without a child widget
 * per cell. setItems() replaces the entries and resets the mouse state; cellRect() then defines
 * the geometry that painting, repainting and hit-testing share, so a layout change belongs there,
 * with the row arithmetic in indexAt(), paintEvent() and contentHeight() kept in step. Mouse
 * handlers turn points into indices through indexAt(), store them in m_hovered and m_pressed, and
 * repaint just the cells affected. Those two fields are indices into m_items, with -1 for none.
 * The static label functions draw the same glyphs outside a live grid.
 */
#include "model/icons/widgets/FolderGlyphGrid.h"

#include "platform/IconThemeLookup.h"
#include "platform/SymbolNames.h"
#include "ui/ControlColors.h"
#include "views/SymbolPixmap.h"

#include <QtCore/QCache>
#include <QtGui/QGuiApplication>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPaintEvent>

#include <algorithm>
#include <cmath>
#include <utility>

namespace wf {

namespace {

/// A cell's light: the accent while pressed, a faint secondary under the pointer.
constexpr qreal kPressedOpacity = 0.4;
constexpr qreal kHoverOpacity = 0.18;
constexpr qreal kCellRadius = 7;

/// Symbols as drawn, kept across paints: rendering a theme icon reads and draws its file.
QPixmap cachedSymbol(const QString &symbol, const QColor &color, qreal ratio)
{
    // Holds up to 400 pixmaps, each at the default cost of 1. Colour and pixel ratio are in the
    // key, so a new look or a screen of another density gets its own rendering instead of a stale
    // or blurred one.
    static QCache<QString, QPixmap> cache(400);
    const QString key = QStringLiteral("%1 %2 %3").arg(symbol).arg(color.rgba()).arg(ratio);
    if (const QPixmap *pixmap = cache.object(key))
        return *pixmap;
    const QPixmap pixmap = symbolPixmap(symbol, FolderGlyphGrid::kSymbolSize, color, ratio);
    // The cache owns the heap copy and may delete it on a later insert, so callers get a pixmap by
    // value and never the cached pointer.
    cache.insert(key, new QPixmap(pixmap));
    return pixmap;
}

/// What a cell shows for a symbol no installed theme draws: a small rounded square with a
/// dot, quieter than the symbols around it, so the cell still reads as a choice.
void drawNeutralGlyph(QPainter &painter, const QRectF &rect, const QColor &color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The side is 12 px, so in a 30 px cell the square runs from 9 to 21 on both axes.
    const qreal side = FolderGlyphGrid::kSymbolSize - 3;
    const QRectF square(rect.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
    painter.setPen(QPen(ControlColors::withOpacity(color, 0.6), 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(square, 3, 3);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ControlColors::withOpacity(color, 0.6));
    painter.drawEllipse(rect.center(), 1.75, 1.75);
    painter.restore();
}

QFont emojiFont()
{
    QFont font = QGuiApplication::font();
    // The application's family comes first; the emoji family supplies the characters that it
    // lacks.
    font.setFamilies({font.family(), QStringLiteral("Noto Color Emoji")});
    font.setPixelSize(FolderGlyphGrid::kEmojiSize);
    return font;
}

QImage transparentCell(qreal ratio)
{
    // At ratio 1.5 the image is 45 pixels wide. Setting the ratio on the image lets callers go on
    // painting in the 30-unit cell coordinates.
    const int pixels = int(std::lround(FolderGlyphGrid::kCell * ratio));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(ratio);
    return image;
}

} // namespace

// The nine columns take 318 px, so a span of 330 leaves a left margin of 6; a narrower span gives
// 0 rather than a negative margin. Mouse tracking is needed for the hover light, since without it
// moves arrive only while a button is held.
FolderGlyphGrid::FolderGlyphGrid(int span, QWidget *parent)
    : QWidget(parent)
    , m_left(std::max(0, (span - kWidth) / 2))
{
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
}

void FolderGlyphGrid::setItems(const QStringList &items, bool symbols)
{
    m_items = items;
    m_symbols = symbols;
    // Both indices refer to the old list. Clearing them also cancels a press in progress, so its
    // release activates nothing from the new entries.
    m_hovered = -1;
    m_pressed = -1;
    setMinimumHeight(contentHeight());
    updateGeometry();
    update();
}

int FolderGlyphGrid::contentHeight() const
{
    // Rounds up to whole rows: 10 entries make (10 + 8) / 9 = 2 rows and a height of 4 + 60 + 6 =
    // 70. With no entries only the 4 px of padding remain.
    const qsizetype rows = (m_items.size() + kColumns - 1) / kColumns;
    return 2 * kPadding + int(rows) * kCell + int(std::max<qsizetype>(rows - 1, 0)) * kSpacing;
}

QRect FolderGlyphGrid::cellRect(qsizetype index) const
{
    // An index out of range gives a null rectangle, which contains no point.
    if (index < 0 || index >= m_items.size())
        return {};
    const int row = int(index / kColumns);
    const int column = int(index % kColumns);
    // Right to left, the columns and the margin are mirrored: column 0 starts 288 px into the
    // block, at its right end, so reading order follows the layout direction.
    const int x = isRightToLeft() ? width() - m_left - kWidth + (kColumns - 1 - column) * (kCell + kSpacing)
                                  : m_left + column * (kCell + kSpacing);
    return {x, kPadding + row * (kCell + kSpacing), kCell, kCell};
}

qsizetype FolderGlyphGrid::indexAt(const QPoint &point) const
{
    const int row = (point.y() - kPadding) / (kCell + kSpacing);
    // Integer division rounds towards zero, so y = 0 would count as row 0; the padding above has
    // to be ruled out explicitly.
    if (point.y() < kPadding || row < 0)
        return -1;
    const qsizetype first = qsizetype(row) * kColumns;
    // Checking the cells of one row through cellRect() covers both layout directions and leaves
    // the gaps unclaimed: y = 35 falls in row 0, whose cells end at 31, and yields -1.
    for (qsizetype i = first; i < std::min(first + kColumns, m_items.size()); ++i) {
        if (cellRect(i).contains(point))
            return i;
    }
    return -1;
}

QSize FolderGlyphGrid::sizeHint() const
{
    return {m_left + kWidth, contentHeight()};
}

QSize FolderGlyphGrid::minimumSizeHint() const
{
    return {m_left + kWidth, contentHeight()};
}

bool FolderGlyphGrid::drawsNeutralGlyph(const QString &symbol)
{
    const QString icon = platform::SymbolNames::themeIconName(symbol);
    return icon.isEmpty() || platform::IconThemeLookup::shared().iconPath(icon, kSymbolSize).isEmpty();
}

void FolderGlyphGrid::drawLabel(QPainter &painter, const QRectF &rect, const QString &entry, bool symbol, const QColor &color)
{
    if (!symbol) {
        painter.save();
        painter.setFont(emojiFont());
        painter.setPen(color);
        // TextDontClip lets an emoji wider or taller than the cell show whole.
        painter.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine | Qt::TextDontClip, entry);
        painter.restore();
        return;
    }
    if (drawsNeutralGlyph(entry)) {
        drawNeutralGlyph(painter, rect, color);
        return;
    }
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1;
    const QPixmap pixmap = cachedSymbol(entry, color, ratio);
    const QPointF corner = rect.center() - QPointF(kSymbolSize / 2.0, kSymbolSize / 2.0);
    painter.drawPixmap(corner, pixmap);
}

QImage FolderGlyphGrid::labelImage(const QString &entry, bool symbol, const QColor &color, qreal ratio)
{
    QImage image = transparentCell(ratio);
    QPainter painter(&image);
    drawLabel(painter, QRectF(0, 0, kCell, kCell), entry, symbol, color);
    return image;
}

QImage FolderGlyphGrid::neutralGlyphImage(const QColor &color, qreal ratio)
{
    QImage image = transparentCell(ratio);
    QPainter painter(&image);
    drawNeutralGlyph(painter, QRectF(0, 0, kCell, kCell), color);
    return image;
}

void FolderGlyphGrid::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    const QColor primary = ControlColors::primary();
    // Limits painting to the exposed rows. An exposed area from y = 100 to 200 gives rows 2 to 5,
    // that is entries 18 to 53, cut short where the list ends.
    const int firstRow = std::max(0, (event->rect().top() - kPadding) / (kCell + kSpacing));
    const int lastRow = std::max(0, (event->rect().bottom() - kPadding) / (kCell + kSpacing));
    const qsizetype end = std::min(m_items.size(), qsizetype(lastRow + 1) * kColumns);
    for (qsizetype i = qsizetype(firstRow) * kColumns; i < end; ++i) {
        const QRectF cell = cellRect(i);
        // The pressed light needs the pointer on the cell too, so dragging off puts it out. While
        // a cell is held, the hover branch lights no other.
        if (i == m_pressed && i == m_hovered)
            painter.setBrush(ControlColors::withOpacity(ControlColors::accent(), kPressedOpacity));
        else if (i == m_hovered && m_pressed < 0)
            painter.setBrush(ControlColors::withOpacity(ControlColors::secondary(), kHoverOpacity));
        else
            painter.setBrush(Qt::NoBrush);
        if (painter.brush().style() != Qt::NoBrush) {
            painter.setPen(Qt::NoPen);
            painter.drawRoundedRect(cell, kCellRadius, kCellRadius);
        }
        drawLabel(painter, cell, m_items.at(i), m_symbols, primary);
    }
}

void FolderGlyphGrid::updateCell(qsizetype index)
{
    if (index >= 0)
        update(cellRect(index));
}

void FolderGlyphGrid::setHovered(qsizetype index)
{
    if (index == m_hovered)
        return;
    updateCell(m_hovered);
    m_hovered = index;
    updateCell(m_hovered);
}

void FolderGlyphGrid::mouseMoveEvent(QMouseEvent *event)
{
    setHovered(indexAt(event->position().toPoint()));
}

void FolderGlyphGrid::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_pressed = indexAt(event->position().toPoint());
    setHovered(m_pressed);
    // setHovered() returns early when the pointer was already on this cell, so the pressed light
    // needs its own repaint.
    updateCell(m_pressed);
}

void FolderGlyphGrid::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    // The press is cleared before the repaints and the signal, so a receiver of activated() finds
    // the grid at rest.
    const qsizetype pressed = std::exchange(m_pressed, -1);
    const qsizetype released = indexAt(event->position().toPoint());
    updateCell(pressed);
    setHovered(released);
    // A press dragged off its cell chooses nothing, as a button would.
    if (pressed >= 0 && pressed == released)
        Q_EMIT activated(m_items.at(pressed));
}

void FolderGlyphGrid::leaveEvent(QEvent *event)
{
    setHovered(-1);
    QWidget::leaveEvent(event);
}

} // namespace wf
