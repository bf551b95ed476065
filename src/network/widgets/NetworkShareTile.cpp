/*
 * Puts one network share on screen, as a tile or as a list row, and turns clicks and keys into
 * calls on the share's parts. A common base handles input and the menu, so the two variants differ
 * in layout and painting. Their constructors create the eject button and the spinner from the
 * mounted and busy state found at that moment, and nothing here revisits that choice: a share
 * whose state changes needs a new widget. Painting then takes the spinner's presence as the sign
 * to leave out the drive symbol.
 */
#include "network/widgets/NetworkShareTile.h"

#include "app/AppState.h"
#include "network/widgets/NetworkPageParts.h"
#include "network/widgets/NetworkShareButtons.h"
#include "operations/widgets/TransferGauges.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ThemeRedisplay.h"
#include "views/SymbolPixmap.h"

#include <QtGui/QContextMenuEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QMenu>

namespace wf {

namespace {

constexpr auto kDriveSymbol = "externaldrive.connected.to.line.below";

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(alpha);
    return color;
}

QFont fontOf(int pixels, QFont::Weight weight)
{
    return networkPageFont(pixels, weight);
}

} // namespace

// The body reads m_parts throughout, because `parts` has been moved from by then.
NetworkShareButton::NetworkShareButton(NetworkShareParts parts, QWidget *parent) : QAbstractButton(parent), m_parts(std::move(parts))
{
    setObjectName(QStringLiteral("network.share.") + m_parts.share.name.toLower());
    setAccessibleName(m_parts.share.name);
    setAccessibleDescription(m_parts.share.sizeText(false));
    setToolTip(m_parts.share.name.toHtmlEscaped());
    setFocusPolicy(Qt::StrongFocus);
    // Makes Qt repaint on enter and leave. The paint code reads underMouse(), so without this the
    // hover fill could appear late or linger.
    setAttribute(Qt::WA_Hover);
    connect(this, &QAbstractButton::clicked, this, [this] { m_parts.openOrConnect(); });
    followTheme(this);
}

void NetworkShareButton::showMenu(const QPoint &globalPosition)
{
    QMenu menu(this);
    m_parts.fillMenu(menu);
    menu.exec(globalPosition);
}

// A request from the keyboard has no meaningful pointer position, so the menu then opens at the
// widget's centre.
void NetworkShareButton::contextMenuEvent(QContextMenuEvent *event)
{
    showMenu(event->reason() == QContextMenuEvent::Mouse ? event->globalPos() : mapToGlobal(rect().center()));
}

// Return and Enter go through click(), which emits the same clicked signal as the mouse. Space is
// left to QAbstractButton. F10 counts only with Shift alone: Ctrl+Shift+F10 falls through to the
// base class.
void NetworkShareButton::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    if (event->key() == Qt::Key_Menu || (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier)) {
        showMenu(mapToGlobal(rect().center()));
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

// No layout is installed: the children made here get their places in resizeEvent(), so a new child
// needs a line there too.
NetworkShareTile::NetworkShareTile(NetworkShareParts parts, QWidget *parent) : NetworkShareButton(std::move(parts), parent)
{
    setFixedHeight(kHeight);
    setMinimumWidth(120);
    m_menu = new NetworkShareMenuButton(22, 0.35, this);
    m_menu->setObjectName(QStringLiteral("network.menu.") + m_parts.share.name.toLower());
    // Maps the button's bottom left corner, so the menu drops down from beneath it.
    connect(m_menu, &QAbstractButton::clicked, this, [this] { showMenu(m_menu->mapToGlobal(QPoint(0, m_menu->height()))); });
    if (m_parts.share.isMounted()) {
        m_eject = new NetworkEjectButton(1.0, this);
        m_eject->setObjectName(QStringLiteral("network.eject.") + m_parts.share.name.toLower());
        connect(m_eject, &QAbstractButton::clicked, this, [this] { m_parts.eject(); });
    }
    if (m_parts.isBusy()) {
        m_spinner = new SmallSpinner(this);
        m_spinner->setFixedSize(16, 16);
    }
}

// Places the children by hand. In a tile 200 px wide the menu button's right edge lands at 194 and
// its top at 6, 4 px into the padding on both sides, while the eject button's bottom edge keeps
// the full 10 px from the tile's.
void NetworkShareTile::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    m_menu->move(width() - kPadding - m_menu->width() + 4, kPadding - 4);
    if (m_eject)
        m_eject->move(kPadding, height() - kPadding - NetworkEjectButton::kSize);
    // Centres the spinner in the 30 px band that the drive symbol otherwise fills: 10 + (30 - 16)
    // / 2 puts its top at 17.
    if (m_spinner)
        m_spinner->move(kPadding + 4, kPadding + (30 - m_spinner->height()) / 2);
}

void NetworkShareTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor text = ControlColors::primary();
    // The half-pixel inset centres the 1 px outline on whole pixels; on the bare rect half of it
    // would fall outside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(withAlpha(text, 0.06), 1));
    painter.setBrush(withAlpha(text, underMouse() || hasFocus() ? 0.07 : 0.04));
    painter.drawRoundedRect(box, 10, 10);

    if (!m_spinner) {
        const QColor tint = m_parts.share.isMounted() ? text : ControlColors::secondary();
        const QPixmap drive = symbolPixmap(QString::fromLatin1(kDriveSymbol), 24, tint, devicePixelRatioF());
        // Centring uses the device-independent height, since the pixmap holds more pixels than
        // that on a scaled screen.
        painter.drawPixmap(QPointF(kPadding, kPadding + (30 - drive.deviceIndependentSize().height()) / 2), drive);
    }
    const int textWidth = width() - 2 * kPadding;
    // Skips the top padding, the 30 px symbol band and a gap of 8, so the name starts at 48.
    int y = kPadding + 30 + 8;
    const QFont nameFont = fontOf(13, QFont::DemiBold);
    painter.setFont(nameFont);
    painter.setPen(text);
    const QFontMetrics nameMetrics(nameFont);
    painter.drawText(QRect(kPadding, y, textWidth, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     nameMetrics.elidedText(m_parts.share.name, Qt::ElideRight, textWidth));
    y += nameMetrics.height() + 2;
    const QFont sizeFont = fontOf(11, QFont::Normal);
    painter.setFont(sizeFont);
    painter.setPen(ControlColors::secondary());
    const QFontMetrics sizeMetrics(sizeFont);
    painter.drawText(QRect(kPadding, y, textWidth, sizeMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     sizeMetrics.elidedText(m_parts.share.sizeText(true), Qt::ElideRight, textWidth));
    if (hasFocus()) {
        painter.setPen(QPen(ControlColors::accent(), 2));
        painter.setBrush(Qt::NoBrush);
        // Moves in by 1 px and shortens the radius from 10 to 9, which keeps the focus ring
        // parallel to the outline.
        painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), 9, 9);
    }
}


NetworkShareRow::NetworkShareRow(NetworkShareParts parts, QWidget *parent) : NetworkShareButton(std::move(parts), parent)
{
    setFixedHeight(kHeight);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 0, 6, 0);
    layout->setSpacing(6);
    // The stretch takes the free width and pushes the buttons to the right end. The symbol, name
    // and size under it are painted, not laid out.
    layout->addStretch(1);
    m_menu = new NetworkShareMenuButton(22, 0.0, this);
    m_menu->setObjectName(QStringLiteral("network.menu.") + m_parts.share.name.toLower());
    connect(m_menu, &QAbstractButton::clicked, this, [this] { showMenu(m_menu->mapToGlobal(QPoint(0, m_menu->height()))); });
    layout->addWidget(m_menu);
    if (m_parts.share.isMounted()) {
        m_eject = new NetworkEjectButton(0.45, this);
        m_eject->setObjectName(QStringLiteral("network.eject.") + m_parts.share.name.toLower());
        connect(m_eject, &QAbstractButton::clicked, this, [this] { m_parts.eject(); });
        layout->addWidget(m_eject);
    } else {
        // Reserves the eject button's width on an unmounted share, so the menu button doesn't move
        // out to the row's edge.
        layout->addSpacing(NetworkEjectButton::kSize);
    }
    if (m_parts.isBusy()) {
        m_spinner = new SmallSpinner(this);
        m_spinner->setFixedSize(12, 12);
        // Stays outside the layout and sits at (8, 8), the spot where paintEvent() would draw the
        // 12 px symbol.
        m_spinner->move(8, (kHeight - 12) / 2);
    }
}

// The "…" button is fully transparent at rest, yet stays in the layout. Raising its resting
// opacity shows it while the pointer is anywhere on the row, and leaveEvent() lowers it again.
void NetworkShareRow::enterEvent(QEnterEvent *event)
{
    m_menu->setRestingOpacity(1.0);
    QAbstractButton::enterEvent(event);
}

void NetworkShareRow::leaveEvent(QEvent *event)
{
    m_menu->setRestingOpacity(0.0);
    QAbstractButton::leaveEvent(event);
}

void NetworkShareRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor text = ControlColors::primary();
    if (underMouse() || hasFocus()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(text, 0.07));
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
    }
    int x = 8;
    if (!m_spinner) {
        const QColor tint = m_parts.share.isMounted() ? text : ControlColors::secondary();
        const QPixmap drive = symbolPixmap(QString::fromLatin1(kDriveSymbol), 12, tint, devicePixelRatioF());
        painter.drawPixmap(QPointF(x, (kHeight - drive.deviceIndependentSize().height()) / 2), drive);
    }
    x += 12 + 8;
    // The texts end 8 px before the menu button, so painting depends on the place the layout gave
    // it.
    const int right = m_menu->x() - 8;
    const QFont nameFont = fontOf(13, QFont::Normal);
    const QFontMetrics nameMetrics(nameFont);
    const QString size = m_parts.share.sizeText(false);
    const QFont sizeFont = fontOf(11, QFont::Normal);
    const QFontMetrics sizeMetrics(sizeFont);
    // The size text may take at most half of the room, and the name gets the rest less a 10 px
    // gap. With x = 28, right = 300 and a size text 60 px wide, sizeWidth is 62 and nameWidth 300
    // - 28 - 72 = 200. The max() calls keep both from going negative in a very narrow row.
    const int sizeWidth = std::min(sizeMetrics.horizontalAdvance(size) + 2, std::max(0, (right - x) / 2));
    const int nameWidth = std::max(0, right - x - (size.isEmpty() ? 0 : sizeWidth + 10));
    painter.setFont(nameFont);
    painter.setPen(text);
    painter.drawText(QRect(x, 0, nameWidth, kHeight), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     nameMetrics.elidedText(m_parts.share.name, Qt::ElideRight, nameWidth));
    if (!size.isEmpty()) {
        painter.setFont(sizeFont);
        painter.setPen(ControlColors::secondary());
        painter.drawText(QRect(right - sizeWidth, 0, sizeWidth, kHeight), Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                         sizeMetrics.elidedText(size, Qt::ElideRight, sizeWidth));
    }
}


} // namespace wf
