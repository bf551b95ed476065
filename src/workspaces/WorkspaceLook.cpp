/*
 * Maps the stored colour and symbol values to what is drawn. Neither function keeps state; the
 * tint also depends on the colour scheme at the moment of the call.
 */
#include "workspaces/WorkspaceLook.h"

#include "model/SystemColors.h"
#include "ui/ControlColors.h"

namespace wf {

QColor workspaceTint(WorkspaceColor color)
{
    // The switch has no default, so compilers can warn when a new colour lacks a case. A value
    // outside the enumerators falls through to blue.
    const auto system = [color]() -> SystemColor {
        switch (color) {
        case WorkspaceColor::none: return SystemColors::gray;
        case WorkspaceColor::blue: return SystemColors::blue;
        case WorkspaceColor::purple: return SystemColors::purple;
        case WorkspaceColor::green: return SystemColors::green;
        case WorkspaceColor::orange: return SystemColors::orange;
        case WorkspaceColor::red: return SystemColors::red;
        case WorkspaceColor::teal: return SystemColors::teal;
        }
        return SystemColors::blue;
    };
    // The scheme is asked for on each call, so a caller that stores the result keeps the old
    // side's colour after a change.
    return system().in(ControlColors::scheme());
}

QString workspaceSymbolImage(WorkspaceSymbol symbol)
{
    switch (symbol) {
    case WorkspaceSymbol::stack: return QStringLiteral("square.stack.3d.up.fill");
    case WorkspaceSymbol::briefcase: return QStringLiteral("briefcase.fill");
    case WorkspaceSymbol::code: return QStringLiteral("chevron.left.forwardslash.chevron.right");
    case WorkspaceSymbol::spark: return QStringLiteral("sparkle");
    case WorkspaceSymbol::tag: return QStringLiteral("tag.fill");
    case WorkspaceSymbol::tray: return QStringLiteral("tray.full.fill");
    case WorkspaceSymbol::house: return QStringLiteral("house.fill");
    case WorkspaceSymbol::globe: return QStringLiteral("globe");
    case WorkspaceSymbol::camera: return QStringLiteral("camera.fill");
    case WorkspaceSymbol::book: return QStringLiteral("book.fill");
    }
    // Reached only by a value outside the enumerators, which gets the same image as `stack`.
    return QStringLiteral("square.stack.3d.up.fill");
}

} // namespace wf
