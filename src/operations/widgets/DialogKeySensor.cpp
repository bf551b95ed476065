#include "operations/widgets/DialogKeySensor.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QWindow>
#include <QtWidgets/QWidget>

namespace wf {

DialogKeySensor::DialogKeySensor(QWidget *anchor, std::function<void()> onEscape, std::function<void()> onReturn)
    : QObject(anchor)
    , m_anchor(anchor)
    , m_onEscape(std::move(onEscape))
    , m_onReturn(std::move(onReturn))
{
    anchor->installEventFilter(this);
    follow();
}

DialogKeySensor::~DialogKeySensor()
{
    if (m_window)
        m_window->removeEventFilter(this);
}

void DialogKeySensor::follow()
{
    QWindow *window = nullptr;
    if (m_anchor && m_anchor->isVisible())
        window = m_anchor->window()->windowHandle();
    if (window == m_window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    if (m_window)
        m_window->installEventFilter(this);
}

bool DialogKeySensor::takesText(const QWidget *focus)
{
    if (!focus)
        return false;
    // Text fields, editors and spin boxes say so through their readOnly property; a read-only
    // one only shows text, and Return and Escape stay the card's.
    if (focus->property("readOnly").toBool())
        return false;
    return focus->testAttribute(Qt::WA_InputMethodEnabled) || focus->inputMethodQuery(Qt::ImEnabled).toBool();
}

bool DialogKeySensor::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_anchor) {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ParentChange:
        case QEvent::WinIdChange:
            follow();
            break;
        default:
            break;
        }
        return false;
    }
    if (watched != m_window || event->type() != QEvent::KeyPress || !m_anchor)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    constexpr Qt::KeyboardModifiers held = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    if (key->modifiers() & held)
        return false;
    if (takesText(m_anchor->window()->focusWidget()))
        return false;
    switch (key->key()) {
    case Qt::Key_Escape:
        if (m_onEscape) {
            // The handler may remove the card, and this sensor with it.
            std::function<void()> onEscape = m_onEscape;
            onEscape();
        }
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (key->isAutoRepeat())
            return false;
        if (m_onReturn) {
            std::function<void()> onReturn = m_onReturn;
            onReturn();
        }
        return true;
    default:
        return false;
    }
}

} // namespace wf
