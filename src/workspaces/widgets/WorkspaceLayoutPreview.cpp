/*
 * Paints the miniature window from a stored outline, size, folder name and title bar height. The
 * setters store new data and request a repaint; the pane geometry is computed anew in each paint
 * from the layout and the number of entries per pane, so no layout is kept that could go stale. A
 * paint goes from back to front: shadow, background, title dots, panes with their text and chips,
 * and last the window's edge. The panes are drawn in coordinates that start at the window's top
 * left, the shadow and the edge in those of the widget.
 */
#include "workspaces/widgets/WorkspaceLayoutPreview.h"

#include "platform/UserFolders.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/ThemeRedisplay.h"
#include "views/SymbolPixmap.h"
#include "workspaces/WorkspaceLocation.h"
#include "workspaces/WorkspacePreviewGeometry.h"
#include "workspaces/widgets/WorkspaceAccessibility.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

namespace wf {

namespace {

constexpr double kRadius = 9;
constexpr double kPadding = 5;
constexpr double kSpacing = 3;
constexpr double kChipHeight = 17;

// Draws one folder as a rounded chip: the symbol 5 px in from the left, then the name, cut with an
// ellipsis to the room that is left. In a box 100 wide at x = 0 the symbol starts at 5, the text
// at 5 + 8 + 4 = 17, and the text gets 100 − 5 − 17 = 78.
void drawChip(QPainter &painter, const QRectF &box, const QUrl &url, double ratio)
{
    const WorkspaceLocation location(url, platform::homeFolderPath());
    const QColor text = ControlColors::primary();
    painter.setPen(Qt::NoPen);
    painter.setBrush(ControlColors::withOpacity(text, 0.06));
    painter.drawRoundedRect(box, 4, 4);
    constexpr int kIcon = 8;
    double x = box.x() + 5;
    painter.drawPixmap(QPointF(x, box.center().y() - kIcon / 2.0),
                       symbolPixmap(WorkspaceLocation::symbolName(location.kind), kIcon, ControlColors::accent(), ratio));
    x += kIcon + 4;
    const QFont font = controlFont(10.5);
    painter.setFont(font);
    painter.setPen(text);
    // A box narrower than 22 px would give a negative width; the floor at 0 keeps the text
    // rectangle valid.
    const QRectF textBox(x, box.y(), std::max(0.0, box.right() - 5 - x), box.height());
    painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(font).elidedText(location.name, Qt::ElideRight, textBox.width()));
}

} // namespace

WorkspaceLayoutPreview::WorkspaceLayoutPreview(const WorkspaceOutline &outline, QSize size, const QString &emptyPaneName,
                                               double titleBar, QWidget *parent)
    : QWidget(parent)
    , m_outline(outline)
    , m_size(size)
    , m_emptyPaneName(emptyPaneName)
    , m_titleBar(titleBar)
{
    installWorkspaceAccessibility();
    // The margin counts on both sides, the downward offset once: a 300 × 170 window gives a widget
    // of 310 × 182.
    setFixedSize(size.width() + 2 * kShadowMargin, size.height() + 2 * kShadowMargin + kShadowOffset);
    followTheme(this);
}

void WorkspaceLayoutPreview::setOutline(const WorkspaceOutline &outline)
{
    // An equal outline costs no repaint, so a caller may pass the current one at each of its own
    // refreshes.
    if (m_outline == outline)
        return;
    m_outline = outline;
    update();
}

void WorkspaceLayoutPreview::setEmptyPaneName(const QString &name)
{
    m_emptyPaneName = name;
    update();
}

QRect WorkspaceLayoutPreview::windowRect() const
{
    return QRect(QPoint(kShadowMargin, kShadowMargin), m_size);
}

QString WorkspaceLayoutPreview::accessibleText() const
{
    //: VoiceOver label of the miniature window; placeholder is the layout name
    return tr("%1 preview").arg(paneLayouts::title(m_outline.layout));
}

