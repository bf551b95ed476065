#pragma once

#include "ui/widgets/SurfaceBackground.h"

#include <QtCore/QPointer>

namespace wf {

class BrowserState;

/// The side preview of a pane's selection, on the sidebar's surface. GUI thread only.
// TODO(stand-in): the preview of the selection, its properties and the actions
// ("Wrenfold.settings.showFinderActions"); an empty panel so far
class PreviewPanel : public SurfaceBackground
{
    Q_OBJECT
public:
    explicit PreviewPanel(BrowserState *state, QWidget *parent = nullptr);

    BrowserState *state() const { return m_state.data(); }

private:
    QPointer<BrowserState> m_state;
};

} // namespace wf
