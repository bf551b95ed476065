#pragma once

#include "activity/ActivityFilters.h"
#include "model/TagColor.h"
#include "search/RecentSearches.h"
#include "search/SearchOptions.h"
#include "sidebar/SmartFolder.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <optional>

class QUrl;

namespace wf {

class BrowserState;

/// The model of a search field's drop-down menu: whether it is open, the page it shows, the
/// highlighted row, the recent searches read when it opened, every page's rows and what each
/// row does to the pane. The field's host owns it, so it outlives the field; it keeps no pane:
/// every operation that needs one is handed it. GUI thread.
class SearchMenuModel : public QObject
{
    Q_OBJECT
public:
    enum class Page { root, kind, modified, size, tags, location, activityKind, activityBy, activityStatus };

    /// What choosing a row does.
    struct Action {
        enum class Type { open, kind, date, size, tag, scope, recent, saved, activity, searchActivity, searchNames, searchContents };
        Type type = Type::searchNames;
        Page page = Page::root;                        ///< open
        SearchOptions::Kind kind = SearchOptions::Kind::documents;
        SearchOptions::DateFilter date = SearchOptions::DateFilter::any;
        std::optional<double> sizeMinMB{};               ///< size
        std::optional<double> sizeMaxMB{};               ///< size
        TagColor tag = TagColor::red;
        SearchOptions::Scope scope = SearchOptions::Scope::subfolders;
        std::optional<RecentSearches::Entry> recent{};
        std::optional<SmartFolder> saved{};
        std::optional<ActivityFilters::Token> token{};   ///< activity
        bool flag = false;                             ///< searchActivity

        static Action opening(Page page);
        friend bool operator==(const Action &, const Action &) = default;
    };

    struct Row {
        QString id;                ///< unique within its page
        QString section;           ///< the heading above the row; empty: none
        QString symbol;
        QString title;
        QString detail;            ///< empty: none
        bool isOn = false;         ///< its choice is in force: a check mark
        std::optional<TagColor> tag; ///< a dot of that colour in place of the symbol
        bool showsTagDots = false; ///< the seven tag dots at the row's end
        Action action;
        friend bool operator==(const Row &, const Row &) = default;
    };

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
    /// The English name a tag filter stores for a colour ("Red" … "Gray"), whatever the
    /// interface language.
    static QString tagName(TagColor color);
    /// The symbol of a search kind, as the Kind page and the Filters panel's tiles show it.
    static QString kindSymbol(SearchOptions::Kind kind);

    bool isOpen() const { return m_open; }
    /// Reads the recent searches again and shows the root page with nothing highlighted (also
    /// when open already).
    void open();
    /// Closes the menu and leaves it on its root page with nothing highlighted.
    void close();
    Page page() const { return m_page; }
    /// Goes back to the root page; true when the menu was open on a sub-page.
    bool popToRoot();
    /// The id of the highlighted row, or empty.
    const QString &highlight() const { return m_highlight; }
    void setHighlight(const QString &rowID);
    /// The recent searches as read when the menu last opened, newest first.
    const QList<RecentSearches::Entry> &recents() const { return m_recents; }

    /// The rows of the current page, built afresh on each call.
    QList<Row> rows(const BrowserState &state) const;
    /// Moves the highlight through the current rows by `step`, wrapping at both ends; with no
    /// row highlighted a positive step takes the first row and any other step the last. Nothing
    /// without rows.
    void moveHighlight(int step, const BrowserState &state);
    /// Carries out a row's action on the pane; option changes go through its setter, so an
    /// equal record re-runs nothing. On the root page afterwards nothing is highlighted.
    void perform(const Action &action, BrowserState &state);
    /// Runs the pane's search, records it among the recent searches with the current date, and
    /// closes the menu.
    void submit(BrowserState &state);

Q_SIGNALS:
    /// Whether the menu is open, its page or its highlight changed.
    void changed();

private:
    void showPage(Page page);
    QList<Row> rootRows(const BrowserState &state) const;
    QList<Row> activityRootRows(const BrowserState &state) const;
    QList<Row> locationRows(const BrowserState &state) const;

    bool m_open = false;
    Page m_page = Page::root;
    QString m_highlight;
    QList<RecentSearches::Entry> m_recents;
};

} // namespace wf
