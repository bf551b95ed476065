#include "operations/widgets/DialogKeySensor.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QWindow>
#include <QtWidgets/QApplication>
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
    if (m_watchesOverrides)
        qApp->removeEventFilter(this);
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
    // The shortcut override goes to the focused widget, not to the window: while the sensor
    // watches a window it also sees those, wherever they go, and keeps its own window's.
    if (m_window && !m_watchesOverrides)
        qApp->installEventFilter(this);
    else if (!m_window && m_watchesOverrides)
        qApp->removeEventFilter(this);
    m_watchesOverrides = m_window != nullptr;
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

bool DialogKeySensor::handles(const QKeyEvent *key) const
{
    constexpr Qt::KeyboardModifiers held = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    if (!m_anchor || (key->modifiers() & held))
        return false;
    if (takesText(m_anchor->window()->focusWidget()))
        return false;
    switch (key->key()) {
    case Qt::Key_Escape:
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return bool(m_onReturn);
    default:
        return false;
    }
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
    if (event->type() == QEvent::ShortcutOverride) {
        // A shortcut of the window (an action on Escape or Return) would take the key before
        // the window sees it: claiming the override delivers it as a key press instead.
        auto *target = qobject_cast<QWidget *>(watched);
        const QWindow *window = target ? target->window()->windowHandle() : qobject_cast<QWindow *>(watched);
        if (!m_window || window != m_window || !handles(static_cast<QKeyEvent *>(event)))
            return false;
        event->accept();
        return true;
    }
    if (watched != m_window || event->type() != QEvent::KeyPress)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (!handles(key))
        return false;
    if (key->key() == Qt::Key_Escape) {
        if (m_onEscape) {
            // The handler may remove the card, and this sensor with it.
            std::function<void()> onEscape = m_onEscape;
            onEscape();
        }
        return true;
    }
    if (key->isAutoRepeat())
        return false;
    std::function<void()> onReturn = m_onReturn;
    onReturn();
    return true;
}

} // namespace wf
