/*
 * Presents one reading of a volume as a start card with a capacity bar, a menu and keyboard
 * control. Static helpers turn a reading into texts, a colour and a bar width, without needing a
 * card. setVolume() hands the texts to the base card, the tooltip and the accessible name, and
 * keeps the reading in m_volume, from which painting and the menu work. The size hint and the
 * painting compute the same text column separately, so a change to fonts or spacing has to reach
 * both.
 */
#include "network/widgets/VolumeCard.h"

#include "operations/FileOperations.h"
#include "platform/ByteCountFormatter.h"
#include "ui/ControlColors.h"
#include "ui/ThemeService.h"
#include "ui/widgets/ControlFont.h"
#include "views/SymbolPixmap.h"
#include "views/widgets/RightClickCatcher.h"

#include <QtGui/QCursor>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QMenu>
#include <QtWidgets/QScrollArea>

#include <algorithm>
#include <cmath>

namespace wf {

VolumeCard::VolumeCard(const VolumesCache::Volume &volume, bool selected, std::function<void()> onSelect,
                       std::function<void()> onOpen, QWidget *parent)
    : StartCard(Symbol{symbolName(volume), ControlColors::secondary()}, kIconFrame, volume.name, capacityText(volume),
                selected, std::move(onSelect), std::move(onOpen), parent)
    , m_volume(volume)
{
    setObjectName(QStringLiteral("volumeCard"));
    setFixedWidth(kWidth);
    setFocusPolicy(Qt::StrongFocus);
    // The base class already has the symbol and texts, but the tooltip and accessible name are set
    // only in setVolume().
    setVolume(volume);
    // The callback asks for the pointer's position when it runs, as it gets none passed in.
    new RightClickCatcher(this, [this] { showMenu(QCursor::pos()); });
}

void VolumeCard::setVolume(const VolumesCache::Volume &volume)
{
    m_volume = volume;
    setIcon(Symbol{symbolName(volume), ControlColors::secondary()});
    setTitle(volume.name);
    setSubtitle(capacityText(volume));
    // The name is the volume's label or a share's name, which anyone may have written: the
    // tooltip is rich text, so it gets the name escaped.
    setToolTip(QStringLiteral("<p style='white-space:pre'>%1</p>").arg(toolTipText(volume).toHtmlEscaped()));
    // Reads, for example, "System, Startup disk, 120 GB free of 500 GB"; the middle part is left
    // out for a volume that isn't the root.
    QStringList spoken{volume.name};
    if (const QString startup = startupText(volume); !startup.isEmpty())
        spoken.append(startup);
    spoken.append(capacityText(volume));
    setAccessibleName(spoken.join(QStringLiteral(", ")));
    // The bar is painted from m_volume alone, so a repaint is requested whatever the setters above
    // do.
    update();
}

QString VolumeCard::capacityText(const VolumesCache::Volume &volume)
{
    using platform::ByteCountUnits;
    //: Start page: a volume's free and whole capacity, "12 GB free of 500 GB"
    return tr("%1 free of %2")
        .arg(platform::formattedByteCount(volume.availableBytes, ByteCountUnits::megabytesToTera),
             platform::formattedByteCount(volume.totalBytes, ByteCountUnits::megabytesToTera));
}

QString VolumeCard::toolTipText(const VolumesCache::Volume &volume)
{
    return volume.name + QStringLiteral(" · ") + capacityText(volume);
}

double VolumeCard::usedFraction(const VolumesCache::Volume &volume)
{
    // Keeps a zero or negative total out of the division below.
    if (volume.totalBytes < 1)
        return 0;
    // Subtracts in double, so a free count above the total gives a negative number, which max()
    // lifts to 0, instead of wrapping round.
    const double used = std::max<double>(0, double(volume.totalBytes) - double(volume.availableBytes));
    return used / double(volume.totalBytes);
}

QColor VolumeCard::barColor(const VolumesCache::Volume &volume)
{
    if (volume.totalBytes < 1)
        return ControlColors::accent();
    const double used = usedFraction(volume);
    // The higher limit has to be tested first, as anything that passes it would pass the lower one
    // too. Both limits are inclusive: of 500 units, 40 free gives 0.92 and red, 100 free gives 0.8
    // and orange.
    if (used >= 0.92)
        return ControlColors::systemRed();
    if (used >= 0.8)
        return ControlColors::systemOrange();
    return ControlColors::accent();
}

double VolumeCard::usedWidth(const VolumesCache::Volume &volume)
{
    // A half full volume gets 94 of the 188 px.
    return kBarWidth * std::min(1.0, usedFraction(volume));
}

QString VolumeCard::symbolName(const VolumesCache::Volume &volume)
{
    // isRoot wins over isRemovable: a system running from a removable drive still shows the
    // internal symbol.
    if (!volume.isRoot && volume.isRemovable)
        return QStringLiteral("externaldrive.fill");
    return QStringLiteral("internaldrive.fill");
}

QString VolumeCard::startupText(const VolumesCache::Volume &volume)
{
    if (!volume.isRoot)
        return QString();
    //: Start page: written small after the name of the volume the system runs from
    return tr("Startup disk");
}

void VolumeCard::fillMenu(QMenu &menu) const
{
    if (m_volume.isRoot || (!m_volume.isEjectable && !m_volume.isRemovable))
        return;
    // The action captures its own copy of the URL rather than the card, so it still works if the
    // card has been deleted while the menu was open.
    const QUrl url = m_volume.url;
    QString name = m_volume.name;
    // An ampersand in the name is a character, not a mnemonic.
    name.replace(QLatin1Char('&'), QStringLiteral("&&"));
    //: Start page: a volume card's menu item that unmounts or ejects the volume named in the quotes
    // The eject beeps on failure itself; the card goes once the cache no longer lists it.
    menu.addAction(tr("Eject “%1”").arg(name), &menu, [url] { FileOperations::ejectQuietly(url); });
}

void VolumeCard::showMenu(const QPoint &globalPosition)
{
    // The menu has no parent, because exec() runs an event loop in which the card may be deleted,
    // and a parent would then delete this stack object. Nothing after exec() touches the card.
    QMenu menu;
    fillMenu(menu);
    if (!menu.isEmpty())
        menu.exec(globalPosition);
}

QFont VolumeCard::nameFont() const
{
    return controlFont(13, QFont::DemiBold);
}

QFont VolumeCard::startupFont() const
{
    return controlFont(10, QFont::Medium);
}

QFont VolumeCard::freeFont() const
{
    return controlFont(10.5);
}

// The taller of icon frame and text column decides, plus 11 px above and below. With a name 16 px
// high and a capacity line of 13, the column is 16 + 4 + 5 + 4 + 13 = 42, which beats the 32 px
// icon and gives 64.
QSize VolumeCard::sizeHint() const
{
    const double column = QFontMetricsF(nameFont()).height() + kTextSpacing + kBarHeight + kTextSpacing
        + QFontMetricsF(freeFont()).height();
    return QSize(kWidth, int(std::ceil(std::max<double>(kIconFrame, column) + 2 * kPaddingY)));
}

// Equal to the size hint, so a layout that respects minimum sizes can't squeeze the text column.
QSize VolumeCard::minimumSizeHint() const
{
    return sizeHint();
}

void VolumeCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Comes first, as the focus ring, symbol and texts are drawn over the card's background.
    paintCard(painter);
    if (hasFocus()) {
        // Where the keyboard is, inside the card's own outline.
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(ControlColors::withOpacity(ControlColors::accent(), 0.8), 2));
        // The radius shrinks by the same 2.5 px as the rect, which keeps the ring parallel to the
        // card's edge.
        painter.drawRoundedRect(QRectF(rect()).adjusted(2.5, 2.5, -2.5, -2.5), kRadius - 2.5, kRadius - 2.5);
    }

    const QRectF frame(kPaddingX, (height() - kIconFrame) / 2.0, kIconFrame, kIconFrame);
    const QPixmap glyph = symbolPixmap(symbolName(m_volume), kIconPoints, ControlColors::secondary(), devicePixelRatioF());
    // Converts device pixels to logical ones: a glyph 48 pixels wide at ratio 2 is centred as 24.
    const QSizeF glyphSize = QSizeF(glyph.size()) / glyph.devicePixelRatio();
    painter.drawPixmap(QPointF(frame.center().x() - glyphSize.width() / 2, frame.center().y() - glyphSize.height() / 2), glyph);

    const double left = frame.right() + kIconGap;
    const double width = std::max(0.0, this->width() - left - kPaddingX);
    const QFontMetricsF nameMetrics(nameFont());
    const QFontMetricsF startupMetrics(startupFont());
    const QFontMetricsF freeMetrics(freeFont());
    const double column = nameMetrics.height() + kTextSpacing + kBarHeight + kTextSpacing + freeMetrics.height();
    double y = (height() - column) / 2;

    // Name row: the name takes what the startup text leaves.
    const QString startup = startupText(m_volume);
    // The startup text gets at most half of the line. On a line of 180 px, a startup text 60 px
    // wide leaves the name 180 - 60 - 6 = 114.
    const double startupWidth = startup.isEmpty() ? 0 : std::min(width / 2, startupMetrics.horizontalAdvance(startup));
    const double nameRoom = std::max(0.0, width - (startup.isEmpty() ? 0 : startupWidth + kNameSpacing));
    const QString name = nameMetrics.elidedText(m_volume.name, Qt::ElideRight, nameRoom);
    painter.setFont(nameFont());
    painter.setPen(ControlColors::primary());
    const QRectF nameRect(left, y, nameRoom, nameMetrics.height());
    painter.drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, name);
    if (!startup.isEmpty()) {
        // Follows the width of the name as drawn, not the room reserved for it, so the startup
        // text stays 6 px behind a short name too.
        const double startupLeft = left + std::min(nameRoom, nameMetrics.horizontalAdvance(name)) + kNameSpacing;
        painter.setFont(startupFont());
        painter.setPen(ControlColors::tertiary());
        painter.drawText(QRectF(startupLeft, y, startupWidth, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         startupMetrics.elidedText(startup, Qt::ElideRight, startupWidth));
    }
    y += nameMetrics.height() + kTextSpacing;

    // Capacity bar: the track, then the used part over it.
    painter.setPen(Qt::NoPen);
    painter.setBrush(ThemeService::controlHoverStyle());
    painter.drawRoundedRect(QRectF(left, y, kBarWidth, kBarHeight), kBarHeight / 2, kBarHeight / 2);
    if (const double used = usedWidth(m_volume); used > 0) {
        painter.setBrush(barColor(m_volume));
        // A sliver narrower than the capsule's ends is clipped to the track's shape.
        QPainterPath track;
        track.addRoundedRect(QRectF(left, y, kBarWidth, kBarHeight), kBarHeight / 2, kBarHeight / 2);
        // The saved state ends the clip again; left in place, it would cut off the capacity line
        // below the bar.
        painter.save();
        painter.setClipPath(track);
        // Draws at least 5 px, so that both rounded ends keep their shape: a volume 1% full has a
        // used width of 1.88 px but shows 5. An empty one draws nothing.
        painter.drawRoundedRect(QRectF(left, y, std::max(used, kBarHeight), kBarHeight), kBarHeight / 2, kBarHeight / 2);
        painter.restore();
    }
    y += kBarHeight + kTextSpacing;

    painter.setFont(freeFont());
    painter.setPen(ControlColors::secondary());
    painter.drawText(QRectF(left, y, width, freeMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     freeMetrics.elidedText(capacityText(m_volume), Qt::ElideRight, width));
}

void VolumeCard::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (key == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        performSelect();
        return;
    }
    // Enter on the number pad arrives with KeypadModifier set, so that one modifier is masked out
    // before the test.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        performAction();
        return;
    }
    if (key == Qt::Key_Menu || (key == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier)) {
        showMenu(mapToGlobal(QPoint(width() / 2, height() / 2)));
        return;
    }
    if ((key == Qt::Key_Left || key == Qt::Key_Right) && event->modifiers() == Qt::NoModifier && parentWidget()) {
        QList<VolumeCard *> row = parentWidget()->findChildren<VolumeCard *>(Qt::FindDirectChildrenOnly);
        row.removeIf([](const VolumeCard *card) { return card->isHidden(); });
        // Sorts by position, since findChildren() returns children in child order, which needn't
        // match the order on screen.
        std::sort(row.begin(), row.end(), [](const VolumeCard *a, const VolumeCard *b) { return a->x() < b->x(); });
        // At either end the index falls outside the row and the focus stays put, without wrapping.
        // With three cards, Right on the last gives 3, which is out of range. The key is consumed
        // all the same, so it doesn't reach the base class.
        const qsizetype at = row.indexOf(this) + (key == Qt::Key_Right ? 1 : -1);
        if (at >= 0 && at < row.size())
            row.at(at)->setFocus(Qt::OtherFocusReason);
        return;
    }
    StartCard::keyPressEvent(event);
}

void VolumeCard::focusInEvent(QFocusEvent *event)
{
    StartCard::focusInEvent(event);
    // The row scrolls sideways without bars: the card the keyboard reached comes into view.
    for (QWidget *up = parentWidget(); up; up = up->parentWidget()) {
        if (auto *scroll = qobject_cast<QScrollArea *>(up)) {
            // Zero margins scroll just far enough to show the card, and the loop stops at the
            // nearest enclosing scroll area.
            scroll->ensureWidgetVisible(this, 0, 0);
            break;
        }
    }
    update();
}

void VolumeCard::focusOutEvent(QFocusEvent *event)
{
    StartCard::focusOutEvent(event);
    // Removes the focus ring, which paintEvent() draws only while the card has focus.
    update();
}

} // namespace wf
