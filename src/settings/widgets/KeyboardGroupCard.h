#pragma once

#include "app/KeyboardGroup.h"

#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QWidget>

#include <functional>

namespace wf {

class ShortcutRow;

/// The header of a group's card: the title, the summary under it and the chevron, turned
/// a quarter to the left while the card is collapsed. A button; assistive tools read it with
/// its expanded or collapsed state. GUI thread.
class KeyboardGroupHeader : public QAbstractButton
{
    Q_OBJECT
public:
    KeyboardGroupHeader(QString title, QString summary, bool collapsed, QWidget *parent = nullptr);

    QString title() const { return m_title; }
    QString summary() const { return m_summary; }
    bool isCollapsed() const { return m_collapsed; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QString m_title;
    QString m_summary;
    bool m_collapsed;
    bool m_keyboardFocus = false;
};

/// One group of the Keyboard settings: its header, then one ShortcutRow per visible command
/// unless collapsed, on a radius-12 card of the theme's content colour. GUI thread.
class KeyboardGroupCard : public QWidget
{
    Q_OBJECT
public:
    /// `visible` are the group's commands shown, in table order; `toggle` collapses or opens.
    KeyboardGroupCard(const KeyboardGroup &group, const QList<CommandID> &visible, bool collapsed,
                      std::function<void()> toggle, QWidget *parent = nullptr);

    QString groupID() const { return m_id; }
    KeyboardGroupHeader *header() const { return m_header; }
    QList<ShortcutRow *> rows() const { return m_rows; }
    /// "%n shortcuts", or "%1 shortcuts · %2 unassigned" when some visible command has no
    /// shortcut that converts to an accelerator.
    static QString summary(const QList<CommandID> &visible);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_id;
    KeyboardGroupHeader *m_header;
    QList<ShortcutRow *> m_rows;
};

} // namespace wf
