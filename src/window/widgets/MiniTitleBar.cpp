/*
 * Lays out the title row's buttons and keeps them in step with the window's active tab. Signals
 * about tabs and panes lead to follow(), which moves the per-tab connections to the tab now active
 * and then calls sync(); changes within that tab, or of the search flag, go to sync() directly.
 * sync() works the buttons' states out from current values alone, so it may run at any time once
 * the buttons exist. The New and More menus are filled as they open.
 */
#include "window/widgets/MiniTitleBar.h"

#include "app/AppState.h"
#include "app/widgets/CommandContext.h"
#include "browser/BrowserState.h"
#include "platform/Paths.h"
#include "sidebar/RecentsCache.h"
#include "window/widgets/FolderNameMenuButton.h"
#include "window/widgets/MiniBarButton.h"
#include "window/widgets/MiniMoreMenu.h"
#include "window/widgets/WindowDragArea.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QMenu>

namespace wf {

MiniTitleBar::MiniTitleBar(AppState *app, QWidget *parent)
    : QWidget(parent)
    , m_app(app)
{
    setObjectName(QStringLiteral("miniTitleBarRow"));
    setFixedHeight(rowHeight);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(6);

    //: Mini layout
    m_back = new MiniBarButton(QStringLiteral("chevron.left"), tr("Back"), this);
    connect(m_back, &QAbstractButton::clicked, this, [this] {
        if (m_state)
            m_state->goBack();
    });
    m_name = new FolderNameMenuButton(nullptr, this);
    //: Mini layout
    m_search = new MiniBarButton(QStringLiteral("magnifyingglass"), tr("Search"), this);
    // The search row comes and goes with its own 0.18 s slide in the pane view.
    connect(m_search, &QAbstractButton::clicked, this, [this] {
        if (m_app)
            m_app->setMiniSearchExpanded(!m_app->miniSearchExpanded());
    });
    //: Mini layout
    m_new = new MiniBarMenuButton(QStringLiteral("plus"), tr("New"), this);
    connect(m_new->menu(), &QMenu::aboutToShow, this, &MiniTitleBar::fillNewMenu);
    //: Mini layout
    m_more = new MiniBarMenuButton(QStringLiteral("ellipsis"), tr("More"), this);
    // m_state is read when the menu opens, so the rows are for the tab active then, not the one at
    // construction.
    connect(m_more->menu(), &QMenu::aboutToShow, this, [this] { MiniMoreMenu::fill(m_more->menu(), m_app, m_state); });

    row->addWidget(m_back);
    row->addWidget(m_name, 1, Qt::AlignLeft | Qt::AlignVCenter);
    row->addWidget(m_search);
    row->addWidget(m_new);
    row->addWidget(m_more);

    // The bar's empty stretches move the window like a title bar.
    m_dragArea = new WindowDragArea(*this);

    if (app) {
        connect(app, &AppState::activeTabIDChanged, this, &MiniTitleBar::follow);
        connect(app, &AppState::tabsChanged, this, &MiniTitleBar::follow);
        connect(app, &AppState::panesChanged, this, &MiniTitleBar::follow);
        connect(app, &AppState::miniSearchExpandedChanged, this, &MiniTitleBar::sync);
    }
    // Comes last, since sync() uses the buttons made above; it also gives the folder-name button
    // its first tab.
    follow();
}

bool MiniTitleBar::offersNew(const QUrl &url)
{
    // Only the paths are compared, after canonicalUrl(), so a difference in another part of the
    // URL does not count.
    return platform::canonicalUrl(url).path() != RecentsCache::pageURL().path();
}

void MiniTitleBar::follow()
{
    BrowserState *tab = m_app ? m_app->activeTab() : nullptr;
    // With the same tab and its connections in place the block is skipped, so tabsChanged or
    // panesChanged does not connect a second time; a doubled connection would run sync() twice per
    // change. The empty list lets the first call through even when there is no tab.
    if (tab != m_state || m_watches.isEmpty()) {
        for (const QMetaObject::Connection &watch : std::as_const(m_watches))
            disconnect(watch);
        m_watches.clear();
        m_state = tab;
        m_name->setState(tab);
        if (tab) {
            m_watches << connect(tab, &BrowserState::backStackChanged, this, &MiniTitleBar::sync)
                      << connect(tab, &BrowserState::currentURLChanged, this, &MiniTitleBar::sync);
        }
    }
    sync();
}

void MiniTitleBar::sync()
{
    m_back->setEnabled(m_state && !m_state->backStack().isEmpty());
    m_search->setActive(m_app && m_app->miniSearchExpanded());
    m_new->setEnabled(m_state && offersNew(m_state->currentURL()));
    m_more->setEnabled(m_state);
}

void MiniTitleBar::fillNewMenu()
{
    QMenu *menu = m_new->menu();
    // The menu owns the actions added below, so clear() deletes them together with their
    // connections; a second opening does not show two New Folder rows.
    menu->clear();
    QPointer<BrowserState> pane(m_state);
    QPointer<AppState> window(m_app);
    // Turns a pane method into a slot: onPane(&BrowserState::newFolder) calls newFolder() on the
    // pane captured at this opening, or does nothing if that pane has gone.
    const auto onPane = [pane](void (BrowserState::*make)()) {
        return [pane, make] {
            if (pane)
                (pane->*make)();
        };
    };
    const auto command = [window](CommandID id) {
        return [window, id] {
            if (window)
                CommandContext(window).perform(id);
        };
    };
    connect(menu->addAction(MiniBarGlyph::menuIcon(QStringLiteral("folder.badge.plus")), tr("New Folder")), &QAction::triggered, menu,
            onPane(&BrowserState::newFolder));
    connect(menu->addAction(MiniBarGlyph::menuIcon(QStringLiteral("doc.badge.plus")), tr("New File")), &QAction::triggered, menu,
            onPane(&BrowserState::newEmptyFile));
    menu->addSeparator();
    connect(menu->addAction(MiniBarGlyph::menuIcon(QStringLiteral("plus.square.on.square")), tr("New Tab")), &QAction::triggered, menu,
            command(CommandID::newTab));
    connect(menu->addAction(MiniBarGlyph::menuIcon(QStringLiteral("macwindow.badge.plus")), tr("New Window")), &QAction::triggered,
            menu, command(CommandID::newWindow));
}

} // namespace wf
