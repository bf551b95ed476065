#include "window/widgets/PaneView.h"

#include "browser/BrowserState.h"
#include "browser/widgets/BrowserView.h"
#include "window/PaneSlot.h"

namespace wf {

PaneView::PaneView(PaneSlot *slot, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("paneView"));
    setSlot(slot);
}

PaneSlot *PaneView::slot() const
{
    return m_slot.data();
}

void PaneView::setSlot(PaneSlot *slot)
{
    if (m_slot == slot && m_browser)
        return;
    disconnect(m_watch);
    m_slot = slot;
    if (slot)
        m_watch = connect(slot, &PaneSlot::browserChanged, this, &PaneView::showBrowser);
    showBrowser();
}

void PaneView::showBrowser()
{
    BrowserState *state = m_slot ? m_slot->browser() : nullptr;
    if (!state) {
        delete m_browser;
        m_browser = nullptr;
        return;
    }
    if (m_browser) {
        m_browser->setState(state);
        return;
    }
    m_browser = new BrowserView(state, this);
    m_browser->setGeometry(rect());
    m_browser->show();
}

void PaneView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_browser)
        m_browser->setGeometry(rect());
}

} // namespace wf
