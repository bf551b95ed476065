#include "window/widgets/Breadcrumb.h"

#include "app/AppState.h"
#include "browser/BrowserState.h"
#include "model/locations/LocationNames.h"
#include "ui/widgets/ControlFont.h"

namespace wf {

Breadcrumb::Breadcrumb(BrowserState *state, AppState *app, QWidget *parent)
    : QLabel(parent)
    , m_state(state)
    , m_app(app)
{
    setObjectName(QStringLiteral("breadcrumb"));
    setFont(controlFont(13, QFont::Medium));
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setTextFormat(Qt::PlainText);
    setMinimumWidth(0);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    if (state)
        connect(state, &BrowserState::currentURLChanged, this, &Breadcrumb::follow);
    follow();
}

void Breadcrumb::follow()
{
    setText(m_state ? locationTitle(m_state->currentURL()) : QString());
}

} // namespace wf
