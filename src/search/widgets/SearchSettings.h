#pragma once

#include <QtWidgets/QWidget>

class QLabel;

namespace wf {

class PillStyleButton;
class SearchIndex;
class SettingsRow;
class SettingsToggle;

/// The Search page of the settings: one sentence on the app's own list of file names, the
/// switch that widens it to hidden, dependency and build folders ("Wrenfold.search.
/// indexEverything"), the number of items ready to search and "Scan Again".
///
/// The switch is bound to its setting both ways. Flipping it (not showing the page) hands
/// the scope of that moment to the index's store; "Scan Again" has the store build the index
/// anew. Without a store only the setting changes. The status row follows the front's status:
/// "Getting ready…" with the button disabled while the index is stopped or building, else the
/// live count. GUI thread only.
class SearchSettings : public QWidget
{
    Q_OBJECT
public:
    explicit SearchSettings(SearchIndex &index, QWidget *parent = nullptr);

    SettingsToggle *everythingToggle() const { return m_everything; }
    PillStyleButton *scanAgainButton() const { return m_scanAgain; }
    SettingsRow *statusRow() const { return m_statusRow; }
    /// The status row's title as shown.
    QString statusText() const;

private:
    void statusChanged();
    void everythingChanged(bool on);
    void scanAgain();

    SearchIndex &m_index;
    SettingsToggle *m_everything;
    PillStyleButton *m_scanAgain;
    SettingsRow *m_statusRow = nullptr;
};

} // namespace wf
