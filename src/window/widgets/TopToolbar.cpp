#include "window/widgets/TopToolbar.h"

#include "app/AppState.h"
#include "browser/BrowserState.h"
#include "window/widgets/Breadcrumb.h"
#include "window/widgets/CompareToolbarButton.h"
#include "window/widgets/PaneLayoutPickerButton.h"

#include <QtWidgets/QHBoxLayout>

namespace wf {

TopToolbar::TopToolbar(AppState *app, bool titleAccessories, QWidget *parent)
    : QWidget(parent)
    , m_app(app)
    , m_titleAccessories(titleAccessories)
    , m_compare(new CompareToolbarButton(app, this))
{
    setObjectName(QStringLiteral("topToolbar"));
    setMinimumHeight(minimumRowHeight);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(10, 0, 10, 0);
    m_row->setSpacing(6);
    // TODO(stand-in): the toolbar's own layout; the address bar takes the stretch before Compare
    m_row->addStretch(1);
    m_row->addWidget(m_compare, 0, Qt::AlignVCenter);
    if (app) {
        m_picker = new PaneLayoutPickerButton(app, this);
        m_row->addWidget(m_picker, 0, Qt::AlignVCenter);
        connect(app, &AppState::activeBrowserChanged, this, &TopToolbar::followActiveBrowser);
    }
    followActiveBrowser();
}

Breadcrumb *TopToolbar::addressBar() const
{
    return m_bar.data();
}

void TopToolbar::followActiveBrowser()
{
    // A bar's state lasts as long as its pane: another pane gets a new bar.
    if (m_bar) {
        m_row->removeWidget(m_bar);
        // The change may come from inside the old bar's own event handling.
        m_bar->hide();
        m_bar->deleteLater();
        m_bar = nullptr;
    }
    BrowserState *pane = m_app ? m_app->activeBrowser() : nullptr;
    if (!pane) {
        if (m_row->itemAt(0) && !m_row->itemAt(0)->spacerItem())
            m_row->insertStretch(0, 1);
        return;
    }
    if (QLayoutItem *first = m_row->itemAt(0); first && first->spacerItem())
        delete m_row->takeAt(0);
    m_bar = new Breadcrumb(pane, m_app, this);
    m_row->insertWidget(0, m_bar, 1, Qt::AlignVCenter);
}

} // namespace wf
