/*
 * Turns clicks and keys on a row into one chosen choice. Both paths meet in pick(), which marks
 * the choices through setChosenIndex() and emits chosen() on a change. The row holds the keyboard
 * focus, and its choices ask it whether to draw the ring.
 */
#include "workspaces/widgets/WorkspaceChoiceRow.h"

#include "workspaces/widgets/WorkspaceAccessibility.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QBoxLayout>

namespace wf {

WorkspaceChoice::WorkspaceChoice(QWidget *parent)
    : QAbstractButton(parent)
{
    installWorkspaceAccessibility();
    // Focus stays with the row, which handles the keys.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
}

bool WorkspaceChoice::showsFocus() const
{
    const QWidget *row = parentWidget();
    return m_chosen && row && row->hasFocus();
}

void WorkspaceChoice::setChosen(bool chosen)
{
    if (m_chosen == chosen)
        return;
    m_chosen = chosen;
    update();
}

WorkspaceChoiceRow::WorkspaceChoiceRow(const QString &accessibleName, int spacing, QWidget *parent,
                                       Qt::Orientation orientation)
    : QWidget(parent)
    , m_layout(new QBoxLayout(orientation == Qt::Horizontal ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, this))
{
    setAccessibleName(accessibleName);
    setFocusPolicy(Qt::StrongFocus);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(spacing);
}

void WorkspaceChoiceRow::addChoice(WorkspaceChoice *choice, int stretch)
{
    choice->setParent(this);
    const int index = int(m_choices.size());
    // The captured index stays right because choices are appended and keep their places: the third
    // one added reports 2.
    connect(choice, &QAbstractButton::clicked, this, [this, index] { pick(index); });
    m_choices << choice;
    m_layout->addWidget(choice, stretch);
}

// An index outside the row, such as -1, leaves no choice chosen.
void WorkspaceChoiceRow::setChosenIndex(int index)
{
    m_chosen = index;
    for (qsizetype i = 0; i < m_choices.size(); ++i)
        m_choices.at(i)->setChosen(i == index);
}

WorkspaceChoice *WorkspaceChoiceRow::focusChoice() const
{
    if (m_chosen >= 0 && m_chosen < m_choices.size())
        return m_choices.at(m_chosen);
    return m_choices.isEmpty() ? nullptr : m_choices.first();
}

// The index is stored before chosen() goes out, so a slot reading chosenIndex() sees the new one.
void WorkspaceChoiceRow::pick(int index)
{
    if (index < 0 || index >= m_choices.size())
        return;
    const bool changed = index != m_chosen;
    setChosenIndex(index);
    if (changed)
        Q_EMIT chosen(index);
}

void WorkspaceChoiceRow::keyPressEvent(QKeyEvent *event)
{
    // Keypad arrows carry KeypadModifier and still count. The empty check keeps `last` from being
    // -1.
    if (event->modifiers() & ~Qt::KeypadModifier || m_choices.isEmpty()) {
        QWidget::keyPressEvent(event);
        return;
    }
    // There is no wrapping: with the last of three chosen, Right gives min(2, 3) = 2. With none
    // chosen, Right picks 0, not 1.
    const int at = std::max(0, m_chosen);
    const int last = int(m_choices.size()) - 1;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up: pick(std::max(0, at - 1)); break;
    case Qt::Key_Right:
    case Qt::Key_Down: pick(std::min(last, m_chosen < 0 ? 0 : at + 1)); break;
    case Qt::Key_Home: pick(0); break;
    case Qt::Key_End: pick(last); break;
    // Space picks the shown choice; Return is the dialog's.
    case Qt::Key_Space: pick(at); break;
    default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
}

void WorkspaceChoiceRow::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // The choices get no focus event of their own, so the row repaints them.
    for (WorkspaceChoice *choice : std::as_const(m_choices))
        choice->update();
}

void WorkspaceChoiceRow::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    for (WorkspaceChoice *choice : std::as_const(m_choices))
        choice->update();
}

} // namespace wf
