#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

class QHBoxLayout;

namespace wf {

class AppState;
class Breadcrumb;
class CompareToolbarButton;
class PaneLayoutPickerButton;

/// The window's toolbar; with title accessories when it shares the merged title row.
/// GUI thread only.
// TODO(stand-in): the toolbar's item catalogue, its layout store and every item but Compare and
// the pane layout picker, which sit at its trailing end
class TopToolbar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int minimumRowHeight = 52;

    TopToolbar(AppState *app, bool titleAccessories, QWidget *parent = nullptr);

    bool titleAccessories() const { return m_titleAccessories; }
    CompareToolbarButton *compareButton() const { return m_compare; }
    PaneLayoutPickerButton *paneLayoutPicker() const { return m_picker; }
    /// The address bar of AppState::activeBrowser(), made anew whenever that pane changes;
    /// none without a window state or an active pane.
    Breadcrumb *addressBar() const;

private:
    void followActiveBrowser();

    QPointer<AppState> m_app;
    QHBoxLayout *m_row;
    QPointer<Breadcrumb> m_bar;
    bool m_titleAccessories;
    CompareToolbarButton *m_compare;
    PaneLayoutPickerButton *m_picker = nullptr;
};

} // namespace wf
