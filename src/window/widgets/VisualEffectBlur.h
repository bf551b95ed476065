#pragma once

#include <QtWidgets/QWidget>

namespace wf {

/// What another platform blurs behind a surface, here a flat fill: the material's colour from
/// the system colour table, on the light or dark side in force.
/// The colour is read while painting. It takes no clicks of its own. GUI thread.
class VisualEffectBlur : public QWidget
{
    Q_OBJECT
public:
    /// The materials the app asks for; raw values are the other platform's.
    enum class Material { fullScreenUI = 15 };
    /// Blend with what lies behind the window, or with the window's own content.
    enum class BlendingMode { behindWindow = 0, withinWindow = 1 };

    VisualEffectBlur(Material material, BlendingMode blendingMode, QWidget *parent = nullptr);

    Material material() const { return m_material; }
    BlendingMode blendingMode() const { return m_blendingMode; }
    void setMaterial(Material material);
    void setBlendingMode(BlendingMode blendingMode);

    /// The flat colour standing for `material` now.
    static QColor fillColor(Material material);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Material m_material;
    BlendingMode m_blendingMode;
};

} // namespace wf
