#pragma once

#include "ui/widgets/FloatingSurface.h"
#include "window/SelectionActionPill.h"

class QAbstractButton;

namespace wf {

class Divider;
class SelectionPillButton;

/// Draws a SelectionActionPill: a row of round buttons (SelectionPillButton), one per action in
/// order, 3 px apart, padded 8 by 5, on a glass capsule, at its ideal size. A destructive
/// action after the first is set apart by a 1 × 18 px divider with 1 px on each side; a
/// destructive first action has none. Pressing a button posts "Wrenfold.actionPillInvoked",
/// so that its view hides the pill, then runs the action. Assistive tools read it as the
/// "Selection actions" tool bar of its buttons, each named by its action's help; a view whose
/// interface lists no child widgets (the list's table, the grid) has its pills listed by the
/// interface above it (shownOver()). GUI thread.
class SelectionActionPillView : public GlassCapsule
{
    Q_OBJECT
public:
    static constexpr char kInvokedName[] = "Wrenfold.actionPillInvoked";
    static constexpr int kButtonSize = 32;
    static constexpr int kPaddingX = 8;
    static constexpr int kPaddingY = 5;
    static constexpr int kSpacing = 3;
    static constexpr int kDividerHeight = 18;
    static constexpr int kDividerMargin = 1;

    explicit SelectionActionPillView(const SelectionActionPill &pill, QWidget *parent = nullptr);

    /// The pills on screen over `view` (its children), in the order they were made.
    static QList<SelectionActionPillView *> shownOver(const QWidget *view);

    const SelectionActionPill &pill() const { return m_pill; }
    /// The buttons, in the actions' order; each is named by its action's id.
    QList<QAbstractButton *> buttons() const { return m_buttons; }
    /// The dividers, in order; one before each destructive action but a first one.
    QList<Divider *> dividers() const { return m_dividers; }
    /// Asks every action again whether it can act (SelectionPillAction::isReady); the views
    /// call it each time they place the pill.
    void refreshEnabled();
    QSize sizeHint() const override;
    /// Makes the capsule no taller than `height`, the row it floats on, by shrinking its buttons
    /// (never below 12 px) and its padding, so that it covers none of the rows beside it; a
    /// height that holds the full size restores it.
    void fitHeight(int height);

private:
    void layoutButtons();
    /// Whether a divider comes before the action at `index`.
    bool dividerBefore(qsizetype index) const;

    SelectionActionPill m_pill;
    QList<QAbstractButton *> m_buttons;
    QList<Divider *> m_dividers;
    int m_buttonSize = kButtonSize;
    int m_paddingX = kPaddingX;
    int m_paddingY = kPaddingY;
};

} // namespace wf
