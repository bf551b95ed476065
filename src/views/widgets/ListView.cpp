#include "views/widgets/ListView.h"

#include "browser/BrowserState.h"

namespace wf {

ListView::ListView(BrowserState *state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("listView"));
}

} // namespace wf
