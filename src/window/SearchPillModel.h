#pragma once

#include "activity/ActivityFilters.h"
#include "search/SearchToken.h"
#include "settings/KeyboardShortcutBinding.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace wf {

class BrowserState;
class SearchMenuModel;

/// What the search pill shows and does, apart from its widgets: its mode, its chips, its
/// buttons, its keys and the writes its buttons make. GUI thread (it reads and writes panes).
namespace SearchPillModel {

/// File search, or filtering the Activity page while the pane shows it with `searchesPage` on.
enum class Mode { files, activity };

Mode mode(const BrowserState &state);

/// Everything the pill shows, decided afresh on every change of the pane.
struct Content {
    Mode mode = Mode::files;
    /// The scope chip's value in Activity mode ("Activity", "Activity of Docs"); else none.
    std::optional<QString> activityScope;
    QList<ActivityFilters::Token> activityTokens; ///< only in Activity mode
    QList<SearchToken> searchTokens;              ///< only in file mode
    QString placeholder;                          ///< "Search", or none beside the scope chip
    bool showsClear = false;                      ///< else the Find hint
    bool showsFilters = false;
    bool filtersActive = false;

    static Content of(const BrowserState &state);
    friend bool operator==(const Content &, const Content &) = default;
};

/// The hint beside an empty field: the Find command's binding as a person reads it, "Ctrl+F"
/// when it has none.
QString findHint(const std::optional<KeyboardShortcutBinding> &binding);
/// The same for the binding in force.
QString findHint();

/// What a key press in the field does. The handlers run in this order: the arrows, Return on a
/// highlighted row, Alt+Return, Backspace in an empty field, and last a Return that submits.
enum class KeyAction {
    pass,                 ///< the field handles the key itself
    ignore,               ///< taken, nothing happens
    highlightNext,        ///< opens the menu if closed, highlight +1
    highlightPrevious,    ///< opens the menu if closed, highlight −1
    performHighlighted,   ///< runs the highlighted row's action
    searchContents,       ///< runs the menu's "search inside files"
    removeLastActivityChip,
    removeLastSearchChip,
    submitMenu,           ///< the menu runs the search and closes
    runSearch,            ///< the pane runs the search (no menu)
};

struct KeyInput {
    int key = 0;
    Qt::KeyboardModifiers modifiers;
    Mode mode = Mode::files;
    bool hasMenu = false;
    bool menuOpen = false;
    bool highlightOnPage = false; ///< a row of the menu's page carries the highlight
    bool textEmpty = true;
    int activityChips = 0;
    int searchChips = 0;
};

/// The key's action. Pure.
KeyAction keyAction(const KeyInput &input);
/// The input of a key press for the pane and the menu (which may be null).
KeyInput keyInput(int key, Qt::KeyboardModifiers modifiers, const BrowserState &state, const SearchMenuModel *menu);
/// Carries out `action` on the pane and the menu; false for `pass`.
bool apply(KeyAction action, BrowserState &state, SearchMenuModel *menu);

/// Removes a search token: the scope token on the Activity page takes the field back to
/// filtering the page and changes nothing else; any other removal assigns the options without
/// that filter, only when they differ.
void removeSearchToken(BrowserState &state, SearchToken::Part part);
/// Removes the Activity scope chip: the field searches files over the whole computer.
void removeActivityScope(BrowserState &state);
/// Switches an Activity filter off.
void removeActivityToken(BrowserState &state, const ActivityFilters::Token &token);
/// Back to filtering the Activity page (where it applies), then the text emptied, the options
/// reset and the Activity filters emptied, each written only when it changes.
void clear(BrowserState &state);
/// Shows or hides the Filters panel.
void toggleFilters(BrowserState &state);

} // namespace SearchPillModel
} // namespace wf
