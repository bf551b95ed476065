/*
 * Lays out menu entries as a column of headers, notes, dividers and rows, and paints the rows.
 * Each row holds a copy of its item and a callback, so a left release on it or activateMenuItem()
 * ends in the panel's choose function with that item. The highlight goes through MenuKeyboard
 * where there is one, so the pointer and the keys work on the same current row. sizeHint() and
 * paintEvent() rest on the same paddings and must change together, as the panel takes its width
 * from the hints.
 */
#include "rules/widgets/RuleMenuPanel.h"

#include "model/SystemColors.h"
#include "rules/widgets/RuleTextLabel.h"
#include "ui/ControlColors.h"
#include "ui/widgets/Divider.h"
#include "ui/widgets/MenuAccessibility.h"
#include "ui/widgets/ThemeRedisplay.h"
#include "views/SymbolPixmap.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

#include <algorithm>

namespace wf {

namespace {

constexpr int kPanelInset = 5;  // the row's hover fill sits this far inside the panel
constexpr int kLabelPadX = 10;
constexpr int kLabelPadY = 5;
constexpr int kLeadingColumn = 18;
constexpr int kSpacing = 8;
constexpr int kDot = 9;
constexpr int kSymbolPoints = 12;
constexpr int kCheckPoints = 11;
constexpr qreal kCornerRadius = 10;

QFont titleFont(const QFont &base)
{
    return rulePixelFont(base, 13, QFont::Normal);
}

QFont detailFont(const QFont &base)
{
    return rulePixelFont(base, 11, QFont::Normal);
}

QPixmap symbol(const QWidget *row, const QString &name, int points, const QColor &color, bool bold)
{
    return symbolPixmap(name, points, color, row->devicePixelRatioF(), bold);
}

// The holder's layout makes the content its child, so both are deleted together. Item rows are not
// wrapped: they span the panel and inset their own fill while painting.
QWidget *padded(QWidget *content, const QMargins &margins, QWidget *parent)
{
    auto *holder = new QWidget(parent);
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(margins);
    layout->setSpacing(0);
    layout->addWidget(content);
    return holder;
}

} // namespace

RuleMenuRow::RuleMenuRow(RuleMenuItem item, bool checkable, std::function<void()> choose, QWidget *parent)
    : QWidget(parent)
    , m_item(std::move(item))
    , m_checkable(checkable)
    , m_choose(std::move(choose))
{
    setObjectName(m_item.title);
    setFont(titleFont(font()));
    // Moves must arrive with no button held, since mouseMoveEvent() stands in for a lost enter.
    setMouseTracking(true);
    setEnabled(!m_item.disabled);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    followTheme(this);
}

std::optional<bool> RuleMenuRow::menuItemChecked() const
{
    // No value means the row has no check state at all. Once one item in the panel is checked, the
    // others report false instead.
    if (!m_checkable && !m_item.checked)
        return std::nullopt;
    return m_item.checked;
}

QColor RuleMenuRow::titleColor() const
{
    if (m_item.destructive)
        return SystemColors::red.in(ControlColors::scheme());
    return m_item.disabled ? ControlColors::secondary() : ControlColors::primary();
}

QRectF RuleMenuRow::leadingRect() const
{
    if (!m_item.tint && m_item.symbol.isEmpty())
        return {};
    // With these constants the column runs from x 15 to 33 and the title starts at 41; a row
    // without a dot or symbol returns a null rectangle and its title starts at 15.
    return QRectF(kPanelInset + kLabelPadX, 0, kLeadingColumn, height());
}

QSize RuleMenuRow::sizeHint() const
{
    const int text = std::max(QFontMetrics(font()).height(), QFontMetrics(detailFont(font())).height());
    // The tallest of the text, 16 and 12, plus 5 above and below: text 15 high gives 16 + 10 = 26.
    const int height = std::max({text, kLeadingColumn - 2, kSymbolPoints}) + 2 * kLabelPadY;
    // Both side paddings, the title and one gap: a title 100 wide with nothing else gives 30 + 100
    // + 8 = 138.
    int width = 2 * (kPanelInset + kLabelPadX) + QFontMetrics(font()).horizontalAdvance(m_item.title) + kSpacing;
    if (!leadingRect().isNull())
        width += kLeadingColumn + kSpacing;
    if (!m_item.detail.isEmpty())
        width += QFontMetrics(detailFont(font())).horizontalAdvance(m_item.detail) + kSpacing;
    if (m_item.checked)
        width += kCheckPoints;
    return {width, height};
}

void RuleMenuRow::setMenuHighlighted(bool highlighted)
{
    // A disabled row never looks reachable, from the keys or the pointer.
    const bool shown = highlighted && isEnabled();
    if (shown == m_hovered)
        return;
    m_hovered = shown;
    update();
}

void RuleMenuRow::activateMenuItem()
{
    // Tested here as well as for the pointer, because a call from the keys does not pass through
    // Qt's mouse handling.
    if (isEnabled() && m_choose)
        m_choose();
}

void RuleMenuRow::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    if (!isEnabled())
        return;
    if (MenuKeyboard *keyboard = MenuKeyboard::of(this))
        keyboard->setCurrent(this);
    else
        setMenuHighlighted(true);
}

