#pragma once

#include "app/AppState.h"
#include "rules/FolderRule.h"
#include "rules/FolderRulesListTexts.h"

#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtWidgets/QWidget>

#include <optional>

#include <QCoro/QCoroTask>

class QLabel;
class QLineEdit;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace wf {

class BrowserState;
class CapsuleSegments;
class FolderRuleRow;
class GlassPillButton;
class PlainTextButton;
class RuleEllipsisLabel;
class SymbolButton;

/// The rows of a rules list in a scrolling column, the focused one moved by Ctrl+Up and
/// Ctrl+Down, and, when it reorders, any one dragged to another place with the mouse; either
/// asks for the move through moveRequested() with offsets counted as shown. A press and release
/// without a drag is a click on the row. GUI thread.
class FolderRulesRows : public QWidget
{
    Q_OBJECT
public:
    explicit FolderRulesRows(bool reorders, QWidget *parent = nullptr);

    /// Takes `widgets` (rows, headers, lines) in order, dropping the ones shown before.
    void setItems(const QList<QWidget *> &widgets);
    QList<FolderRuleRow *> rows() const;
    /// Where a drag at `y` would put its row: the offset it would stand before.
    int dropOffset(int y) const;

Q_SIGNALS:
    void moveRequested(int from, int to);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    FolderRuleRow *rowAt(const QPoint &pos) const;

    bool m_reorders;
    QVBoxLayout *m_column;
    QPointer<FolderRuleRow> m_pressed;
    QPoint m_pressAt;
    bool m_dragging = false;
    int m_dropAt = -1;
};

/// The page of one folder's rules, hosted by a sheet that owns the route: with no route, the
/// folder's rules in the order they are checked, each a FolderRuleRow, reordered by dragging or
/// Ctrl+Up and Ctrl+Down, with a search across folders from six rules on, the history and the
/// list's menu (run, pause or resume all, import, export) below; with a route, that page in its
/// place: the rule editor, the history or the examples, each going back by clearing the route.
/// The search and the scope last as long as the list, across routes. Everything follows the
/// rules service and the history as they change. No pane (the settings window): no Run now,
/// and another folder's search result opens nothing. GUI thread.
class FolderRulesList : public QWidget
{
    Q_OBJECT
public:
    using Route = AppState::OrganizeRequest::RulesRoute;

    FolderRulesList(const QUrl &folder, QPointer<BrowserState> pane, std::optional<Route> route, QWidget *parent = nullptr);
    ~FolderRulesList() override;

    const QUrl &folder() const { return m_folder; }
    const std::optional<Route> &route() const { return m_route; }
    /// Shows the page of `route`, or the list for none; routeChanged() when it differs.
    void setRoute(const std::optional<Route> &route);

    /// The title of a route's page: "Rule", "History" or "Samples".
    static QString pageTitle(Route::Kind kind);

    /// Whether the query, trimmed of spaces and tabs, is a search.
    bool isSearching() const;
    QString query() const;
    void setQuery(const QString &query);
    bool searchesEverywhere() const { return m_everywhere; }
    void setSearchesEverywhere(bool everywhere);
    /// The text of the import alert while it shows.
    const std::optional<QString> &importError() const { return m_importError; }

    /// The menu's entries now.
    QList<rulesList::MenuEntry> menuEntries() const;
    /// Carries a menu entry out, as choosing it does.
    void run(rulesList::MenuEntry::Command command);
    /// The samples without rules, else a blank editor.
    void newRule();

    // The parts, for tests.
    QLineEdit *searchField() const { return m_search; }
    QWidget *searchRow() const { return m_searchRow; }
    CapsuleSegments *scopeControl() const { return m_scope; }
    SymbolButton *clearButton() const { return m_clear; }
    QLabel *subtitle() const { return m_subtitle; }
    FolderRulesRows *ruleRows() const { return m_rows; }
    FolderRulesRows *resultRows() const { return m_results; }
    QWidget *emptyState() const { return m_empty; }
    GlassPillButton *emptyNewRuleButton() const { return m_emptyNewRule; }
    PlainTextButton *historyButton() const { return m_history; }
    RuleEllipsisLabel *menuChip() const { return m_menu; }
    QLabel *lastPassLabel() const { return m_lastPass; }
    GlassPillButton *newRuleButton() const { return m_newRule; }
    /// The page a route shows, while one does.
    QWidget *routePage() const { return m_page; }
    /// What was said to screen readers after the last keyboard move ("Moved to position 2 of 5").
    const QString &lastAnnouncement() const { return m_announcement; }

Q_SIGNALS:
    void routeChanged();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildListPage();
    void showRoute();
    void refresh();
    void edit(const FolderRule &rule);
    void editResult(const FolderRule &rule);
    void moveRow(int from, int to, bool byKeyboard);
    QString folderName() const;
    static QCoro::Task<> importRules(QPointer<FolderRulesList> list);

    QUrl m_folder;
    QPointer<BrowserState> m_pane;
    std::optional<Route> m_route;
    bool m_everywhere = false;
    std::optional<QString> m_importError;
    QString m_announcement;
    QString m_focusedRule; ///< the rule whose row had the focus before a refresh
    QVBoxLayout *m_column;
    QWidget *m_listPage = nullptr;
    QPointer<QWidget> m_page;

    QWidget *m_searchRow = nullptr;
    QLineEdit *m_search = nullptr;
    SymbolButton *m_clear = nullptr;
    CapsuleSegments *m_scope = nullptr;
    QLabel *m_subtitle = nullptr;
    QStackedWidget *m_body = nullptr;
    QScrollArea *m_rowsScroll = nullptr;
    FolderRulesRows *m_rows = nullptr;
    QScrollArea *m_resultsScroll = nullptr;
    FolderRulesRows *m_results = nullptr;
    QWidget *m_empty = nullptr;
    QLabel *m_emptyTitle = nullptr;
    GlassPillButton *m_emptyNewRule = nullptr;
    PlainTextButton *m_history = nullptr;
    RuleEllipsisLabel *m_menu = nullptr;
    QLabel *m_lastPass = nullptr;
    GlassPillButton *m_newRule = nullptr;
};

} // namespace wf
