#pragma once

#include <QtCore/QList>

class QWidget;

namespace wf {

class SettingsRow;

/// The General page's Drawer rows: "Keep the Drawer at the screen edge" (naming
/// `shortcutText`, the Drawer command's global shortcut, empty when none), "Edge", "Button"
/// and, while the button is Normal, "Button size". Changes made elsewhere show at once.
/// GUI thread.
QList<SettingsRow *> makeGeneralDrawerRows(QWidget *parent, const QString &shortcutText);

} // namespace wf
