#include "inspect/widgets/PreviewPanel.h"

#include "browser/BrowserState.h"

namespace wf {

PreviewPanel::PreviewPanel(BrowserState *state, QWidget *parent)
    : SurfaceBackground(Kind::sidebar, parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("previewPanel"));
}

} // namespace wf
