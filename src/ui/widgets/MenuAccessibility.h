#pragma once

class QWidget;

namespace wf {

/// Makes assistive tools see the popups the app draws itself: a MenuKeyboard's host as a menu
/// (or a list) whose children are its rows, each row (MenuItemView) as a menu item (or list
/// item) with its title, accelerator, check, submenu and enabled state and a press action, and
/// every popup window on screen among the application's children, where Qt lists none of its
/// own. Installed once, before assistive tools first ask for the application; MenuKeyboard
/// installs it too. GUI thread.
void installMenuAccessibility();

/// Makes assistive tools read `line`, a text line of such a popup (a section header, a note),
/// as static text among the popup's rows, where it is laid out. The keys never stop on it.
void markMenuStaticText(QWidget *line);

/// Makes assistive tools read `host` as the MenuKeyboard's host it has become, also when they
/// asked for it before (an interface made earlier, for the plain widget, is let go).
void adoptMenuHost(QWidget *host);

} // namespace wf
