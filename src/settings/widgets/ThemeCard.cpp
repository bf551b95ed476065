/*
 * Paints theme choices as cards with a miniature window in each, and arranges the cards in a grid
 * that adapts to its width. ThemeCard::paintEvent() prepares clip and direction, then lets
 * MiniWindow::draw() paint one preview, or two halves side by side. ThemeCardGrid computes columns
 * from the width alone, so heightForWidth(), place() and the arrow keys agree on the same layout.
 * It filters its cards' events to act as a single Tab stop: Tab enters at one card and the arrows
 * move between them.
 */
#include "ThemeCard.h"

#include "ui/ControlColors.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/ThemeRedisplay.h"

#include <QtGui/QFocusEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QApplication>
#include <QtWidgets/QStyle>

namespace wf {

namespace {

constexpr int kTitleGap = 8;
constexpr qreal kPreviewRadius = 8;
constexpr qreal kRingRadius = 11;

// Half the height as the radius gives fully round ends. The pen is left alone, so the caller has
// to switch it off first.
void fillCapsule(QPainter &painter, const QRectF &rect, const QColor &color)
{
    painter.setBrush(color);
    painter.drawRoundedRect(rect, rect.height() / 2, rect.height() / 2);
}

} // namespace

// ---- MiniWindow ----------------------------------------------------------------------------

void MiniWindow::draw(QPainter &painter, const QRectF &rect) const
{
    painter.save();
    painter.setPen(Qt::NoPen);
    // The direction is read from the painter, as a MiniWindow is no widget. The caller has to set
    // it beforehand; it mirrors the sidebar, the gradient and the rows.
    const bool rtl = painter.layoutDirection() == Qt::RightToLeft;
    if (preview.backdrop && !preview.backdrop->isEmpty()) {
        // From the top trailing corner to the bottom leading one.
        QLinearGradient gradient(rtl ? rect.topLeft() : rect.topRight(), rtl ? rect.bottomRight() : rect.bottomLeft());
        const QList<QColor> &colors = *preview.backdrop;
        // Stops are spread evenly: three colours land at 0, 0.5 and 1. A single colour is put at
        // 0, which avoids dividing by zero.
        for (int i = 0; i < colors.size(); ++i)
            gradient.setColorAt(colors.size() == 1 ? 0 : qreal(i) / (colors.size() - 1), colors[i]);
        painter.fillRect(rect, gradient);
    }

    QRectF sidebar(rect.left(), rect.top(), kSidebarWidth, rect.height());
    QRectF content(rect.left() + kSidebarWidth, rect.top(), rect.width() - kSidebarWidth, rect.height());
    if (rtl) {
        sidebar.moveRight(rect.right());
        content.moveLeft(rect.left());
    }
    painter.fillRect(sidebar, preview.sidebar);
    // With a backdrop the content area is left unfilled, so the gradient painted before shows
    // there.
    if (!preview.backdrop)
        painter.fillRect(content, preview.content);

    QColor bar = preview.text;
    bar.setAlphaF(0.55f);
    for (int i = 0; i < 4; ++i)
        fillCapsule(painter, QRectF(sidebar.left() + 5, sidebar.top() + 14 + i * 8, sidebar.width() - 10, 4), bar);

    // Six rows, each a frame at least 8 high holding a 3 px capsule 4 in from its leading edge.
    const QRectF inner = content.adjusted(5, 12, -5, 0);
    for (int n = 0; n < 6; ++n) {
        const QRectF frame(inner.left(), inner.top() + n * 11, inner.width(), 8);
        // Row 2 stands for the selected one and gets the accent; rows 1, 3 and 5 get the row
        // colour; rows 0 and 4 stay bare.
        if (n == 2 || n % 2 == 1) {
            painter.setBrush(n == 2 ? preview.accent : preview.row);
            painter.drawRoundedRect(frame, 2.5, 2.5);
        }
        // Even rows want 44, odd ones 30, both limited to the frame less 4 on each side. In a
        // frame 40 wide that gives 32 and 30; in one narrower than 8 the width is 0 and not
        // negative.
        const qreal width = qMin<qreal>(n % 2 == 0 ? 44 : 30, qMax<qreal>(0, frame.width() - 8));
        QRectF capsule(frame.left() + 4, frame.center().y() - 1.5, width, 3);
        if (rtl)
            capsule.moveRight(frame.right() - 4);
        fillCapsule(painter, capsule, n == 2 ? preview.onAccent : preview.text);
    }
    painter.restore();
}

// ---- ThemeCard -----------------------------------------------------------------------------

ThemeCard::ThemeCard(const QString &title, const ThemePreview &preview, const std::optional<ThemePreview> &trailingPreview,
                     std::function<void()> select, QWidget *parent)
    : QAbstractButton(parent)
    , m_title(title)
    , m_preview(preview)
    , m_trailing(trailingPreview)
{
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setText(title);
    setAccessibleName(title);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // An empty std::function throws when called, so without a handler nothing is connected.
    if (select)
        connect(this, &QAbstractButton::clicked, this, [select = std::move(select)] { select(); });
    // The outline takes the separator colour of the theme in force.
    followTheme(this);
}

// Depends on the checked state, and so does the width of the text. shownTitle() and paintEvent()
// both take the font from here, so the title is shortened for the weight it is drawn in.
QFont ThemeCard::titleFont() const
{
    return controlFont(12, isChecked() ? QFont::DemiBold : QFont::Normal);
}

// The inset on each side is room for the ring, which paintEvent() draws around this rectangle
// within the widget.
QRect ThemeCard::previewRect() const
{
    return QRect(kRingInset, kRingInset, qMax(0, width() - 2 * kRingInset), kPreviewHeight);
}

QString ThemeCard::shownTitle() const
{
    return QFontMetrics(titleFont()).elidedText(m_title, Qt::ElideRight, width());
}

QSize ThemeCard::sizeHint() const
{
    // Measured in the heavier weight whether or not the card is checked, so selecting a card does
    // not change its height. The sum follows paintEvent() from top to bottom: inset, preview,
    // inset, gap, title.
    const int titleHeight = QFontMetrics(controlFont(12, QFont::DemiBold)).height();
    return QSize(ThemeCardGrid::kMinimumColumn, kPreviewHeight + 2 * kRingInset + kTitleGap + titleHeight);
}

QSize ThemeCard::minimumSizeHint() const
{
    return sizeHint();
}

void ThemeCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setLayoutDirection(layoutDirection());
    const QRectF area = previewRect();

