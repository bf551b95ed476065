#pragma once

#include "share/ShareComposer.h"
#include "ui/widgets/FloatingSurface.h"

namespace wf {

/// The card that edits the share draft, in the bottom island of the window that composed it.
/// GUI thread.
// TODO(stand-in): the draft's fields and its Create Link button; an empty card.
class ShareComposerCard : public GlassPanel
{
    Q_OBJECT
public:
    explicit ShareComposerCard(const ShareComposer::Draft &draft, QWidget *parent = nullptr);

    const QUuid &draftID() const { return m_draftID; }
    QSize sizeHint() const override { return {360, 160}; }

private:
    QUuid m_draftID;
};

} // namespace wf
