/*
 * Toggles the comparison on a click and derives both its states from AppState, keeping none of its
 * own. Connections come in two layers: fixed ones to the app, and a replaceable set to the pane
 * slots and their browsers. followPanes() rebuilds that set and refresh() reads the state again.
 */
#include "window/widgets/CompareToolbarButton.h"

#include "app/AppState.h"
#include "browser/BrowserState.h"
#include "browser/PaneLayout.h"
#include "window/PaneSlot.h"

namespace wf {

CompareToolbarButton::CompareToolbarButton(AppState *app, QWidget *parent)
    : CapsuleIconButton(QStringLiteral("arrow.left.arrow.right"), parent)
    , m_app(app)
{
    setObjectName(QStringLiteral("toolbar.compare"));
    setToolTip(tr("Compare Folders"));
    setAccessibleName(tr("Compare Folders"));
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_app)
            m_app->toggleComparison();
    });
    if (app) {
        // Which two panes would be compared, and what they show, decide the state.
        const auto changed = [this] {
            followPanes();
            refresh();
        };
        // The braced list needs pointers of one type; the PaneHost signals belong to another class
        // and are connected separately.
        for (const auto signal : {&AppState::paneLayoutChanged, &AppState::panesChanged,
                                  &AppState::focusedPaneIndexChanged, &AppState::comparisonChanged})
            connect(app, signal, this, changed);
        connect(app, &PaneHost::tabsChanged, this, changed);
        connect(app, &PaneHost::activeTabIDChanged, this, changed);
    }
    followPanes();
    refresh();
}

void CompareToolbarButton::followPanes()
{
    // The old watches go first; otherwise each rebuild would add a second connection to panes that
    // stayed.
    for (const QMetaObject::Connection &watch : std::as_const(m_paneWatches))
        disconnect(watch);
    m_paneWatches.clear();
    if (!m_app)
        return;
    for (PaneSlot *slot : m_app->panes()) {
        m_paneWatches << connect(slot, &PaneSlot::browserChanged, this, [this] {
            followPanes();
            refresh();
        });
        // A slot without a browser is passed over here; its browserChanged brings a later one in.
        if (BrowserState *browser = slot->browser())
            m_paneWatches << connect(browser, &BrowserState::currentURLChanged, this, &CompareToolbarButton::refresh);
    }
}

void CompareToolbarButton::refresh()
{
    // The checks run left to right, so a null app or a single pane disables the button before
    // canTransferBetweenPanes() is asked.
    setEnabled(m_app && m_app->paneLayout() != PaneLayout::single && m_app->canTransferBetweenPanes());
    setActive(m_app && m_app->comparison().has_value());
}

} // namespace wf
