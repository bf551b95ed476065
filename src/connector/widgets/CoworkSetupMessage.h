#pragma once

#include "connector/CoworkInstaller.h"

#include <QtWidgets/QWidget>

class QLabel;
class QPushButton;

namespace wf {

/// How adding Wrenfold to Claude went, shown under the button that started it: the outcome's
/// title and detail, and for the restart question its two buttons ("Restart Claude" asks
/// Claude to quit and starts it again, telling here if it stays open; "Later" puts the
/// message away). Hidden until the first outcome; each outcome replaces the one before, is
/// scrolled into view in the page around it and announced to screen readers as an alert. The
/// restart question's first button takes the keyboard, as an alert's does; any other outcome
/// leaves the keyboard where it was. GUI thread.
class CoworkSetupMessage : public QWidget
{
    Q_OBJECT
public:
    explicit CoworkSetupMessage(QWidget *parent = nullptr);

    /// Shows `outcome` here.
    void present(const CoworkInstaller::Outcome &outcome);
    /// A presenter that shows outcomes here while this message exists (after, they go to the
    /// island).
    CoworkInstaller::Presenter presenter();

    QString title() const;
    QString detail() const;
    QPushButton *restartButton() const { return m_restart; }
    QPushButton *laterButton() const { return m_later; }

private:
    /// Scrolls the page this lies in (a scroll area's) until the whole message shows.
    void scrollIntoView();

    QLabel *m_title = nullptr;
    QLabel *m_detail = nullptr;
    QWidget *m_buttons = nullptr;
    QPushButton *m_restart = nullptr;
    QPushButton *m_later = nullptr;
};

} // namespace wf