    QPainterPath clip;
    clip.addRoundedRect(area, kPreviewRadius, kPreviewRadius);
    painter.save();
    painter.setClipPath(clip);
    if (m_trailing) {
        // The trailing preview fills the whole area, then the other is painted over its leading
        // half. Both are laid out on the full area and cut by the clip: 120 wide, the second still
        // arranges itself across 120 and shows 60, so the halves join as one window.
        MiniWindow{*m_trailing}.draw(painter, area);
        // The leading half, exactly half the width whatever the card's width.
        const qreal half = area.width() * 0.5;
        QRectF leading(area.left(), area.top(), half, area.height());
        if (layoutDirection() == Qt::RightToLeft)
            leading.moveRight(area.right());
        // Intersecting keeps the rounded clip set above; replacing it would square the corners of
        // this half.
        painter.setClipRect(leading, Qt::IntersectClip);
        MiniWindow{m_preview}.draw(painter, area);
    } else {
        MiniWindow{m_preview}.draw(painter, area);
    }
    painter.restore();

    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(ControlColors::withOpacity(ControlColors::separator(), 0.6), 0.5));
    painter.drawRoundedRect(area.adjusted(0.25, 0.25, -0.25, -0.25), kPreviewRadius, kPreviewRadius);

    const QRectF ring = QRectF(area).adjusted(-kRingInset, -kRingInset, kRingInset, kRingInset);
    // One ring serves two meanings: full accent for the checked card, half opacity for a card that
    // merely has the focus. On a checked card the focus makes no visible difference.
    if (isChecked() || m_keyboardFocus) {
        QColor color = ControlColors::accent();
        if (!isChecked())
            color = ControlColors::withOpacity(color, 0.5);
        painter.setPen(QPen(color, 2));
        painter.drawRoundedRect(ring.adjusted(1, 1, -1, -1), kRingRadius - 1, kRingRadius - 1);
    }

    painter.setFont(titleFont());
    painter.setPen(isChecked() ? ControlColors::primary() : ControlColors::secondary());
    const QRectF titleRect(0, ring.bottom() + kTitleGap, width(), height() - ring.bottom() - kTitleGap);
    painter.drawText(titleRect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, shownTitle());
}

void ThemeCard::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void ThemeCard::focusInEvent(QFocusEvent *event)
{
    // Everything but a mouse click counts. The grid moves the focus with Qt::OtherFocusReason on
    // arrow keys, and those moves have to show the ring as well.
    m_keyboardFocus = event->reason() != Qt::MouseFocusReason;
    QAbstractButton::focusInEvent(event);
    update();
}

void ThemeCard::focusOutEvent(QFocusEvent *event)
{
    m_keyboardFocus = false;
    QAbstractButton::focusOutEvent(event);
    update();
}

// ---- ThemeCardGrid -------------------------------------------------------------------------

ThemeCardGrid::ThemeCardGrid(const QList<ThemeCard *> &cards, QWidget *parent)
    : QWidget(parent)
    , m_cards(cards)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    for (ThemeCard *card : std::as_const(m_cards)) {
        // Reparenting hands the cards over to the grid, which deletes them with itself. Their
        // order in the list is their order on screen.
        card->setParent(this);
        card->installEventFilter(this);
    }
    resetTabStop();
}

// n columns need n - 1 gaps, so one gap is added to the width before dividing. With a minimum of
// 100 and a spacing of 10, say, a width of 320 gives 330 / 110 = 3. A narrower width than one
// column still gives 1.
int ThemeCardGrid::columnCount(int width)
{
    return qMax(1, (width + kSpacing) / (kMinimumColumn + kSpacing));
}

