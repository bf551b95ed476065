#pragma once

#include "connector/CoworkApproval.h"

#include <QtWidgets/QWidget>

#include <functional>

class QCheckBox;
class QPushButton;
class QWindow;

namespace wf {

/// The window that asks the person whether a program may use Wrenfold, or make one change: a
/// top-level window of its own for each question, so that one question never replaces
/// another. "Allow" and "Don’t Allow" with no default button (Return answers nothing);
/// Escape and closing the window answer Don’t Allow. Shown over the front window and raised; a notification
/// follows when it is still not the active window a second later. GUI thread.
class CoworkApprovalWindow : public QWidget
{
    Q_OBJECT
public:
    CoworkApprovalWindow(const CoworkPrompt &prompt, std::function<void(CoworkPromptAnswer)> answer, QWidget *parent = nullptr);
    ~CoworkApprovalWindow() override;

    QPushButton *allowButton() const { return m_allow; }
    QPushButton *declineButton() const { return m_decline; }
    QCheckBox *dontAskAgain() const { return m_dontAsk; }

    /// Shows the window centred on `front` and kept over it, within the visible area of its
    /// screen; with no front window, centred on the screen the pointer is on.
    void showOver(QWindow *front);
    /// The browser window focused last that is still shown, or none.
    static QWindow *frontWindow();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void answer(bool allowed);

    CoworkPrompt m_prompt;
    std::function<void(CoworkPromptAnswer)> m_answer;
    QPushButton *m_allow;
    QPushButton *m_decline;
    QCheckBox *m_dontAsk = nullptr;
    bool m_notified = false;
};

/// Makes CoworkApproval ask through these windows. GUI thread, once at start.
void installCoworkApprovalPresenter();

} // namespace wf