void WorkspaceLayoutPreview::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double ratio = devicePixelRatioF();
    const QColor text = ControlColors::primary();
    const QColor secondary = ControlColors::secondary();
    const QRectF window = QRectF(windowRect());
    QPainterPath shape;
    shape.addRoundedRect(window, kRadius, kRadius);

    // A soft shadow under the window, a few widening rings of faint black.
    painter.setPen(Qt::NoPen);
    // The rings overlap, so the shadow is densest next to the window, where all five lie on each
    // other. Each has an alpha of int(255 * 0.1 / 5) = 5. The outermost reaches 5 px out, which is
    // the room kShadowMargin leaves.
    for (int ring = 5; ring >= 1; --ring) {
        QPainterPath halo;
        halo.addRoundedRect(window.translated(0, kShadowOffset).adjusted(-ring, -ring, ring, ring), kRadius + ring,
                            kRadius + ring);
        painter.fillPath(halo, QColor(0, 0, 0, int(255 * 0.1 / 5)));
    }
    // Filled after the rings, because their shapes also cover the window's own area.
    painter.fillPath(shape, ControlColors::content());

    // Until the matching restore, the rounded shape clips the panes and the origin is the window's
    // top left. The clip is set before the translation because `shape` is in widget coordinates.
    painter.save();
    painter.setClipPath(shape);
    painter.translate(window.topLeft());
    // The title bar's three dots.
    painter.setBrush(ControlColors::withOpacity(text, 0.14));
    // The dots are 6 px across at x = 6, 16 and 26, centred in the bar's height: a 14 px bar puts
    // them at y = 4.
    for (int dot = 0; dot < 3; ++dot)
        painter.drawEllipse(QRectF(6 + dot * 10, (m_titleBar - 6) / 2, 6, 6));

    // The geometry needs only the number of entries in each pane; what fits follows from that and
    // the sizes.
    QList<int> counts;
    for (const QList<WorkspaceOutline::Entry> &pane : m_outline.panes)
        counts << int(pane.size());
    const WorkspacePreviewGeometry geometry(m_outline.layout, m_size, m_titleBar, counts);
    for (qsizetype i = 0; i < geometry.panes.size(); ++i) {
        const WorkspacePreviewGeometry::Pane &pane = geometry.panes.at(i);
        // A pane of the geometry without a list in the outline is drawn as an empty one instead of
        // reading past the end.
        const QList<WorkspaceOutline::Entry> entries = i < m_outline.panes.size() ? m_outline.panes.at(i)
                                                                                    : QList<WorkspaceOutline::Entry>();
        painter.save();
        // Intersecting keeps the rounded clip of the window in force; replacing it would let the
        // outer panes paint over the round corners.
        painter.setClipRect(pane.rect, Qt::IntersectClip);
        painter.fillRect(pane.rect, ControlColors::content());
        const QRectF inner = pane.rect.adjusted(kPadding, kPadding, -kPadding, -kPadding);
        // `y` is the top of whatever comes next: the header and each chip move it down by their
        // height plus 3 px, so a chip takes 20.
        double y = inner.top();
        if (pane.header) {
            const QFont font = controlFont(9.5, QFont::DemiBold);
            painter.setFont(font);
            painter.setPen(secondary);
            const double height = QFontMetricsF(font).height();
            //: Label of a pane in the workspace layout preview; placeholder is its number
            painter.drawText(QRectF(inner.left(), y, inner.width(), height), Qt::AlignLeft | Qt::AlignVCenter,
                             tr("Pane %1").arg(i + 1));
            y += height + kSpacing;
        }
        if (entries.isEmpty()) {
            QFont font = controlFont(10);
            font.setItalic(true);
            painter.setFont(font);
            painter.setPen(secondary);
            // Room for two lines, since the sentence wraps in a narrow pane.
            const double height = 2 * QFontMetricsF(font).lineSpacing();
            //: Workspace layout preview: a pane with no saved folder; placeholder is the folder it opens
            painter.drawText(QRectF(inner.left(), y, inner.width(), height), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                             tr("Opens %1").arg(m_emptyPaneName));
        }
        // The lookup by `e` is not checked here: it relies on `visible` staying within the count
        // that was passed to the geometry for this pane.
        for (int e = 0; e < pane.visible; ++e) {
            drawChip(painter, QRectF(inner.left(), y, inner.width(), kChipHeight), entries.at(e).url, ratio);
            y += kChipHeight + kSpacing;
        }
        if (pane.overflow > 0) {
            const QFont font = controlFont(10);
            painter.setFont(font);
            painter.setPen(secondary);
            //: Workspace layout preview: tabs that don't fit in a pane
            painter.drawText(QRectF(inner.left(), y, inner.width(), QFontMetricsF(font).height()),
                             Qt::AlignLeft | Qt::AlignVCenter, tr("+%1 more").arg(pane.overflow));
        }
        // A 0.5 px line is centred on its path, so the inset of 0.25 keeps its full width inside
        // the pane's clip.
        painter.setPen(QPen(ControlColors::separator(), 0.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(pane.rect.adjusted(0.25, 0.25, -0.25, -0.25));
        painter.restore();
        painter.setPen(Qt::NoPen);
    }
    painter.restore();

    // Drawn after the restore, and so over the panes and free of their clip. The radius shrinks
    // with the inset, which keeps the line parallel to the window's shape.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(ControlColors::withOpacity(text, 0.14), 0.5));
    painter.drawRoundedRect(window.adjusted(0.25, 0.25, -0.25, -0.25), kRadius - 0.25, kRadius - 0.25);
}

} // namespace wf
