/*
 * Draws one app icon with its name and passes a pick on to the icon service. A click or Enter asks
 * the service to select the tile's choice and leaves the tile's own check state alone. The
 * service's change signals then run follow(), which compares the choice read through m_current
 * with the tile's own and sets the mark that paintEvent draws. The service is held by reference,
 * so it must outlive the tile.
 */
#include "AppearanceIconTile.h"

#include "ui/ControlColors.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/ThemeRedisplay.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>

namespace wf {

namespace {

constexpr int kGap = 3;
constexpr qreal kRadius = 8;

QFont nameFont()
{
    return controlFont(10);
}

} // namespace

AppearanceIconTile::AppearanceIconTile(AppIconService &service, AppIconService::Choice choice, Current current,
                                       QWidget *parent)
    : QAbstractButton(parent)
    , m_service(service)
    , m_choice(choice)
    , m_current(std::move(current))
{
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    const QString name = AppIconService::title(choice);
    setText(name);
    setAccessibleName(name);
    setToolTip(name);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] { m_service.select(m_choice); });
    connect(&service, &AppIconService::choiceChanged, this, &AppearanceIconTile::follow);
    connect(&service, &AppIconService::seasonalOnChanged, this, &AppearanceIconTile::follow);
    followTheme(this);
    // The signals report only later changes, so the starting mark is set here.
    follow();
}

void AppearanceIconTile::follow()
{
    // With an empty m_current the tile stays unchecked.
    setChecked(m_current && m_current(m_service) == m_choice);
    update();
}

QSize AppearanceIconTile::sizeHint() const
{
    const QFontMetrics metrics(nameFont());
    // Measured in the font paintEvent uses, so the name fits: a 30 px name gives 36 + 12 = 48 px,
    // a 50 px name 62 px.
    const int width = qMax(kIconSide, metrics.horizontalAdvance(text()));
    return QSize(width + 2 * kPadding, kIconSide + kGap + metrics.height() + 2 * kPadding);
}

void AppearanceIconTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF bounds = rect();
    if (isChecked()) {
        const QColor accent = ControlColors::accent();
        painter.setPen(Qt::NoPen);
        painter.setBrush(ControlColors::withOpacity(accent, 0.16));
        painter.drawRoundedRect(bounds, kRadius, kRadius);
        // A 1 px pen is centred on its path. Moving the path in by half a pixel keeps the whole
        // outline inside the tile: at 48 px wide it runs from 0.5 to 47.5.
        painter.setPen(QPen(accent, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), kRadius - 0.5, kRadius - 0.5);
    } else if (hasFocus()) {
        painter.setPen(QPen(ControlColors::withOpacity(ControlColors::accent(), 0.5), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), kRadius - 0.5, kRadius - 0.5);
    }

    const QRectF icon((width() - kIconSide) / 2.0, kPadding, kIconSide, kIconSide);
    const QImage image = m_service.renderedImage(m_choice, kIconSide);
    if (!image.isNull()) {
        // Fitted into the square, keeping its proportions.
        QSizeF size = image.size();
        // A 72 by 36 image becomes 36 by 18 and is then centred, which leaves 9 px free above and
        // below it.
        size.scale(icon.size(), Qt::KeepAspectRatio);
        QRectF target(QPointF(), size);
        target.moveCenter(icon.center());
        painter.drawImage(target, image);
    }

    painter.setFont(nameFont());
    painter.setPen(isChecked() ? ControlColors::primary() : ControlColors::secondary());
    const QRectF nameRect(kPadding, icon.bottom() + kGap, width() - 2 * kPadding, height() - icon.bottom() - kGap - kPadding);
    painter.drawText(nameRect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, text());
}

void AppearanceIconTile::keyPressEvent(QKeyEvent *event)
{
    // click() emits clicked just as the mouse does, so Enter takes the same way through the
    // service.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

} // namespace wf
