#pragma once

#include "ui/AnyInsettableShape.h"

#include <QtCore/QPointer>
#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include <optional>

namespace wf {

/// How a shadow looks: black at `opacity`, blurred over `radius`, drawn `reach` beyond the
/// shape on each side and moved `offset` down. The defaults are the floating surfaces' own.
/// The reach should cover the blur (about 1.5 times the radius) or its edge is cut.
struct ShadowLook {
    qreal opacity = 0.22;
    qreal radius = 12;
    int reach = 20;
    int offset = 4;
    friend bool operator==(const ShadowLook &, const ShadowLook &) = default;
};

/// The surfaces that float over the window: a fill in a shape, a border inside its edge and a
/// soft shadow (black 0.22, radius 12, 4 px down, unless a surface sets its own look). The content is the widget's children, laid
/// out by the caller with its own padding. There is no platform glass here: every surface is
/// the flat fill of its look.
///
/// The shadow falls outside the surface, so it is drawn by a sibling placed under the surface
/// in its parent, from a blurred image of the shape kept per size; a surface without a parent
/// casts none. GUI thread.
class FloatingSurface : public QWidget
{
    Q_OBJECT
public:
    /// How far the shadow reaches beyond the shape on each side, before its offset.
    static constexpr int kShadowReach = ShadowLook{}.reach;

    const AnyInsettableShape &shape() const { return m_shape; }

    /// Whether the surface casts its shadow (it does unless turned off). A surface that is cut
    /// to its own shape in a window of its own turns it off: the shadow has nowhere to fall
    /// there and would only darken the edge pixels of the cut.
    bool castsShadow() const { return m_castsShadow; }
    void setCastsShadow(bool casts);
    /// The look of the shadow the surface casts.
    const ShadowLook &shadowLook() const { return m_shadowLook; }
    void setShadowLook(const ShadowLook &look);

    /// The shadow of `shape` at `size`, the look's reach larger on each side, at a pixel ratio:
    /// kept per size, and made from one blur per corner radius, ratio and look, stretched
    /// along the straight edges. Any thread: a shadow can be made ahead on the pool.
    static QImage shadowImage(const AnyInsettableShape &shape, QSize size, qreal ratio, const ShadowLook &look = {});
    /// The same blurred at full size, with nothing kept (what shadowImage() stands for).
    static QImage blurredShadowImage(const AnyInsettableShape &shape, QSize size, qreal ratio, const ShadowLook &look = {});

protected:
    FloatingSurface(AnyInsettableShape shape, QWidget *parent);
    ~FloatingSurface() override;

    /// The fill and the border of the look in force.
    virtual QColor fillColor() const = 0;
    virtual QColor borderColor() const = 0;
    virtual qreal borderWidth() const { return 1; }
    /// Whether the content's own shapes (text, icons) cast a shadow over the fill.
    virtual bool shadowsContent() const { return false; }

    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    class Shadow;
    void placeShadow();

    AnyInsettableShape m_shape;
    QPointer<Shadow> m_shadow;
    bool m_castsShadow = true;
    ShadowLook m_shadowLook;
};

/// A floating capsule (the selection action pill, the transfer island's capsules): the
/// floating fill, a 1 px border of the primary colour at 0.1.
class GlassCapsule : public FloatingSurface
{
    Q_OBJECT
public:
    explicit GlassCapsule(QWidget *parent = nullptr);

protected:
    QColor fillColor() const override;
    QColor borderColor() const override;
};

/// A floating rounded rectangle (island prompt cards, transfer cards): as GlassCapsule, or with
/// a border colour a line 1.5 wide in that colour.
class GlassPanel : public FloatingSurface
{
    Q_OBJECT
public:
    GlassPanel(qreal radius, std::optional<QColor> border, QWidget *parent = nullptr);

protected:
    QColor fillColor() const override;
    QColor borderColor() const override;
    qreal borderWidth() const override;

private:
    std::optional<QColor> m_border;
};

/// An opaque surface in any insettable shape (the Drawer's): the theme's floating colour, else
/// the system control background. With `shadowsContent`, the text and icons inside cast the
/// shadow too.
class SolidSurface : public FloatingSurface
{
    Q_OBJECT
public:
    SolidSurface(AnyInsettableShape shape, bool shadowsContent, QWidget *parent = nullptr);

protected:
    QColor fillColor() const override;
    QColor borderColor() const override;
    bool shadowsContent() const override { return m_shadowsContent; }

private:
    bool m_shadowsContent;
};

} // namespace wf
