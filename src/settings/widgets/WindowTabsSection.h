#pragma once

#include <QtCore/QList>
#include <QtCore/QString>

class QComboBox;
class QWidget;

namespace wf {

class SettingsRow;

/// The General page's Window & Tabs rows, eighteen in order, only the first marked first. Each
/// writes the setting the rest of the app already reads, so an open window follows at once
/// (tab groups, hidden files and the preview panel through WindowTabsObserver); each also
/// follows a change made elsewhere. Showing the rows writes nothing. GUI thread.
QList<SettingsRow *> makeWindowTabsRows(QWidget *parent);

/// Fills the terminal menu: "Default Terminal", then the installed terminals by name, and the
/// stored choice as "<id> (not installed)" when no item is it; selects the stored choice.
void fillTerminalMenu(QComboBox *menu);

} // namespace wf
