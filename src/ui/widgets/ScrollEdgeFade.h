#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>

class QWidget;

class QAbstractScrollArea;
class QGraphicsOpacityEffect;
class QLinearGradient;

namespace wf {

/// Fades the left and right edges of a horizontally scrolling area while content lies beyond
/// them: more than 4 px scrolled away on the left, more than 6 px left to scroll on the right.
/// An opacity effect with a gradient mask over the viewport (in a QScrollArea, on its widget,
/// set before the fade is made), updated when the horizontal scroll bar's value or range
/// changes and when the viewport is resized. Owned by the area. GUI thread.
class ScrollEdgeFade : public QObject
{
    Q_OBJECT
public:
    static constexpr double kLeadingSlack = 4;
    static constexpr double kTrailingSlack = 6;

    struct Flags {
        bool leading = false;  ///< content lies beyond the left edge
        bool trailing = false; ///< content lies beyond the right edge
        friend bool operator==(const Flags &, const Flags &) = default;
    };

    ScrollEdgeFade(QAbstractScrollArea *area, double width);

    Flags flags() const { return m_flags; }
    double width() const { return m_width; }
    QGraphicsOpacityEffect *effect() const { return m_effect; }

    /// Which edges fade for a horizontal content offset, the visible width and the content
    /// width. Pure.
    static Flags flagsFor(double offset, double visibleWidth, double contentWidth);
    /// The mask over a viewport `viewportWidth` wide whose left edge lies at `origin` in the
    /// masked widget: transparent at a fading edge, opaque `fadeWidth` in from it and
    /// everywhere else. Pure.
    static QLinearGradient mask(Flags flags, double fadeWidth, double viewportWidth, double origin = 0);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();

    QPointer<QAbstractScrollArea> m_area;
    double m_width;
    QPointer<QWidget> m_masked; ///< the widget carrying the effect
    Flags m_flags;
    QGraphicsOpacityEffect *m_effect;
};

} // namespace wf
