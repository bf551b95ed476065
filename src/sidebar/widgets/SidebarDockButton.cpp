#include "sidebar/widgets/SidebarDockButton.h"

#include "ui/ControlColors.h"
#include "views/SymbolPixmap.h"

#include <QtGui/QPainter>

namespace wf {

namespace {

constexpr int kGlyph = 11;

} // namespace

SidebarDockButton::SidebarDockButton(Role role, std::function<void()> action, QWidget *parent)
    : RoundButton(parent)
    , m_role(role)
    , m_action(std::move(action))
{
    const QString name = role == Role::expand ? QStringLiteral("expand") : role == Role::hide ? QStringLiteral("hide") : QStringLiteral("collapse");
    setObjectName(QStringLiteral("sidebar.dock.") + name);
    setFixedSize(kSize, kSize);
    setToolTip(text(role));
    setAccessibleName(text(role));
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_action)
            m_action();
    });
}

QString SidebarDockButton::symbol() const
{
    return m_role == Role::expand ? QStringLiteral("chevron.right") : QStringLiteral("chevron.left");
}

QString SidebarDockButton::text(Role role)
{
    switch (role) {
    case Role::expand:
        return tr("Expand sidebar");
    case Role::hide:
        return tr("Hide sidebar");
    case Role::collapse:
        return tr("Collapse sidebar");
    }
    return {};
}

void SidebarDockButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ControlColors::withOpacity(ControlColors::primary(), isHovered() ? 0.12 : 0.06));
    painter.drawEllipse(QRectF(rect()));
    const QPixmap glyph = symbolPixmap(symbol(), kGlyph, ControlColors::secondary(), devicePixelRatioF());
    painter.drawPixmap(QPointF((width() - kGlyph) / 2.0, (height() - kGlyph) / 2.0), glyph);
}

} // namespace wf
