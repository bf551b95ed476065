/*
 * Fills its whole rectangle with one colour looked up at each paint, so no colour is stored that
 * could go stale. Changing the material schedules a repaint, while the blending mode is merely
 * remembered.
 */
#include "window/widgets/VisualEffectBlur.h"

#include "ui/ControlColors.h"
#include "ui/SystemColorsExtra.h"

#include <QtGui/QPainter>

namespace wf {

VisualEffectBlur::VisualEffectBlur(Material material, BlendingMode blendingMode, QWidget *parent)
    : QWidget(parent)
    , m_material(material)
    , m_blendingMode(blendingMode)
{
    // Mouse events pass through to whatever lies beneath, and this covers child widgets too.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void VisualEffectBlur::setMaterial(Material material)
{
    if (material == m_material)
        return;
    m_material = material;
    update();
}

void VisualEffectBlur::setBlendingMode(BlendingMode blendingMode)
{
    // A flat fill looks the same whatever it would blend with.
    m_blendingMode = blendingMode;
}

QColor VisualEffectBlur::fillColor(Material material)
{
    switch (material) {
    case Material::fullScreenUI: return SystemColors::fullScreenUIMaterial.in(ControlColors::scheme());
    }
    // Reached only by a value outside the enumerators, such as one cast from a raw number.
    return SystemColors::fullScreenUIMaterial.in(ControlColors::scheme());
}

void VisualEffectBlur::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), fillColor(m_material));
}

} // namespace wf
