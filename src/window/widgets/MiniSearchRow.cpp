#include "window/widgets/MiniSearchRow.h"

#include "app/AppState.h"
#include "browser/BrowserState.h"

namespace wf {

MiniSearchRow::MiniSearchRow(AppState *app, BrowserState *state, QWidget *parent)
    : QWidget(parent)
    , m_app(app)
    , m_state(state)
{
    setObjectName(QStringLiteral("miniSearchRow"));
    setFixedHeight(rowHeight);
}

} // namespace wf
