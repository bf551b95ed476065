#pragma once

#include "window/SelectionActionPill.h"

#include <QtWidgets/QWidget>

class QAbstractButton;

namespace wf {

/// Shows a SelectionActionPill: a capsule floating over a list, one round button per action,
/// in order, each with its symbol and its help as tooltip. Pressing one runs the action and
/// posts "Wrenfold.actionPillInvoked", so that its list hides the pill. GUI thread.
class SelectionActionPillView : public QWidget
{
    Q_OBJECT
public:
    static constexpr char kInvokedName[] = "Wrenfold.actionPillInvoked";

    explicit SelectionActionPillView(const SelectionActionPill &pill, QWidget *parent = nullptr);

    const SelectionActionPill &pill() const { return m_pill; }
    /// The buttons, in the actions' order; each is named by its action's id.
    QList<QAbstractButton *> buttons() const { return m_buttons; }
    QSize sizeHint() const override;
    /// Makes the capsule no taller than `height`, the row it floats on, by shrinking its buttons
    /// (never below 12 px), so that it covers none of the rows beside it; a height that holds
    /// the full size restores it.
    void fitHeight(int height);

    static constexpr int kButtonSize = 30;
    static constexpr int kPadding = 5;
    static constexpr int kSpacing = 2;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void layoutButtons();

    SelectionActionPill m_pill;
    QList<QAbstractButton *> m_buttons;
    int m_buttonSize = kButtonSize;
    int m_padding = kPadding;
};

} // namespace wf
