/*
 * Lays out and paints one row: a glyph child at the left, then the title, an optional second line
 * and an optional shortcut drawn by paintEvent(). The texts are settled in the constructor, so a
 * row keeps its path for life. Hovering and setHighlighted() both lead to followActive(), which
 * recolours the glyph and repaints the rest. sizeHint(), resizeEvent() and paintEvent() share the
 * same paddings and fonts and must change together.
 */
#include "window/widgets/HistoryRow.h"

#include "model/locations/VirtualLocations.h"
#include "model/locations/LocationNames.h"
#include "platform/Paths.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/ThemeRedisplay.h"
#include "window/widgets/BreadcrumbGlyphView.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

namespace wf {

namespace {

constexpr qreal kTitleFont = 12.5;
constexpr qreal kSubtitleFont = 10.5;
constexpr qreal kShortcutFont = 10.5;
constexpr double kActiveSubtitleOpacity = 0.88;
constexpr double kActiveShortcutOpacity = 0.85;

// Measuring and painting both take their fonts from these functions, so that the size hint fits
// what is drawn.
QFont titleFont() { return controlFont(kTitleFont, QFont::Medium); }
QFont subtitleFont() { return controlFont(kSubtitleFont); }
QFont shortcutFont() { return controlFont(kShortcutFont, QFont::Medium); }

} // namespace

// m_url is made from the member m_path, as the parameter has been moved from by then; m_path must
// therefore stay declared before m_url. m_path keeps the text as it was given.
HistoryRow::HistoryRow(QString path, std::optional<QString> shortcut, bool highlighted, std::function<void()> onTap,
                       QWidget *parent)
    : QWidget(parent)
    , m_path(std::move(path))
    , m_url(platform::fileUrl(expandingTilde(m_path)))
    , m_shortcut(std::move(shortcut))
    , m_onTap(std::move(onTap))
    , m_highlighted(highlighted)
{
    setObjectName(QStringLiteral("breadcrumb.historyRow"));
    setAccessibleName(m_path);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    const std::optional<QString> local = platform::localPath(m_url);
    // An empty optional differs from "/", so a location without a local path gets its title from
    // locationTitle().
    m_title = local == QStringLiteral("/") ? QStringLiteral("/") : locationTitle(m_url);
    // A virtual location leaves m_subtitle unset, which makes the row one line high.
    if (!isVirtualLocation(m_url))
        m_subtitle = folderDisplayName(m_url);

    m_glyph = new BreadcrumbGlyphView(m_url, kGlyphSize, QFont::Medium, this);
    // Presses on the glyph go to the row, so a click there counts like one on the text.
    m_glyph->setAttribute(Qt::WA_TransparentForMouseEvents);
    followActive();
    // The glyph's colour is stored in its palette, while paintEvent() reads its colours anew; a
    // theme change therefore has to set it again.
    followTheme(this, [this] { followActive(); });
}

void HistoryRow::setHighlighted(bool highlighted)
{
    // HistoryDropdown::followHighlight() calls this on each row, and those that stay as they are
    // skip the repaint.
    if (highlighted == m_highlighted)
        return;
    m_highlighted = highlighted;
    followActive();
}

void HistoryRow::followActive()
{
    QPalette palette = m_glyph->palette();
    // White stands out on the accent capsule; on the bare row the glyph takes the accent colour
    // itself.
    palette.setColor(m_glyph->foregroundRole(), isActive() ? QColor(Qt::white) : ControlColors::accent());
    m_glyph->setPalette(palette);
    m_glyph->update();
    update();
}

QSize HistoryRow::sizeHint() const
{
    const int texts = QFontMetrics(titleFont()).height() + (m_subtitle ? QFontMetrics(subtitleFont()).height() : 0);
    // The taller of text block and glyph decides: lines of 16 and 14 px beside a 20 px glyph give
    // 30 px plus the padding.
    const int height = std::max(texts, m_glyph->sizeHint().height()) + 2 * kPaddingY;
    int width = 2 * (kOuterPadding + kPaddingX) + kGlyphColumn + kSpacing
        + std::max(QFontMetrics(titleFont()).horizontalAdvance(m_title),
                   m_subtitle ? QFontMetrics(subtitleFont()).horizontalAdvance(*m_subtitle) : 0);
    if (m_shortcut)
        width += kSpacing + kMinimumGap + QFontMetrics(shortcutFont()).horizontalAdvance(*m_shortcut);
    return {width, height};
}

// Room for the glyph column alone, since the texts can be elided down to nothing; the height does
// not shrink.
QSize HistoryRow::minimumSizeHint() const
{
    return {2 * (kOuterPadding + kPaddingX) + kGlyphColumn, sizeHint().height()};
}

QRect HistoryRow::capsuleRect() const
{
    return rect().adjusted(kOuterPadding, 0, -kOuterPadding, 0);
}

void HistoryRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const QSize glyph = m_glyph->sizeHint();
    const int columnLeft = kOuterPadding + kPaddingX;
    // Centred in a column of fixed width, so the titles of all rows start at the same x whatever
    // the glyph's width.
    m_glyph->setGeometry(columnLeft + (kGlyphColumn - glyph.width()) / 2, (height() - glyph.height()) / 2,
                         glyph.width(), glyph.height());
}

void HistoryRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool active = isActive();
    const QRect capsule = capsuleRect();
    if (active) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(capsule), kCornerRadius, kCornerRadius);
        painter.fillPath(shape, ControlColors::accent());
    }
    const QColor white(Qt::white);
    const QRect content = capsule.adjusted(kPaddingX, kPaddingY, -kPaddingX, -kPaddingY);

    // QRect::right() is the last pixel inside, so one more gives the edge: a rectangle at 10 that
    // is 100 wide has right() 109 and its edge at 110.
    int right = content.right() + 1;
    if (m_shortcut) {
        painter.setFont(shortcutFont());
        painter.setPen(active ? ControlColors::withOpacity(white, kActiveShortcutOpacity) : ControlColors::secondary());
        const int width = painter.fontMetrics().horizontalAdvance(*m_shortcut);
        painter.drawText(QRect(right - width, content.top(), width, content.height()), Qt::AlignVCenter | Qt::AlignRight,
                         *m_shortcut);
        // The shortcut is drawn in full and the texts get what is left, with a gap between.
        right -= width + kMinimumGap;
    }

    const int left = content.left() + kGlyphColumn + kSpacing;
    // In a row too narrow for any text the difference is negative.
    const int textWidth = std::max(0, right - left);
    const QFontMetrics titleMetrics(titleFont());
    const int subtitleHeight = m_subtitle ? QFontMetrics(subtitleFont()).height() : 0;
    // Centres both lines as one block: 40 px of content with lines of 16 and 14 px leaves 5 px
    // above.
    int top = content.top() + (content.height() - titleMetrics.height() - subtitleHeight) / 2;
    painter.setFont(titleFont());
    painter.setPen(active ? white : ControlColors::primary());
    painter.drawText(QRect(left, top, textWidth, titleMetrics.height()), Qt::AlignVCenter | Qt::AlignLeft,
                     titleMetrics.elidedText(m_title, Qt::ElideRight, textWidth));
    if (m_subtitle) {
        top += titleMetrics.height();
        painter.setFont(subtitleFont());
        painter.setPen(active ? ControlColors::withOpacity(white, kActiveSubtitleOpacity) : ControlColors::secondary());
        // Elided in the middle, so that both the start and the end of the name stay readable,
        // whereas the title loses its end.
        painter.drawText(QRect(left, top, textWidth, subtitleHeight), Qt::AlignVCenter | Qt::AlignLeft,
                         painter.fontMetrics().elidedText(*m_subtitle, Qt::ElideMiddle, textWidth));
    }
}

void HistoryRow::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    m_hovered = true;
    followActive();
}

void HistoryRow::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    m_hovered = false;
    followActive();
}

void HistoryRow::mousePressEvent(QMouseEvent *event)
{
    // Another button pressed meanwhile clears the flag, and the click with it. Accepting the event
    // keeps it from going on to the parent.
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void HistoryRow::mouseReleaseEvent(QMouseEvent *event)
{
    // The release comes to the row that was pressed even when the pointer has left it, so the
    // position is checked: dragging out cancels the click.
    const bool clicked = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    // Runs last, because activating a path can have the dropdown replace its rows, this one
    // included.
    if (clicked && m_onTap)
        m_onTap();
}

} // namespace wf