void RuleMenuRow::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    setMenuHighlighted(false);
}

void RuleMenuRow::mouseMoveEvent(QMouseEvent *event)
{
    QWidget::mouseMoveEvent(event);
    // Qt's enter goes astray when the popup opens under the pointer: a move counts as one.
    if (!m_hovered && isEnabled() && rect().contains(event->position().toPoint())) {
        if (MenuKeyboard *keyboard = MenuKeyboard::of(this))
            keyboard->setCurrent(this);
    }
}

void RuleMenuRow::mouseReleaseEvent(QMouseEvent *event)
{
    // A press dragged off the row and let go outside chooses nothing, since Qt sends the release
    // to the row that was pressed.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        activateMenuItem();
    // Accepted in either case, so the release does not travel on to the panel behind the row.
    event->accept();
}

void RuleMenuRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF fill = QRectF(rect()).adjusted(kPanelInset, 0, -kPanelInset, 0);
    if (m_hovered && isEnabled()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(ControlColors::withOpacity(ControlColors::primary(), 0.08));
        painter.drawRoundedRect(fill, 6, 6);
    }
    const QColor red = SystemColors::red.in(ControlColors::scheme());
    const QColor secondary = ControlColors::secondary();
    const double ratio = devicePixelRatioF();
    const double midY = height() / 2.0;
    double x = fill.left() + kLabelPadX;
    if (const QRectF leading = leadingRect(); !leading.isNull()) {
        if (m_item.tint) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(*m_item.tint);
            painter.drawEllipse(QRectF(leading.center().x() - kDot / 2.0, midY - kDot / 2.0, kDot, kDot));
        } else {
            const QPixmap pixmap = symbol(this, m_item.symbol, kSymbolPoints, m_item.destructive ? red : secondary, false);
            // The pixmap is measured in device pixels and the painter works in logical ones: 24
            // pixels at a ratio of 2 take up 12.
            const QSizeF size = QSizeF(pixmap.size()) / ratio;
            painter.drawPixmap(QPointF(leading.center().x() - size.width() / 2, midY - size.height() / 2), pixmap);
        }
        x = leading.right() + kSpacing;
    }

    // From the trailing edge inwards: the check, then the detail; the title takes what is left.
    double right = fill.right() - kLabelPadX;
    if (m_item.checked) {
        const QPixmap pixmap = symbol(this, QStringLiteral("checkmark"), kCheckPoints, secondary, true);
        const QSizeF size = QSizeF(pixmap.size()) / ratio;
        painter.drawPixmap(QPointF(right - size.width(), midY - size.height() / 2), pixmap);
        right -= size.width() + kSpacing;
    }
    if (!m_item.detail.isEmpty()) {
        const QFont font = detailFont(this->font());
        const QFontMetrics metrics(font);
        // The detail is served before the title. With 100 left, a detail of 60 leaves the title
        // 100 - 60 - 8 = 32; one of 200 is cut to 92 and leaves it nothing.
        const double width = std::min<double>(metrics.horizontalAdvance(m_item.detail), std::max(0.0, right - x - kSpacing));
        painter.setFont(font);
        painter.setPen(secondary);
        painter.drawText(QRectF(right - width, 0, width, height()), Qt::AlignVCenter | Qt::AlignRight,
                         metrics.elidedText(m_item.detail, Qt::ElideRight, int(width)));
        right -= width + kSpacing;
    }
    painter.setFont(font());
    painter.setPen(titleColor());
    const double titleWidth = std::max(0.0, right - x);
    painter.drawText(QRectF(x, 0, titleWidth, height()), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                     QFontMetrics(font()).elidedText(m_item.title, Qt::ElideRight, int(titleWidth)));
}

