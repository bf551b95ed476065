#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

class QLabel;
class QPushButton;

namespace wf {

class BrowserState;

/// What a search that found nothing shows: the query (or "No results" for a search of
/// filters only), where it looked, Search This Computer where the search could widen to the
/// whole computer, and Clear Search. Follows the pane. Children are named "title", "detail",
/// "searchThisComputerButton" and "clearSearchButton". GUI thread only.
class NoSearchResultsView : public QWidget
{
    Q_OBJECT
public:
    explicit NoSearchResultsView(BrowserState *state, QWidget *parent = nullptr);

    /// "No results for “query”" for the trimmed query, "No results" when it is empty. Pure.
    static QString titleText(const QString &query);
    /// Where the search looked: the whole computer or this folder.
    static QString detailText(const BrowserState &state);
    /// Whether the pane searches, not over the whole computer yet, where the whole computer
    /// is a scope it offers.
    static bool offersWholeComputer(const BrowserState &state);
    /// Widens the search to the whole computer, lifting the current-folder limit with it.
    static void searchThisComputer(BrowserState &state);
    /// Empties the query and resets the options; options already reset are left untouched,
    /// so they run nothing again.
    static void clearSearch(BrowserState &state);

private:
    void refresh();

    QPointer<BrowserState> m_state;
    QLabel *m_title = nullptr;
    QLabel *m_detail = nullptr;
    QPushButton *m_searchThisComputer = nullptr;
    QPushButton *m_clear = nullptr;
};

} // namespace wf
