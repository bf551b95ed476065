#pragma once

#include <QtCore/QObject>

namespace wf {

/// The window model that a pane belongs to, as the pane sees it. The window state implements
/// it; a pane holds its host weakly (a pane never keeps its window alive), and the host sets
/// the pane's navigation callback and its tab attributes. Tests use a plain host.
///
/// The pane reaches the window only through this interface, so that the pane model stays
/// below the window and app layers.
class PaneHost : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~PaneHost() override = default;
};

} // namespace wf
