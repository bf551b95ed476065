#pragma once

#include "rules/RuleMenuEntry.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <functional>

namespace wf {

class MenuPopupWindow;
class RuleChipBase;
class RuleMenuPanel;
class RulePopover;

/// Gives a rule chip its menu: a click, Space or Return on the chip opens a RuleMenuPanel
/// `width` wide in a popup window below the chip (above it when the screen has no room
/// below), with the entries `entries` returns then, so the menu always shows the model as it
/// is. A click on the open chip does not close it; a press outside or Escape does, and the
/// chip has the focus again. Choosing an item closes the popup first and runs the item's
/// action once, on the next turn of the event loop, so that a chooser or an alert it opens is
/// never inside the closing popup. Screen readers read the chip as a button with a menu.
/// Made with the chip as its parent, it goes with it. GUI thread.
class RuleChipMenu : public QObject
{
    Q_OBJECT
public:
    using Entries = std::function<QList<RuleMenuEntry>()>;


    RuleChipMenu(int width, Entries entries, RuleChipBase *label);

    RuleChipBase *label() const { return m_label; }
    /// The chip's menu; none when it has none.
    static RuleChipMenu *of(const QWidget *chip);

    /// Opens the panel, as a click on the chip does; nothing when it is open.
    void open();
    /// Closes the panel, if open.
    void close();
    bool isShowing() const { return m_showing; }
    /// Builds the open panel again from `entries`, where it is.
    void refresh();

    /// The window the open panel is shown in, and the panel; none while closed.
    MenuPopupWindow *popup() const;
    RuleMenuPanel *panel() const;

Q_SIGNALS:
    void showingChanged(bool showing);

private:
    void choose(const RuleMenuItem &item);
    RuleMenuPanel *makePanel();
    void closed();

    int m_width;
    Entries m_entries;
    RuleChipBase *m_label;
    QPointer<RulePopover> m_popover;
    bool m_showing = false;
};

} // namespace wf
