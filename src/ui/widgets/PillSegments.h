#pragma once

#include "model/SystemColors.h"

#include <QtCore/QVariant>
#include <QtWidgets/QRadioButton>

#include <optional>

class QPainter;
class QVariantAnimation;

namespace wf {

/// One choice of a row of them that its owner draws: a radio button to keyboards and assistive
/// tools (its text is its name, its checked state the choice), clickable over its whole rectangle.
/// The arrow keys ask the owner to step to the neighbouring choice (stepRequested). Checking is
/// left to the owner, which follows its value; a press only emits clicked(). GUI thread.
class ChoiceButton : public QRadioButton
{
    Q_OBJECT
public:
    explicit ChoiceButton(QWidget *parent = nullptr);

    /// Checks or unchecks it; unlike setChecked(), it can leave the row with nothing checked.
    void setChosen(bool chosen);

Q_SIGNALS:
    /// -1 for Left and Up, +1 for Right and Down.
    void stepRequested(int step);

protected:
    bool hitButton(const QPoint &position) const override;
    void keyPressEvent(QKeyEvent *event) override;
    void nextCheckState() override {}
};

/// Keeps the keyboard ring of a row of choices on one of them: Tab reaches only the chosen one
/// (the first enabled one when none is), the arrows step between them, choosing as they go.
void setChoiceTabStop(const QList<ChoiceButton *> &choices);
/// The neighbour `step` away from `from`, wrapping, skipping disabled ones; none when alone.
ChoiceButton *choiceStep(const QList<ChoiceButton *> &choices, ChoiceButton *from, int step);
/// An arrow key on `from`: the neighbour takes the keyboard and is chosen.
void stepChoice(const QList<ChoiceButton *> &choices, ChoiceButton *from, int step);
/// The keyboard ring of a control that draws its own: the accent at 80 %, 1.5 px, inside `rect`.
void paintFocusRing(QPainter &painter, const QRectF &rect, qreal radius);

/// The rectangle of a highlight that slides to its next place over 0.18 s, ease-in-out, repainting
/// its owner as it goes. None before it was first placed, or after it was taken away. GUI thread.
class SlidingHighlight : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMilliseconds = 180;

    explicit SlidingHighlight(QWidget *owner);

    /// A first placement (or one with `animate` off) lands at once; none takes it away.
    void moveTo(const std::optional<QRectF> &target, bool animate = true);
    std::optional<QRectF> rect() const { return m_rect; }
    /// Where it is heading.
    std::optional<QRectF> target() const { return m_target; }
    bool isSliding() const;

private:
    QWidget *m_owner;
    QVariantAnimation *m_animation;
    std::optional<QRectF> m_rect;
    std::optional<QRectF> m_target;
};

/// The app's segmented pill control: segments 24 px high, 2 px apart, on a faint capsule with
/// 2 px of padding, the chosen one under a brighter capsule that slides over 0.18 s, also when
/// the value is set from outside. It owns no value: a press emits picked() (also for the chosen
/// segment) and the owner answers with setSelection(). A disabled segment is drawn at 40 % and
/// cannot be pressed; a value of no option highlights nothing. A radio group to the keyboard and
/// to assistive tools, named by its accessible name. GUI thread.
class PillSegments : public QWidget
{
    Q_OBJECT
public:
    struct Option {
        QVariant value;
        QString label;  ///< shown as given
        QString symbol; ///< empty: none
        bool enabled = true;
    };

    static constexpr int kHeight = 24;
    static constexpr int kSidePadding = 10;
    static constexpr int kSpacing = 2;
    static constexpr int kPadding = 2;
    static constexpr double kTrackTint = 0.05;

    PillSegments(QList<Option> options, QVariant selection, QWidget *parent = nullptr);

    const QList<Option> &options() const { return m_options; }
    QVariant selection() const { return m_selection; }
    /// The highlight slides to the segment of `value` (none for a value of no option).
    void setSelection(const QVariant &value);
    QList<ChoiceButton *> segments() const { return m_segments; }
    /// Where the chosen capsule is drawn now; none when nothing is chosen.
    std::optional<QRectF> highlightRect() const { return m_highlight->rect(); }
    bool isSliding() const { return m_highlight->isSliding(); }
    /// The chosen capsule's tint: 0.16 dark, 0.22 light.
    static double highlightTint(ColorScheme scheme) { return scheme == ColorScheme::dark ? 0.16 : 0.22; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    void picked(const QVariant &value);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    std::optional<QRectF> chosenRect() const;
    void follow(bool animate);

    QList<Option> m_options;
    QVariant m_selection;
    QList<ChoiceButton *> m_segments;
    SlidingHighlight *m_highlight;
};

/// One segment of a PillSegments: symbol (9 px semibold) 4 px before the label (12 px,
/// semibold when chosen), the chosen one in the text colour and the others in the secondary.
class PillSegment : public ChoiceButton
{
    Q_OBJECT
public:
    PillSegment(const PillSegments::Option &option, QWidget *parent);

    const PillSegments::Option &option() const { return m_option; }
    /// The label's colour and font now.
    QColor labelColor() const;
    QFont labelFont() const;
    /// 0.4 for a disabled segment, else 1.
    double opacity() const { return isEnabled() ? 1.0 : 0.4; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PillSegments::Option m_option;
};

} // namespace wf
