#pragma once

#include <QtWidgets/QWidget>

namespace wf {

class ActionLayoutEditor;
class SettingsPageHeader;

/// The Toolbar page of the settings: one action layout editor for the window toolbar and one
/// for the quick action bar, each joined to its layout store. It keeps nothing: every change
/// goes straight to the store, which saves it and tells every window, and each change of a
/// store redraws its editor. Items this system does not offer (AirDrop) are never shown, yet a
/// stored list keeps them. The resets ask first. GUI thread only.
class CustomizationsSettings : public QWidget
{
    Q_OBJECT
public:
    explicit CustomizationsSettings(QWidget *parent = nullptr);
    ~CustomizationsSettings() override;

    SettingsPageHeader *header() const { return m_header; }
    ActionLayoutEditor *toolbarEditor() const { return m_toolbar; }
    ActionLayoutEditor *barEditor() const { return m_bar; }

private:
    void showToolbar();
    void showBar();
    void resetToolbar();
    void resetBar();

    SettingsPageHeader *m_header = nullptr;
    ActionLayoutEditor *m_toolbar = nullptr;
    ActionLayoutEditor *m_bar = nullptr;
};

} // namespace wf
