#pragma once

#include "window/TerminalDock.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QUuid>

namespace wf {

class BrowserState;

/// One pane of a window's split layout: the pane model it shows, whether it has the focus and
/// its terminal panel. A pane the window opened for the slot alone is the slot's child and goes
/// with it; pane 0 shows a tab, which the window owns. GUI thread only.
class PaneSlot : public QObject
{
    Q_OBJECT
public:
    explicit PaneSlot(BrowserState *browser, QObject *parent = nullptr);

    QUuid id() const { return m_id; }
    BrowserState *browser() const { return m_browser.data(); }
    /// The same pane again changes nothing and emits nothing.
    void setBrowser(BrowserState *browser);
    bool isFocused() const { return m_isFocused; }
    void setFocused(bool focused);
    const TerminalDock &terminal() const { return m_terminal; }
    void setTerminal(const TerminalDock &terminal);

Q_SIGNALS:
    void browserChanged();
    void isFocusedChanged();
    void terminalChanged();

private:
    QUuid m_id;
    QPointer<BrowserState> m_browser;
    bool m_isFocused = false;
    TerminalDock m_terminal;
};

} // namespace wf
