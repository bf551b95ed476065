#include "share/widgets/ShareComposerCard.h"

namespace wf {

ShareComposerCard::ShareComposerCard(const ShareComposer::Draft &draft, QWidget *parent)
    : GlassPanel(26, std::nullopt, parent)
    , m_draftID(draft.id)
{
    setObjectName(QStringLiteral("island.shareComposer"));
}

} // namespace wf
