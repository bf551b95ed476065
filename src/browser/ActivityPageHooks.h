#pragma once

#include <QtCore/QObject>

namespace wf {

/// What the Activity page lends to the pane it is shown in, so that commands aimed at the pane
/// reach the page. The page implements it; the pane holds it weakly while the page is shown.
class ActivityPageHooks : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~ActivityPageHooks() override = default;

    /// Undoes the entries selected on the page; false when the page had nothing to undo, so
    /// that the window's undo runs instead.
    virtual bool undoSelected() = 0;
    /// Does again the page's last undo, the one its toast offers to redo; false when there is
    /// none, so that the window's redo runs instead.
    virtual bool redoLastUndone() = 0;
};

} // namespace wf
