#pragma once

#include <QtCore/QList>
#include <QtCore/QMargins>
#include <QtCore/QRect>
#include <QtCore/QString>

#include <optional>

namespace wf {

namespace platform {
class DefaultsStore;
}

/// Where a browser window goes and when its frame is remembered. Rectangles are client
/// geometry in Qt's top-left screen coordinates; a screen is its available geometry. Pure
/// functions over what the caller measured, so that they are testable without a display.
namespace windowFrame {

inline constexpr int kMinimumWidth = 480;
inline constexpr int kMinimumHeight = 360;
inline constexpr int kCascadeOffset = 24;
inline constexpr int kDefaultMaxWidth = 1440;
inline constexpr int kDefaultMaxHeight = 892;
inline constexpr int kFillMargin = 2;

/// "Wrenfold.window.lastFrame": one value for every browser window, the last save wins.
QString lastFrameKey();

/// "{{x, y}, {w, h}}".
QString toString(const QRect &rect);
/// The rectangle `toString` wrote (integral or not, spaces optional); none for any other text.
std::optional<QRect> fromString(const QString &text);

/// The visible frame less 40 in width and height, at most 1440 × 892, centred on it.
QRect defaultFrame(const QRect &visible);

/// The frame of a new window: the stored frame when it is at least 480 × 360 and meets one of
/// `screens`, else the default on `primary`; none without a primary screen. Where windows
/// cannot place themselves (`positionsSupported` false) only the size counts: a large enough
/// stored frame gives its size whatever its position.
std::optional<QRect> restoredFrame(const platform::DefaultsStore &defaults, const QList<QRect> &screens,
                                   const std::optional<QRect> &primary, bool positionsSupported = true);

/// `frame`'s size with its top-left corner 24 right of and 24 below `reference`'s.
QRect cascaded(const QRect &frame, const QRect &reference);

/// A frame that would pass the right or bottom edge of `visible` moves to its top-left corner,
/// keeping its size; one that sticks out only left or at the top stays. `margins` are the
/// decorations the window manager draws around the client area (title bar on top): the
/// edges are those of the decorated window, and the corner is where its title bar begins, so
/// that the client lies that far inside.
QRect clampToScreen(const QRect &frame, const std::optional<QRect> &visible, const QMargins &margins = {});

/// The smallest client size of a browser window on a screen whose visible frame is `visible`:
/// 480 × 360, less what of it would not fit inside `visible` with the decorations `margins`
/// around it, so that a small screen at a large scale still shows the whole window (its status
/// bar too) once maximised or sized down; never under 100 × 100.
QSize minimumSize(const std::optional<QRect> &visible, const QMargins &margins);

/// What saving looks at.
struct SaveCheck {
    bool visible = true;
    bool maximizedOrFullScreen = false;
    QSize clientSize;
    QRect frameGeometry;           ///< with the window manager's decorations
    std::optional<QRect> screen;   ///< the window's screen's visible frame, when it has one
};

/// False for a hidden, maximized or full-screen window, one whose client area is below
/// 480 × 360, or one within 2 px of its screen's width or height (either alone).
bool shouldSave(const SaveCheck &check);

} // namespace windowFrame
} // namespace wf
