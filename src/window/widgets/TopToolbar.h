#pragma once

#include <QtWidgets/QWidget>

namespace wf {

class AppState;
class PaneLayoutPickerButton;

/// The window's toolbar; with title accessories when it shares the merged title row.
/// GUI thread only.
// TODO(stand-in): the toolbar's items but the pane layout picker, which sits at its trailing end
class TopToolbar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int minimumRowHeight = 52;

    TopToolbar(AppState *app, bool titleAccessories, QWidget *parent = nullptr);

    bool titleAccessories() const { return m_titleAccessories; }
    PaneLayoutPickerButton *paneLayoutPicker() const { return m_picker; }

private:
    bool m_titleAccessories;
    PaneLayoutPickerButton *m_picker = nullptr;
};

} // namespace wf
