#include "ui/widgets/SurfaceBackground.h"

#include "ui/ThemeService.h"
#include "ui/widgets/ThemeRedisplay.h"
#include "window/widgets/EnvironmentValues.h"

#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>

namespace wf {

SurfaceBackground::SurfaceBackground(Kind kind, QWidget *parent)
    : QWidget(parent)
    , m_kind(kind)
{
    followTheme(this);
}

QColor SurfaceBackground::systemMaterial(Kind kind)
{
    const ColorScheme scheme = ThemeService::shared().colorScheme();
    switch (kind) {
    case Kind::window: return SystemColors::window.in(scheme);
    case Kind::sidebar: return SystemColors::sidebarMaterial.in(scheme);
    case Kind::floating: return SystemColors::menuMaterial.in(scheme);
    }
    return SystemColors::window.in(scheme);
}

bool SurfaceBackground::event(QEvent *event)
{
    if (EnvironmentChangeEvent::isChangeOf(event, EnvironmentValues::Key::onBackdrop))
        update();
    return QWidget::event(event);
}

void SurfaceBackground::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const std::optional<AppTheme> theme = ThemeService::shared().current();
    const std::optional<ThemeColors> colors = ThemeService::shared().colors();
    if (!theme || !colors) {
        painter.fillRect(rect(), systemMaterial(m_kind));
        return;
    }
    // A light backdrop theme lets its backdrop show through a sidebar laid on it.
    if (m_kind == Kind::sidebar && colors->backdrop && !theme->isDark && EnvironmentValues::onBackdrop(this))
        return;
    if (m_kind == Kind::window && colors->backdrop) {
        const QRectF area = rect();
        const bool rtl = isRightToLeft();
        QLinearGradient gradient(rtl ? area.topLeft() : area.topRight(), rtl ? area.bottomRight() : area.bottomLeft());
        gradient.setColorAt(0, colors->backdrop->from);
        gradient.setColorAt(1, colors->backdrop->to);
        painter.fillRect(area, gradient);
        return;
    }
    switch (m_kind) {
    case Kind::window: painter.fillRect(rect(), colors->window); break;
    case Kind::sidebar: painter.fillRect(rect(), colors->sidebar); break;
    case Kind::floating: painter.fillRect(rect(), colors->floating); break;
    }
}

} // namespace wf
