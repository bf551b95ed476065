#include "offload/widgets/CardHeader.h"

#include "browser/BrowserState.h"
#include "window/widgets/BrowserHeader.h"

namespace wf {

CardHeader::CardHeader(const CameraCard &card, BrowserState *state, QWidget *parent)
    : QWidget(parent)
    , m_card(card)
    , m_state(state)
{
    setObjectName(QStringLiteral("cardHeader"));
    BrowserHeader::layOutTitleOnly(this, card.name);
}

} // namespace wf
