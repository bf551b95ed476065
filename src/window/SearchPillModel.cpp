/*
 * Turns a pane's state into what the search pill displays, and key presses into changes of that
 * state. A key press takes three steps: keyInput gathers the facts from pane and menu, keyAction
 * picks an action from those facts alone, and apply carries it out. Nothing is kept here between
 * calls, so apply looks rows and tokens up again instead of relying on the counts gathered
 * earlier. The remaining functions are the writes behind chips and buttons, and apply shares two
 * of them for Backspace.
 */
#include "window/SearchPillModel.h"

#include "activity/ActivityLog.h"
#include "settings/CommandID.h"
#include "browser/BrowserState.h"
#include "window/SearchMenuModel.h"
#include "settings/ShortcutSettings.h"

#include <QtCore/QCoreApplication>

namespace wf::SearchPillModel {

namespace {

class SearchPillText
{
    Q_DECLARE_TR_FUNCTIONS(SearchPill)
};

bool isReturn(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

Mode mode(const BrowserState &state)
{
    // The flag alone is not enough: clear() turns it on whatever the location, so a pane in an
    // ordinary folder can carry it and must still count as file search.
    return state.searchesPage() && ActivityLog::isActivityURL(state.currentURL()) ? Mode::activity : Mode::files;
}

Content Content::of(const BrowserState &state)
{
    Content content;
    content.mode = SearchPillModel::mode(state);
    const SearchOptions &options = state.searchOptions();
    if (content.mode == Mode::activity) {
        content.activityScope = SearchMenuModel::activityScopeTitle(state);
        content.activityTokens = state.activityFilters().tokens();
    } else {
        content.searchTokens = SearchToken::tokens(options);
        //: The search field's placeholder
        content.placeholder = SearchPillText::tr("Search");
        content.showsFilters = true;
        // The two scope flags are tested beside the count, so either one marks the filters active
        // with the panel closed and a count of 0.
        content.filtersActive = state.showSearchOptions() || options.activeFilterCount() >= 1 || options.searchesWholeMac
                                || options.currentFolderOnly;
    }
    // The branch above fills at most one token list, so both can be tested in either mode. The
    // Activity scope chip does not count: with no tokens and no text the hint stays.
    content.showsClear = !content.activityTokens.isEmpty() || !content.searchTokens.isEmpty() || !state.searchQuery().isEmpty();
    return content;
}

QString findHint(const std::optional<KeyboardShortcutBinding> &binding)
{
    // A binding with an empty key is treated like no binding.
    if (!binding || binding->key.isEmpty())
        return QStringLiteral("Ctrl+F");
    return binding->displayParts().join(u'+');
}

QString findHint()
{
    return findHint(ShortcutSettings::shared().binding(CommandID::find));
}

KeyAction keyAction(const KeyInput &in)
{
    if (in.key == Qt::Key_Down || in.key == Qt::Key_Up) {
        if (!in.hasMenu)
            return KeyAction::pass;
        return in.key == Qt::Key_Down ? KeyAction::highlightNext : KeyAction::highlightPrevious;
    }
    if (isReturn(in.key)) {
        // Tested before Alt+Return, so a highlighted row wins whatever the modifiers. A highlight
        // matching no current row falls through to the cases below.
        if (in.hasMenu && in.menuOpen && in.highlightOnPage)
            return KeyAction::performHighlighted;
        // With an empty field Alt+Return fails this test and acts as a plain Return, giving
        // submitMenu when there is a menu.
        if ((in.modifiers & Qt::AltModifier) && in.mode == Mode::files && in.hasMenu && !in.textEmpty)
            return KeyAction::searchContents;
        if (in.mode == Mode::activity)
            return KeyAction::ignore; // the text already filters the page as it is typed
        return in.hasMenu ? KeyAction::submitMenu : KeyAction::runSearch;
    }
    // With text present Backspace passes, so the field deletes a character and the chips stay.
    if (in.key == Qt::Key_Backspace && in.textEmpty) {
        if (in.activityChips > 0)
            return KeyAction::removeLastActivityChip;
        if (in.searchChips > 0)
            return KeyAction::removeLastSearchChip;
    }
    return KeyAction::pass;
}

KeyInput keyInput(int key, Qt::KeyboardModifiers modifiers, const BrowserState &state, const SearchMenuModel *menu)
{
    const Content content = Content::of(state);
    KeyInput input;
    input.key = key;
    input.modifiers = modifiers;
    input.mode = content.mode;
    input.hasMenu = menu != nullptr;
    input.textEmpty = state.searchQuery().isEmpty();
    input.activityChips = int(content.activityTokens.size());
    input.searchChips = int(content.searchTokens.size());
    if (menu) {
        input.menuOpen = menu->isOpen();
        const QString &highlight = menu->highlight();
        if (!highlight.isEmpty()) {
            // Rows are built afresh on each call, so this is done only when there is a highlight
            // to look for.
            const QList<SearchMenuModel::Row> rows = menu->rows(state);
            input.highlightOnPage = std::any_of(rows.cbegin(), rows.cend(), [&](const SearchMenuModel::Row &row) { return row.id == highlight; });
        }
    }
    return input;
}

bool apply(KeyAction action, BrowserState &state, SearchMenuModel *menu)
{
    // The result says whether the key was taken, not whether anything changed: a null menu or an
    // empty token list still gives true.
    switch (action) {
    case KeyAction::pass: return false;
    case KeyAction::ignore: return true;
    case KeyAction::highlightNext:
    case KeyAction::highlightPrevious:
        if (menu) {
            // open() returns to the root page and drops the highlight even when already open, so
            // calling it on each arrow press would stop the highlight from advancing. From closed,
            // Down lands on the first row and Up on the last.
            if (!menu->isOpen())
                menu->open();
            menu->moveHighlight(action == KeyAction::highlightNext ? 1 : -1, state);
        }
        return true;
    case KeyAction::performHighlighted:
        if (menu) {
            const QList<SearchMenuModel::Row> rows = menu->rows(state);
            for (const SearchMenuModel::Row &row : rows) {
                if (row.id == menu->highlight()) {
                    menu->perform(row.action, state);
                    // Stop here, since perform can change the highlight that the loop compares
                    // against.
                    break;
                }
            }
        }
        return true;
    case KeyAction::searchContents:
        if (menu)
            menu->perform({.type = SearchMenuModel::Action::Type::searchContents}, state);
        return true;
    case KeyAction::removeLastActivityChip: {
        const QList<ActivityFilters::Token> tokens = state.activityFilters().tokens();
        if (!tokens.isEmpty())
            removeActivityToken(state, tokens.last());
        return true;
    }
    case KeyAction::removeLastSearchChip: {
        const QList<SearchToken> tokens = SearchToken::tokens(state.searchOptions());
        if (!tokens.isEmpty())
            removeSearchToken(state, tokens.last().part);
        return true;
    }
    case KeyAction::submitMenu:
        if (menu)
            menu->submit(state);
        return true;
    case KeyAction::runSearch:
        state.runSearch();
        return true;
    }
    return false;
}

void removeSearchToken(BrowserState &state, SearchToken::Part part)
{
    if (part == SearchToken::Part::scope && ActivityLog::isActivityURL(state.currentURL())) {
        state.setSearchesPage(true);
        return;
    }
    const SearchOptions options = SearchToken::removing(state.searchOptions(), part);
    if (!(options == state.searchOptions()))
        state.setSearchOptions(options);
}

void removeActivityScope(BrowserState &state)
{
    // The flag is enough: mode() then reports files even while the pane stays on the Activity
    // page.
    state.setSearchesPage(false);
}

void removeActivityToken(BrowserState &state, const ActivityFilters::Token &token)
{
    ActivityFilters filters = state.activityFilters();
    // toggle would switch an absent token on, so removing the same chip twice must stop here.
    if (!filters.contains(token))
        return;
    filters.toggle(token);
    state.setActivityFilters(filters);
}

void clear(BrowserState &state)
{
    state.setSearchesPage(true);
    if (!state.searchQuery().isEmpty())
        state.setSearchQuery(QString());
    if (!(state.searchOptions() == SearchOptions{}))
        state.setSearchOptions(SearchOptions{});
    if (!(state.activityFilters() == ActivityFilters{}))
        state.setActivityFilters(ActivityFilters{});
}

void toggleFilters(BrowserState &state)
{
    state.setShowSearchOptions(!state.showSearchOptions());
}

} // namespace wf::SearchPillModel
