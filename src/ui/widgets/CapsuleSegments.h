#pragma once

#include <QtCore/QPointer>
#include <QtCore/QVariant>
#include <QtWidgets/QAbstractButton>

#include <functional>
#include <optional>

class QVariantAnimation;

namespace wf {

/// One segment of a CapsuleSegments control: its text, its count badge (shown for 1 or more)
/// and the hover capsule. Built only by the control, which draws the sliding highlight behind
/// it.
class CapsuleSegment : public QAbstractButton
{
    Q_OBJECT
public:
    CapsuleSegment(const QVariant &value, bool compact, QWidget *parent);

    QVariant value() const { return m_value; }
    std::optional<int> badge() const { return m_badge; }
    bool isActive() const { return m_active; }
    bool isHovered() const { return m_hovered; }

    void setContent(const QString &label, std::optional<int> badge);
    void setActive(bool active);

    /// What the accessibility value reads: the badge count when it is shown, else empty.
    QString accessibleValue() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    QFont textFont() const;
    QFont badgeFont() const;
    bool showsBadge() const { return m_badge && *m_badge >= 1; }
    QSize badgeSize() const;

    QVariant m_value;
    std::optional<int> m_badge;
    bool m_compact;
    bool m_active = false;
    bool m_hovered = false;
};

/// The app's segmented control: a row of capsule segments in a faint capsule track, the
/// selected one under a filled capsule that slides to the segment picked.
///
/// A pick slides the highlight at once with a damped spring and writes the value to the
/// selection (selectionChanged) only when the slide completes, and only if no later pick
/// replaced it, so quick successive picks write the last value once. Picking the highlighted
/// segment does nothing. setSelection() from outside moves the highlight without the spring.
/// Values are compared as QVariants; each occurs once in `options`. Colours come from the
/// theme, else the system look, read at every paint; disabled, the whole control is drawn
/// faded and no segment shows a hover. GUI thread.
class CapsuleSegments : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QVariant selection READ selection WRITE setSelection NOTIFY selectionChanged)
public:
    using LabelFunction = std::function<QString(const QVariant &)>;
    using BadgeFunction = std::function<std::optional<int>(const QVariant &)>;

    /// The slide: a spring of response 0.22 s and damping 0.85.
    static constexpr double kSpringResponse = 0.22;
    static constexpr double kSpringDamping = 0.85;
    /// How long the slide runs before it counts as complete, in milliseconds.
    static constexpr int kSlideMilliseconds = 300;

    /// `badge` may be empty for a control without badges.
    CapsuleSegments(const QVariantList &options, const QVariant &selection, LabelFunction label,
                    BadgeFunction badge = {}, bool compact = false, bool fillsWidth = false, QWidget *parent = nullptr);

    QVariantList options() const { return m_options; }
    QVariant selection() const { return m_selection; }
    /// A change from outside: the highlight moves there at once.
    void setSelection(const QVariant &value);
    /// The value the highlight shows: the latest pick ahead of the selection, else the selection.
    QVariant displayed() const { return m_shown.isValid() ? m_shown : m_selection; }

    bool isCompact() const { return m_compact; }
    bool fillsWidth() const { return m_fillsWidth; }
    QList<CapsuleSegment *> segments() const { return m_segments; }
    /// Where the highlight is drawn now, in the control's coordinates.
    QRectF highlightRect() const;
    bool isSliding() const;

    /// Reads the labels and badges again (after the counts changed).
    void refresh();
    /// Ends a running slide at once and writes its pick as the slide's end would: for an owner
    /// about to hand the control another choice, to which a late write would no longer belong.
    void finishSlide();

    /// The spring's progress towards its target after `seconds`: 0 at the start, 1 at rest,
    /// overshooting a little on the way; this control's spring unless another response and
    /// damping are given (the toolbar's view-mode disc). Pure.
    static double springProgress(double seconds, double response = kSpringResponse, double damping = kSpringDamping);

Q_SIGNALS:
    void selectionChanged(const QVariant &value);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void pick(const QVariant &value);
    void commit(const QVariant &value);
    void showValue(const QVariant &value);
    CapsuleSegment *segmentFor(const QVariant &value) const;

    QVariantList m_options;
    QVariant m_selection;
    QVariant m_shown; ///< invalid until the first pick or outside change
    LabelFunction m_label;
    BadgeFunction m_badge;
    bool m_compact;
    bool m_fillsWidth;
    QList<CapsuleSegment *> m_segments;
    QPointer<QVariantAnimation> m_slide;
    QRectF m_slideFrom;
};

} // namespace wf
