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
};

} // namespace wf
