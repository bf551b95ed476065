#include "window/widgets/SelectionPillButton.h"

#include "platform/NotificationCenter.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ThemeRedisplay.h"

#include <algorithm>

namespace wf {

SelectionPillButton::SelectionPillButton(const SelectionPillAction &action, QWidget *parent)
    : RoundButton(parent)
    , m_action(action)
{
    setObjectName(action.id);
    setToolTip(action.help);
    setAccessibleName(action.help);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    resize(kSize, kSize);
    refreshEnabled();
    followTheme(this);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // The run may end this button's pill (another folder, another key): it is copied out
        // first, and the notice goes out before it, while the pill still stands.
        const std::function<void()> run = m_action.run;
        platform::NotificationCenter::shared().post(QString::fromLatin1(kInvokedName));
        if (run)
            run();
    });
}

void SelectionPillButton::refreshEnabled()
{
    setEnabled(m_action.enabled());
}

QColor SelectionPillButton::symbolColor() const
{
    if (!isEnabled())
        return ControlColors::withOpacity(ControlColors::primary(), kDisabledOpacity);
    return isDestructive() && isHovered() ? ControlColors::systemRed() : ControlColors::primary();
}

QColor SelectionPillButton::circleColor() const
{
    if (!isHovered() || !isEnabled())
        return Qt::transparent;
    return isDestructive() ? ControlColors::withOpacity(ControlColors::systemRed(), 0.14)
                           : ControlColors::withOpacity(ControlColors::primary(), 0.1);
}

void SelectionPillButton::paintEvent(QPaintEvent *)
{
    // Full size the symbol is 15 px; a button shrunk to fit a short row keeps its margin.
    paintSymbolOnCircle(m_action.symbol, std::min(kSymbol, width() * 5 / 8), symbolColor(), circleColor());
}

} // namespace wf
