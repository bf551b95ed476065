#include "window/PaneLayoutGlyph.h"

#include "model/RawValue.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QIconEngine>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QPalette>

#include <array>

namespace wf {

namespace {

void collectRects(const PaneLayoutNode &node, const QRectF &rect, QList<QRectF> &rects)
{
    if (node.isPane()) {
        rects.append(rect);
        return;
    }
    const std::vector<PaneLayoutNode> &children = node.children();
    const std::vector<double> &weights = node.weights();
    const auto n = double(children.size());
    const bool horizontal = node.axis() == PaneLayoutNode::Axis::horizontal;
    const double extent = (horizontal ? rect.width() : rect.height()) - PaneLayoutGlyph::gap * (n - 1);
    double start = horizontal ? rect.left() : rect.top();
    for (size_t i = 0; i < children.size(); ++i) {
        const double share = weights.at(i) * extent;
        const QRectF child = horizontal ? QRectF(start, rect.top(), share, rect.height())
                                        : QRectF(rect.left(), start, rect.width(), share);
        collectRects(children[i], child, rects);
        start += share + PaneLayoutGlyph::gap;
    }
}

// Paints the glyph in the palette's text colour at whatever size a menu asks for, so the
// image follows a palette change without being rebuilt.
class MenuImageEngine : public QIconEngine
{
public:
    explicit MenuImageEngine(PaneLayout layout)
        : m_layout(layout)
    {
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        const QPalette palette = QGuiApplication::palette();
        const QColor color = palette.color(mode == QIcon::Disabled ? QPalette::Disabled : QPalette::Active, QPalette::Text);
        // Keep the glyph's proportions in whatever rectangle the menu offers.
        QSizeF size = PaneLayoutGlyph::menuImageSize;
        size.scale(QSizeF(rect.size()), Qt::KeepAspectRatio);
        const QPointF origin(rect.x() + (rect.width() - size.width()) / 2, rect.y() + (rect.height() - size.height()) / 2);
        painter->save();
        painter->translate(origin);
        painter->scale(size.width() / PaneLayoutGlyph::menuImageSize.width(),
                       size.height() / PaneLayoutGlyph::menuImageSize.height());
        PaneLayoutGlyph::paint(*painter, m_layout, QRectF(QPointF(0, 0), PaneLayoutGlyph::menuImageSize), false, 1, color);
        painter->restore();
    }

    QSize actualSize(const QSize &, QIcon::Mode, QIcon::State) override
    {
        return PaneLayoutGlyph::menuImageSize.toSize();
    }

    // Asked for on screens of ratio 1: QIcon marks whatever comes back as ratio 1, so the
    // pixmap must have exactly the requested pixels.
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return render(size, mode, state, 1);
    }

    // Qt asks in device pixels at the screen's ratio; from there the image is made at ratio 2
    // or more.
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        const qreal screen = std::max<qreal>(scale, 1);
        return render((QSizeF(size) / screen).toSize(), mode, state, std::max<qreal>(screen, 2));
    }

    QIconEngine *clone() const override { return new MenuImageEngine(m_layout); }
    QString key() const override { return QStringLiteral("PaneLayoutGlyph"); }

private:
    QPixmap render(const QSize &logical, QIcon::Mode mode, QIcon::State state, qreal ratio)
    {
        QPixmap pixmap((QSizeF(logical) * ratio).toSize());
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), logical), mode, state);
        return pixmap;
    }

    PaneLayout m_layout;
};

} // namespace

QList<QRectF> PaneLayoutGlyph::paneRects(PaneLayout layout, QSizeF box, double lineWidth)
{
    const double inset = lineWidth / 2;
    const QRectF drawing = QRectF(QPointF(0, 0), box).adjusted(inset, inset, -inset, -inset);
    QList<QRectF> rects;
    collectRects(paneLayouts::tree(layout), drawing, rects);
    return rects;
}

void PaneLayoutGlyph::paint(QPainter &painter, PaneLayout layout, const QRectF &box, bool selected, double lineWidth,
                            const QColor &color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(box.topLeft());
    QColor fill = color;
    fill.setAlphaF(float(color.alphaF() * (selected ? 0.35 : 0.12)));
    QColor stroke = color;
    stroke.setAlphaF(float(color.alphaF() * (selected ? 1.0 : 0.85)));
    for (const QRectF &rect : paneRects(layout, box.size(), lineWidth)) {
        QPainterPath path;
        path.addRoundedRect(rect, cornerRadius, cornerRadius);
        painter.fillPath(path, fill);
        painter.strokePath(path, QPen(stroke, lineWidth));
    }
    painter.restore();
}

QIcon PaneLayoutGlyph::menuImage(PaneLayout layout)
{
    // Built on first request and kept for the process, so menus rebuilt from scratch share one
    // image per layout.
    static std::array<QIcon, allCases<PaneLayout>().size()> cache;
    QIcon &icon = cache.at(size_t(layout));
    if (icon.isNull())
        icon = QIcon(new MenuImageEngine(layout));
    return icon;
}

} // namespace wf
