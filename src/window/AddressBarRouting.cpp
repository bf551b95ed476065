#include "window/AddressBarRouting.h"

namespace wf::AddressBarRouting {

namespace {

// The XKB key codes of the main row's 1 … 9 (evdev 2 … 10, plus 8).
constexpr quint32 kFirstDigitCode = 10;
constexpr quint32 kLastDigitCode = 18;

} // namespace

std::optional<int> mainRowDigit(int key, quint32 nativeScanCode, Qt::KeyboardModifiers modifiers)
{
    if (nativeScanCode != 0) {
        if (nativeScanCode >= kFirstDigitCode && nativeScanCode <= kLastDigitCode)
            return int(nativeScanCode - kFirstDigitCode) + 1;
        return std::nullopt;
    }
    if (key >= Qt::Key_1 && key <= Qt::Key_9 && !modifiers.testFlag(Qt::KeypadModifier))
        return key - Qt::Key_1 + 1;
    return std::nullopt;
}

KeyRoute routeKey(int key, quint32 nativeScanCode, Qt::KeyboardModifiers modifiers, const BarFlags &bar)
{
    if (modifiers.testFlag(Qt::ControlModifier)) {
        if (const std::optional<int> digit = mainRowDigit(key, nativeScanCode, modifiers)) {
            if (bar.showingHistory && !bar.editing && *digit <= bar.recentRows)
                return {KeyAction::activateRecent, *digit};
            return {};
        }
    }
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (bar.dropdownVisible && bar.rowHighlighted)
            return {KeyAction::activateHighlight};
        return {};
    case Qt::Key_Backspace:
        if (bar.editing && bar.draftEmpty && bar.chipShown)
            return {KeyAction::removeChip};
        return {};
    case Qt::Key_Escape:
        return {KeyAction::dismiss};
    case Qt::Key_Down:
        return bar.dropdownVisible ? KeyRoute{KeyAction::highlightDown} : KeyRoute{};
    case Qt::Key_Up:
        return bar.dropdownVisible ? KeyRoute{KeyAction::highlightUp} : KeyRoute{};
    default:
        return {};
    }
}

bool clickEndsEditing(const Click &click)
{
    if (!click.inBarWindow || !click.windowActive || click.onTextInput)
        return false;
    if (click.capsule.width() <= 0)
        return false;
    const QMarginsF slop(kClickSlop, kClickSlop, kClickSlop, kClickSlop);
    const QRectF capsule = click.capsule + slop;
    const QRectF dropdown = click.dropdown.width() > 0
        ? click.dropdown + slop
        : QRectF(click.capsule.left(), click.capsule.bottom(), click.capsule.width(), kBandBelow);
    return !capsule.contains(click.point) && !dropdown.contains(click.point);
}

} // namespace wf::AddressBarRouting
