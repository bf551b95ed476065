#include "window/widgets/SortMenuItems.h"

#include "browser/BrowserState.h"
#include "model/SortKey.h"
#include "window/widgets/MiniBarButton.h"

#include <QtCore/QPointer>
#include <QtWidgets/QMenu>

namespace wf {

namespace {

/// Marks the key the order follows with its direction; the symbol's name rides along as the
/// item's data, for whoever reads the menu without looking at it.
void showArrow(QAction *item, bool ascending)
{
    const QString symbol = ascending ? QStringLiteral("arrow.up") : QStringLiteral("arrow.down");
    item->setIcon(MiniBarGlyph::menuIcon(symbol));
    item->setData(symbol);
}

/// Runs `act` on the pane when `item` is chosen, while the pane lives.
template<typename Act>
void onChosen(QAction *item, QMenu *menu, BrowserState *state, Act act)
{
    QObject::connect(item, &QAction::triggered, menu, [pane = QPointer<BrowserState>(state), act] {
        if (pane)
            act(*pane);
    });
}

} // namespace

void SortMenuItems::fill(QMenu *menu, BrowserState *state, const QList<SortKey> &keys)
{
    if (!state)
        return;
    if (state->searchResultsAreRanked()) {
        QAction *bestMatch = menu->addAction(QObject::tr("Best Match"));
        bestMatch->setCheckable(true);
        bestMatch->setChecked(state->searchIsRanked());
        // Either way the order the results allow: it cannot turn best-match order off.
        onChosen(bestMatch, menu, state, [](BrowserState &pane) { pane.sortByBestMatch(); });
        menu->addSeparator();
    }
    const QUrl url = state->currentURL();
    for (const SortKey key : keys) {
        QAction *item = menu->addAction(title(key, url));
        item->setObjectName(QStringLiteral("sort.") + rawValue(key));
        if (key == state->sortKey() && !state->searchIsRanked())
            showArrow(item, state->sortAscending());
        onChosen(item, menu, state, [key](BrowserState &pane) { pane.chooseSort(key); });
    }
    QMenu *thenBy = menu->addMenu(QObject::tr("Then By"));
    thenBy->setObjectName(QStringLiteral("sort.thenBy"));
    fillThenBy(thenBy, state, keys);
    // The sort key may change while the menu stays (the mini More menu is made once per
    // opening, the chips' menus at each): the list is read again when it opens.
    QObject::connect(thenBy, &QMenu::aboutToShow, thenBy, [thenBy, pane = QPointer<BrowserState>(state), keys] {
        fillThenBy(thenBy, pane, keys);
    });
    QAction *keepFolders = menu->addAction(QObject::tr("Keep Folders on Top"));
    keepFolders->setCheckable(true);
    keepFolders->setChecked(state->keepFoldersOnTop());
    onChosen(keepFolders, menu, state, [](BrowserState &pane) { pane.toggleKeepFoldersOnTop(); });
}

void SortMenuItems::fillThenBy(QMenu *menu, BrowserState *state, const QList<SortKey> &keys)
{
    menu->clear();
    if (!state)
        return;
    QAction *none = menu->addAction(QObject::tr("None"));
    none->setCheckable(true);
    none->setChecked(!state->secondarySortKey());
    // Choosing it with no tie-breaker still stores the sort.
    onChosen(none, menu, state, [](BrowserState &pane) {
        if (pane.secondarySortKey())
            pane.setSecondarySortKey(std::nullopt);
        pane.rememberSort();
    });
    menu->addSeparator();
    const QUrl url = state->currentURL();
    for (const SortKey key : keys) {
        if (key == state->sortKey())
            continue;
        QAction *item = menu->addAction(title(key, url));
        item->setObjectName(QStringLiteral("thenBy.") + rawValue(key));
        if (key == state->secondarySortKey())
            showArrow(item, state->secondarySortAscending());
        onChosen(item, menu, state, [key](BrowserState &pane) { pane.chooseSecondarySort(key); });
    }
}

} // namespace wf
