#include "share/ShareComposer.h"

namespace wf {

ShareComposer &ShareComposer::shared()
{
    static ShareComposer *composer = new ShareComposer;
    return *composer;
}

void ShareComposer::setDraft(std::optional<Draft> draft)
{
    m_draft = std::move(draft);
    Q_EMIT draftChanged();
}

} // namespace wf
