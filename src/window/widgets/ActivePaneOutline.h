#pragma once

#include <QtGui/QColor>
#include <QtWidgets/QWidget>

namespace wf {

/// Marks the active side of a split: a thin rounded ring in the accent colour around the
/// widget's bounds and a softer, wider halo 1 px inside it. It takes no mouse event, so every
/// click, drag and hover reaches the widgets below. Both strokes lie inside their rectangles.
///
/// The accent is the theme's, else the system's; its strength follows the side in force (a
/// theme's own dark flag, else the theme service's scheme) and is read again whenever the
/// theme or the side changes. GUI thread only.
class ActivePaneOutline : public QWidget
{
    Q_OBJECT
public:
    static constexpr qreal ringRadius = 10;
    static constexpr qreal ringWidth = 1.25;
    static constexpr qreal haloRadius = 9;
    static constexpr qreal haloWidth = 3.5;
    static constexpr qreal haloInset = 1;

    /// The ring's and the halo's opacity on each side.
    struct Strength {
        qreal ring = 0;
        qreal halo = 0;
    };
    static constexpr Strength lightStrength{0.9, 0.14};
    static constexpr Strength darkStrength{0.6, 0.08};

    explicit ActivePaneOutline(QWidget *parent = nullptr);

    /// The halo's rectangle for a size: 1 px inside on each side, never below zero size. Pure.
    static QRectF haloRect(QSizeF size);
    /// The halo's rectangle at the widget's size now: it never trails a resize.
    QRectF haloRect() const { return haloRect(QSizeF(size())); }
    QColor ringColor() const { return m_ringColor; }
    QColor haloColor() const { return m_haloColor; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void recolor();

    QColor m_ringColor;
    QColor m_haloColor;
};

} // namespace wf
