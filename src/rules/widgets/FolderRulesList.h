#pragma once

#include "app/AppState.h"
#include "rules/FolderRule.h"

#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtWidgets/QWidget>

#include <optional>

class QLabel;
class QVBoxLayout;

namespace wf {

class BrowserState;

/// The page of one folder's rules, hosted by a sheet that owns the route: with no route, the
/// folder's rules in the order they are checked (FolderRulesService::rulesIn()), each by its
/// headline, paused ones dimmed, following every change of the rules; with a route, that page
/// in place of the list: the rule editor, the history or the samples. GUI thread.
// TODO(stand-in): the rules list proper (rows, reordering, search, run, pause, import and
// export) (the editor route shows FolderRuleEditor, the history route FolderRuleHistorySheet,
// the samples route RuleSamplesView, whose pick opens the editor on that rule)
class FolderRulesList : public QWidget
{
    Q_OBJECT
public:
    using Route = AppState::OrganizeRequest::RulesRoute;

    FolderRulesList(const QUrl &folder, QPointer<BrowserState> pane, std::optional<Route> route, QWidget *parent = nullptr);

    const QUrl &folder() const { return m_folder; }
    const std::optional<Route> &route() const { return m_route; }
    /// Shows the page of `route`, or the list for none; routeChanged() when it differs.
    void setRoute(const std::optional<Route> &route);

    /// The title of a route's page: "Rule", "History" or "Samples".
    static QString pageTitle(Route::Kind kind);

Q_SIGNALS:
    void routeChanged();

private:
    void rebuild();

    QUrl m_folder;
    QPointer<BrowserState> m_pane;
    std::optional<Route> m_route;
    std::optional<FolderRule> m_startingRule; ///< the sample the next new rule starts from
    QVBoxLayout *m_column;
};

} // namespace wf
