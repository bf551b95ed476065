#include "browser/widgets/EmptyStateKeyCatcher.h"

#include "app/AppState.h"
#include "app/KeyboardOwningView.h"
#include "browser/BrowserState.h"
#include "operations/FileClipboard.h"

#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QAbstractSpinBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QTextEdit>

namespace wf {

EmptyStateKeyCatcher::EmptyStateKeyCatcher(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("emptyStateKeyCatcher"));
    setFocusPolicy(Qt::StrongFocus);
}

void EmptyStateKeyCatcher::setState(BrowserState *state)
{
    const QPointer<BrowserState> pane(state);
    m_state = pane;
    m_onGoBack = [pane] {
        if (!pane || pane->backStack().isEmpty())
            return false;
        pane->goBack();
        return true;
    };
    m_onGoUp = [pane] {
        if (!pane || !pane->canGoUp())
            return false;
        pane->goUp();
        return true;
    };
    m_onCancelCut = [] { return FileClipboard::shared().cancelCut(); };
}

bool EmptyStateKeyCatcher::takesText(const QWidget *widget)
{
    // The field inside an editable combo or spin box is a QLineEdit of its own.
    if (const auto *edit = qobject_cast<const QLineEdit *>(widget))
        return !edit->isReadOnly();
    if (const auto *edit = qobject_cast<const QTextEdit *>(widget))
        return !edit->isReadOnly();
    if (const auto *edit = qobject_cast<const QPlainTextEdit *>(widget))
        return !edit->isReadOnly();
    if (const auto *combo = qobject_cast<const QComboBox *>(widget))
        return combo->isEditable();
    if (const auto *spin = qobject_cast<const QAbstractSpinBox *>(widget))
        return !spin->isReadOnly();
    return false;
}

void EmptyStateKeyCatcher::keyPressEvent(QKeyEvent *event)
{
    event->ignore();
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return;
    const Action *action = nullptr;
    switch (event->key()) {
    case Qt::Key_Backspace: action = &m_onGoBack; break;
    case Qt::Key_Left: action = &m_onGoUp; break;
    case Qt::Key_Escape: action = &m_onCancelCut; break;
    default: return;
    }
    if (*action && (*action)())
        event->accept();
}

void EmptyStateKeyCatcher::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    QTimer::singleShot(0, this, &EmptyStateKeyCatcher::takeKeyboard);
}

void EmptyStateKeyCatcher::takeKeyboard()
{
    if (!isVisible())
        return;
    const QWidget *focused = window()->focusWidget();
    // Text being typed, and a view that keeps the keyboard (the terminal), keep it.
    if (focused && focused != this && (takesText(focused) || dynamic_cast<const KeyboardOwningView *>(focused)))
        return;
    // Another pane's empty folder never takes the keyboard from the pane the person is in.
    if (auto *app = m_state ? qobject_cast<AppState *>(m_state->host()) : nullptr;
        app && app->activeBrowser() != m_state)
        return;
    setFocus(Qt::OtherFocusReason);
}

} // namespace wf