RuleMenuPanel::RuleMenuPanel(int width, const QList<RuleMenuEntry> &entries, std::function<void(const RuleMenuItem &)> choose,
                             QWidget *parent)
    : MenuSurface(kCornerRadius, parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 5, 0, 5);
    column->setSpacing(1);
    // Found out before any row is made, as one checked item makes every row of the panel
    // checkable.
    const bool checkable = std::ranges::any_of(entries, [](const RuleMenuEntry &entry) {
        return entry.kind() == RuleMenuEntry::Kind::item && entry.menuItem().checked;
    });
    for (const RuleMenuEntry &entry : entries) {
        switch (entry.kind()) {
        case RuleMenuEntry::Kind::header: {
            QLabel *label = ruleSheetLabel(entry.text(), 10.5, QFont::DemiBold, true, nullptr);
            markMenuStaticText(label);
            m_texts << label;
            column->addWidget(padded(label, QMargins(15, 6, 15, 2), this));
            break;
        }
        case RuleMenuEntry::Kind::note: {
            QLabel *label = ruleSheetLabel(entry.text(), 11, QFont::Normal, true, nullptr);
            label->setWordWrap(true);
            markMenuStaticText(label);
            m_texts << label;
            column->addWidget(padded(label, QMargins(15, 6, 15, 6), this));
            break;
        }
        case RuleMenuEntry::Kind::divider:
            column->addWidget(padded(new Divider(Qt::Horizontal), QMargins(10, 4, 10, 4), this));
            ++m_dividers;
            break;
        case RuleMenuEntry::Kind::item: {
            // Copied, and captured by value along with the callback, because the entries belong to
            // the caller and the rows outlive this constructor.
            const RuleMenuItem item = entry.menuItem();
            auto *row = new RuleMenuRow(item, checkable, [choose, item] { choose(item); }, this);
            m_rows << row;
            column->addWidget(row);
            break;
        }
        }
    }
    // The width asked for is the least: a row whose title needs more (a long folder name in
    // "Export the rules of …") widens the panel rather than being cut. Measured polished, with
    // the font the row will draw in.
    for (RuleMenuRow *row : std::as_const(m_rows)) {
        row->ensurePolished();
        width = std::max(width, row->sizeHint().width());
    }
    // The cap is two thirds of the screen's free width, 1280 of 1920, and at least 1. It is
    // applied after the widening, so it wins over a long title, which is then cut while painting.
    if (const QScreen *screen = this->screen())
        width = std::min(width, std::max(1, screen->availableGeometry().width() * 2 / 3));
    setFixedWidth(width);
    // Taken after the width is final: a wrapped note grows taller as the panel gets narrower, so
    // its height can only be asked for at that width.
    setFixedHeight(column->hasHeightForWidth() ? column->totalHeightForWidth(width) : column->totalSizeHint().height());
}

} // namespace wf