// Shares the width left after the gaps. In the same example, 350 gives 3 columns of (350 - 20) / 3
// = 110. Beyond the maximum the cards stop growing and space stays free after the last column.
int ThemeCardGrid::columnWidth(int width)
{
    const int columns = columnCount(width);
    return qBound(kMinimumColumn, (width - kSpacing * (columns - 1)) / columns, kMaximumColumn);
}

// The first card can speak for the rest, since a card's size hint depends on constants and the
// font and not on its title or state.
int ThemeCardGrid::rowHeight() const
{
    return m_cards.isEmpty() ? 0 : m_cards.first()->sizeHint().height();
}

int ThemeCardGrid::heightForWidth(int width) const
{
    if (m_cards.isEmpty())
        return 0;
    const int columns = columnCount(width);
    // Division rounded up, so a last row that is partly filled counts: 7 cards in 3 columns give 9
    // / 3 = 3 rows, with two gaps between them.
    const int rows = (int(m_cards.size()) + columns - 1) / columns;
    return rows * rowHeight() + (rows - 1) * kSpacing;
}

QSize ThemeCardGrid::sizeHint() const
{
    const int width = 4 * kMaximumColumn + 3 * kSpacing;
    return QSize(width, heightForWidth(width));
}

QSize ThemeCardGrid::minimumSizeHint() const
{
    return QSize(kMinimumColumn, heightForWidth(kMinimumColumn));
}

void ThemeCardGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void ThemeCardGrid::place()
{
    const int columns = columnCount(width());
    const int column = columnWidth(width());
    const int height = rowHeight();
    for (int i = 0; i < m_cards.size(); ++i) {
        // Positions are worked out left to right and mirrored by visualRect() when the layout runs
        // the other way. In 3 columns, card 4 lands in column 1 of row 1, counting from 0.
        const int x = (i % columns) * (column + kSpacing);
        const int y = (i / columns) * (height + kSpacing);
        m_cards[i]->setGeometry(QStyle::visualRect(layoutDirection(), rect(), QRect(x, y, column, height)));
    }
}

// The other cards keep click focus: Tab passes them by, while a click or setFocus() still reaches
// them.
void ThemeCardGrid::makeTabStop(ThemeCard *stop)
{
    for (ThemeCard *card : std::as_const(m_cards))
        card->setFocusPolicy(card == stop ? Qt::StrongFocus : Qt::ClickFocus);
}

// Chooses where Tab enters the group: the selected card, or the first one when none is selected.
// As long as a card has the focus the present stop is left as it is.
void ThemeCardGrid::resetTabStop()
{
    if (m_cards.isEmpty())
        return;
    ThemeCard *stop = m_cards.first();
    for (ThemeCard *card : std::as_const(m_cards)) {
        if (card->hasFocus())
            return; // the person is in the group: Tab leaves from where they are
    }
    for (ThemeCard *card : std::as_const(m_cards)) {
        if (card->isSelected()) {
            stop = card;
            break;
        }
    }
    makeTabStop(stop);
}

bool ThemeCardGrid::eventFilter(QObject *watched, QEvent *event)
{
    auto *card = qobject_cast<ThemeCard *>(watched);
    if (!card || !m_cards.contains(card))
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::FocusIn) {
        makeTabStop(card);
    } else if (event->type() == QEvent::FocusOut) {
        // Leaving the group: Tab comes back in at the selected card.
        auto *next = qobject_cast<ThemeCard *>(QApplication::focusWidget());
        // The widget is null when the focus goes to no widget of the program, and that counts as
        // leaving too. A move from card to card is left to the FocusIn branch.
        if (!next || !m_cards.contains(next))
            resetTabStop();
    } else if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const int columns = columnCount(width());
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        // Steps are indexes into the list, so Left and Right run on into the neighbouring row. Up
        // and Down jump by the column count in force at the present width.
        int step = 0;
        switch (key->key()) {
        case Qt::Key_Left: step = rtl ? 1 : -1; break;
        case Qt::Key_Right: step = rtl ? -1 : 1; break;
        case Qt::Key_Up: step = -columns; break;
        case Qt::Key_Down: step = columns; break;
        default: return false;
        }
        // With 5 cards in 3 columns, Down from card 1 goes to 4, while Down from 3 would be 6 and
        // leaves the focus where it is. This moves the focus alone and selects nothing.
        const int target = int(m_cards.indexOf(card)) + step;
        if (target >= 0 && target < m_cards.size()) {
            makeTabStop(m_cards[target]);
            m_cards[target]->setFocus(Qt::OtherFocusReason);
        }
        // Consumed even at the edge, so QAbstractButton's own arrow-key handling does not move the
        // focus out of the group.
        return true;
    }
    // Focus events are passed on, because the card needs them itself to show or drop its ring.
    return false;
}

} // namespace wf
