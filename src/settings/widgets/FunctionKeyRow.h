#pragma once

#include "SettingsRow.h"
#include "settings/KeyboardShortcutBinding.h"

class QComboBox;

namespace wf {

/// The row that picks what a special key pressed alone does in file views: titled by the key
/// ("F3", "Tab"), with a picker of "Off" and every command that works here, by title. It shows
/// the function-key map's entry (or Off) and follows changes made elsewhere; a pick sets the
/// entry, Off removes it. Two keys may run one command. GUI thread.
class FunctionKeyRow : public SettingsRow
{
    Q_OBJECT
public:
    explicit FunctionKeyRow(KeyboardShortcutBinding::SpecialKey key, QWidget *parent = nullptr);

    KeyboardShortcutBinding::SpecialKey key() const { return m_key; }
    QComboBox *picker() const { return m_picker; }

private:
    void showEntry();

    KeyboardShortcutBinding::SpecialKey m_key;
    QComboBox *m_picker;
};

} // namespace wf
