#include "ShortcutRecorder.h"

#include "app/GlobalHotkeyService.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QKeyEvent>

namespace wf {

ShortcutRecorder &ShortcutRecorder::shared()
{
    static auto *recorder = new ShortcutRecorder;
    return *recorder;
}

bool ShortcutRecorder::isModifierOnly(const QKeyEvent &event)
{
    switch (event.key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_unknown:
        return true;
    default:
        return false;
    }
}

void ShortcutRecorder::start(Capture capture)
{
    if (m_capture.owner && m_capture.owner != capture.owner) {
        const std::function<void()> ended = m_capture.ended;
        QObject::disconnect(m_ownerGone);
        m_capture = {};
        if (ended)
            ended();
    }
    QObject::disconnect(m_ownerGone);
    m_capture = std::move(capture);
    m_owner = m_capture.owner;
    m_ownerGone = connect(m_capture.owner, &QObject::destroyed, this, [this](QObject *gone) {
        if (m_capture.owner == gone)
            stop(gone);
    });
    if (!m_filtering) {
        QCoreApplication::instance()->installEventFilter(this);
        m_filtering = true;
    }
    setSuspended(m_capture.suspendsHotkeys);
}

void ShortcutRecorder::stop(const QObject *owner)
{
    if (!owner || m_capture.owner != owner)
        return;
    QObject::disconnect(m_ownerGone);
    m_capture = {};
    m_owner.clear();
    if (m_filtering) {
        QCoreApplication::instance()->removeEventFilter(this);
        m_filtering = false;
    }
    setSuspended(false);
}

bool ShortcutRecorder::isCapturing(const QObject *owner) const
{
    return owner && m_capture.owner == owner;
}

void ShortcutRecorder::setSuspended(bool suspended)
{
    if (suspended == m_suspended)
        return;
    m_suspended = suspended;
    GlobalHotkeyService &hotkeys = GlobalHotkeyService::shared();
    hotkeys.isSuspended = suspended;
    hotkeys.registerAll();
}

bool ShortcutRecorder::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if ((type != QEvent::KeyPress && type != QEvent::ShortcutOverride) || !m_capture.owner)
        return QObject::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    if (isModifierOnly(*key) || (m_capture.takes && !m_capture.takes(*key)))
        return QObject::eventFilter(watched, event);
    if (type == QEvent::ShortcutOverride) {
        // Accepted: the key goes on as a key press (which is taken below), never to a shortcut.
        event->accept();
        return true;
    }
    event->accept();
    // A copy: the handler may stop this capture or start another.
    const std::function<void(QKeyEvent &)> pressed = m_capture.pressed;
    if (pressed)
        pressed(*key);
    return true;
}

} // namespace wf
