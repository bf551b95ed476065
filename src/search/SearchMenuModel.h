#pragma once

#include "search/SearchOptions.h"

#include <QtCore/QList>

class QUrl;

namespace wf {

class BrowserState;

/// The model of a search field's drop-down menu.
// TODO(stand-in): the menu's state, pages, rows and actions come with the search field's menu;
// only the scopes a pane offers exist, which the pane's no-results state asks too.
class SearchMenuModel
{
public:
    /// The search scopes offered at the pane's location, first match wins: none on Home; the
    /// whole computer only on the Activity page; this folder and below, or this folder only,
    /// in a location served in the app (server, phone); all three anywhere else. Pure.
    static QList<SearchOptions::Scope> scopes(const BrowserState &state);
    static QList<SearchOptions::Scope> scopes(const QUrl &location);

    // TODO(stand-in): the pages and rows themselves; only where the menu stands is kept.
    /// The root page; sub-pages are numbered from 1.
    static constexpr int rootPage = 0;

    bool isOpen() const { return m_open; }
    void open() { m_open = true; }
    /// Closes the menu and leaves it on its root page with nothing highlighted.
    void close();
    int page() const { return m_page; }
    void showPage(int page) { m_page = page; }
    /// Goes back to the root page; true when the menu was on a sub-page.
    bool popToRoot();
    /// The highlighted row of the page, or -1.
    int highlight() const { return m_highlight; }
    void setHighlight(int row) { m_highlight = row; }

private:
    bool m_open = false;
    int m_page = rootPage;
    int m_highlight = -1;
};

} // namespace wf
