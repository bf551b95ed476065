#pragma once

#include "platform/TimeSource.h"
#include "window/widgets/HistoryDropdown.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <memory>

class QStackedLayout;

namespace wf {

class AppState;
class AddressEditorRow;
class BreadcrumbModel;
class BrowserState;
class CrumbRow;
class AddressBarMonitor;

/// A pane's address bar: its model (the trail, hover, clicks, editing), the segment row of the
/// pane's location and, in its place while the model is editing, the address field's row.
///
/// The dropdown of remembered paths (HistoryDropdown) is a raised child of the bar's window,
/// made when it first shows and kept under the bar as the bar or any of its ancestors moves
/// or resizes; it goes with the bar.
///
/// While the model is editing or its history panel is open, the bar keeps a key and a mouse
/// monitor on the application (AddressBarMonitor): keys in its window act on the bar, a press
/// elsewhere in its window ends both. For the mouse monitor the bar writes its rectangle in
/// its window's coordinates into the model's capsuleFrameRef whenever it or an ancestor moves
/// or resizes (while it lies inside a window), and the dropdown writes its own into
/// dropdownFrameRef, zeroed when the dropdown has left. A bar destroyed with its monitors
/// installed removes them first. GUI thread.
// TODO(stand-in): the capsule around the row, with its pointer handling and context menu, the
// column under the bar that the dropdown joins, and the copy pill; the bar's own rectangle
// stands for the capsule's
class Breadcrumb : public QWidget
{
    Q_OBJECT
public:
    /// `time` dates the bar's clicks and its short delays.
    Breadcrumb(BrowserState *state, AppState *app, QWidget *parent = nullptr,
               std::shared_ptr<platform::TimeSource> time = platform::TimeSource::system());

    BrowserState *state() const { return m_state; }
    BreadcrumbModel *model() const { return m_model; }
    CrumbRow *crumbRow() const { return m_row; }
    AddressEditorRow *editorRow() const { return m_editor; }
    /// The dropdown; none until it first showed.
    HistoryDropdown *dropdown() const { return m_dropdown; }
    ~Breadcrumb() override;

    /// Installs the monitors while the model is editing or its panel is open, each only when
    /// missing, and removes both once neither holds. Runs at every change of either.
    void updateEventMonitors();
    void removeEventMonitors();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    /// Makes the dropdown when it is to show and the bar lies in a window.
    void followDropdown();
    void placeDropdown();
    /// Writes the bar's rectangle in its window into the model's capsuleFrameRef.
    void writeCapsuleFrame();
    /// Called on a move or resize of the bar or an ancestor.
    void followGeometry();
    /// A move, resize or new parent of the bar or an ancestor.
    void followLayoutEvent(const QEvent *event);
    /// Watches the moves and resizes of every ancestor up to the window.
    void watchAncestors();

    QPointer<BrowserState> m_state;
    QPointer<AppState> m_app;
    BreadcrumbModel *m_model;
    QStackedLayout *m_stack;
    CrumbRow *m_row;
    AddressEditorRow *m_editor;
    QPointer<HistoryDropdown> m_dropdown;
    QList<QPointer<QWidget>> m_watched;
};

} // namespace wf
