#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <functional>

namespace wf {

class BrowserState;

/// An invisible widget laid under a pane's empty and error states, where no file view takes
/// the keys: Backspace goes back, Left goes up and Escape cancels a pending cut. A key is
/// taken only when its action did something; any other key, any chord with Ctrl, Alt or Meta,
/// and a key whose action did nothing go on to the parent. Delete stays free for the Trash.
///
/// When shown it takes the keyboard at the next turn, unless a text field of its window has
/// it or its pane is not the window's active pane. GUI thread only.
class EmptyStateKeyCatcher : public QWidget
{
    Q_OBJECT
public:
    /// An action that answers whether it handled the key.
    using Action = std::function<bool()>;

    explicit EmptyStateKeyCatcher(QWidget *parent = nullptr);

    /// Points the three actions at `state` (held weakly) and the shared clipboard.
    void setState(BrowserState *state);

    void setOnGoBack(Action action) { m_onGoBack = std::move(action); }
    void setOnGoUp(Action action) { m_onGoUp = std::move(action); }
    void setOnCancelCut(Action action) { m_onCancelCut = std::move(action); }

    /// Whether `widget` takes typed text: a line or text edit, an editable combo or spin box.
    static bool takesText(const QWidget *widget);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void takeKeyboard();

    Action m_onGoBack;
    Action m_onGoUp;
    Action m_onCancelCut;
    QPointer<BrowserState> m_state;
};

} // namespace wf
