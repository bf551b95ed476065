#pragma once

#include <QtCore/QRectF>
#include <QtCore/qnamespace.h>

#include <optional>

namespace wf {

/// The address bar's rules for the keys and clicks its monitors see while it is editing or
/// its history panel is open: pure functions of plain inputs, so that every case is tested
/// without a window. Any thread.
namespace AddressBarRouting {

/// What the bar's state says about a key, read at the moment of the key.
struct BarFlags {
    bool editing = false;
    bool showingHistory = false;
    bool dropdownVisible = false;
    /// highlightedIndex lies on a row of the dropdown.
    bool rowHighlighted = false;
    bool draftEmpty = false;
    bool chipShown = false;
    /// How many Recents rows the filtered history panel lists.
    int recentRows = 0;
};

enum class KeyAction {
    pass,              ///< the key goes on to its target
    activateRecent,    ///< Ctrl with a digit: the Recents row at digit - 1
    activateHighlight, ///< Return or Enter on the highlighted row
    removeChip,        ///< Backspace on an empty draft: the chip turns back into text
    dismiss,           ///< Escape: editing and the panel end, the highlight goes
    highlightDown,
    highlightUp,
};

struct KeyRoute {
    KeyAction action = KeyAction::pass;
    int digit = 0; ///< for activateRecent
    /// Whether the event stops here; every action but pass consumes it.
    bool consumed() const { return action != KeyAction::pass; }
    friend bool operator==(const KeyRoute &, const KeyRoute &) = default;
};

/// The digit 1 … 9 of the main keyboard row a key press is on, whatever the layout: by the
/// native key code (the XKB key code, 10 … 18 for 1 … 9) when there is one, else (platforms
/// without native codes) by Qt::Key_1 … Key_9 without the keypad modifier.
std::optional<int> mainRowDigit(int key, quint32 nativeScanCode, Qt::KeyboardModifiers modifiers);

/// Where a key goes. Ctrl with a digit, any other modifiers held too, while the panel is open
/// and not editing: that Recents row when it exists, else passed. Return or keypad Enter with
/// the dropdown showing a highlighted row. Backspace while editing an empty draft with a chip.
/// Escape always. Down and Up while the dropdown shows. Everything else passes.
KeyRoute routeKey(int key, quint32 nativeScanCode, Qt::KeyboardModifiers modifiers, const BarFlags &bar);

/// A left or right press as the bar's mouse monitor sees it. Rectangles and the point are in
/// the bar's window's coordinates, origin top left.
struct Click {
    /// The press is in the bar's own window.
    bool inBarWindow = false;
    /// That window is the active one.
    bool windowActive = false;
    /// The widget under the press takes text input.
    bool onTextInput = false;
    QRectF capsule;
    /// Zero while no dropdown shows.
    QRectF dropdown;
    QPointF point;
};

/// How far around the capsule and the dropdown a press still counts as inside.
inline constexpr qreal kClickSlop = 4;
/// The band under a capsule without a dropdown that counts as inside.
inline constexpr qreal kBandBelow = 60;

/// Whether a press ends editing and closes the panel: a press in the active bar window, on no
/// text input, once the capsule was laid out, outside the capsule and outside the dropdown
/// (each grown by kClickSlop), or with no dropdown outside the band kBandBelow high under the
/// capsule. The press itself always goes on to its target.
bool clickEndsEditing(const Click &click);

} // namespace AddressBarRouting
} // namespace wf
