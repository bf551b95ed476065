#pragma once

#include "platform/TimeSource.h"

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

/// A pane's address bar: its model (the trail, hover, clicks, editing), the segment row of the
/// pane's location and, in its place while the model is editing, the address field's row.
/// GUI thread.
// TODO(stand-in): the capsule around the row, with its pointer handling and context menu, the
// key routing, the history panel and the copy pill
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

private:
    QPointer<BrowserState> m_state;
    QPointer<AppState> m_app;
    BreadcrumbModel *m_model;
    QStackedLayout *m_stack;
    CrumbRow *m_row;
    AddressEditorRow *m_editor;
};

} // namespace wf
