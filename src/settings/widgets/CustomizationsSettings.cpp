/*
 * Joins two layout stores to two editors that work on plain strings. For each store, inputsFor()
 * turns items into raw names for display and wraps the edits in callbacks that turn names back
 * into items. An edit changes only the store; the store's signals then call showToolbar() or
 * showBar(), which read it afresh and hand the editor a complete new set of inputs. Resets go
 * through a question first and reach the editor by the same signals.
 */
#include "CustomizationsSettings.h"

#include "ActionLayoutEditor.h"
#include "SettingsAsk.h"
#include "SettingsPageHeader.h"
#include "settings/CustomizationsLayout.h"
#include "window/PillLayoutStore.h"
#include "window/ToolbarLayoutStore.h"

#include <QtWidgets/QVBoxLayout>

namespace wf {

namespace {

constexpr int kEditorSpacing = 28;

template<typename E>
QStringList namesOf(const QList<E> &items)
{
    QStringList names;
    for (const E item : items)
        names.append(rawValue(item));
    return names;
}

// A name that matches no item counts as offered, so an unrecognised entry in the stored list is
// not filtered out here; only a known item that this system lacks is.
template<typename E>
bool offeredHere(const QString &name)
{
    const std::optional<E> item = fromRawValue<E>(name);
    return !item || isAvailableOnThisSystem(*item);
}

/// What an editor needs of one layout store: its lists as raw names (what this system does
/// not offer left out), names and symbols for any string, and the moves, which turn the
/// strings back into items and ignore any that names none.
template<typename E, typename Store>
ActionLayoutEditor::Inputs inputsFor(Store &store, QString (*name)(E), std::function<void(E)> hide)
{
    // The visible list starts from the stored names, which may include unrecognised ones, while
    // the pool starts from the store's own items and so holds only known ones.
    ActionLayoutEditor::Inputs inputs;
    inputs.visible = CustomizationsLayout::offered(store.visibleItemNames(), offeredHere<E>);
    inputs.pool = CustomizationsLayout::offered(namesOf(store.hiddenItems()), offeredHere<E>);
    inputs.symbol = [](const QString &id) {
        const std::optional<E> item = fromRawValue<E>(id);
        // An unrecognised name still gets something to show: a question mark as its symbol and,
        // below, the raw name as its label.
        return item ? symbol(*item) : QStringLiteral("questionmark");
    };
    inputs.label = [name](const QString &id) {
        const std::optional<E> item = fromRawValue<E>(id);
        return item ? name(*item) : id;
    };
    inputs.version = store.version();
    // The callbacks outlive this function and are kept by the editor, so the store is held through
    // a QPointer and a call after its destruction does nothing.
    inputs.onMove = [store = QPointer(&store)](const QString &id, const std::optional<QString> &before) {
        const std::optional<E> item = fromRawValue<E>(id);
        if (!item || !store)
            return;
        // The editor reports single moves and not its filtered list, so items left out of view are
        // not dropped from the store. A `before` that is absent or names no item reaches the store
        // as no position.
        store->move(*item, before ? fromRawValue<E>(*before) : std::nullopt);
    };
    // The stores name this step differently, remove() for the toolbar and hide() for the bar, so
    // the caller supplies it.
    inputs.onHide = [hide = std::move(hide)](const QString &id) {
        if (const std::optional<E> item = fromRawValue<E>(id))
            hide(*item);
    };
    // Compares the unfiltered names, so an item this system does not show still counts as part of
    // the layout.
    inputs.canReset = CustomizationsLayout::canReset(store.visibleItemNames(), namesOf(Store::defaultItems()));
    return inputs;
}


} // namespace

CustomizationsSettings::CustomizationsSettings(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("settings.page.customizations"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kEditorSpacing);
    column->setAlignment(Qt::AlignTop);

    m_header = new SettingsPageHeader(
        tr("Toolbar"),
        tr("Drag actions up to show them, back down to remove them, or within a row to reorder. Keep it minimal. "
           "Everything stays reachable in the \u201C\u22EF\u201D menu."),
        this);
    column->addWidget(m_header);

    ToolbarLayoutStore &toolbar = ToolbarLayoutStore::shared();
    PillLayoutStore &bar = PillLayoutStore::shared();
    // The editors start with empty inputs and are filled just below. Both must exist before
    // showToolbar() and showBar() run, since those use the pointers unchecked.
    m_toolbar = new ActionLayoutEditor({}, this);
    m_toolbar->setObjectName(QStringLiteral("customizations.toolbar"));
    m_bar = new ActionLayoutEditor({}, this);
    m_bar->setObjectName(QStringLiteral("customizations.quickActionBar"));
    showToolbar();
    showBar();
    column->addWidget(m_toolbar);
    column->addWidget(m_bar);
    column->addStretch(1);

    // One edit may send both signals. Drawing twice does no harm, because each pass only reads the
    // store's present state.
    connect(&toolbar, &LayoutListStoreBase::versionChanged, this, &CustomizationsSettings::showToolbar);
    connect(&toolbar, &LayoutListStoreBase::visibleItemsChanged, this, &CustomizationsSettings::showToolbar);
    connect(&bar, &LayoutListStoreBase::versionChanged, this, &CustomizationsSettings::showBar);
    connect(&bar, &LayoutListStoreBase::visibleItemsChanged, this, &CustomizationsSettings::showBar);
}

CustomizationsSettings::~CustomizationsSettings() = default;

void CustomizationsSettings::showToolbar()
{
    ToolbarLayoutStore &store = ToolbarLayoutStore::shared();
    ActionLayoutEditor::Inputs inputs = inputsFor<ToolbarItemID>(
        store, &wf::title, std::function<void(ToolbarItemID)>([store = QPointer(&store)](ToolbarItemID item) {
            if (store)
                store->remove(item);
        }));
    //: Customizations section: the top toolbar
    inputs.sectionTitle = tr("Toolbar");
    //: Button: clear the toolbar back to default
    inputs.resetTitle = tr("Reset Toolbar");
    //: Customizer pool empty state for the toolbar
    inputs.emptyPoolText = tr("All items are in the toolbar.");
    inputs.positionText = tr("%1 of %2 on the toolbar");
    // Capturing `this` is sound because the editor is a child of this page and is destroyed with
    // it.
    inputs.onReset = [this] { resetToolbar(); };
    m_toolbar->setInputs(std::move(inputs));
}

void CustomizationsSettings::showBar()
{
    PillLayoutStore &store = PillLayoutStore::shared();
    ActionLayoutEditor::Inputs inputs = inputsFor<PillActionID>(
        store, &wf::label, std::function<void(PillActionID)>([store = QPointer(&store)](PillActionID action) {
            if (store)
                store->hide(action);
        }));
    //: Toolbar settings section: the floating bar shown on a selection
    inputs.sectionTitle = tr("Quick Action Bar");
    //: Button: restore the quick action bar's default actions
    inputs.resetTitle = tr("Reset Bar");
    //: Customizer pool empty state for the quick action bar
    inputs.emptyPoolText = tr("All actions are on the bar.");
    inputs.positionText = tr("%1 of %2 on the bar");
    inputs.onReset = [this] { resetBar(); };
    m_bar->setInputs(std::move(inputs));
}

void CustomizationsSettings::resetToolbar()
{
    // A layout already at its defaults needs no question, so the request ends here.
    if (ToolbarLayoutStore::shared().visibleItems() == ToolbarLayoutStore::defaultItems())
        return;
    askFirst(this, tr("Reset the toolbar?"),
             tr("The toolbar goes back to New Folder, New File, Share, Organize and Preview."), tr("Reset Toolbar"), [] {
                 // The confirmation callback fetches the store again and captures nothing, so it
                 // does not depend on this page still being there.
                 ToolbarLayoutStore &store = ToolbarLayoutStore::shared();
                 store.setItems(ToolbarLayoutStore::defaultItems());
             });
}

void CustomizationsSettings::resetBar()
{
    if (PillLayoutStore::shared().visibleItems() == PillLayoutStore::defaultItems())
        return;
    askFirst(this, tr("Reset the quick action bar?"),
             tr("The bar goes back to New Folder with Selection, Copy, Share and Move to Trash."), tr("Reset Bar"), [] {
                 PillLayoutStore &store = PillLayoutStore::shared();
                 // The list can change while the question is open, so it is compared again; if it
                 // is at the defaults by now, nothing is written.
                 if (store.visibleItems() == PillLayoutStore::defaultItems())
                     return;
                 store.setVisibleItems(PillLayoutStore::defaultItems());
                 store.save();
             });
}

} // namespace wf
