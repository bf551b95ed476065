#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <functional>

class QWidget;

namespace wf {

class MenuPopupWindow;
class RuleChipBase;

/// The popup of a rule chip, a menu or an editor: `surface` (on the menu surface already) in a
/// MenuPopupWindow below the chip's capsule, or above it when the screen has no room below,
/// active, with `focus` (none: its first control, else the window) taking the keys. A press outside, Escape or
/// close() hides it; then `onClosed` runs once, the chip has the focus back, and the popover
/// deletes itself. A press outside only closes it: on its own chip it would open it again.
/// GUI thread.
class RulePopover : public QObject
{
    Q_OBJECT
public:
    static constexpr int kGap = 6; ///< between the chip's capsule and the popup

    static RulePopover *show(RuleChipBase *chip, QWidget *surface, std::function<void()> onClosed, QWidget *focus = nullptr);
    /// A popover whose chip goes takes its popup with it, without running `onClosed`.
    ~RulePopover() override;
    /// `content` padded `padding` on every side on a new menu surface `width` wide.
    static QWidget *onSurface(QWidget *content, int width, int padding);

    MenuPopupWindow *window() const;
    /// Hosts `surface` instead, where the popup is.
    void replace(QWidget *surface);
    void close();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    RulePopover(RuleChipBase *chip, std::function<void()> onClosed);
    void place();
    void closed();

    QPointer<RuleChipBase> m_chip;
    QPointer<QWidget> m_window;
    std::function<void()> m_onClosed;
    bool m_closed = false;
};

} // namespace wf
