/*
 * Each setter compares the new value with the held one, stores it and only then emits, so an equal
 * value stays silent and a listener that calls the getter reads the new state.
 */
#include "window/PaneSlot.h"

#include "browser/BrowserState.h"

namespace wf {

PaneSlot::PaneSlot(BrowserState *browser, QObject *parent)
    : QObject(parent)
    , m_id(QUuid::createUuid())
    , m_browser(browser)
{
}

void PaneSlot::setBrowser(BrowserState *browser)
{
    // Once the pane is destroyed the QPointer reads null, so passing null after that emits
    // nothing.
    if (browser == m_browser.data())
        return;
    m_browser = browser;
    Q_EMIT browserChanged();
}

void PaneSlot::setFocused(bool focused)
{
    if (focused == m_isFocused)
        return;
    m_isFocused = focused;
    Q_EMIT isFocusedChanged();
}

void PaneSlot::setTerminal(const TerminalDock &terminal)
{
    if (terminal == m_terminal)
        return;
    m_terminal = terminal;
    Q_EMIT terminalChanged();
}

} // namespace wf
