#include "inspect/widgets/UserRowButton.h"

#include "ui/ControlColors.h"
#include "views/SymbolPixmap.h"

#include <QtWidgets/QStyleOptionToolButton>

namespace wf {

UserRowButton::UserRowButton(const QString &name, QWidget *parent)
    : QToolButton(parent)
    , m_name(name)
{
    setObjectName(QStringLiteral("userRow"));
    setText(name);
    setAccessibleName(name);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setAutoRaise(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setIcon(QIcon(symbolPixmap(QStringLiteral("person.crop.circle"), 16, ControlColors::secondary(), devicePixelRatioF())));
}

void UserRowButton::setMenuHighlighted(bool highlighted)
{
    m_byPointer = false;
    if (m_highlighted == highlighted)
        return;
    m_highlighted = highlighted;
    update();
}

void UserRowButton::initStyleOption(QStyleOptionToolButton *option) const
{
    QToolButton::initStyleOption(option);
    // The style raises the row under the pointer; here the highlight decides, wherever it is.
    option->state.setFlag(QStyle::State_MouseOver, m_highlighted);
    if (m_highlighted)
        option->state |= QStyle::State_Raised;
}

void UserRowButton::enterEvent(QEnterEvent *event)
{
    if (MenuKeyboard *keyboard = MenuKeyboard::of(this))
        keyboard->setCurrent(this);
    else
        setMenuHighlighted(true);
    m_byPointer = true;
    QToolButton::enterEvent(event);
}

void UserRowButton::leaveEvent(QEvent *event)
{
    // The pointer takes away only its own highlight: rows made or moved under a resting pointer
    // see it come and go, which must not undo where the keys went.
    if (m_byPointer)
        setMenuHighlighted(false);
    QToolButton::leaveEvent(event);
}

} // namespace wf
