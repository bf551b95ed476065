#include "window/BreadcrumbModel.h"

namespace wf {

using AddressBarRouting::KeyAction;

AddressBarRouting::BarFlags BreadcrumbModel::keyFlags() const
{
    const std::optional<int> highlighted = m_highlightedIndex;
    return {
        .editing = m_editing,
        .showingHistory = m_showingHistory,
        .dropdownVisible = dropdownVisible(),
        .rowHighlighted = highlighted && *highlighted >= 0 && *highlighted < dropdownPaths().size(),
        .draftEmpty = m_draftPath.isEmpty(),
        .chipShown = m_chippedCommand.has_value(),
        .recentRows = int(recentRows().size()),
    };
}

AddressBarRouting::KeyRoute BreadcrumbModel::routeKey(int key, quint32 nativeScanCode, Qt::KeyboardModifiers modifiers) const
{
    return AddressBarRouting::routeKey(key, nativeScanCode, modifiers, keyFlags());
}

bool BreadcrumbModel::handleKeyDown(int key, quint32 nativeScanCode, Qt::KeyboardModifiers modifiers)
{
    const AddressBarRouting::KeyRoute route = routeKey(key, nativeScanCode, modifiers);
    switch (route.action) {
    case KeyAction::pass:
        return false;
    case KeyAction::activateRecent:
        return activateRecent(route.digit);
    case KeyAction::activateHighlight:
        activate(dropdownPaths().at(*m_highlightedIndex));
        return true;
    case KeyAction::removeChip:
        removeChipFromKeyboard();
        return true;
    case KeyAction::dismiss:
        dismiss();
        return true;
    case KeyAction::highlightDown:
        moveHighlight(+1);
        return true;
    case KeyAction::highlightUp:
        moveHighlight(-1);
        return true;
    }
    return false;
}

void BreadcrumbModel::removeChipFromKeyboard()
{
    removeChip();
}

void BreadcrumbModel::dismiss()
{
    setEditing(false);
    setShowingHistory(false);
    setHighlightedIndex(std::nullopt);
}

} // namespace wf
