#pragma once

#include "activity/ActivityFilters.h"
#include "search/SearchOptions.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <functional>
#include <optional>

class QUrl;

namespace wf {

class BrowserState;

/// The model of a search field's drop-down menu: whether it is open, the page it shows, the
/// highlighted row, and what its rows do. The field's host owns it, so it outlives the field.
/// GUI thread.
// TODO(stand-in): the menu's pages and their rows, and the recent searches, come with the search
// field's menu; rows() answers what setRowSource() scripts (nothing by default).
class SearchMenuModel : public QObject
{
    Q_OBJECT
public:
    /// What choosing a row does.
    struct Action {
        enum class Type {
            open,           ///< shows `page`
            activity,       ///< toggles `token` in the pane's Activity filters
            searchActivity, ///< the Activity page's switch, with `flag`
            searchNames,    ///< searches names only, and submits
            searchContents, ///< searches inside files too, and submits
        };
        Type type = Type::searchNames;
        int page = 0;
        std::optional<ActivityFilters::Token> token = std::nullopt;
        bool flag = false;

        friend bool operator==(const Action &, const Action &) = default;
    };
    struct Row {
        QString id;
        QString title;
        Action action;
        friend bool operator==(const Row &, const Row &) = default;
    };
    using RowSource = std::function<QList<Row>(const BrowserState &state, const SearchMenuModel &menu)>;

    explicit SearchMenuModel(QObject *parent = nullptr);

    /// The search scopes offered at the pane's location, first match wins: none on Home; the
    /// whole computer only on the Activity page; this folder and below, or this folder only,
    /// in a location served in the app (server, phone); all three anywhere else. Pure.
    static QList<SearchOptions::Scope> scopes(const BrowserState &state);
    static QList<SearchOptions::Scope> scopes(const QUrl &location);
    /// The scope chip of a pane on the Activity page: "Activity of <folder>" when the page is
    /// scoped to a folder, else "Activity". Pure.
    static QString activityScopeTitle(const BrowserState &state);
    static QString activityScopeTitle(const QUrl &location);

    /// The root page; sub-pages are numbered from 1.
    static constexpr int rootPage = 0;

    bool isOpen() const { return m_open; }
    /// Opens the menu on its root page with nothing highlighted (also when open already).
    void open();
    /// Closes the menu and leaves it on its root page with nothing highlighted.
    void close();
    int page() const { return m_page; }
    void showPage(int page);
    /// Goes back to the root page; true when the menu was on a sub-page.
    bool popToRoot();
    /// The id of the highlighted row, or empty.
    const QString &highlight() const { return m_highlight; }
    void setHighlight(const QString &rowID);

    /// The rows of the current page, built afresh on each call.
    QList<Row> rows(const BrowserState &state) const;
    void setRowSource(RowSource source);
    /// Moves the highlight through the current rows by `step`, wrapping at both ends; with no
    /// row highlighted a positive step takes the first row and any other step the last. Nothing
    /// without rows.
    void moveHighlight(int step, const BrowserState &state);
    /// Carries out a row's action on the pane. On the root page afterwards nothing is
    /// highlighted.
    void perform(const Action &action, BrowserState &state);
    /// Runs the pane's search and closes the menu.
    // TODO(stand-in): recording the search among the recent searches.
    void submit(BrowserState &state);

Q_SIGNALS:
    /// Whether the menu is open, its page or its highlight changed.
    void changed();

private:
    bool m_open = false;
    int m_page = rootPage;
    QString m_highlight;
    RowSource m_rowSource;
};

} // namespace wf
