#pragma once

#include "ui/widgets/MenuKeyboard.h"

#include <QtGui/QColor>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class QAbstractButton;

namespace wf {

/// One line of the workspace menu: a symbol (12 px, in its tint or the text colour, 18 wide),
/// the title (13 px) and at the end a check mark, or, while the row is hovered or highlighted
/// and it has one, the "Open in New Window" button (22 × 18). Under the pointer the row is
/// tinted with the text colour at 8 %. A click anywhere else on it runs its action. It is a
/// menu item to assistive tools (a workspace's row checked or not); the pointer's highlight and
/// the keyboard's are one. GUI thread.
class WorkspaceMenuRow : public QWidget, public MenuItemView
{
    Q_OBJECT
public:
    WorkspaceMenuRow(const QString &symbol, std::optional<QColor> tint, const QString &title, bool checked,
                     std::function<void()> openInNewWindow, std::function<void()> action, QWidget *parent = nullptr);

    QString title() const { return m_title; }
    QString symbol() const { return m_symbol; }
    bool isChecked() const { return m_checked; }
    bool hasNewWindowButton() const { return bool(m_openInNewWindow); }
    /// The width the row needs to show its whole title.
    int widthShowingAll() const;
    /// The "Open in New Window" button while it shows; none otherwise.
    QAbstractButton *newWindowButton() const;
    bool isHovered() const { return m_hovered || m_highlighted; }
    /// The keyboard's stand-in for the pointer; taken away, it takes the pointer's hover too.
    void setHighlighted(bool highlighted);

    QString menuItemText() const override { return m_title; }
    /// A workspace's row says whether it is the window's; the commands have no check.
    std::optional<bool> menuItemChecked() const override;
    void setMenuHighlighted(bool highlighted) override { setHighlighted(highlighted); }
    bool isMenuHighlighted() const override { return m_highlighted; }
    void activateMenuItem() override { trigger(); }

    void trigger();
    /// Opens the row's workspace in a window of its own; false when the row has no such button.
    bool triggerInNewWindow();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

Q_SIGNALS:
    /// The pointer entered the row.
    void hovered();
    /// The pointer left it.
    void unhovered();

private:
    void showButton();

    QString m_symbol;
    std::optional<QColor> m_tint;
    QString m_title;
    bool m_checked;
    std::function<void()> m_openInNewWindow;
    std::function<void()> m_action;
    QAbstractButton *m_button = nullptr;
    bool m_hovered = false;
    bool m_highlighted = false;
    bool m_workspace = false;
};

} // namespace wf
