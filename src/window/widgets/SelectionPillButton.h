#pragma once

#include "ui/widgets/RoundButton.h"
#include "ui/SelectionPillAction.h"

namespace wf {

/// One button of the selection pill: the action's symbol (15 px) centred in a 32 px circle,
/// which is also where it takes clicks, with the action's help as tooltip. Under the pointer
/// a destructive action turns red on a red circle at 0.14, a normal one keeps the text colour
/// on a circle of it at 0.1; a normal action never turns red. A press posts
/// "Wrenfold.actionPillInvoked" first, so that the view hides its pill before a menu or a
/// sheet the action opens, then runs the action. GUI thread.
class SelectionPillButton : public RoundButton
{
    Q_OBJECT
public:
    static constexpr int kSize = 32;
    static constexpr int kSymbol = 15;
    static constexpr char kInvokedName[] = "Wrenfold.actionPillInvoked";
    /// How faint the symbol of an action that cannot act yet is drawn.
    static constexpr double kDisabledOpacity = 0.35;

    explicit SelectionPillButton(const SelectionPillAction &action, QWidget *parent = nullptr);

    const SelectionPillAction &action() const { return m_action; }
    /// Asks the action again whether it can act, and greys the button when it cannot.
    void refreshEnabled();
    bool isDestructive() const { return m_action.role == SelectionPillAction::Role::destructive; }
    /// The symbol's colour and the circle's fill now; the circle is clear when not hovered.
    QColor symbolColor() const;
    QColor circleColor() const;

    QSize sizeHint() const override { return {kSize, kSize}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SelectionPillAction m_action;
};

} // namespace wf
