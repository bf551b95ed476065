#include "window/widgets/MiniActionBar.h"

#include "app/AppState.h"
#include "browser/BrowserState.h"

namespace wf {

MiniActionBar::MiniActionBar(AppState *app, BrowserState *state, QWidget *parent)
    : GlassCapsule(parent)
    , m_app(app)
    , m_state(state)
{
    setObjectName(QStringLiteral("miniActionBar"));
    setFixedSize(barSize);
}

} // namespace wf
