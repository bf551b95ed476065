/*
 * Draws a round chevron button whose role, fixed at construction, decides its object name, its
 * text and the way the chevron points. Hover events call fadeTo(), whose animation writes
 * m_opacity and asks for a repaint; paintEvent() then applies that opacity to the whole drawing.
 */
#include "sidebar/widgets/SidebarDockButton.h"

#include "ui/ControlColors.h"
#include "ui/ThemeService.h"
#include "views/SymbolPixmap.h"

#include <QtCore/QVariantAnimation>
#include <QtGui/QPainter>

namespace wf {

namespace {

constexpr int kGlyph = 11;
// The initial m_opacity in the header repeats this value. Change both together, or the button
// looks different before its first hover than after it.
constexpr double kRestingOpacity = 0.55;
constexpr int kFadeMs = 120;

} // namespace

SidebarDockButton::SidebarDockButton(Role role, std::function<void()> action, QWidget *parent)
    : RoundButton(parent)
    , m_role(role)
    , m_action(std::move(action))
    , m_fade(new QVariantAnimation(this))
{
    m_fade->setDuration(kFadeMs);
    m_fade->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_opacity = value.toDouble();
        update();
    });
    // These names are fixed identifiers such as "sidebar.dock.hide", kept apart from the
    // translated text().
    const QString name = role == Role::expand     ? QStringLiteral("expand")
                         : role == Role::hide     ? QStringLiteral("hide")
                         : role == Role::collapse ? QStringLiteral("collapse")
                                                  : QStringLiteral("show");
    setObjectName(QStringLiteral("sidebar.dock.") + name);
    setFixedSize(kSize, kSize);
    setToolTip(text(role));
    setAccessibleName(text(role));
    connect(this, &QAbstractButton::clicked, this, [this] {
        // Calling an empty std::function would throw, so a button without an action ignores the
        // click.
        if (m_action)
            m_action();
    });
}

QString SidebarDockButton::symbol() const
{
    return m_role == Role::expand || m_role == Role::show ? QStringLiteral("chevron.right") : QStringLiteral("chevron.left");
}

QString SidebarDockButton::text(Role role)
{
    //: Compact layout sidebar toggle tooltip
    switch (role) {
    case Role::expand:
        return tr("Expand sidebar");
    case Role::hide:
        return tr("Hide sidebar");
    case Role::collapse:
        return tr("Collapse sidebar");
    case Role::show:
        return tr("Show sidebar");
    }
    // Reached only by a value outside the enumerators; each named role returns above.
    return {};
}

void SidebarDockButton::fadeTo(double opacity)
{
    // Starts from the opacity reached so far: leaving at 0.8 fades from 0.8 to 0.55 without a
    // jump.
    m_fade->stop();
    m_fade->setStartValue(m_opacity);
    m_fade->setEndValue(opacity);
    m_fade->start();
}

void SidebarDockButton::enterEvent(QEnterEvent *event)
{
    RoundButton::enterEvent(event);
    fadeTo(1);
}

void SidebarDockButton::leaveEvent(QEvent *event)
{
    RoundButton::leaveEvent(event);
    fadeTo(kRestingOpacity);
}

void SidebarDockButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Set before any drawing, so circle, ring and chevron fade as one.
    painter.setOpacity(m_opacity);
    const QRectF circle(rect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(ThemeService::floatingStyle());
    painter.drawEllipse(circle);
    // The ring lies inside the circle.
    painter.setPen(QPen(QColor(255, 255, 255, int(0.12 * 255)), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
    const QPixmap glyph = symbolPixmap(symbol(), kGlyph, ControlColors::primary(), devicePixelRatioF());
    // With a 26 px button and an 11 px glyph the offset is 7.5; dividing by 2.0 keeps the half
    // pixel.
    painter.drawPixmap(QPointF((width() - kGlyph) / 2.0, (height() - kGlyph) / 2.0), glyph);
}

} // namespace wf
